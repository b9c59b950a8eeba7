// The Mac system tools that programs start by their Mac paths, mapped onto this system:
// `touch` is the system's own, found in the system's folders when it is kept elsewhere;
// `chmod` and `chown` are our own (below), since this system's follow a symbolic link
// named on their command line. An owner's group `wheel`, where there is no such group,
// becomes the group with ID 0.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace security {

struct SystemFacts {
    std::function<bool(const std::string& path)> isExecutable;
    bool hasWheel = false;
    std::string groupZero; // name of the group with ID 0
    std::string self;      // the running program's executable, empty when unknown
};

SystemFacts currentSystemFacts();

// The program `name` in the system's own folders (never the caller's PATH), or empty.
std::string findSystemTool(const std::string& name, const SystemFacts& facts);

struct ToolRun {
    std::string path;              // what is run
    std::vector<std::string> args; // after argument 0
};

// Only the tool path decides what runs; the arguments are never looked at for that. A
// path that is not one of the Mac tools is returned as it is. `chmod` and `chown` run as
// `facts.self` with the Mac path as argument 0, which makes any program linked with this
// library serve as that tool (runMacTool) before its own main; empty when `self` is.
ToolRun mapSystemTool(const std::string& path, const std::vector<std::string>& args,
                      const SystemFacts& facts);

// Our own `chmod` and `chown`, as the Mac's behave with -R and without -H or -L, save
// that a symbolic link is never changed: a link named on the command line or met below
// one is left as it is and never followed. argv[0] is the Mac path of the tool; options
// -R, -f, -h and -P (combined or not) and "--", then a mode (octal, or symbolic clauses
// such as "ugo+x,g-w") or an owner ("user", "user:group", ":group", "user:", by name or
// number), then one or more paths. Returns the exit status: 0, or 1 when anything failed
// (with a line on standard error for each failure).
int runMacTool(int argc, char** argv);

} // namespace security
