// The install and remove sequences, run by a probe that lies in a package bundle of its
// own, against system folders under a private TOOLBOX_ROOT. The tools that set modes and
// owners are started and not waited for, so their effects are awaited.
#include "AliasFile.h"
#include "ProbeRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

void writeFile(const fs::path& p, const std::string& bytes, fs::perms mode = fs::perms(0644)) {
    testsupport::writeFile(p, bytes);
    fs::permissions(p, mode);
}

// What the probe printed.
struct Outcome {
    bool failed = false;
    std::string error;
    bool nextEnabled = false;
    int messages = -1;
    int state = -1;
    long long elapsedMs = -1;
    std::vector<std::string> drivers;
};

struct Settings {
    std::string driverType = "WAN";
    std::string programDir = "ADSL Modem";
    std::string driversToRemove = "Old.kext";
    std::string scriptsToRemove = "Old Script";
};

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Polls until the condition holds or a generous limit has passed.
bool eventually(const std::function<bool()>& condition) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

constexpr gid_t kForeignGroup = 4321;

class EngineSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        root = sandbox.emplace("engine-sandbox").path();
        apps = root / "Applications";
        kext = root / "System/Library/Extensions";
        scripts = root / "Library/Modem Scripts";
        fs::create_directories(apps);
        fs::create_directories(kext);
        fs::create_directories(scripts);
        fs::create_directories(root / "Desktop");
        makeBundle();
        makeEarlierInstallation();
    }
    // Cases start afresh with TearDown and SetUp.
    void TearDown() override { sandbox.reset(); }

    void makeBundle() {
        contents = root / "Package/Installer.app/Contents";
        fs::create_directories(contents / "MacOS");
        fs::copy_file(ENGINE_PROBE, contents / "MacOS/Installer");
        writeFile(contents / "PkgInfo", "APPL????");
        writeFile(contents / "Info.plist", "<dict>\n\t<key>CFBundleName</key>\n"
                                           "\t<string>Installer</string>\n</dict>\n");
        writeFile(contents / "Resources/Installer.rsrc", std::string(256, '\0'));
        writeFile(contents / "Resources/Uninstall.icns", "icns");
        writeFile(contents / "InstallerFiles/Strings.ini", "[English]\nUNINSTALL=Uninstall\n");
        writeFile(contents / "Drivers/LAN/KelUsb.kext/Contents/Info.plist", "lan", fs::perms(0600));
        writeFile(contents / "Drivers/WAN/KemUsb.kext/Contents/Info.plist", "wan", fs::perms(0600));
        writeFile(contents / "Drivers/WAN/KemUsb.kext/Contents/MacOS/KemUsb", "bin");
        writeFile(contents / "Drivers/WAN/ReadMe", "text", fs::perms(0600));
        writeFile(contents / "ModemScripts/ADSL Script", "script");
        writeFile(contents / "Apps/linkwatch.app/Contents/MacOS/linkwatch", "exe");
        writeSettings(Settings{});
    }

    void writeSettings(const Settings& s) {
        writeFile(contents / "InstallerFiles/Installer.ini",
                  "[SystemInfo]\r\nLanguage=English\r\nDriverType=" + s.driverType +
                      "\r\nProgramFilesDir=" + s.programDir + "\r\nDriversToRemove=" +
                      s.driversToRemove + "\r\nModemScriptsToRemove=" + s.scriptsToRemove + "\r\n");
    }

    // What an earlier run left, and neighbours that no list names.
    void makeEarlierInstallation() {
        writeFile(apps / "ADSL Modem/stale.txt", "old");
        writeFile(kext / "Old.kext/Contents/Info.plist", "old");
        writeFile(kext / "Other.kext/Contents/Info.plist", "other", fs::perms(0600));
        writeFile(scripts / "Old Script", "old");
        writeFile(scripts / "Keep", "keep");
    }

    // Puts the given program in the bundle in place of the probe.
    void useProgram(const char* program, const char* resources) {
        fs::copy_file(program, contents / "MacOS/Installer", fs::copy_options::overwrite_existing);
        fs::copy_file(resources, contents / "Resources/Installer.rsrc",
                      fs::copy_options::overwrite_existing);
    }

    // Runs the bundle's program in the sandbox; `authorization` answers every request
    // for a right when given.
    Outcome run(const char* mode, const char* authorization = nullptr,
                const std::vector<std::string>& more = {}) {
        setenv("PP_DISPLAY", "headless", 1);
        setenv("TOOLBOX_ROOT", root.c_str(), 1);
        setenv("XDG_DESKTOP_DIR", (root / "Desktop").c_str(), 1);
        unsetenv("PP_AUTOMATION_DIR");
        if (authorization)
            setenv("AUTHORIZATION_ANSWER", authorization, 1);
        else
            unsetenv("AUTHORIZATION_ANSWER");
        Outcome out;
        std::vector<std::string> args{mode};
        args.insert(args.end(), more.begin(), more.end());
        for (const std::string& line : runProbe((contents / "MacOS/Installer").string(), args)) {
            auto eq = line.find('=');
            std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "failed")
                out.failed = value == "1";
            else if (key == "error")
                out.error = value;
            else if (key == "next")
                out.nextEnabled = value == "enabled";
            else if (key == "messages")
                out.messages = std::stoi(value);
            else if (key == "state")
                out.state = std::stoi(value);
            else if (key == "elapsed")
                out.elapsedMs = std::stoll(value);
            else if (key == "driver")
                out.drivers.push_back(value);
        }
        return out;
    }

    // Every item of a tree, the top included.
    static std::vector<fs::path> tree(const fs::path& top) {
        std::vector<fs::path> items{top};
        if (fs::is_directory(top))
            for (const auto& e : fs::recursive_directory_iterator(top))
                items.push_back(e.path());
        return items;
    }

    // The driver items as the permission loop leaves them: 755 and root:wheel throughout
    // (a folder keeps the set-group-ID bit it took from the test's parent folder).
    static bool isSystemOwned(const fs::path& top) {
        for (const fs::path& p : tree(top)) {
            struct stat st {};
            if (lstat(p.c_str(), &st) != 0 || (st.st_mode & 0777) != 0755 || st.st_uid != 0 ||
                st.st_gid != 0)
                return false;
        }
        return true;
    }

public:
    // The cases' set-up functions reach these.
    std::optional<testsupport::TempDir> sandbox;
    fs::path root, apps, kext, scripts, contents;
};

// Runs a test only where owners can be given away and taken back.
#define REQUIRE_ROOT()                                                                             \
    if (geteuid() != 0)                                                                            \
    GTEST_SKIP() << "needs root"

TEST_F(EngineSandbox, InstallReplacesTheEarlierInstallationAndSetsModesAndOwners) {
    REQUIRE_ROOT();
    // New items in the kernel extensions folder take its foreign group; only the owner
    // change gives them wheel.
    ASSERT_EQ(chown(kext.c_str(), 0, kForeignGroup), 0);
    ASSERT_EQ(chmod(kext.c_str(), 02755), 0);

    Outcome out = run("install");
    EXPECT_FALSE(out.failed) << out.error;
    EXPECT_TRUE(out.nextEnabled);
    EXPECT_EQ(out.messages, 1);
    EXPECT_EQ(out.drivers, (std::vector<std::string>{"KemUsb.kext", "ReadMe"}));

    fs::path program = apps / "ADSL Modem";
    EXPECT_FALSE(fs::exists(program / "stale.txt"));
    EXPECT_TRUE(fs::exists(program / "linkwatch.app/Contents/MacOS/linkwatch"));
    EXPECT_TRUE(fs::is_directory(program / "Uninstall.app/Contents/IsUninstaller"));
    EXPECT_TRUE(eventually([&] {
        for (const fs::path& p : tree(program))
            if ((modeOf(p) & 0111) != 0111)
                return false;
        return true;
    })) << "program folder not made executable";

    EXPECT_FALSE(fs::exists(kext / "Old.kext"));
    EXPECT_TRUE(eventually([&] {
        return isSystemOwned(kext / "KemUsb.kext") && isSystemOwned(kext / "ReadMe");
    })) << "driver items lack 755 root:wheel";
    EXPECT_EQ(modeOf(kext / "Other.kext/Contents/Info.plist"), 0600u);

    EXPECT_TRUE(fs::exists(scripts / "ADSL Script"));
    EXPECT_FALSE(fs::exists(scripts / "Old Script"));
    EXPECT_TRUE(fs::exists(scripts / "Keep"));
}

TEST_F(EngineSandbox, LanInstallNeedsNoModemScriptsFolder) {
    Settings s;
    s.driverType = "  LAN ";
    s.scriptsToRemove = "";
    writeSettings(s);
    fs::remove_all(scripts);

    Outcome out = run("install");
    EXPECT_FALSE(out.failed) << out.error;
    EXPECT_EQ(out.messages, 1);
    EXPECT_EQ(out.drivers, std::vector<std::string>{"KelUsb.kext"});
    EXPECT_TRUE(fs::exists(kext / "KelUsb.kext/Contents/Info.plist"));
    EXPECT_FALSE(fs::exists(kext / "KemUsb.kext"));
    EXPECT_FALSE(fs::exists(scripts));
}

// Settings that end the install right after the earlier installation was removed.
TEST_F(EngineSandbox, BadSettingsEndTheInstallAfterTheRemoval) {
    struct Case {
        const char* driverType;
        const char* programDir;
        const char* error;
    } cases[] = {
        {"lan", "ADSL Modem", "Invalid driver type"},
        {"Lan", "ADSL Modem", "Invalid driver type"},
        {"", "ADSL Modem", "Invalid driver type"},
        {"WAN", "", "ProgramFilesDir not found in ini file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driverType) + "/" + c.programDir);
        makeEarlierInstallation();
        Settings s;
        s.driverType = c.driverType;
        s.programDir = c.programDir;
        writeSettings(s);

        Outcome out = run("install");
        EXPECT_TRUE(out.failed);
        EXPECT_EQ(out.error, c.error);
        EXPECT_TRUE(out.nextEnabled);
        EXPECT_EQ(out.messages, 1);
        EXPECT_FALSE(fs::exists(kext / "Old.kext"));
        EXPECT_FALSE(fs::exists(scripts / "Old Script"));
        // Without a name for it the earlier program folder cannot be removed.
        EXPECT_EQ(fs::exists(apps / "ADSL Modem/stale.txt"), *c.programDir == '\0');
        EXPECT_FALSE(fs::exists(kext / "KemUsb.kext"));
        EXPECT_FALSE(fs::exists(apps / "ADSL Modem/linkwatch.app"));
    }
}

// A missing folder or a failing copy: the step's text, what got installed, and Next still
// sent at the end.
TEST_F(EngineSandbox, FailuresAreRecordedAndTheStepStillEnds) {
    struct Case {
        const char* name;
        std::function<void(EngineSandbox&)> breakIt;
        const char* error;
        bool programInstalled, driversInstalled, scriptsInstalled;
    } cases[] = {
        {"no Applications folder", [](EngineSandbox& t) { fs::remove_all(t.apps); },
         "Can't find destination folder (-43)", false, false, false},
        {"no Apps in the bundle", [](EngineSandbox& t) { fs::remove_all(t.contents / "Apps"); },
         "Can't copy directory (-43)", false, false, false},
        {"no kernel extensions folder", [](EngineSandbox& t) { fs::remove_all(t.kext); },
         "Can't find destination folder (-43)", true, false, false},
        {"no driver family in the bundle",
         [](EngineSandbox& t) { fs::remove_all(t.contents / "Drivers/WAN"); },
         "Can't copy directory (-43)", true, false, true},
        {"no Modem Scripts folder", [](EngineSandbox& t) { fs::remove_all(t.scripts); },
         "Can't find destination folder (-43)", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.breakIt(*this);

        Outcome out = run("install");
        EXPECT_TRUE(out.failed);
        EXPECT_EQ(out.error, c.error);
        EXPECT_TRUE(out.nextEnabled);
        EXPECT_EQ(out.messages, 1);
        EXPECT_EQ(fs::exists(apps / "ADSL Modem/linkwatch.app"), c.programInstalled);
        EXPECT_EQ(fs::exists(kext / "KemUsb.kext"), c.driversInstalled);
        EXPECT_EQ(fs::exists(scripts / "ADSL Script"), c.scriptsInstalled);
    }
}

// The initial removal's failure stays recorded: a LAN package on a system without a Modem
// Scripts folder, with scripts to remove, installs everything and still ends failed.
TEST_F(EngineSandbox, AFailedInitialRemovalFailsAnInstallThatRunsToItsEnd) {
    Settings s;
    s.driverType = "LAN";
    writeSettings(s);
    fs::remove_all(scripts);

    Outcome out = run("install");
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(out.error, "Can't find destination folder (-43)");
    EXPECT_TRUE(out.nextEnabled);
    EXPECT_EQ(out.messages, 1);
    EXPECT_FALSE(fs::exists(kext / "Old.kext"));
    EXPECT_FALSE(fs::exists(apps / "ADSL Modem/stale.txt"));
    EXPECT_TRUE(fs::exists(apps / "ADSL Modem/linkwatch.app/Contents/MacOS/linkwatch"));
    EXPECT_TRUE(fs::is_directory(apps / "ADSL Modem/Uninstall.app/Contents/IsUninstaller"));
    EXPECT_TRUE(fs::exists(kext / "KelUsb.kext/Contents/Info.plist"));
}

// Another program takes the new program folder away, or puts a file in its place, while
// the worker yields after the copy: the install ends there, without uninstaller or drivers.
TEST_F(EngineSandbox, ProgramFolderGoneAfterTheCopyEndsTheInstall) {
    struct Case {
        const char* replacement;
        const char* error;
    } cases[] = {
        {"gone", "Can't obtain destination apps directory (-43)"},
        {"file", "Can't obtain destination apps directory (0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replacement);
        TearDown();
        SetUp();
        fs::path program = apps / "ADSL Modem";

        // No right is granted: should the install go on past this failure, its tools must
        // not reach whatever a program folder that is not there stands for.
        Outcome out = run("install", "deny", {program.string(), c.replacement});
        EXPECT_TRUE(out.failed);
        EXPECT_EQ(out.error, c.error);
        EXPECT_TRUE(out.nextEnabled);
        EXPECT_EQ(out.messages, 1);
        EXPECT_EQ(fs::is_regular_file(program), std::string(c.replacement) == "file");
        EXPECT_FALSE(fs::exists(kext / "Old.kext"));
        EXPECT_FALSE(fs::exists(kext / "KemUsb.kext"));
        EXPECT_FALSE(fs::exists(scripts / "ADSL Script"));
    }
}

// A program folder that is not one plain name would lead the copy, and the tools that run
// as root after it, out of the Applications folder: the install ends before it copies,
// and the earlier program folder stays, as the removal leaves it.
TEST_F(EngineSandbox, ProgramFolderThatIsNoPlainNameIsNotInstalled) {
    struct Case {
        const char* programDir;
        fs::path reached; // where that name leads
    } cases[] = {
        {"::Outside", root / "Outside"},
        {"ADSL Modem:Nested", apps / "ADSL Modem/Nested"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programDir);
        TearDown();
        SetUp();
        Settings s;
        s.programDir = c.programDir;
        writeSettings(s);

        Outcome out = run("install", "deny");
        EXPECT_TRUE(out.failed);
        EXPECT_EQ(out.error, "Can't obtain destination apps directory (-37)");
        EXPECT_TRUE(out.nextEnabled);
        EXPECT_EQ(out.messages, 1);
        EXPECT_FALSE(fs::exists(c.reached));
        EXPECT_TRUE(fs::exists(apps / "ADSL Modem/stale.txt"));
        EXPECT_FALSE(fs::exists(kext / "KemUsb.kext"));
    }
}

// Under the name the package gives its program folder, the Desktop alias points at it.
TEST_F(EngineSandbox, InstallPutsAnAliasToTheProgramFolderOnTheDesktop) {
    Settings s;
    s.programDir = "ADSL USB Modem";
    writeSettings(s);

    Outcome out = run("install", "deny");
    EXPECT_FALSE(out.failed) << out.error;
    EXPECT_EQ(aliasfile::whyNotPointingAt(root / "Desktop/ADSL USB Modem", apps / "ADSL USB Modem"),
              "");
}

// Settings that leave the uninstaller without a name fail the install, which still
// installs the rest, and leave no part of an uninstaller bundle behind.
TEST_F(EngineSandbox, AnUninstallerThatCannotBeMadeFailsTheInstall) {
    struct Case {
        const char* what;
        const char* strings;
        const char* language;
    } cases[] = {
        {"no UNINSTALL text", "[English]\nCAPTION=Modem\n", "English"},
        {"UNINSTALL names the parent", "[English]\nUNINSTALL=..\n", "English"},
        {"no texts in that language", "[English]\nUNINSTALL=Uninstall\n", ".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        writeFile(contents / "InstallerFiles/Strings.ini", c.strings);
        std::string ini = readFile(contents / "InstallerFiles/Installer.ini");
        ini.replace(ini.find("Language=English"), 16, std::string("Language=") + c.language);
        writeFile(contents / "InstallerFiles/Installer.ini", ini);

        Outcome out = run("install", "deny");
        EXPECT_TRUE(out.failed);
        EXPECT_EQ(out.error, "Can't make uninstaller (-37)");
        EXPECT_EQ(out.messages, 1);
        fs::path program = apps / "ADSL Modem";
        EXPECT_EQ(fs::directory_iterator(program)->path(), program / "linkwatch.app");
        EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 1);
        EXPECT_TRUE(fs::exists(kext / "KemUsb.kext"));
        EXPECT_TRUE(fs::exists(scripts / "ADSL Script"));
    }
}

TEST_F(EngineSandbox, TouchReachesTheKernelExtensionsFolderWhenNoDriverIsMerged) {
    Settings s;
    s.driversToRemove = "";
    writeSettings(s);
    fs::remove_all(contents / "Drivers/WAN");
    auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(kext, old);

    Outcome out = run("install");
    EXPECT_EQ(out.error, "Can't copy directory (-43)");
    EXPECT_TRUE(
        eventually([&] { return fs::last_write_time(kext) > old + std::chrono::hours(1); }));
}

TEST_F(EngineSandbox, RefusedRightsLeaveModesAloneWithoutAFailure) {
    Outcome out = run("install", "deny");
    EXPECT_FALSE(out.failed) << out.error;
    EXPECT_EQ(out.messages, 1);
    EXPECT_TRUE(fs::exists(kext / "KemUsb.kext/Contents/MacOS/KemUsb"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(modeOf(kext / "KemUsb.kext/Contents/Info.plist"), 0600u);
}

// An exception in the worker (here: the settings cannot be read) ends it silently: the
// wizard stays on its step.
TEST_F(EngineSandbox, UnreadableSettingsEndTheWorkerWithoutNext) {
    fs::remove(contents / "InstallerFiles/Installer.ini");
    for (const char* mode : {"install", "remove"}) {
        SCOPED_TRACE(mode);
        Outcome out = run(mode);
        EXPECT_FALSE(out.failed);
        EXPECT_FALSE(out.nextEnabled);
        EXPECT_EQ(out.messages, 0);
        EXPECT_TRUE(fs::exists(kext / "Old.kext"));
        EXPECT_TRUE(fs::exists(apps / "ADSL Modem/stale.txt"));
    }
}

TEST_F(EngineSandbox, AWindowWithoutNextEndsTheWorkerWithoutACrash) {
    Outcome out = run("no-next");
    EXPECT_FALSE(out.failed) << out.error;
    EXPECT_EQ(out.messages, 0);
    EXPECT_TRUE(fs::exists(kext / "KemUsb.kext"));
}

TEST_F(EngineSandbox, RemovalDeletesOnlyWhatTheListsName) {
    struct Case {
        const char* name;
        Settings settings;
        std::function<void(EngineSandbox&)> prepare;
        const char* error; // nullptr: no failure
        std::vector<std::string> gone, kept;
    } cases[] = {
        {"the listed items",
         {"WAN", "ADSL Modem", "Old.kext,Missing.kext", "Old Script,Missing"},
         nullptr,
         nullptr,
         {"Applications/ADSL Modem", "System/Library/Extensions/Old.kext",
          "Library/Modem Scripts/Old Script"},
         {"System/Library/Extensions/Other.kext", "Library/Modem Scripts/Keep"}},
        // A blank after a comma stays part of the name; a colon would reach outside.
        {"names kept as written",
         {"WAN", "::Library", "Other.kext, Old.kext,::Extensions", ":Keep"},
         nullptr,
         nullptr,
         {"System/Library/Extensions/Other.kext"},
         {"System/Library/Extensions/Old.kext", "Library/Modem Scripts/Keep", "Library",
          "Applications/ADSL Modem"}},
        {"nothing installed",
         {"WAN", "None", "None.kext", "None"},
         nullptr,
         nullptr,
         {},
         {"Applications/ADSL Modem", "System/Library/Extensions/Old.kext"}},
        {"no Modem Scripts folder",
         {},
         [](EngineSandbox& t) { fs::remove_all(t.scripts); },
         "Can't find destination folder (-43)",
         {"Applications/ADSL Modem", "System/Library/Extensions/Old.kext"},
         {}},
        {"no Modem Scripts folder and nothing to delete there",
         {"WAN", "ADSL Modem", "Old.kext", ""},
         [](EngineSandbox& t) { fs::remove_all(t.scripts); },
         nullptr,
         {"System/Library/Extensions/Old.kext"},
         {}},
        {"no Applications folder",
         {},
         [](EngineSandbox& t) { fs::remove_all(t.apps); },
         "Can't find destination folder (-43)",
         {"System/Library/Extensions/Old.kext", "Library/Modem Scripts/Old Script"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        writeSettings(c.settings);
        if (c.prepare)
            c.prepare(*this);

        Outcome out = run("remove");
        EXPECT_EQ(out.failed, c.error != nullptr);
        EXPECT_EQ(out.error, c.error ? c.error : "");
        EXPECT_TRUE(out.nextEnabled);
        EXPECT_EQ(out.messages, 1);
        for (const std::string& p : c.gone)
            EXPECT_FALSE(fs::exists(root / p)) << p;
        for (const std::string& p : c.kept)
            EXPECT_TRUE(fs::exists(root / p)) << p;
    }
}

#ifdef WIZARD_PROBE
// The workers as the wizard's progress steps start them: the step they lead to, and no
// sooner than their sleeps allow (one second for the install, two for the removal).
TEST_F(EngineSandbox, WorkersMoveTheWizardToTheStepTheirOutcomeNames) {
    struct Case {
        const char* mode;
        Settings settings;
        bool appsFolder;
        int state;
        const char* error;
        const char* installed; // nullptr: none expected
        bool scriptsFolder = true;
    } cases[] = {
        {"install", {}, true, 4, "", "Applications/ADSL Modem/linkwatch.app"},
        {"install", {"lan", "ADSL Modem", "Old.kext", ""}, true, 5, "Invalid driver type", nullptr},
        {"install",
         {"LAN", "ADSL Modem", "Old.kext", "Old Script"},
         true,
         5,
         "Can't find destination folder (-43)",
         "System/Library/Extensions/KelUsb.kext",
         false},
        {"remove", {}, true, 9, "", nullptr},
        {"remove", {}, false, 10, "Can't find destination folder (-43)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " to " + std::to_string(c.state));
        TearDown();
        SetUp();
        useProgram(WIZARD_PROBE, WIZARD_RSRC);
        writeSettings(c.settings);
        if (!c.appsFolder)
            fs::remove_all(apps);
        if (!c.scriptsFolder)
            fs::remove_all(scripts);

        Outcome out = run(c.mode);
        EXPECT_EQ(out.state, c.state);
        EXPECT_GE(out.elapsedMs, std::string(c.mode) == "remove" ? 2000 : 1000);
        EXPECT_EQ(out.failed, *c.error != '\0');
        EXPECT_EQ(out.error, c.error);
        EXPECT_FALSE(fs::exists(kext / "Old.kext"));
        if (c.installed) {
            EXPECT_TRUE(fs::exists(root / c.installed));
        }
    }
}
#endif

} // namespace
