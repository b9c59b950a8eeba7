// The installer's privileged calls, run by a probe program inside a fake installer bundle
// against a sandboxed system (TOOLBOX_ROOT), with a recording program as the started tool.
#include "../security/ArgDump.h"

#include "ProbeRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testsupport::writeFile;

namespace {

const char kUninstaller[] = "Uninstall Modem";

class AuthorizeBundle : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "the started programs run as root only for root here";
        root = sandbox.emplace("authorize-test").path();
        system = root / "system";
        fs::create_directories(system / "Applications");
        fs::create_directories(system / "tmp");
        contents = root / "Installer.app" / "Contents";
        fs::create_directories(contents / "MacOS");
        fs::create_directories(contents / "InstallerFiles");
        writeFile(contents / "PkgInfo", "APPL????");
        settings("ADSL Modem");
        writeFile(contents / "InstallerFiles" / "Strings.ini",
                  std::string("[English]\r\nUNINSTALL=") + kUninstaller + "\r\n");
        exe = contents / "MacOS" / "Installer";
        fs::copy_file(AUTHORIZE_PROBE, exe);
        setenv("TOOLBOX_ROOT", system.c_str(), 1);
        unsetenv("AUTHORIZATION_ANSWER");
    }
    void TearDown() override {
        unsetenv("TOOLBOX_ROOT");
        unsetenv("AUTHORIZATION_ANSWER");
    }

    void settings(const std::string& programFilesDir) {
        writeFile(contents / "InstallerFiles" / "Installer.ini",
                  "[SystemInfo]\r\nLanguage=English\r\nProgramFilesDir=" + programFilesDir +
                      "\r\n");
    }

    // The installed uninstaller, its executable the recording program with mode 0640.
    fs::path installUninstaller() { return uninstallerIn(system / "Applications" / "ADSL Modem"); }
    fs::path uninstallerIn(const fs::path& folder) {
        fs::path bundle = folder / (std::string(kUninstaller) + ".app");
        fs::create_directories(bundle / "Contents" / "MacOS");
        fs::create_directories(bundle / "Contents" / "IsUninstaller");
        writeFile(bundle / "Contents" / "Info.plist", "<plist/>\n");
        fs::path program = bundle / "Contents" / "MacOS" / kUninstaller;
        fs::copy_file(ARGDUMP, program);
        chmod(program.c_str(), 0640);
        return program;
    }
    fs::path tmpFolder() const {
        return system / "tmp" / ("TemporaryItems-" + std::to_string(geteuid()));
    }
    fs::path tmpExecutable() const {
        return tmpFolder() / (std::string(kUninstaller) + ".app") / "Contents" / "MacOS" /
               kUninstaller;
    }
    std::string log() const { return (system / "argdump.log").string(); }

    std::vector<std::string> run(const std::vector<std::string>& args) {
        return runProbe(exe.string(), args);
    }

    static mode_t modeOf(const fs::path& p) {
        struct stat st = {};
        stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }

    // The started tools run on their own: wait (at most 20 s) for the change they make.
    template <typename Done> static bool eventually(Done done) {
        for (int i = 0; i < 2000 && !done(); ++i)
            usleep(10000);
        return done();
    }

    std::optional<testsupport::TempDir> sandbox;
    fs::path root, system, contents, exe;
};

} // namespace

TEST_F(AuthorizeBundle, MarkerInContentsMakesTheUninstaller) {
    EXPECT_EQ(run({"isuninst"}), (std::vector<std::string>{"0"}));
    // Only its existence counts: a file serves as well as the folder.
    writeFile(contents / "IsUninstaller", "");
    EXPECT_EQ(run({"isuninst"}), (std::vector<std::string>{"1"}));
    fs::remove(contents / "IsUninstaller");
    fs::create_directory(contents / "IsUninstaller");
    EXPECT_EQ(run({"isuninst"}), (std::vector<std::string>{"1"}));
}

TEST_F(AuthorizeBundle, TemporaryCopyReplacesAnEarlierOneAndCanBeRun) {
    fs::path installed = installUninstaller();
    fs::path stale = tmpFolder() / (std::string(kUninstaller) + ".app") / "stale";
    fs::create_directories(stale);
    chmod(tmpFolder().c_str(), 0700);

    EXPECT_EQ(run({"copy", "tmppath"}),
              (std::vector<std::string>{"0", "0 " + tmpExecutable().string()}));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(tmpExecutable().parent_path().parent_path() / "IsUninstaller"));
    // Only the three execute bits are added; the dates stay the installed one's.
    EXPECT_EQ(modeOf(tmpExecutable()), mode_t(0751));
    EXPECT_EQ(modeOf(installed), mode_t(0640));
    EXPECT_EQ(fs::last_write_time(tmpExecutable()), fs::last_write_time(installed));
}

TEST_F(AuthorizeBundle, FailuresOfTheCopyAndItsPath) {
    // No installed uninstaller: the copy says nothing, the path and the relaunch fail.
    EXPECT_EQ(run({"copy", "tmppath", "restart-remove"}),
              (std::vector<std::string>{"0", "1 (unset)", "XMox: Can't get uninstall tmp path"}));
    fs::remove_all(system / "Applications");
    EXPECT_EQ(run({"copy"}), (std::vector<std::string>{"1"}));
    fs::create_directories(system / "Applications");
    // A temporary folder that another user could have planted is not used.
    chmod(tmpFolder().c_str(), 0777);
    EXPECT_EQ(run({"copy", "tmppath"}), (std::vector<std::string>{"1", "1 (unset)"}));
}

// A program folder that is not one plain name would lead the copy out of the Applications
// folder (an empty one to the volume's root): nothing is copied, an earlier copy is gone,
// and nothing can be started.
TEST_F(AuthorizeBundle, ProgramFolderThatIsNoPlainNameIsNotCopiedFrom) {
    struct Case {
        const char* programFilesDir;
        fs::path planted; // where that name would lead
    } cases[] = {
        {"", system},
        {"ADSL Modem:Nested", system / "Applications" / "ADSL Modem" / "Nested"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programFilesDir);
        settings(c.programFilesDir);
        uninstallerIn(c.planted);
        fs::create_directories(tmpExecutable().parent_path());
        writeFile(tmpExecutable(), "an earlier copy");
        chmod(tmpFolder().c_str(), 0700);
        EXPECT_EQ(
            run({"copy", "tmppath", "restart-remove"}),
            (std::vector<std::string>{"0", "1 (unset)", "XMox: Can't get uninstall tmp path"}));
        EXPECT_FALSE(fs::exists(tmpFolder() / (std::string(kUninstaller) + ".app")));
    }
    EXPECT_FALSE(fs::exists(log()));
}

// A user's removal leaves the copy to root: a copy in the user's own temporary folder
// could be swapped by any program of that user before root starts it. Without a way to
// authenticate here the right is refused, and nothing has been copied.
TEST_F(AuthorizeBundle, UsersRemovalMakesNoCopyOfItsOwn) {
    fs::path installed = installUninstaller();
    chmod(installed.c_str(), 0755);
    fs::permissions(root, fs::perms(0755));
    fs::permissions(system / "tmp", fs::perms(01777));
    setenv("AUTHORIZATION_ANSWER", "deny", 1);
    EXPECT_EQ(run({"as", "65534", "copy", "tmppath", "restart-remove"}),
              (std::vector<std::string>{"0", "1 (unset)", "1"}));
    EXPECT_FALSE(
        fs::exists(system / "tmp" / "TemporaryItems-65534" / (std::string(kUninstaller) + ".app")));
}

TEST_F(AuthorizeBundle, RelaunchesStartTheirProgramInItsState) {
    installUninstaller();
    EXPECT_EQ(run({"restart-install", ARGDUMP, "copy", "restart-remove"}),
              (std::vector<std::string>{"0", "0", "0"}));
    auto records = waitForArgDump(log(), 2);
    ASSERT_EQ(records.size(), 2u);
    std::vector<std::vector<std::string>> argvs = {records[0].argv, records[1].argv};
    std::sort(argvs.begin(), argvs.end());
    std::vector<std::vector<std::string>> expected = {{ARGDUMP, "2", "INSTALL"},
                                                      {tmpExecutable().string(), "8", "REMOVE"}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(argvs, expected);
}

TEST_F(AuthorizeBundle, RefusedRightStartsNothing) {
    installUninstaller();
    for (const char* answer : {"cancel", "deny"}) {
        setenv("AUTHORIZATION_ANSWER", answer, 1);
        EXPECT_EQ(run({"restart-install", ARGDUMP, "copy", "restart-remove", "unix",
                       system.string(), "-", ARGDUMP, "0"}),
                  (std::vector<std::string>{"1", "0", "1", "1"}))
            << answer;
    }
    // Once something is started it records after whatever a refused call might have started.
    unsetenv("AUTHORIZATION_ANSWER");
    EXPECT_EQ(run({"restart-install", ARGDUMP}), (std::vector<std::string>{"0"}));
    auto records = waitForArgDump(log(), 1);
    usleep(100000);
    EXPECT_EQ(readArgDump(log()).size(), 1u);
}

TEST_F(AuthorizeBundle, ToolGetsItsArgumentsThenTheItemsPath) {
    fs::path folder = system / "Applications";
    writeFile(folder / "item", "");
    // A folder whose POSIX path needs exactly 511 bytes fits the 512-byte buffer; one more
    // byte does not.
    auto folderOfLength = [&](size_t length) {
        fs::path p = root / "deep";
        while (p.string().size() + 1 + 200 < length)
            p /= std::string(200, 'd');
        p /= std::string(length - p.string().size() - 1, 'e');
        fs::create_directories(p);
        return p;
    };
    fs::path fits = folderOfLength(511), tooLong = folderOfLength(512);
    ASSERT_EQ(fits.string().size(), 511u);

    EXPECT_EQ(run({"unix", folder.string(),  "-",       ARGDUMP, "0",                     //
                   "unix", folder.string(),  "item",    ARGDUMP, "2", "-R",  "two words", //
                   "unix", folder.string(),  "missing", ARGDUMP, "0",                     //
                   "unix", tooLong.string(), "-",       ARGDUMP, "0",                     //
                   "unix", fits.string(),    "-",       ARGDUMP, "1", "fits"}),
              (std::vector<std::string>{"0", "0", "1", "1", "0"}));
    auto records = waitForArgDump(log(), 3);
    usleep(100000);
    records = readArgDump(log());
    ASSERT_EQ(records.size(), 3u);
    std::vector<std::vector<std::string>> argvs;
    for (const ArgDumpRecord& r : records)
        argvs.push_back(r.argv);
    std::sort(argvs.begin(), argvs.end());
    std::vector<std::vector<std::string>> expected = {
        {ARGDUMP, folder.string()},
        {ARGDUMP, "-R", "two words", (folder / "item").string()},
        {ARGDUMP, "fits", fits.string()}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(argvs, expected);
}

// A tool started on a volume's root would work through the whole disk as root: whether the
// place names the root by its own ID, by directory ID 0 or by a partial path that climbs
// to it, nothing is started. The recording program stands in for the tool.
TEST_F(AuthorizeBundle, NoToolIsStartedOnAVolumesRoot) {
    // One colon more than the folders above `system` climbs from it up to "/".
    std::string top = system.string(), zero = "0@" + top;
    std::string climb(size_t(std::distance(system.begin(), system.end())), ':');
    EXPECT_EQ(run({"unix", "/",  "-",   ARGDUMP, "0", //
                   "unix", zero, "-",   ARGDUMP, "0", //
                   "unix", top,  climb, ARGDUMP, "0", //
                   "unix", top,  "-",   ARGDUMP, "0"}),
              (std::vector<std::string>{"1", "1", "1", "0"}));
    // Only the last one started, and it records after whatever the others might have.
    auto records = waitForArgDump(log(), 1);
    usleep(100000);
    records = readArgDump(log());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].argv, (std::vector<std::string>{ARGDUMP, top}));
}

TEST_F(AuthorizeBundle, SetPermissionsChangesModeThenOwner) {
    fs::path program = system / "Applications" / "ADSL Modem";
    fs::create_directories(program / "sub");
    writeFile(program / "sub" / "file", "");
    chmod((program / "sub" / "file").c_str(), 0600);
    fs::path kext = system / "System" / "Library" / "Extensions" / "Modem.kext";
    fs::create_directories(kext / "Contents");
    for (const fs::path& p : {kext, kext / "Contents"})
        ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
    chmod((kext / "Contents").c_str(), 0700);

    EXPECT_EQ(run({"setperm", (system / "Applications").string(), "ADSL Modem", "ugo+x", "-",
                   "setperm", kext.parent_path().string(), "Modem.kext", "755", "root:wheel",
                   "setperm", kext.parent_path().string(), "Missing.kext", "755", "root:wheel"}),
              (std::vector<std::string>{"0", "0", "1"}));
    EXPECT_TRUE(eventually([&] { return modeOf(program / "sub" / "file") == 0711; }));
    EXPECT_TRUE(eventually([&] {
        struct stat st = {};
        return stat((kext / "Contents").c_str(), &st) == 0 && st.st_uid == 0 && st.st_gid == 0 &&
               (st.st_mode & 07777) == 0755;
    }));
}
