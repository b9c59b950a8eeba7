// A scratch folder for one test, and the few host-file helpers the sandboxes share.
//
// The folder goes under $TMPDIR when that names a folder, else under /tmp, and is removed
// with everything in it when the TempDir ends. Removal never follows a link: a test that
// plants links to elsewhere loses only the links.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

// Where scratch folders go: $TMPDIR if it is an absolute path to a folder, else /tmp.
inline fs::path tempBase() {
    const char* dir = std::getenv("TMPDIR");
    struct stat st {};
    if (dir && dir[0] == '/' && stat(dir, &st) == 0 && S_ISDIR(st.st_mode))
        return dir;
    return "/tmp";
}

// True when every folder on the way to `dir`, itself included, lets others pass through.
inline bool reachableByAll(const fs::path& dir) {
    for (fs::path p = dir;; p = p.parent_path()) {
        struct stat st {};
        if (stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
        if (p == p.parent_path())
            return true;
    }
}

class TempDir {
public:
    // Who must reach the folder: only this process's user, or (for tests that hand the
    // folder to another user) everyone, which keeps it out of a private $TMPDIR.
    enum class Reach { owner, everyone };

    // A fresh folder named `prefix-XXXXXX` with the given mode (mkdtemp's 0700 unless said).
    explicit TempDir(const std::string& prefix, mode_t mode = 0700, Reach reach = Reach::owner) {
        fs::path base = tempBase();
        if (reach == Reach::everyone && !reachableByAll(base))
            base = "/tmp";
        std::string name = (base / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(name.data()))
            throw std::runtime_error("cannot make a scratch folder in " + base.string() + ": " +
                                     std::strerror(errno));
        mPath = name;
        if (mode != 0700 && chmod(name.c_str(), mode) != 0)
            throw std::runtime_error("cannot set the mode of " + name + ": " +
                                     std::strerror(errno));
    }
    ~TempDir() { remove(); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return mPath; }
    std::string str() const { return mPath.string(); }
    fs::path operator/(const fs::path& rel) const { return mPath / rel; }

    // Removes the folder now; true when nothing of it is left.
    bool remove() {
        removeTree(AT_FDCWD, mPath.c_str());
        struct stat st {};
        return lstat(mPath.c_str(), &st) != 0 && errno == ENOENT;
    }

private:
    // Removes `name` under the folder `at`, depth first, without following links; folders
    // the test closed (mode 0 and the like) are opened for the owner first. Errors are left
    // alone: a folder still mounted on stays, the rest goes.
    static void removeTree(int at, const char* name) {
        struct stat st {};
        if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (S_ISDIR(st.st_mode)) {
            if ((st.st_mode & S_IRWXU) != S_IRWXU)
                fchmodat(at, name, st.st_mode | S_IRWXU, 0);
            int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                if (DIR* d = fdopendir(fd)) {
                    while (dirent* e = readdir(d))
                        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                            removeTree(fd, e->d_name);
                    closedir(d);
                } else {
                    close(fd);
                }
            }
            unlinkat(at, name, AT_REMOVEDIR);
        } else {
            unlinkat(at, name, 0);
        }
    }

    fs::path mPath;
};

// A host file's bytes, empty when it cannot be read.
inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes a host file, making the folders on its way.
inline void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

} // namespace testsupport
