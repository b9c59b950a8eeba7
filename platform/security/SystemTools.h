// The Mac system tools that programs start by their Mac paths, mapped onto this system's
// own: a tool kept elsewhere is found in the system's folders, and an owner's group
// `wheel`, where there is no such group, becomes the group with ID 0.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace security {

struct SystemFacts {
    std::function<bool(const std::string& path)> isExecutable;
    bool hasWheel = false;
    std::string groupZero; // name of the group with ID 0
};

SystemFacts currentSystemFacts();

// The program `name` in the system's own folders (never the caller's PATH), or empty.
std::string findSystemTool(const std::string& name, const SystemFacts& facts);

struct ToolRun {
    std::string path;              // what is run
    std::vector<std::string> args; // after argument 0
};

// Only the tool path decides what runs; the arguments are never looked at for that. A
// path that is not one of the Mac tools is returned as it is.
ToolRun mapSystemTool(const std::string& path, const std::vector<std::string>& args,
                      const SystemFacts& facts);

} // namespace security
