// The way every user who is not root obtains the right: the built Installer, run as a
// throwaway user with a sudoers rule of its own, relaunches itself through sudo, with
// sudo's askpass program answering. It adds a user to the system and a file to
// /etc/sudoers.d, so it runs only as root and only in CI or when asked for.
#include "AppDriver.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;
using testapp::Connection;
using testapp::FindPane;
using testapp::PaneText;
using testapp::WaitUntil;

namespace {

// Users this test makes are named so, followed by the ID of the test process.
const char kUserPrefix[] = "ppelev";
const char kPassword[] = "Elevation-Test-7";
const char kSudoersFolder[] = "/etc/sudoers.d";

using testsupport::readFile;

// A system program from the system's folders, or empty.
std::string systemProgram(const std::string& name) {
    for (const char* folder : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        std::string path = std::string(folder) + "/" + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

// Runs a system program to its end (at most 30 s, then it is killed), `input` on its
// standard input; its exit status, or -1.
int run(std::vector<std::string> argv, const std::string& input = {}) {
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    (void)!write(in[1], input.data(), input.size());
    close(in[1]);
    int status = 0;
    if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30000)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The user tools fail while another one holds the lock on the user files (a test run
// beside this one): they are tried again for a few seconds.
int runLocked(const std::vector<std::string>& argv, const std::string& input = {}) {
    int status = -1;
    for (int attempt = 0; attempt < 25; ++attempt) {
        status = run(argv, input);
        // 1 and 10: the password or group file could not be locked; 8: the user's
        // processes are still ending.
        if (status != 1 && status != 8 && status != 10)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return status;
}

std::string exeOf(pid_t pid) {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

// "Uid:" of /proc/<pid>/status: real, effective, saved and file-system user.
std::string uidsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Uid:", 0) == 0)
            return line.substr(4);
    return {};
}

std::map<std::string, std::string> environmentOf(pid_t pid) {
    std::map<std::string, std::string> env;
    std::string all = readFile("/proc/" + std::to_string(pid) + "/environ");
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\0', start);
        std::string entry = all.substr(start, end - start);
        size_t eq = entry.find('=');
        if (eq != std::string::npos)
            env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return env;
}

// The processes that run `exe` or belong to `uid`.
std::vector<pid_t> processesOf(const std::string& exe, uid_t uid) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t pid = pid_t(std::stol(name));
        struct stat st;
        bool theirs = stat(entry.path().c_str(), &st) == 0 && st.st_uid == uid;
        if (pid != getpid() && (theirs || (!exe.empty() && exeOf(pid) == exe)))
            found.push_back(pid);
    }
    return found;
}

void killAll(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids)
        kill(pid, SIGKILL);
    // Our own children are reaped; for any other process this returns at once.
    for (pid_t pid : pids)
        waitpid(pid, nullptr, 0);
}

// Users and rules that an earlier run left behind when it was killed: their test process
// no longer runs.
void removeStaleUsers(const std::string& userdel) {
    std::vector<std::pair<std::string, uid_t>> stale;
    setpwent();
    while (struct passwd* pw = getpwent()) {
        std::string name = pw->pw_name;
        if (name.rfind(kUserPrefix, 0) != 0)
            continue;
        std::string owner = name.substr(std::strlen(kUserPrefix));
        if (owner.empty() || owner.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (kill(pid_t(std::stol(owner)), 0) != 0 && errno == ESRCH)
            stale.emplace_back(name, pw->pw_uid);
    }
    endpwent();
    for (const auto& [name, uid] : stale) {
        killAll(processesOf("", uid));
        runLocked({userdel, name});
        std::error_code ec;
        fs::remove(fs::path(kSudoersFolder) / name, ec);
    }
}

// The value of a key in the package's Strings.ini, as the wizard shows it.
std::string packageText(const std::string& key) {
    std::ifstream in(fs::path(INSTALLER_BUNDLE) / "Contents/InstallerFiles/Strings.ini");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return "<no " + key + ">";
}

json frontWindowWith(Connection& c, long long id) {
    json window;
    WaitUntil(
        [&] {
            json d = c.Ask({{"cmd", "dump"}});
            if (d["windows"].empty() || !FindPane(d["windows"][0]["panes"], id))
                return false;
            window = d["windows"][0];
            return true;
        },
        20000);
    return window;
}

class SudoElevation : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "adds a user and a sudoers rule: needs root";
        const char* ci = getenv("CI");
        const char* optIn = getenv("PP_ELEVATION_TEST");
        if (!(ci && std::strcmp(ci, "true") == 0) && !(optIn && std::strcmp(optIn, "1") == 0))
            GTEST_SKIP() << "changes the system's users and sudoers: runs only in CI (CI=true) "
                            "or with PP_ELEVATION_TEST=1";
        // Where it may run it must: a missing tool is a broken set-up, not a reason to skip.
        for (const char* tool : {"sudo", "visudo", "useradd", "userdel", "chpasswd"})
            ASSERT_FALSE(systemProgram(tool).empty())
                << tool << " is not installed (scripts/setup.sh installs sudo)";
        userdel = systemProgram("userdel");
        // Relaunched copies end up as our children, so that they can be ended.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        removeStaleUsers(userdel);

        user = kUserPrefix + std::to_string(getpid());
        // The throwaway user runs the bundle from here.
        dir = sandbox.emplace("sudo-elevation", 0755, testsupport::TempDir::Reach::everyone).path();
        home = dir / "home";

        ASSERT_EQ(runLocked({systemProgram("useradd"), "--no-create-home", "--home-dir",
                             home.string(), "--shell", "/usr/sbin/nologin", user}),
                  0);
        madeUser = true;
        struct passwd* pw = getpwnam(user.c_str());
        ASSERT_NE(pw, nullptr);
        uid = pw->pw_uid;
        gid = pw->pw_gid;
        ASSERT_EQ(runLocked({systemProgram("chpasswd")}, user + ":" + kPassword + "\n"), 0);

        // No cached credentials (every case asks again), one try, no lecture.
        fs::path draft = dir / "sudoers";
        std::ofstream(draft) << user << " ALL=(root) ALL\n"
                             << "Defaults:" << user
                             << " timestamp_timeout=0, passwd_tries=1, lecture=never\n";
        ASSERT_EQ(run({systemProgram("visudo"), "-c", "-q", "-f", draft.string()}), 0);
        dropIn = fs::path(kSudoersFolder) / user;
        // Complete before sudo sees it: sudo skips names with a dot, like the one renamed.
        ASSERT_EQ(chmod(draft.c_str(), 0440), 0);
        fs::path partial = dropIn.string() + ".new";
        fs::copy_file(draft, partial, fs::copy_options::overwrite_existing);
        ASSERT_EQ(chmod(partial.c_str(), 0440), 0);
        fs::rename(partial, dropIn);
        ASSERT_EQ(run({systemProgram("visudo"), "-c", "-q"}), 0) << "sudoers broken";

        // The user's own folders; the bundle and the system folders readable by all.
        for (const fs::path& p : {home, dir / "automation", dir / "log"}) {
            fs::create_directories(p);
            ASSERT_EQ(chown(p.c_str(), uid, gid), 0);
        }
        chmod((dir / "automation").c_str(), 0700);
        fs::create_directories(dir / "root/tmp");
        fs::create_directories(dir / "root/Applications");
        fs::create_directories(dir / "root/System/Library/Extensions");
        fs::create_directories(dir / "events");
        chmod((dir / "events").c_str(), 01777);
        fs::copy(INSTALLER_BUNDLE, dir / "Installer.app", fs::copy_options::recursive);
        exe = (dir / "Installer.app/Contents/MacOS/Installer").string();

        // The askpass programs: each notes that it was asked, then answers or cancels.
        for (const auto& [name, answer] :
             std::map<std::string, std::string>{{"right", std::string("echo '") + kPassword + "'"},
                                                {"wrong", "echo 'not-the-password'"},
                                                {"cancel", "exit 1"}}) {
            fs::path script = dir / ("askpass-" + name);
            std::ofstream(script) << "#!/bin/sh\necho " << name << " >> '"
                                  << (dir / "log/asked").string() << "'\n"
                                  << answer << "\n";
            chmod(script.c_str(), 0755);
        }
    }

    void TearDown() override {
        if (!exe.empty() || uid != uid_t(-1))
            killAll(processesOf(exe, uid));
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        std::error_code ec;
        if (!dropIn.empty())
            fs::remove(dropIn, ec);
        if (madeUser)
            runLocked({userdel, user});
        sandbox.reset();
    }

    // Starts the Installer as the user, in a session of its own (no terminal, so sudo
    // can only ask through the askpass program), with the environment a desktop would
    // give it and two variables that must not reach the privileged copy.
    pid_t startAsUser(const std::string& askpass) {
        std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",
            "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / ".config").string(),
            "PP_DISPLAY=headless",
            "PP_AUTOMATION_DIR=" + (dir / "automation").string(),
            "TOOLBOX_ROOT=" + (dir / "root").string(),
            "APPLE_EVENTS_DIR=" + (dir / "events").string(),
            "GESTALT_SYSV=0x1049",
            "SUDO_ASKPASS=" + (dir / ("askpass-" + askpass)).string(),
            "LD_LIBRARY_PATH=/nonexistent-elevation-test",
            "ELEVATION_TEST_PRIVATE=1",
        };
        for (const char* sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = getenv(sanitizer))
                env.push_back(std::string(sanitizer) + "=" + userReadable(value));
        pid_t pid = fork();
        if (pid == 0) {
            setsid();
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(126);
            if (chdir(home.c_str()) != 0)
                _exit(126);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            std::vector<char*> argv{exe.data(), nullptr};
            std::vector<char*> envp;
            for (std::string& e : env)
                envp.push_back(e.data());
            envp.push_back(nullptr);
            execve(exe.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        return pid;
    }

    // Sanitizer options with a suppressions file that the user may not be able to read:
    // the same options with a copy of it in the sandbox.
    std::string userReadable(std::string options) {
        const std::string key = "suppressions=";
        size_t at = options.find(key);
        if (at == std::string::npos)
            return options;
        size_t start = at + key.size(), end = options.find(':', start);
        fs::path copy = dir / ("suppressions-" + std::to_string(at) + ".supp");
        std::error_code ec;
        fs::copy_file(options.substr(start, end - start), copy,
                      fs::copy_options::overwrite_existing, ec);
        chmod(copy.c_str(), 0644);
        return options.replace(start, end == std::string::npos ? end : end - start, copy.string());
    }

    std::string socketOf(pid_t pid) const {
        return (dir / "automation" / (std::to_string(pid) + ".sock")).string();
    }

    // Runs the Installer as the user up to Next on its welcome panel, which ends the
    // wizard and relaunches; true once that first copy has ended (at most 60 s).
    bool nextOnTheWelcomePanel(pid_t pid) {
        if (!WaitUntil([&] { return fs::exists(socketOf(pid)); }, 20000))
            return false;
        Connection c(socketOf(pid));
        json welcome = frontWindowWith(c, 1003);
        EXPECT_EQ(PaneText(welcome, 1003), packageText("INSTALL_WELCOME_TITLE"));
        c.Send({{"cmd", "click"}, {"pane", 1051}});
        int status = 0;
        if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60000))
            return false;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        return true;
    }

    std::string asked() const { return readFile(dir / "log/asked"); }

    std::string userdel, user, exe;
    std::optional<testsupport::TempDir> sandbox;
    fs::path dir, home, dropIn;
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    bool madeUser = false;
};

TEST_F(SudoElevation, TheRightPasswordRelaunchesOnTheLicencePanelAsRootWithACleanEnvironment) {
    pid_t first = startAsUser("right");
    ASSERT_TRUE(nextOnTheWelcomePanel(first));
    EXPECT_EQ(asked(), "right\n") << "sudo asked once, through the askpass program";

    std::vector<pid_t> copies;
    ASSERT_TRUE(WaitUntil(
        [&] {
            copies.clear();
            for (const auto& entry : fs::directory_iterator(dir / "automation"))
                if (entry.path().extension() == ".sock")
                    copies.push_back(pid_t(std::stol(entry.path().stem().string())));
            return copies.size() == 1;
        },
        20000))
        << "no single relaunched copy";
    pid_t second = copies[0];
    EXPECT_EQ(uidsOf(second), "\t0\t0\t0\t0") << "not running as root";

    Connection c(socketOf(second));
    EXPECT_EQ(c.Ask({{"cmd", "dump"}})["args"], json::array({exe, "2", "INSTALL"}));
    json licence = frontWindowWith(c, 1003);
    EXPECT_EQ(PaneText(licence, 1003), packageText("INSTALL_LICENSE_TITLE"));

    // What the starter's environment keeps: what the window needs, the user's folders and
    // the stand-ins' settings, and the user it runs for as sudo named it; PATH is the
    // fixed one.
    std::map<std::string, std::string> env = environmentOf(second);
    const std::set<std::string> allowed = {"PATH",
                                           "DISPLAY",
                                           "XAUTHORITY",
                                           "WAYLAND_DISPLAY",
                                           "HOME",
                                           "TOOLBOX_ROOT",
                                           "IOKIT_REGISTRY_DIR",
                                           "APPLE_EVENTS_DIR",
                                           "PP_DISPLAY",
                                           "GESTALT_SYSV",
                                           "PP_AUTOMATION_DIR",
                                           "AUTHORIZATION_ANSWER",
                                           "XDG_RUNTIME_DIR",
                                           "AUTHORIZATION_INVOKING_UID"};
    for (const auto& [name, value] : env)
        EXPECT_TRUE(allowed.count(name) || name.rfind("XDG_", 0) == 0) << name << "=" << value;
    EXPECT_EQ(env["PATH"], "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin");
    EXPECT_EQ(env["HOME"], home.string());
    EXPECT_EQ(env["AUTHORIZATION_INVOKING_UID"], std::to_string(uid));
    EXPECT_EQ(env["XDG_CONFIG_HOME"], (home / ".config").string());
    EXPECT_EQ(env["PP_DISPLAY"], "headless");
    EXPECT_EQ(env["TOOLBOX_ROOT"], (dir / "root").string());
    EXPECT_EQ(env.count("LD_LIBRARY_PATH"), 0u);
    EXPECT_EQ(env.count("ELEVATION_TEST_PRIVATE"), 0u);
    EXPECT_EQ(env.count("SUDO_ASKPASS"), 0u);
}

TEST_F(SudoElevation, AWrongPasswordOrACancelledPromptStartsNothing) {
    for (const char* answer : {"wrong", "cancel"}) {
        SCOPED_TRACE(answer);
        std::error_code ec;
        fs::remove(dir / "log/asked", ec);
        pid_t first = startAsUser(answer);
        ASSERT_TRUE(nextOnTheWelcomePanel(first));
        EXPECT_EQ(asked(), std::string(answer) + "\n") << "sudo did not ask";
        // The start would have happened before the first copy ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(processesOf(exe, uid_t(-1)).empty()) << "something still runs the Installer";
        int sockets = 0;
        for (const auto& entry : fs::directory_iterator(dir / "automation"))
            sockets += entry.path().extension() == ".sock";
        EXPECT_EQ(sockets, 0);
    }
}

} // namespace
