// The built Installer.app, started headless in a sandbox and driven through its
// automation socket: the About box, the first panel, and what main does once the wizard
// has ended (the privileged relaunches, their failures and the restart request).
#include "AliasFile.h"
#include "AppDriver.h"
#include "SandboxFiles.h"
#include "TempDir.h"

#include <InstallerIds.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;
using testapp::App;
using testapp::Connection;
using testapp::FindPane;
using testapp::PaneText;
using testapp::WaitUntil;
using namespace InstallerIds;

namespace {

const char* const kUninstallName = "Uninstall ADSL USB Modem";
const char* const kProgramFolder = "ADSL USB Modem";

using testsupport::readFile;

// The value of a key in the package's Strings.ini, as the wizard shows it.
std::string packageText(const std::string& key) {
    std::ifstream in(fs::path(INSTALLER_BUNDLE) / "Contents/InstallerFiles/Strings.ini");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return "<no " + key + ">";
}

// A private file-system root for the system folders, a copy of the bundle to run, and
// the environment that the program and its relaunched copies see.
class InstallerSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        // Relaunched copies become our children, so that they can be waited for.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        mDir = mSandbox.emplace("installer-e2e").path();
        mRoot = mDir / "root";
        fs::create_directories(mRoot / "tmp");
        fs::create_directories(mRoot / "System/Library/Extensions");
        fs::create_directories(mRoot / "Library/Modem Scripts");
        fs::create_directories(mDir / "events");
        fs::create_directories(mDir / "Desktop");
        mBundle = mDir / "Installer.app";
        fs::copy(INSTALLER_BUNDLE, mBundle, fs::copy_options::recursive);

        setEnv("TOOLBOX_ROOT", mRoot.string());
        setEnv("APPLE_EVENTS_DIR", (mDir / "events").string());
        setEnv("XDG_DESKTOP_DIR", (mDir / "Desktop").string());
        setEnv("GESTALT_SYSV", "0x1049");
        ::unsetenv("AUTHORIZATION_ANSWER");
    }

    void TearDown() override {
        for (pid_t pid : mOthers) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        for (const fs::path& mount : mMounts)
            ::umount2(mount.c_str(), MNT_DETACH);
        for (const std::string& name : mSetNames)
            ::unsetenv(name.c_str());
        mSandbox.reset();
    }

    void setEnv(const std::string& name, const std::string& value) {
        ::setenv(name.c_str(), value.c_str(), 1);
        mSetNames.insert(name);
    }

    std::string exe() const { return (mBundle / "Contents/MacOS/Installer").string(); }

    void markAsUninstaller() { fs::create_directory(mBundle / "Contents/IsUninstaller"); }

    // The uninstaller as an installation leaves it in the program folder.
    void installUninstaller() {
        fs::path bundle =
            mRoot / "Applications" / kProgramFolder / (std::string(kUninstallName) + ".app");
        fs::create_directories(bundle.parent_path());
        fs::copy(INSTALLER_BUNDLE, bundle, fs::copy_options::recursive);
        fs::rename(bundle / "Contents/MacOS/Installer", bundle / "Contents/MacOS" / kUninstallName);
        fs::rename(bundle / "Contents/Resources/Installer.rsrc",
                   bundle / "Contents/Resources" / (std::string(kUninstallName) + ".rsrc"));
        fs::create_directory(bundle / "Contents/IsUninstaller");
    }

    // Programs other than `app` that listen in its automation folder: relaunched copies.
    std::vector<pid_t> othersOf(const App& app) {
        std::vector<pid_t> found;
        for (const auto& entry : fs::directory_iterator(fs::path(app.SocketPath()).parent_path())) {
            if (entry.path().extension() != ".sock")
                continue;
            pid_t pid = pid_t(std::stol(entry.path().stem().string()));
            if (pid != app.Pid()) {
                found.push_back(pid);
                mOthers.insert(pid);
            }
        }
        return found;
    }

    // A connection to the one copy that `app` started before it ended, or null.
    std::unique_ptr<Connection> relaunchedBy(const App& app) {
        std::vector<pid_t> found;
        if (!WaitUntil([&] { return !(found = othersOf(app)).empty(); }) || found.size() != 1)
            return nullptr;
        return std::make_unique<Connection>(fs::path(app.SocketPath()).parent_path().string() +
                                            "/" + std::to_string(found[0]) + ".sock");
    }

    // The front window of a program once it shows one with a pane `id`.
    static json frontWindowWith(Connection& c, long long id, int ms = 20000) {
        json window;
        WaitUntil(
            [&] {
                json d = c.Ask({{"cmd", "dump"}});
                if (d["windows"].empty() || !FindPane(d["windows"][0]["panes"], id))
                    return false;
                window = d["windows"][0];
                return true;
            },
            ms);
        return window;
    }

    static void ok(Connection& c, const json& request) {
        json answer = c.Ask(request);
        ASSERT_TRUE(answer.value("ok", false)) << request.dump() << ": " << answer.dump();
    }

    // Waits until a relaunched copy has ended; false when it is still running.
    bool waitGone(pid_t pid, int ms = 20000) {
        return WaitUntil(
            [&] {
                if (::waitpid(pid, nullptr, WNOHANG) == pid)
                    return true;
                return ::kill(pid, 0) != 0 && errno == ESRCH;
            },
            ms);
    }

    std::optional<testsupport::TempDir> mSandbox;
    fs::path mDir, mRoot, mBundle;
    std::vector<fs::path> mMounts;
    std::set<std::string> mSetNames;
    std::set<pid_t> mOthers;
};

TEST_F(InstallerSandbox, OpensOnTheWelcomePanelAndShowsOneAboutBoxPerAbout) {
    App app(exe());
    Connection c(app.SocketPath());

    json wizard = frontWindowWith(c, kPaneStepTitle);
    EXPECT_EQ(wizard["classId"], "Cmox");
    EXPECT_TRUE(wizard["visible"].get<bool>());
    EXPECT_EQ(wizard["title"], packageText("CAPTION"));
    EXPECT_EQ(PaneText(wizard, kPaneStepTitle), packageText("INSTALL_WELCOME_TITLE"));
    EXPECT_EQ(PaneText(wizard, kPaneWelcomeText1), packageText("INSTALL_WELCOME_STR1"));
    EXPECT_EQ(PaneText(wizard, kPaneNext), packageText("NEXT"));

    // New is enabled and does nothing.
    EXPECT_TRUE(c.Ask({{"cmd", "status"}, {"command", 2}}).value("enabled", false));

    ok(c, {{"cmd", "menu"}, {"command", 1}});
    json d = c.Ask({{"cmd", "dump"}});
    ASSERT_EQ(d["windows"].size(), 2u);
    json about = d["windows"][0];
    EXPECT_EQ(about["classId"], "CABT");
    EXPECT_EQ(PaneText(about, kPaneAboutCaption), packageText("CAPTION"));
    EXPECT_EQ(PaneText(about, kPaneAboutVersion), packageText("VERSION") + " 1.2.2");
    EXPECT_EQ(PaneText(about, kPaneAboutDescription), packageText("DESCRIPTION"));
    EXPECT_EQ(PaneText(about, kPaneAboutCopyright), packageText("COPYRIGHT"));

    // Settings are read afresh: without Version the pane shows the VERSION text and a blank.
    fs::path ini = mBundle / "Contents/InstallerFiles/Installer.ini";
    std::string settings = readFile(ini);
    settings.erase(settings.find("Version="), std::string("Version=1.2.2\n").size());
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << settings;

    ok(c, {{"cmd", "menu"}, {"command", 1}});
    d = c.Ask({{"cmd", "dump"}});
    ASSERT_EQ(d["windows"].size(), 3u);
    EXPECT_EQ(d["windows"][0]["classId"], "CABT");
    EXPECT_EQ(d["windows"][1]["classId"], "CABT");
    EXPECT_EQ(PaneText(d["windows"][0], kPaneAboutVersion), packageText("VERSION") + " ");

    ok(c, {{"cmd", "menu"}, {"command", 10}});
    EXPECT_EQ(app.WaitExit(20000), 0);
}

TEST_F(InstallerSandbox, TheMarkerOpensTheRemovalQuestionUnlessTheCommandLineSaysOtherwise) {
    markAsUninstaller();
    struct Case {
        std::vector<std::string> args;
        const char* titleKey;
    } cases[] = {
        {{}, "REMOVE_CONFIRM_TITLE"},
        {{"2", "REMOVE"}, "INSTALL_LICENSE_TITLE"},
        {{"6", "install"}, "REMOVE_CONFIRM_TITLE"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.titleKey);
        App app(exe(), k.args);
        Connection c(app.SocketPath());
        json wizard = frontWindowWith(c, kPaneStepTitle);
        EXPECT_EQ(PaneText(wizard, kPaneStepTitle), packageText(k.titleKey));
    }
}

TEST_F(InstallerSandbox, ClosingTheWelcomePanelRelaunchesNothing) {
    App app(exe());
    Connection c(app.SocketPath());
    frontWindowWith(c, kPaneStepTitle);
    c.Send({{"cmd", "close"}});
    EXPECT_EQ(app.WaitExit(20000), 0);
    EXPECT_TRUE(othersOf(app).empty());
}

// A start state the wizard rejects, or settings it cannot read, leave no window; the
// menu bar stays in a window of its own, and its Quit ends the program.
TEST_F(InstallerSandbox, WithoutAWizardTheMenuBarStaysWithinReachUntilQuit) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool dropTexts;
    } cases[] = {{"unknown state", {"99", "INSTALL"}, false}, {"no Strings.ini", {}, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.dropTexts)
            fs::remove(mBundle / "Contents/InstallerFiles/Strings.ini");
        App app(exe(), k.args);
        Connection c(app.SocketPath());
        json d;
        ASSERT_TRUE(WaitUntil([&] {
            d = c.Ask({{"cmd", "dump"}});
            return d["menuBar"].is_object() && d["menuBar"].value("ownWindow", false);
        })) << d.dump();
        EXPECT_TRUE(d["windows"].empty()) << d.dump();
        bool quit = false;
        for (const json& menu : d["menuBar"]["menus"])
            for (const json& item : menu["items"])
                quit = quit || (item["command"] == 10 && item["enabled"].get<bool>());
        EXPECT_TRUE(quit) << "no enabled Quit in " << d["menuBar"].dump();
        c.Send({{"cmd", "menu"}, {"command", 10}});
        EXPECT_EQ(app.WaitExit(20000), 0);
    }
}

// Argument 0 as started by path, and as a bare name (started through PATH): either way the
// relaunch starts this program, not whatever of that name the working folder holds.
TEST_F(InstallerSandbox, NextOnTheWelcomePanelRelaunchesOnTheLicencePanelAsAdministrator) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the right is granted without asking only to root";
    for (const std::string& arg0 : {exe(), std::string("Installer")}) {
        SCOPED_TRACE("argument 0: " + arg0);
        App app(exe(), {}, arg0);
        Connection c(app.SocketPath());
        frontWindowWith(c, kPaneStepTitle);
        c.Send({{"cmd", "click"}, {"pane", kPaneNext}});
        ASSERT_EQ(app.WaitExit(20000), 0);

        std::unique_ptr<Connection> second = relaunchedBy(app);
        ASSERT_TRUE(second) << "no single relaunched copy";
        EXPECT_EQ(second->Ask({{"cmd", "dump"}})["args"], json::array({exe(), "2", "INSTALL"}));
        json wizard = frontWindowWith(*second, kPaneStepTitle);
        EXPECT_EQ(PaneText(wizard, kPaneStepTitle), packageText("INSTALL_LICENSE_TITLE"));
    }
}

TEST_F(InstallerSandbox, ARefusedInstallRightEndsSilently) {
    setEnv("AUTHORIZATION_ANSWER", "deny");
    App app(exe());
    Connection c(app.SocketPath());
    frontWindowWith(c, kPaneStepTitle);
    c.Send({{"cmd", "click"}, {"pane", kPaneNext}});
    // An alert would keep it running, waiting for an answer.
    EXPECT_EQ(app.WaitExit(20000), 0);
    EXPECT_TRUE(othersOf(app).empty());
}

// Yes on the removal question ends the wizard in the state that copies the installed
// uninstaller to the temporary folder and relaunches that copy. The last case takes the
// settings away while the question shows, so that main's own handler has to report it.
TEST_F(InstallerSandbox, RemovalRelaunchFailuresShowTheirMessageAndStartNothing) {
    markAsUninstaller();
    struct Case {
        const char* name;
        bool applications;
        bool installed;
        const char* answer;
        const char* message;
        bool dropSettings = false;
    } cases[] = {
        {"no Applications folder", false, false, nullptr,
         "Could not copy uninstaller to tmp folder"},
        {"no installed uninstaller", true, false, nullptr, "Can't get uninstall tmp path"},
        {"right refused", true, true, "deny", "Authorization failed"},
        {"right cancelled", true, true, "cancel", "Authorization failed"},
        {"settings gone", true, true, nullptr, "Can't open Installer.ini", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A user's run asks for the right before anything else: the copy is root's.
        if (::geteuid() != 0 && !k.answer)
            continue;
        std::error_code ec;
        fs::remove_all(mRoot / "Applications", ec);
        if (k.applications)
            fs::create_directories(mRoot / "Applications");
        if (k.installed)
            installUninstaller();
        if (k.answer)
            setEnv("AUTHORIZATION_ANSWER", k.answer);
        else
            ::unsetenv("AUTHORIZATION_ANSWER");

        App app(exe());
        Connection c(app.SocketPath());
        frontWindowWith(c, kPaneRemoveYes);
        ok(c, {{"cmd", "click"}, {"pane", kPaneRemoveYes}});
        if (k.dropSettings)
            fs::remove(mBundle / "Contents/InstallerFiles/Installer.ini");
        c.Send({{"cmd", "click"}, {"pane", kPaneNext}});
        (void)c.Receive(); // answered once the alert shows

        json alert;
        ASSERT_TRUE(WaitUntil([&] {
            alert = c.Ask({{"cmd", "dump"}})["alert"];
            return !alert.is_null();
        }));
        EXPECT_EQ(alert["id"], kAlertMessage);
        EXPECT_EQ(alert["text"], k.message);
        c.Send({{"cmd", "alert"}, {"item", 1}});
        EXPECT_EQ(app.WaitExit(20000), 0);
        EXPECT_TRUE(othersOf(app).empty());
    }
}

TEST_F(InstallerSandbox, YesOnTheRemovalQuestionRelaunchesTheTemporaryUninstaller) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the right is granted without asking only to root";
    markAsUninstaller();
    installUninstaller();
    App app(exe());
    Connection c(app.SocketPath());
    frontWindowWith(c, kPaneRemoveYes);
    ok(c, {{"cmd", "click"}, {"pane", kPaneRemoveYes}});
    c.Send({{"cmd", "click"}, {"pane", kPaneNext}});
    ASSERT_EQ(app.WaitExit(20000), 0);

    std::unique_ptr<Connection> second = relaunchedBy(app);
    ASSERT_TRUE(second) << "no single relaunched copy";
    fs::path tmpExe = mRoot / ("tmp/TemporaryItems-" + std::to_string(::geteuid())) /
                      (std::string(kUninstallName) + ".app") / "Contents/MacOS" / kUninstallName;
    EXPECT_EQ(second->Ask({{"cmd", "dump"}})["args"],
              json::array({tmpExe.string(), "8", "REMOVE"}));
}

// A user's removal reaches root as this program started in the step that copies the
// uninstaller: root makes its own copy, in a temporary folder only root can write, and
// starts that copy; no window shows on the way.
TEST_F(InstallerSandbox, StartedAsRootInTheCopyStepStartsRootsOwnTemporaryCopy) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the right is granted without asking only to root";
    markAsUninstaller();
    installUninstaller();
    App app(exe(), {"7", "REMOVE"});
    ASSERT_EQ(app.WaitExit(20000), 0);

    std::unique_ptr<Connection> second = relaunchedBy(app);
    ASSERT_TRUE(second) << "no single relaunched copy";
    fs::path tmp = mRoot / "tmp/TemporaryItems-0";
    fs::path tmpExe =
        tmp / (std::string(kUninstallName) + ".app") / "Contents/MacOS" / kUninstallName;
    EXPECT_EQ(second->Ask({{"cmd", "dump"}})["args"],
              json::array({tmpExe.string(), "8", "REMOVE"}));
    struct stat st = {};
    ASSERT_EQ(::stat(tmp.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A process named loginwindow that records the Apple events sent to it.
class LoginWindow {
public:
    explicit LoginWindow(const fs::path& eventsDir, const fs::path& record) {
        int ready[2];
        if (::pipe(ready) != 0)
            throw std::runtime_error("pipe");
        mPid = ::fork();
        if (mPid == 0) {
            ::prctl(PR_SET_NAME, "loginwindow");
            int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::string path = (eventsDir / (std::to_string(::getpid()) + ".sock")).string();
            std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
            if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                ::listen(s, 4) != 0)
                ::_exit(1);
            (void)::write(ready[1], "r", 1);
            for (;;) {
                int conn = ::accept(s, nullptr, nullptr);
                if (conn < 0)
                    ::_exit(1);
                std::string event;
                char buf[4096];
                for (ssize_t n; (n = ::read(conn, buf, sizeof buf)) > 0;)
                    event.append(buf, size_t(n));
                ::close(conn);
                std::ofstream(record, std::ios::binary | std::ios::app) << event;
            }
        }
        char c;
        (void)::read(ready[0], &c, 1);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~LoginWindow() {
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
    }

private:
    pid_t mPid;
};

TEST_F(InstallerSandbox, RestartNowOnTheRestartPanelSendsOneRestartEventAfterTheLoop) {
    fs::path record = mDir / "events.bin";
    LoginWindow loginwindow(mDir / "events", record);
    struct Case {
        long long radio;
        bool restart;
    } cases[] = {{kPaneRebootLater, false}, {kPaneRebootNow, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.radio);
        std::error_code ec;
        fs::remove(record, ec);
        App app(exe(), {"4", "INSTALL"});
        Connection c(app.SocketPath());
        json wizard = frontWindowWith(c, kPaneRebootNow);
        EXPECT_EQ(PaneText(wizard, kPaneStepTitle), packageText("INSTALL_REBOOT_TITLE"));
        ok(c, {{"cmd", "click"}, {"pane", k.radio}});
        c.Send({{"cmd", "click"}, {"pane", kPaneNext}});
        ASSERT_EQ(app.WaitExit(20000), 0);

        if (!k.restart) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_FALSE(fs::exists(record));
            continue;
        }
        std::string event;
        ASSERT_TRUE(WaitUntil([&] { return (event = readFile(record)).size() >= 20; }));
        EXPECT_EQ(event.substr(4, 4), "AEVT");
        EXPECT_EQ(event.substr(12, 8), "aevtrest");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(readFile(record), event) << "one event only";
    }
}

// The items below each system folder, sidecars included.
std::vector<std::string> systemFolders(const fs::path& root) {
    std::vector<std::string> all;
    for (const char* top : {"Applications", "System/Library/Extensions", "Library/Modem Scripts"})
        for (const std::string& item : sandbox::listing(root / top))
            all.push_back(std::string(top) + "/" + item);
    return all;
}

// What a folder of the bundle adds below a system folder.
std::vector<std::string> itemsOf(const fs::path& source, const std::string& under) {
    std::vector<std::string> out;
    for (const std::string& item : sandbox::listing(source))
        out.push_back(under + item);
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The package as the run script runs it: the install from the welcome panel through its
// privileged copy, then the installed uninstaller through its temporary copy. Items that
// the package does not name stay; what the removal leaves is what was there before.
TEST_F(InstallerSandbox, InstallAndRemovalOfThePackageLeaveTheSystemFoldersAsTheyWere) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the right is granted without asking only to root";
    sandbox::writeFile(mRoot / "Applications/Other App/read me", "other");
    sandbox::writeFile(mRoot / "System/Library/Extensions/Other.kext/Contents/Info.plist", "o");
    sandbox::writeFile(mRoot / "Library/Modem Scripts/Other Script", "other");
    fs::permissions(mRoot / "tmp", fs::perms(01777));
    const std::vector<std::string> before = systemFolders(mRoot);
    const fs::path program = mRoot / "Applications" / kProgramFolder;
    const fs::path uninstaller = program / (std::string(kUninstallName) + ".app");
    const fs::path contents = mBundle / "Contents";

    // Install: welcome, then licence and progress in the privileged copy.
    {
        App app(exe());
        Connection c(app.SocketPath());
        frontWindowWith(c, kPaneWelcomeText1);
        c.Send({{"cmd", "click"}, {"pane", kPaneNext}});
        ASSERT_EQ(app.WaitExit(20000), 0);
        std::unique_ptr<Connection> second = relaunchedBy(app);
        ASSERT_TRUE(second) << "no single relaunched copy";
        pid_t pid = othersOf(app).front();
        frontWindowWith(*second, kPaneLicenceStepText);
        ok(*second, {{"cmd", "click"}, {"pane", kPaneNext}});
        json done = frontWindowWith(*second, kPaneInstalledText, 120000);
        ASSERT_EQ(PaneText(done, kPaneStepTitle), packageText("INSTALL_REBOOT_TITLE"));
        ok(*second, {{"cmd", "click"}, {"pane", kPaneRebootLater}});
        second->Send({{"cmd", "click"}, {"pane", kPaneNext}});
        ASSERT_TRUE(waitGone(pid));
    }

    std::vector<std::string> expected = before;
    for (const std::string& item : itemsOf(contents / "Apps", "Applications/ADSL USB Modem/"))
        expected.push_back(item);
    expected.push_back("Applications/ADSL USB Modem/");
    for (const std::string& item : itemsOf(contents / "Drivers/WAN", "System/Library/Extensions/"))
        expected.push_back(item);
    for (const std::string& item : itemsOf(contents / "ModemScripts", "Library/Modem Scripts/"))
        expected.push_back(item);
    std::vector<std::string> between;
    const std::string uninstallerItems =
        "Applications/ADSL USB Modem/" + uninstaller.filename().string();
    for (const std::string& item : systemFolders(mRoot))
        if (item.rfind(uninstallerItems, 0) != 0)
            between.push_back(item);
    EXPECT_EQ(sorted(between), sorted(expected));
    EXPECT_TRUE(fs::is_directory(uninstaller / "Contents/IsUninstaller"));
    EXPECT_EQ(fs::file_size(uninstaller / "Contents/MacOS" / kUninstallName),
              fs::file_size(contents / "MacOS/Installer"));
    EXPECT_FALSE(fs::exists(uninstaller / "Contents/Apps"));
    EXPECT_EQ(aliasfile::whyNotPointingAt(mDir / "Desktop/ADSL USB Modem", program), "");

    // Removal: the question in the installed uninstaller, then its temporary copy.
    {
        App app((uninstaller / "Contents/MacOS" / kUninstallName).string());
        Connection c(app.SocketPath());
        frontWindowWith(c, kPaneRemoveYes);
        ok(c, {{"cmd", "click"}, {"pane", kPaneRemoveYes}});
        c.Send({{"cmd", "click"}, {"pane", kPaneNext}});
        ASSERT_EQ(app.WaitExit(20000), 0);
        std::unique_ptr<Connection> second = relaunchedBy(app);
        ASSERT_TRUE(second) << "no single relaunched copy";
        pid_t pid = othersOf(app).front();
        json done = frontWindowWith(*second, kPaneRemovedText, 120000);
        ASSERT_EQ(PaneText(done, kPaneStepTitle), packageText("REMOVE_REBOOT_TITLE"));
        ok(*second, {{"cmd", "click"}, {"pane", kPaneRebootLater}});
        second->Send({{"cmd", "click"}, {"pane", kPaneNext}});
        ASSERT_TRUE(waitGone(pid));
    }

    EXPECT_EQ(systemFolders(mRoot), before);
    // The alias and the temporary copy stay.
    EXPECT_TRUE(fs::exists(mDir / "Desktop/ADSL USB Modem"));
    EXPECT_TRUE(fs::is_directory(mRoot / ("tmp/TemporaryItems-" + std::to_string(::geteuid())) /
                                 uninstaller.filename() / "Contents/IsUninstaller"));
}

// Bytes that a tree takes on a file system of 4 KiB pages, one page per item at least.
uintmax_t pagesOf(const fs::path& top) {
    uintmax_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(top))
        total += e.is_regular_file() ? (e.file_size() + 4095) / 4096 * 4096 + 4096 : 4096;
    return total;
}

// A disk that holds the applications and the drivers but not the uninstaller's executable:
// the install ends on its failure panel, with no half-built uninstaller left behind.
TEST_F(InstallerSandbox, AFullDiskFailsTheInstallAndLeavesNoHalfBuiltUninstaller) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small disk needs root";
    const fs::path contents = mBundle / "Contents";
    const uintmax_t exeSize = fs::file_size(contents / "MacOS/Installer");
    uintmax_t size = (1 << 20) + exeSize / 2;
    for (const char* item : {"Apps", "InstallerFiles", "Resources", "Drivers", "ModemScripts"})
        size += pagesOf(contents / item);
    ASSERT_GT(exeSize, uintmax_t(4) << 20) << "too small an executable to tell the steps apart";
    // The system folders lie on that disk: a disk mounted on one of them would be a volume
    // of its own, not the folder.
    const std::string options = "size=" + std::to_string(size) + ",mode=0755";
    ASSERT_EQ(::mount("tmpfs", mRoot.c_str(), "tmpfs", 0, options.c_str()), 0)
        << std::strerror(errno);
    mMounts.push_back(mRoot);
    const fs::path apps = mRoot / "Applications";
    for (const char* folder :
         {"Applications", "System/Library/Extensions", "Library/Modem Scripts", "tmp"})
        fs::create_directories(mRoot / folder);

    App app(exe(), {"2", "INSTALL"});
    Connection c(app.SocketPath());
    frontWindowWith(c, kPaneLicenceStepText);
    ok(c, {{"cmd", "click"}, {"pane", kPaneNext}});
    // The failure panel, or the restart panel of an install taken for complete.
    json failed;
    ASSERT_TRUE(WaitUntil(
        [&] {
            failed = c.Ask({{"cmd", "dump"}})["windows"][0];
            return FindPane(failed["panes"], kPaneInstalledText) ||
                   FindPane(failed["panes"], kPaneInstallFailedText1);
        },
        120000));
    ASSERT_TRUE(FindPane(failed["panes"], kPaneInstallFailedText1)) << "no failure panel";
    EXPECT_EQ(PaneText(failed, kPaneStepTitle), packageText("INSTALL_ERR_TITLE"));
    EXPECT_EQ(PaneText(failed, kPaneFailureText), "Can't make uninstaller (-34)");

    const fs::path program = apps / kProgramFolder;
    EXPECT_TRUE(fs::exists(program / "linkwatch.app"));
    EXPECT_EQ(sandbox::listing(program), itemsOf(contents / "Apps", ""));
    // The drivers still fit, and are installed.
    EXPECT_TRUE(fs::exists(mRoot / "System/Library/Extensions" /
                           sandbox::listing(contents / "Drivers/WAN").front()));
    c.Send({{"cmd", "click"}, {"pane", kPaneNext}});
    EXPECT_EQ(app.WaitExit(20000), 0);
}

} // namespace
