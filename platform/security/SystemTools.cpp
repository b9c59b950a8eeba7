/*
 * Translates a Mac tool path and its arguments into what can be run on the present system. The
 * facts about that system are gathered first and handed in, so the lookup and the mapping learn of
 * files and groups only through them. A path is matched against a fixed table and, where needed,
 * searched by bare name in fixed folders; for chown the group operand may change too.
 */
#include "SystemTools.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace security {

namespace {

struct MacTool {
    const char* macPath;
    const char* name;
};

const MacTool kMacTools[] = {
    {"/bin/chmod", "chmod"},
    {"/usr/sbin/chown", "chown"},
    {"/usr/bin/touch", "touch"},
};

const char* const kSystemFolders[] = {"/usr/bin", "/bin", "/usr/sbin", "/sbin"};

// chown's owner operand is its first argument that is no option.
void mapWheel(std::vector<std::string>& args, const SystemFacts& facts) {
    for (std::string& arg : args) {
        if (arg == "--")
            continue;
        if (!arg.empty() && arg[0] == '-')
            continue;
        std::string::size_type colon = arg.find(':');
        // With groupZero "root", "root:wheel" becomes "root:root"; a plain "root" stays as it is.
        if (colon != std::string::npos && arg.compare(colon + 1, std::string::npos, "wheel") == 0)
            arg = arg.substr(0, colon + 1) + facts.groupZero;
        return;
    }
}

} // namespace

SystemFacts currentSystemFacts() {
    SystemFacts facts;
    facts.isExecutable = [](const std::string& path) {
        struct stat st;
        // Folders can pass the X_OK test too, so only regular files count.
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               access(path.c_str(), X_OK) == 0;
    };
    facts.hasWheel = getgrnam("wheel") != nullptr;
    struct group* zero = getgrgid(0);
    // chown also takes a group by number, so "0" serves when the group has no name.
    facts.groupZero = zero && zero->gr_name ? zero->gr_name : "0";
    return facts;
}

std::string findSystemTool(const std::string& name, const SystemFacts& facts) {
    for (const char* folder : kSystemFolders) {
        std::string candidate = std::string(folder) + "/" + name;
        if (facts.isExecutable(candidate))
            return candidate;
    }
    return {};
}

ToolRun mapSystemTool(const std::string& path, const std::vector<std::string>& args,
                      const SystemFacts& facts) {
    ToolRun run{path, args};
    for (const MacTool& tool : kMacTools) {
        if (path != tool.macPath)
            continue;
        // An executable at the Mac path wins, and that path also stays when the search finds
        // nothing.
        if (!facts.isExecutable(path)) {
            std::string found = findSystemTool(tool.name, facts);
            if (!found.empty())
                run.path = found;
        }
        if (std::string(tool.name) == "chown" && !facts.hasWheel)
            mapWheel(run.args, facts);
        break;
    }
    return run;
}

} // namespace security
