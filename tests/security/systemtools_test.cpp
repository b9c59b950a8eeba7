// The Mac tool paths mapped onto this system's tools.
#include <SystemTools.h>

#include <gtest/gtest.h>

#include <set>

using security::mapSystemTool;
using security::SystemFacts;
using security::ToolRun;

namespace {

SystemFacts facts(std::set<std::string> executables, bool hasWheel) {
    SystemFacts f;
    f.isExecutable = [executables](const std::string& path) { return executables.count(path) > 0; };
    f.hasWheel = hasWheel;
    f.groupZero = "root";
    return f;
}

} // namespace

TEST(SystemTools, MapsMacToolsOntoThisSystem) {
    using Args = std::vector<std::string>;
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
        {"chown kept elsewhere, no wheel",
         "/usr/sbin/chown",
         {"-R", "root:wheel", "/k/A.kext"},
         debian,
         false,
         {"/usr/bin/chown", {"-R", "root:root", "/k/A.kext"}}},
        {"group wheel exists",
         "/usr/sbin/chown",
         {"-R", "root:wheel", "/k"},
         debian,
         true,
         {"/usr/bin/chown", {"-R", "root:wheel", "/k"}}},
        {"chown at its Mac path",
         "/usr/sbin/chown",
         {"root:wheel", "/k"},
         {"/usr/sbin/chown", "/usr/bin/chown"},
         false,
         {"/usr/sbin/chown", {"root:root", "/k"}}},
        {"only the owner operand",
         "/usr/sbin/chown",
         {"--", ":wheel", "/k/x:wheel"},
         debian,
         false,
         {"/usr/bin/chown", {"--", ":root", "/k/x:wheel"}}},
        {"other group kept",
         "/usr/sbin/chown",
         {"-R", "root:admin", "/wheel"},
         debian,
         false,
         {"/usr/bin/chown", {"-R", "root:admin", "/wheel"}}},
        {"chmod and touch where the Mac has them",
         "/bin/chmod",
         {"-R", "755", "root:wheel"},
         debian,
         false,
         {"/bin/chmod", {"-R", "755", "root:wheel"}}},
        {"touch", "/usr/bin/touch", {"/k"}, debian, false, {"/usr/bin/touch", {"/k"}}},
        {"chmod kept elsewhere",
         "/bin/chmod",
         {"ugo+x", "/p"},
         {"/usr/bin/chmod"},
         false,
         {"/usr/bin/chmod", {"ugo+x", "/p"}}},
        {"tool found nowhere stays",
         "/usr/sbin/chown",
         {"root:wheel", "/k"},
         {},
         true,
         {"/usr/sbin/chown", {"root:wheel", "/k"}}},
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
}

TEST(SystemTools, EveryMacToolRunsHere) {
    SystemFacts here = security::currentSystemFacts();
    for (const char* tool : {"/bin/chmod", "/usr/sbin/chown", "/usr/bin/touch"}) {
        ToolRun run = mapSystemTool(tool, {}, here);
        EXPECT_TRUE(here.isExecutable(run.path)) << tool << " -> " << run.path;
    }
}
