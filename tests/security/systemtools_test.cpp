// The Mac tool paths mapped onto this system's tools.
#include "TempDir.h"

#include <SystemTools.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

using security::mapSystemTool;
using security::SystemFacts;
using security::ToolRun;

namespace {

// Only compared as text in the mapping checks; nothing is run from this path.
const char* const kSelf = "/opt/self/Installer";

// Made-up facts let the mapping be checked without looking at the host's tools or groups. With
// hasWheel false, groupZero is the name that replaces wheel, so root:wheel becomes root:root.
SystemFacts facts(std::set<std::string> executables, bool hasWheel) {
    SystemFacts f;
    // The set is captured by copy because the function object outlives this call's parameter.
    f.isExecutable = [executables](const std::string& path) { return executables.count(path) > 0; };
    f.hasWheel = hasWheel;
    f.groupZero = "root";
    f.self = kSelf;
    return f;
}

} // namespace

TEST(SystemTools, MapsMacToolsOntoThisSystem) {
    using Args = std::vector<std::string>;
    // Holds both /bin/chown and /usr/bin/chown, so the cases that expect kSelf show that a system
    // chown is passed over even when there is one. /usr/sbin/chown, the Mac path, is absent.
    const std::set<std::string> debian = {"/bin/chmod", "/bin/chown", "/usr/bin/chown",
                                          "/usr/bin/touch"};
    struct Case {
        const char* what;
        std::string path;
        Args args;
        std::set<std::string> executables;
        bool hasWheel;
        ToolRun expected;
    } cases[] = {
        // chmod and chown are always ours: the system's follow a link they are given.
        {"chown, no wheel",
         "/usr/sbin/chown",
         {"-R", "root:wheel", "/k/A.kext"},
         debian,
         false,
         {kSelf, {"-R", "root:root", "/k/A.kext"}}},
        {"group wheel exists",
         "/usr/sbin/chown",
         {"-R", "root:wheel", "/k"},
         debian,
         true,
         {kSelf, {"-R", "root:wheel", "/k"}}},
        {"only the owner operand",
         "/usr/sbin/chown",
         {"--", ":wheel", "/k/x:wheel"},
         debian,
         false,
         {kSelf, {"--", ":root", "/k/x:wheel"}}},
        {"other group kept",
         "/usr/sbin/chown",
         {"-R", "root:admin", "/wheel"},
         debian,
         false,
         {kSelf, {"-R", "root:admin", "/wheel"}}},
        {"chmod leaves its arguments",
         "/bin/chmod",
         {"-R", "755", "root:wheel"},
         debian,
         false,
         {kSelf, {"-R", "755", "root:wheel"}}},
        {"touch", "/usr/bin/touch", {"/k"}, debian, false, {"/usr/bin/touch", {"/k"}}},
        {"touch kept elsewhere",
         "/usr/bin/touch",
         {"/p"},
         {"/bin/touch"},
         false,
         {"/bin/touch", {"/p"}}},
        {"tool found nowhere stays",
         "/usr/bin/touch",
         {"/k"},
         {},
         true,
         {"/usr/bin/touch", {"/k"}}},
        // An argument never decides what runs, nor does another tool of the same name.
        {"other tools untouched",
         "/opt/x/chown",
         {"root:wheel", "/usr/sbin/chown"},
         debian,
         false,
         {"/opt/x/chown", {"root:wheel", "/usr/sbin/chown"}}},
        {"a look-alike path",
         "/usr/sbin/../sbin/chown",
         {"root:wheel"},
         debian,
         false,
         {"/usr/sbin/../sbin/chown", {"root:wheel"}}},
    };
    for (const Case& c : cases) {
        ToolRun run = mapSystemTool(c.path, c.args, facts(c.executables, c.hasWheel));
        EXPECT_EQ(run.path, c.expected.path) << c.what;
        EXPECT_EQ(run.args, c.expected.args) << c.what;
    }
    // /bin/chmod is in the set and could be run, yet without a known self the mapping must give an
    // empty path.
    SystemFacts unknownSelf = facts(debian, true);
    unknownSelf.self.clear();
    EXPECT_EQ(mapSystemTool("/bin/chmod", {"755", "/k"}, unknownSelf).path, "")
        << "never falls back on a tool that follows links";
}

// Takes the real facts of this machine, so unlike the table above it depends on what is installed
// here, touch above all.
TEST(SystemTools, EveryMacToolRunsHere) {
    SystemFacts here = security::currentSystemFacts();
    for (const char* tool : {"/bin/chmod", "/usr/sbin/chown", "/usr/bin/touch"}) {
        ToolRun run = mapSystemTool(tool, {}, here);
        EXPECT_TRUE(here.isExecutable(run.path)) << tool << " -> " << run.path;
    }
}

namespace {

// Runs a Mac tool as a privileged start would: the mapped program with the Mac path as
// argument 0. Its exit status.
int runTool(const std::string& macPath, const std::vector<std::string>& args) {
    // The mapped arguments are passed on below, not the caller's, since the mapping may have
    // renamed the group in them.
    ToolRun run = mapSystemTool(macPath, args, security::currentSystemFacts());
    // chmod and chown map to the same program, so argument 0 is what differs between them. The
    // casts only satisfy execv's signature; the pointers borrow from macPath and run.args, which
    // both live until the child has started.
    std::vector<char*> argv{const_cast<char*>(macPath.c_str())};
    for (const std::string& arg : run.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // execv finds the end of the arguments by this null.
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execv(run.path.c_str(), argv.data());
        // Reached only when execv failed. _exit leaves the child without running the exit handlers
        // and flushing the buffers it inherited from the test process.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal becomes 128 plus its number, so signal 11 gives 139 and cannot pass for
    // the 0 or 1 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What the link tests compare for each item: permission bits and user. The group takes no part.
struct Owner {
    mode_t mode;
    uid_t uid;
    bool operator==(const Owner& o) const { return mode == o.mode && uid == o.uid; }
};

// lstat describes a link itself, so a change to the link's own owner shows too. A path that cannot
// be read gives mode 0 and user 0.
Owner ownerOf(const fs::path& p) {
    struct stat st = {};
    lstat(p.c_str(), &st);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, which the 4755
    // and +t cases need.
    return {st.st_mode & 07777, st.st_uid};
}

// A driver folder as a package may bring it: a driver with links inside that lead out of
// it, and drivers that are links themselves, to a folder and to a file outside.
class PlantedLinks : public ::testing::Test {
protected:
    void SetUp() override {
        root = sandbox.path();
        outside = root / "outside";
        kext = root / "kext";
        fs::create_directories(outside / "dir");
        std::ofstream(outside / "dir" / "file") << "x";
        std::ofstream(outside / "file") << "x";
        fs::create_directories(kext / "A.kext" / "Contents");
        std::ofstream(kext / "A.kext" / "Contents" / "data") << "x";
        fs::create_symlink(outside / "dir", kext / "A.kext" / "Contents" / "ToDir");
        // A relative target counts from the link's own folder: three steps up from Contents is
        // root, so this reaches root/outside/file.
        fs::create_symlink("../../../outside/file", kext / "A.kext" / "Contents" / "ToFile");
        fs::create_symlink(outside / "dir", kext / "Link.kext");
        fs::create_symlink(outside / "file", kext / "File.kext");
        // Set outright so that the umask has no say, and to modes that differ from the 755 the
        // tests ask for; otherwise a followed link could go unseen.
        for (const fs::path& p : {outside, outside / "dir", outside / "file", kext / "A.kext",
                                  kext / "A.kext" / "Contents"})
            chmod(p.c_str(), 0700);
        for (const fs::path& p : {outside / "dir" / "file", kext / "A.kext" / "Contents" / "data"})
            chmod(p.c_str(), 0600);
        // Taken after the modes are set. The comparison goes by position, so this list and the one
        // in expectOutsideUntouched must name the same paths in the same order. ToDir stands for
        // the link itself, the others for what lies outside.
        for (const fs::path& p : {outside, outside / "dir", outside / "dir" / "file",
                                  outside / "file", kext / "A.kext" / "Contents" / "ToDir"})
            before.push_back(ownerOf(p));
    }
    void expectOutsideUntouched(const std::string& what) {
        std::vector<Owner> now;
        for (const fs::path& p : {outside, outside / "dir", outside / "dir" / "file",
                                  outside / "file", kext / "A.kext" / "Contents" / "ToDir"})
            now.push_back(ownerOf(p));
        EXPECT_TRUE(now == before) << what << ": a link was followed or changed";
    }

    // Made with the fixture, before SetUp uses its path, and removed with it, so each test gets a
    // fresh tree.
    testsupport::TempDir sandbox{"systemtools-test"};
    fs::path root, outside, kext;
    std::vector<Owner> before;
};

} // namespace

TEST_F(PlantedLinks, ChmodNeverFollowsOrChangesALink) {
    struct Case {
        std::vector<std::string> args; // the path last, relative to the driver folder
    } cases[] = {
        {{"-R", "755", "A.kext"}},     {{"-R", "755", "Link.kext"}}, {{"-R", "755", "File.kext"}},
        {{"755", "Link.kext"}},        {{"755", "File.kext"}},       {{"-R", "ugo+x", "Link.kext"}},
        {{"-R", "755", "Link.kext/"}}, {{"-Rh", "a+rwx", "A.kext"}},
    };
    // Taken by copy, because the last argument is rewritten below. The cases share one tree, so
    // modes add up from one to the next.
    for (Case c : cases) {
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        // The join keeps a trailing slash. With one, the system resolves Link.kext to its target
        // even in calls that do not follow a last link, so that case needs its own check.
        c.args.back() = (kext / c.args.back()).string();
        EXPECT_EQ(runTool("/bin/chmod", c.args), 0) << what;
        expectOutsideUntouched(what);
    }
    // The driver itself did change, inside and out.
    EXPECT_EQ(ownerOf(kext / "A.kext").mode, 0777u);
    // The file began at 0600; the first case made it 0755 and the closing a+rwx brought it to
    // 0777, so the recursion reached it both times.
    EXPECT_EQ(ownerOf(kext / "A.kext" / "Contents" / "data").mode, 0777u);
}

TEST_F(PlantedLinks, ChownNeverFollowsOrChangesALink) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving items to another owner needs root";
    for (const char* name : {"A.kext", "Link.kext", "File.kext", "Link.kext/"}) {
        for (const char* option : {"-R", "-P"}) {
            EXPECT_EQ(runTool("/usr/sbin/chown", {option, "65534:65534", (kext / name).string()}),
                      0)
                << name;
            expectOutsideUntouched(name);
        }
    }
    // The file lies two levels below the named driver, so its new owner shows that the tree was
    // walked.
    EXPECT_EQ(ownerOf(kext / "A.kext" / "Contents" / "data").uid, 65534u);
    EXPECT_EQ(ownerOf(kext / "Link.kext").uid, 0u) << "the link itself is left alone too";
}

// Modes as the install asks for them and as a person would write them, from 0640 on a
// file and on a folder.
TEST(MacTools, ChmodModes) {
    testsupport::TempDir sandbox("systemtools-mode");
    fs::path dir = sandbox.path();
    fs::path file = dir / "file", folder = dir / "folder";
    std::ofstream(file) << "x";
    fs::create_directory(folder);
    struct Case {
        const char* mode;
        // From 0640, ugo+x adds 0111 and gives 0751; o=u copies the user's 6 to others and gives
        // 0646; a+X gives execute to the folder only, as the file has no execute bit yet. Since 0
        // marks a refusal, no case can expect a real mode of 0.
        mode_t file, folder; // after; 0 when the mode is refused
    } cases[] = {
        {"755", 0755, 0755},
        {"0700", 0700, 0700},
        {"4755", 04755, 04755},
        {"ugo+x", 0751, 0751},
        {"u=rwx,g-r", 0700, 0700},
        {"a+X", 0640, 0751},
        {"o=u", 0646, 0646},
        {"g+w,o+r", 0664, 0664},
        {"+t", 01640, 01640},
        {"12345", 0, 0},
        {"u+q", 0, 0},
        {"", 0, 0},
        {"u", 0, 0},
        {"g+w,", 0, 0},
    };
    for (const Case& c : cases) {
        // Symbolic modes build on the present one, so each case must start again from 0640.
        for (const fs::path& p : {file, folder})
            chmod(p.c_str(), 0640);
        int status = runTool("/bin/chmod", {"-R", c.mode, file.string(), folder.string()});
        EXPECT_EQ(status, c.file ? 0 : 1) << c.mode;
        // A refused mode must leave both items at 0640, not just return 1.
        EXPECT_EQ(ownerOf(file).mode, c.file ? c.file : 0640u) << c.mode;
        EXPECT_EQ(ownerOf(folder).mode, c.folder ? c.folder : 0640u) << c.mode;
    }
    // The mode and the file are both good here, so the status of 1 comes from the option.
    EXPECT_EQ(runTool("/bin/chmod", {"-L", "755", file.string()}), 1) << "following is refused";
    EXPECT_EQ(runTool("/bin/chmod", {"755", (dir / "missing").string()}), 1);
}
