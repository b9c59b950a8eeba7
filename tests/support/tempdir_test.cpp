// The shared scratch folder: where it goes, its mode, and a removal that never leaves it.
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Sets or clears TMPDIR for a scope.
class ScopedTmpdir {
public:
    explicit ScopedTmpdir(const char* value) {
        if (const char* old = std::getenv("TMPDIR"))
            mOld = old;
        if (value)
            setenv("TMPDIR", value, 1);
        else
            unsetenv("TMPDIR");
    }
    ~ScopedTmpdir() {
        if (mOld)
            setenv("TMPDIR", mOld->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> mOld;
};

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(TempDir, GoesUnderTmpdirWhenItNamesAFolderElseUnderTmp) {
    TempDir outer("tempdir-base", 0755);
    std::string base = outer.str(), file = (outer / "file").string();
    testsupport::writeFile(file, "x");
    struct Case {
        const char* tmpdir;
        std::string parent;
    } cases[] = {
        {base.c_str(), base},     {nullptr, "/tmp"},        {"", "/tmp"},
        {"relative/dir", "/tmp"}, {"/no/such/dir", "/tmp"}, {file.c_str(), "/tmp"},
    };
    for (const Case& c : cases) {
        ScopedTmpdir env(c.tmpdir);
        TempDir dir("tempdir-case");
        EXPECT_EQ(dir.path().parent_path(), c.parent) << (c.tmpdir ? c.tmpdir : "(unset)");
        EXPECT_EQ(dir.path().filename().string().rfind("tempdir-case-", 0), 0u);
        EXPECT_EQ(modeOf(dir.path()), 0700u);
    }
}

// A folder handed to another user needs a way in for everyone: a private TMPDIR is passed
// over for /tmp, an open one is kept.
TEST(TempDir, ReachableByEveryoneAvoidsAPrivateTmpdir) {
    std::optional<ScopedTmpdir> underTmp(std::in_place, nullptr);
    TempDir closed("tempdir-closed"), open("tempdir-open", 0755);
    underTmp.reset();
    {
        ScopedTmpdir env(closed.str().c_str());
        TempDir dir("tempdir-case", 0755, TempDir::Reach::everyone);
        EXPECT_EQ(dir.path().parent_path(), "/tmp");
        EXPECT_EQ(modeOf(dir.path()), 0755u);
        TempDir mine("tempdir-case");
        EXPECT_EQ(mine.path().parent_path(), closed.path());
    }
    {
        ScopedTmpdir env(open.str().c_str());
        TempDir dir("tempdir-case", 0755, TempDir::Reach::everyone);
        EXPECT_EQ(dir.path().parent_path(), open.path());
    }
}

// Links inside lead out of the folder; closed folders and files sit deep inside. The
// links go, what they point at stays, and nothing of the folder is left.
TEST(TempDir, RemovalTakesEverythingAndFollowsNoLink) {
    TempDir outside("tempdir-outside");
    testsupport::writeFile(outside / "dir/kept", "kept");
    fs::path removed;
    {
        TempDir dir("tempdir-removed");
        removed = dir.path();
        fs::create_directory_symlink(outside / "dir", dir / "toDir");
        fs::create_symlink(outside / "dir/kept", dir / "toFile");
        fs::create_symlink("/no/such/target", dir / "dangling");
        testsupport::writeFile(dir / "a/b/c/file", "x");
        chmod((dir / "a/b/c/file").c_str(), 0);
        chmod((dir / "a/b/c").c_str(), 0);
        chmod((dir / "a/b").c_str(), 0500);
        EXPECT_EQ(testsupport::readFile(dir / "toFile"), "kept");
        EXPECT_TRUE(dir.remove());
        EXPECT_FALSE(fs::exists(fs::symlink_status(removed)));
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(removed)));
    EXPECT_EQ(testsupport::readFile(outside / "dir/kept"), "kept");
}

TEST(HostFiles, WriteMakesTheFoldersOnTheWayAndReadGivesTheBytesBack) {
    TempDir dir("tempdir-files");
    std::string bytes("a\0b\r\n", 5);
    testsupport::writeFile(dir / "x/y/z.bin", bytes);
    EXPECT_EQ(testsupport::readFile(dir / "x/y/z.bin"), bytes);
    testsupport::writeFile(dir / "x/y/z.bin", "shorter");
    EXPECT_EQ(testsupport::readFile(dir / "x/y/z.bin"), "shorter");
    EXPECT_EQ(testsupport::readFile(dir / "missing"), "");
}
