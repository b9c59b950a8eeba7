// The right and the privileged start, as root and as a user who cannot authenticate.
#include "ArgDump.h"
#include "TempDir.h"

#include <Authorization.h>
#include <PrivilegedLaunch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <memory>
#include <optional>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

AuthorizationItem adminItem = {kAuthorizationRightExecute, 0, nullptr, 0};
// Holds a pointer to adminItem and no copy, so both have to live as long as the tests that pass it
// on.
AuthorizationRights adminRights = {1, &adminItem};
// Lets the user be asked, lets the right be gained, and lets it be gained ahead of the privileged
// start that uses it.
const AuthorizationFlags kAskFlags = kAuthorizationFlagInteractionAllowed |
                                     kAuthorizationFlagExtendRights |
                                     kAuthorizationFlagPreAuthorize;

// Sets or clears one variable for the test's lifetime.
class ScopedEnv {
public:
    // A null value removes the variable. The old text is copied first, because setenv may
    // overwrite or free what getenv returned.
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = getenv(name))
            saved = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back what the constructor found. Where two of these name the same variable, the later
    // one must end first, or the wrong value stays behind; nested scopes see to that.
    ~ScopedEnv() {
        if (saved)
            setenv(name.c_str(), saved->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::string name;
    // Empty when the variable was not set, which differs from being set to an empty text: the
    // first is restored by unsetenv, the second by setenv.
    std::optional<std::string> saved;
};

// Makes a new authorization for each call, so that a right granted to an earlier one cannot decide
// the result.
OSStatus askForRight() {
    AuthorizationRef auth = nullptr;
    OSStatus status = AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &auth);
    if (status != errAuthorizationSuccess)
        return status;
    status = AuthorizationCopyRights(auth, &adminRights, nullptr, kAskFlags, nullptr);
    AuthorizationFree(auth, kAuthorizationFlagDefaults);
    return status;
}

bool hasChildren() {
    // waitpid gives 0 while a child still runs and a process ID for one that has ended; both count
    // as children. Only -1 with ECHILD means that there are none. A finished child found here is
    // reaped by the call.
    return waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD;
}

class Privileged : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root";
        // Some cases act as user nobody inside it.
        root = sandbox.emplace("security-test", 0700, testsupport::TempDir::Reach::everyone).path();
        toolboxRoot.emplace("TOOLBOX_ROOT", root.c_str());
        // A null value unsets the variable, so that an answer from the environment of the test run
        // does not decide the cases.
        answer.emplace("AUTHORIZATION_ANSWER", nullptr);
        // Root runs for root here, even in a test run started through sudo.
        for (const char* name : {security::kInvokingUserVariable, "SUDO_UID", "PKEXEC_UID"})
            runsFor.emplace_back(std::make_unique<ScopedEnv>(name, nullptr));
        ASSERT_EQ(AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &auth),
                  errAuthorizationSuccess);
    }
    void TearDown() override {
        // TearDown also runs when SetUp skipped or failed early, and then there is no
        // authorization to free.
        if (auth)
            AuthorizationFree(auth, kAuthorizationFlagDefaults);
        // A tool started with --hold looks for this file every 10 ms and leaves once it is there.
        // It is written before the sandbox goes.
        std::ofstream(root / "release") << "";
        answer.reset();
        toolboxRoot.reset();
        runsFor.clear();
        sandbox.reset();
    }

    // Takes the arguments by value, since it adds the null that has to end the list. The tool's
    // own path is not among them: it arrives as argv[0] without being passed here.
    OSStatus execute(const char* tool, std::vector<const char*> args) {
        args.push_back(nullptr);
        return AuthorizationExecuteWithPrivileges(auth, tool, kAuthorizationFlagDefaults,
                                                  const_cast<char* const*>(args.data()), nullptr);
    }
    // The argdump program appends its records to this file, which it finds through TOOLBOX_ROOT.
    std::string log() const { return (root / "argdump.log").string(); }

    std::optional<testsupport::TempDir> sandbox;
    fs::path root;
    std::optional<ScopedEnv> toolboxRoot, answer;
    // Held by pointer because the list grows: moving the objects themselves would destroy the old
    // ones, and their destructors would put the variables back too early.
    std::vector<std::unique_ptr<ScopedEnv>> runsFor;
    AuthorizationRef auth = nullptr;
};

} // namespace

TEST_F(Privileged, ForcedAnswerDecidesEvenForRoot) {
    struct Case {
        const char* answer;
        OSStatus expected;
    } cases[] = {
        {nullptr, errAuthorizationSuccess},
        {"deny", errAuthorizationDenied},
        {"cancel", errAuthorizationCanceled},
        // No value grants by itself: root is granted here for being root.
        {"allow", errAuthorizationSuccess},
        {"", errAuthorizationSuccess},
    };
    for (const Case& c : cases) {
        // Lasts for one pass, so no answer carries over to the next. Only "deny" and "cancel"
        // change the result; for the other values being root decides.
        ScopedEnv env("AUTHORIZATION_ANSWER", c.answer);
        EXPECT_EQ(askForRight(), c.expected) << (c.answer ? c.answer : "(unset)");
    }
}

TEST_F(Privileged, RefusedStartRunsNothing) {
    ASSERT_EQ(AuthorizationCopyRights(auth, &adminRights, nullptr, kAskFlags, nullptr),
              errAuthorizationSuccess);
    {
        // A refusal holds for a right that was granted before it.
        ScopedEnv env("AUTHORIZATION_ANSWER", "deny");
        EXPECT_EQ(execute(ARGDUMP, {"refused"}), errAuthorizationDenied);
    }
    ASSERT_EQ(execute(ARGDUMP, {"granted"}), errAuthorizationSuccess);
    // The log is only appended to. A refused start that had run anyway would show as a second
    // record or as the wrong arguments in the first.
    auto records = waitForArgDump(log(), 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].argv, (std::vector<std::string>{ARGDUMP, "granted"}));
}

TEST_F(Privileged, UnknownRightIsRefused) {
    // Root would get the right to execute, so the refusal here comes from the name of the right
    // and not from who asks.
    AuthorizationItem other = {"system.preferences", 0, nullptr, 0};
    AuthorizationRights rights = {1, &other};
    EXPECT_EQ(AuthorizationCopyRights(auth, &rights, nullptr, kAskFlags, nullptr),
              errAuthorizationDenied);
}

TEST_F(Privileged, StartsTheToolDirectlyWithACleanEnvironment) {
    // These variables meet different fates: DISPLAY and XDG_CONFIG_HOME must reach the tool, PATH
    // must be replaced by a fixed list, and SOME_SETTING must be dropped.
    ScopedEnv preload("LD_LIBRARY_PATH", "/nonexistent");
    ScopedEnv path("PATH", "/home/someone/bin:/usr/bin");
    ScopedEnv display("DISPLAY", ":7");
    ScopedEnv config("XDG_CONFIG_HOME", "/home/someone/.config");
    ScopedEnv other("SOME_SETTING", "1");
    // Texts a shell would act on arrive as they are.
    std::vector<const char*> args = {"two words", "", "$(touch pwned)", "a;b", "*", "--hold"};
    ASSERT_EQ(execute(ARGDUMP, args), errAuthorizationSuccess);
    // Returned while the tool still runs, and left no child of ours behind.
    EXPECT_FALSE(hasChildren());
    auto records = waitForArgDump(log(), 1);
    ASSERT_EQ(records.size(), 1u);
    const ArgDumpRecord& rec = records[0];
    // The record should hold seven arguments: the tool and the six given. The empty one counts
    // too, since argdump writes it as a bare "arg:" and the reader turns that into an empty text.
    std::vector<std::string> expected = {ARGDUMP};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(rec.argv, expected);
    // The entry in /proc exists as long as the process does; --hold keeps the tool there until
    // TearDown.
    EXPECT_TRUE(fs::exists("/proc/" + std::to_string(rec.pid)));

    // The start adds the invoking user to the cleaned environment, here 0 because root runs for
    // itself. Both lists are sorted since their order does not matter. As cleanEnvironment
    // supplies the expected list itself, the checks after this name a few entries outright.
    std::vector<std::string> env = rec.env, clean = security::cleanEnvironment(environ);
    clean.push_back("AUTHORIZATION_INVOKING_UID=0");
    std::sort(env.begin(), env.end());
    std::sort(clean.begin(), clean.end());
    EXPECT_EQ(env, clean);
    for (const char* want : {"DISPLAY=:7", "XDG_CONFIG_HOME=/home/someone/.config",
                             "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"})
        EXPECT_NE(std::find(env.begin(), env.end(), want), env.end()) << want;
    EXPECT_EQ(std::find(env.begin(), env.end(), "SOME_SETTING=1"), env.end());
    EXPECT_FALSE(fs::exists(root / "pwned"));
}

TEST_F(Privileged, ToolThatCannotStartIsReported) {
    EXPECT_EQ(execute((root / "missing").c_str(), {}), errAuthorizationToolExecuteFailure);
    // The file is created without an execute bit, and Linux does not let even root run such a
    // file. This is a different failure from the missing file above.
    std::ofstream(root / "plain") << "not a program";
    EXPECT_EQ(execute((root / "plain").c_str(), {}), errAuthorizationToolExecuteFailure);
    // A failed start must also collect the process it may have made for the attempt.
    EXPECT_FALSE(hasChildren());
}

TEST_F(Privileged, RelativeToolPathStartsFromTheWorkingFolder) {
    fs::path here = fs::current_path();
    // The bare file name is meaningful only from this folder. The old folder is restored before
    // the first ASSERT, which could otherwise end the test and leave later ones in the wrong
    // place.
    fs::current_path(fs::path(ARGDUMP).parent_path());
    OSStatus status = execute(fs::path(ARGDUMP).filename().c_str(), {"x"});
    fs::current_path(here);
    ASSERT_EQ(status, errAuthorizationSuccess);
    auto records = waitForArgDump(log(), 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].argv[0], fs::path(ARGDUMP).filename().string());
}

TEST_F(Privileged, MacChownWithWheelChangesTheOwner) {
    fs::path item = root / "driver.kext";
    fs::create_directories(item / "Contents");
    // Both folders start out owned by nobody, so that a change to root can be seen.
    ASSERT_EQ(chown(item.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((item / "Contents").c_str(), 65534, 65534), 0);
    // This is the Mac spelling of the command. A Linux system may have no group wheel and may keep
    // chown elsewhere, yet owner and group must both end up as 0.
    ASSERT_EQ(execute("/usr/sbin/chown", {"-R", "root:wheel", item.c_str()}),
              errAuthorizationSuccess);
    // The tool runs on its own; give it time to finish.
    struct stat st = {};
    // Looks at the inner folder, which changes only if -R was obeyed, for at most 2000 times 10
    // ms, which is 20 s.
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(stat((item / "Contents").c_str(), &st), 0);
        if (st.st_uid == 0 && st.st_gid == 0)
            break;
        usleep(10000);
    }
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u);
}

// Through the helper that a user who authenticated gets; here root stands in for the
// elevation, and failing elevations for a refused or dismissed request.
TEST_F(Privileged, HelperStartsProgramsUntilTheSessionEnds) {
    security::HelperSession session;
    // An empty elevation starts the helper directly, with no sudo or pkexec in front of it.
    ASSERT_EQ(session.start({}), errAuthorizationSuccess);
    // Path, arguments and environment are given in full: unlike execute(), a request has to name
    // argv[0] itself.
    security::LaunchRequest request{ARGDUMP, {ARGDUMP, "first"}, {"TOOLBOX_ROOT=" + root.string()}};
    EXPECT_EQ(session.launch(request), 0);
    request.argv[1] = "second";
    EXPECT_EQ(session.launch(request), 0);
    request.path = (root / "missing").string();
    // launch returns an errno value, so the failure to start the program in the helper comes back
    // across the session as ENOENT.
    EXPECT_EQ(session.launch(request), ENOENT);
    session.stop();
    EXPECT_FALSE(session.running());
    // Once the session has been stopped, a request finds no helper at the other end and fails with
    // EPIPE.
    EXPECT_EQ(session.launch(request), EPIPE);
    EXPECT_FALSE(hasChildren());

    auto records = waitForArgDump(log(), 2);
    ASSERT_EQ(records.size(), 2u);
    // The two programs run side by side and may write in either order, so their arguments are
    // sorted before the comparison.
    std::vector<std::string> firsts = {records[0].argv.at(1), records[1].argv.at(1)};
    std::sort(firsts.begin(), firsts.end());
    EXPECT_EQ(firsts, (std::vector<std::string>{"first", "second"}));
    // Besides the invoking user the program sees just what the request gave: nothing leaks in from
    // the environment of the test or of the helper.
    EXPECT_EQ(records[0].env, (std::vector<std::string>{"TOOLBOX_ROOT=" + root.string(),
                                                        "AUTHORIZATION_INVOKING_UID=0"}));
}

// The helper names the user who asked the elevation for it in what it starts, whatever the
// request says: sudo's or pkexec's word, else the real user of its starter (root here).
TEST_F(Privileged, HelperNamesTheUserWhoAskedForIt) {
    // env stands in for sudo or pkexec here: it sets the variable that the real program would set
    // and then runs the helper.
    struct Case {
        std::vector<std::string> elevation;
        const char* expected;
    } cases[] = {
        {{"/usr/bin/env", "SUDO_UID=65534"}, "AUTHORIZATION_INVOKING_UID=65534"},
        {{"/usr/bin/env", "PKEXEC_UID=1000"}, "AUTHORIZATION_INVOKING_UID=1000"},
        {{}, "AUTHORIZATION_INVOKING_UID=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Without this, the wait below would be content with the record of the pass before.
        fs::remove(log());
        security::HelperSession session;
        ASSERT_EQ(session.start(c.elevation), errAuthorizationSuccess);
        // The request claims user 4242. That entry must vanish and the helper's own come last,
        // since the environments are compared in order.
        security::LaunchRequest request{
            ARGDUMP,
            {ARGDUMP},
            {"AUTHORIZATION_INVOKING_UID=4242", "TOOLBOX_ROOT=" + root.string()}};
        EXPECT_EQ(session.launch(request), 0);
        session.stop();
        auto records = waitForArgDump(log(), 1);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].env,
                  (std::vector<std::string>{"TOOLBOX_ROOT=" + root.string(), c.expected}));
    }
}

// Root runs for the user its start names, else for the sudo or pkexec caller, and passes
// that user on to what it starts itself.
TEST_F(Privileged, RootRunsForTheUserItsStartNamesAndPassesItOn) {
    // The first variable that holds a user ID wins, in the order of the columns: "x1" is no
    // number, so "1000" from sudo is taken. Both "-1" and "4294967295" come to uid_t(-1), which
    // system calls read as "leave unchanged", so they name no user and the result is 0.
    struct Case {
        const char *invoking, *sudo, *pkexec;
        uid_t expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, 0}, {"65534", "1000", "77", 65534},
        {nullptr, "1000", "77", 1000},  {nullptr, nullptr, "77", 77},
        {"x1", "1000", nullptr, 1000}, // what is no user ID is passed over
        {"-1", nullptr, nullptr, 0},    {"4294967295", nullptr, nullptr, 0},
        {"", nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        ScopedEnv invoking(security::kInvokingUserVariable, c.invoking);
        ScopedEnv sudo("SUDO_UID", c.sudo);
        ScopedEnv pkexec("PKEXEC_UID", c.pkexec);
        EXPECT_EQ(security::invokingUser(), c.expected) << (c.invoking ? c.invoking : "-");
    }

    ScopedEnv invoking(security::kInvokingUserVariable, "65534");
    ASSERT_EQ(execute(ARGDUMP, {}), errAuthorizationSuccess);
    auto records = waitForArgDump(log(), 1);
    ASSERT_EQ(records.size(), 1u);
    // Exactly one entry may name the user: with two of them, different readers could settle on
    // different users.
    EXPECT_EQ(std::count_if(records[0].env.begin(), records[0].env.end(),
                            [](const std::string& e) {
                                return e.rfind("AUTHORIZATION_INVOKING_UID=", 0) == 0;
                            }),
              1);
    EXPECT_NE(
        std::find(records[0].env.begin(), records[0].env.end(), "AUTHORIZATION_INVOKING_UID=65534"),
        records[0].env.end());
}

// What root writes for the user it runs for is written as that user: owned by the user,
// and only where the user may write. Afterwards root is root again, groups included.
TEST_F(Privileged, ActingAsTheInvokingUserWritesAsThatUser) {
    // The acting user must be able to pass through the sandbox folder to reach the two folders
    // inside it.
    fs::permissions(root, fs::perms(0755));
    fs::path open = root / "open", closed = root / "closed";
    fs::create_directories(open);
    fs::create_directories(closed);
    fs::permissions(open, fs::perms(0777));
    // The first call, with size 0, only counts the groups, and the second fills the list.
    std::vector<gid_t> groups(size_t(getgroups(0, nullptr)));
    getgroups(int(groups.size()), groups.data());
    // Linux may clear this flag when the effective user changes, which closes parts of /proc/self
    // to the process. It must be usable while acting as the user and have its old value
    // afterwards.
    int dumpable = prctl(PR_GET_DUMPABLE);
    {
        ScopedEnv invoking(security::kInvokingUserVariable, "65534");
        // Reads the variable when it is made, so it comes after it. At the end of the block it
        // goes first, and the process is root again before the variable is restored.
        security::ActAsInvokingUser asUser;
        ASSERT_TRUE(asUser.ok());
        EXPECT_EQ(geteuid(), 65534u);
        EXPECT_EQ(getegid(), 65534u);
        std::ofstream(open / "made") << "x";
        // The folder belongs to root and others may not write there, so opening the file fails
        // without a message. That it does not exist is checked below, as root.
        std::ofstream(closed / "made") << "x";
        // The toolbox finds its folders through its own /proc entries.
        char link[4096];
        EXPECT_GT(readlink("/proc/self/cwd", link, sizeof link), 0);
    }
    EXPECT_EQ(geteuid(), 0u);
    EXPECT_EQ(getegid(), 0u);
    std::vector<gid_t> after(size_t(getgroups(0, nullptr)));
    getgroups(int(after.size()), after.data());
    EXPECT_EQ(after, groups);
    EXPECT_EQ(prctl(PR_GET_DUMPABLE), dumpable);
    struct stat st = {};
    ASSERT_EQ(stat((open / "made").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_FALSE(fs::exists(closed / "made"));

    // For root itself nothing changes.
    security::ActAsInvokingUser asRoot;
    EXPECT_TRUE(asRoot.ok());
    EXPECT_EQ(geteuid(), 0u);
}

TEST_F(Privileged, ElevationThatEndsWithoutTheHelperIsARefusal) {
    // pkexec ends with 126 when its dialog is dismissed and with 127 when the user is not
    // authorized, which is why only 126 counts as a cancellation. An elevation program that does
    // not exist counts as a denial.
    struct Case {
        std::vector<std::string> elevation;
        OSStatus expected;
    } cases[] = {
        {{"/bin/false"}, errAuthorizationDenied},
        {{"/bin/sh", "-c", "exit 126"}, errAuthorizationCanceled},
        {{"/bin/sh", "-c", "exit 127"}, errAuthorizationDenied},
        {{(root / "no-such-elevation").string()}, errAuthorizationDenied},
    };
    for (const Case& c : cases) {
        security::HelperSession session;
        EXPECT_EQ(session.start(c.elevation), c.expected) << c.elevation.back();
        EXPECT_FALSE(session.running());
    }
    EXPECT_FALSE(hasChildren());
}

// The exit status of `body` run in a child that has become user nobody: 0 when it held.
template <typename Body> int asNobody(Body body) {
    // Only an exit status comes back from the child, and a failed gtest check there would be lost,
    // so the body reports by its return value.
    pid_t child = fork();
    if (child == 0) {
        // The user ID goes last: once it is given up, the process may no longer change its groups.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(90);
        // Leaves by _exit so that the child does not run the test program's exit handlers or write
        // its buffered output a second time.
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    // Gives -1 when there was no child or a signal ended it; 90 means that the change of user
    // failed and 1 that the body returned false.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Only root's environment can say whom it runs for: a user runs for itself.
TEST(Unprivileged, AUserRunsForItselfWhateverItsEnvironmentSays) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    EXPECT_EQ(asNobody([] {
                  // Both variables claim root, and the result must still be the real user.
                  setenv(security::kInvokingUserVariable, "0", 1);
                  setenv("SUDO_UID", "0", 1);
                  return security::invokingUser() == 65534;
              }),
              0);
}

// A user without a terminal, a display or an askpass program has no way to authenticate.
TEST(Unprivileged, CallerWhoCannotAuthenticateIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    EXPECT_EQ(asNobody([] {
                  // Gives up the controlling terminal, on which sudo could ask for a password. A
                  // child just forked leads no process group, so the call can succeed.
                  setsid();
                  for (const char* name :
                       {"DISPLAY", "WAYLAND_DISPLAY", "SUDO_ASKPASS", "AUTHORIZATION_ANSWER"})
                      unsetenv(name);
                  // The change of user made the process undumpable and its /proc entries root's;
                  // this gives it access to them again.
                  prctl(PR_SET_DUMPABLE, 1);
                  AuthorizationRef auth = nullptr;
                  if (AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &auth) != 0)
                      return false;
                  OSStatus status =
                      AuthorizationCopyRights(auth, &adminRights, nullptr, kAskFlags, nullptr);
                  // Should the start go through after all, touch would do no more than change the
                  // times of a folder that exists.
                  const char* args[] = {"/tmp", nullptr};
                  OSStatus start = AuthorizationExecuteWithPrivileges(
                      auth, "/usr/bin/touch", kAuthorizationFlagDefaults,
                      const_cast<char* const*>(args), nullptr);
                  AuthorizationFree(auth, kAuthorizationFlagDefaults);
                  bool refused =
                      status == errAuthorizationDenied || status == errAuthorizationCanceled;
                  // The start must fail just as the request did: it may not succeed without the
                  // right or report another reason.
                  return refused && start == status;
              }),
              0);
}
