// Reads the alias file that the installer puts on the Desktop, from what lies on disk: its
// sidecar's resource fork and Finder information.
#pragma once

#include "AppleDoubleFixture.h"

#include <ResourceMap.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace aliasfile {

// Empty when the alias file points at `target`, else what is wrong: the file must carry
// the alias flag and hold one 'alis' resource 0 whose record names the target and its path.
inline std::string whyNotPointingAt(const std::filesystem::path& alias,
                                    const std::filesystem::path& target) {
    if (!std::filesystem::is_regular_file(alias))
        return "no alias file " + alias.string();
    std::ifstream in(alias.parent_path() / ("._" + alias.filename().string()), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto entries = fixture::readAppleDouble(bytes.str());
    if (!entries)
        return "no readable sidecar";
    const std::string& finder = (*entries)[fixture::kFinderInfo];
    if (finder.size() < 10 || !(uint8_t(finder[8]) & 0x80))
        return "no alias flag";
    const std::string& fork = (*entries)[fixture::kResourceFork];
    resmap::ResourceFile parsed;
    std::string error;
    if (!resmap::parseResourceFile(reinterpret_cast<const uint8_t*>(fork.data()), fork.size(),
                                   parsed, error))
        return "resource fork: " + error;
    if (parsed.resources.size() != 1 || parsed.resources[0].type != FOUR_CHAR_CODE("alis") ||
        parsed.resources[0].id != 0)
        return "not one 'alis' 0 resource";
    const auto& data = parsed.resources[0].data;
    std::string record(data.begin(), data.end());
    std::string name = target.filename().string();
    // The record's kind (0 file, 1 folder) and the target's name as a Pascal string.
    if (record.size() < 51 + name.size())
        return "record too short";
    if (record[9] != char(std::filesystem::is_directory(target) ? 1 : 0))
        return "record of the wrong kind";
    if (record.substr(50, 1 + name.size()) != char(name.size()) + name)
        return "record names another item";
    if (record.find(target.relative_path().string()) == std::string::npos)
        return "record lacks the path " + target.string();
    return "";
}

} // namespace aliasfile
