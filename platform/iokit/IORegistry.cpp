#include <IORegistry.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <mutex>

namespace iokit {

std::string registryDirectory() {
    const char* dir = std::getenv("IOKIT_REGISTRY_DIR");
    return dir && *dir ? dir : "/run/iokit-registry";
}

bool parseServiceName(std::string_view fileName, std::string_view& className, uint64_t& number) {
    constexpr std::string_view suffix = ".sock";
    if (fileName.size() <= suffix.size() || !fileName.ends_with(suffix))
        return false;
    std::string_view stem = fileName.substr(0, fileName.size() - suffix.size());
    size_t dash = stem.rfind('-');
    if (dash == std::string_view::npos || dash == 0)
        return false;
    std::string_view digits = stem.substr(dash + 1);
    // 19 digits always fit in 64 bits.
    if (digits.empty() || digits.size() > 19 || (digits.size() > 1 && digits[0] == '0'))
        return false;
    uint64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + uint64_t(c - '0');
    }
    className = stem.substr(0, dash);
    number = n;
    return true;
}

std::string serviceFileName(std::string_view className, uint64_t number) {
    return std::string(className) + "-" + std::to_string(number) + ".sock";
}

namespace {

// The last listing of the folder, kept while the folder's modification time says it
// cannot have changed. A listing is only trusted when it was read well after that
// time, since file systems stamp changes with a coarse clock: a change made in the same
// tick as the stamp would otherwise go unnoticed.
struct Listing {
    std::string dir;
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    bool trusted = false;
    std::vector<std::string> names; // every service socket name, of any class
};

constexpr int64_t kTrustMarginNs = 200'000'000;

int64_t nanoseconds(const timespec& t) {
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::mutex gListingLock;
Listing gListing;

bool sameFolder(const Listing& l, const std::string& dir, const struct stat& st) {
    return l.trusted && l.dir == dir && l.dev == st.st_dev && l.ino == st.st_ino &&
           l.mtime.tv_sec == st.st_mtim.tv_sec && l.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

} // namespace

bool recentlyListed(const std::string& dir) {
    std::lock_guard<std::mutex> guard(gListingLock);
    return gListing.trusted && gListing.dir == dir;
}

ListResult listServices(const std::string& dir, std::string_view className,
                        std::vector<RegisteredService>& out) {
    out.clear();
    struct stat st;
    bool missing = false;
    int looked = ::stat(dir.c_str(), &st);
    if (looked != 0 || !S_ISDIR(st.st_mode)) {
        missing = looked != 0 && errno == ENOENT;
        std::lock_guard<std::mutex> guard(gListingLock);
        gListing.trusted = false;
        return missing ? ListResult::ok : ListResult::failed;
    }

    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> guard(gListingLock);
        if (sameFolder(gListing, dir, st))
            names = gListing.names;
    }
    if (names.empty()) {
        timespec readAt;
        ::clock_gettime(CLOCK_REALTIME, &readAt);
        DIR* d = ::opendir(dir.c_str());
        if (!d)
            return errno == ENOENT ? ListResult::ok : ListResult::failed;
        while (dirent* e = ::readdir(d)) {
            std::string_view cls;
            uint64_t n;
            if (parseServiceName(e->d_name, cls, n))
                names.emplace_back(e->d_name);
        }
        ::closedir(d);
        std::lock_guard<std::mutex> guard(gListingLock);
        gListing.dir = dir;
        gListing.dev = st.st_dev;
        gListing.ino = st.st_ino;
        gListing.mtime = st.st_mtim;
        gListing.trusted =
            !names.empty() && nanoseconds(readAt) - nanoseconds(st.st_mtim) > kTrustMarginNs;
        gListing.names = names;
    }
    for (const std::string& name : names) {
        std::string_view cls;
        uint64_t n;
        if (parseServiceName(name, cls, n) && cls == className)
            out.push_back({n, dir + "/" + name});
    }
    std::sort(out.begin(), out.end(), [](const RegisteredService& a, const RegisteredService& b) {
        return a.number < b.number;
    });
    return ListResult::ok;
}

} // namespace iokit
