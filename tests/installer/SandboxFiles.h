// Host-side helpers for tests that build trees under a private TOOLBOX_ROOT and look at what
// the File Manager left on disk, sidecars included.
#pragma once

#include "ProbeRun.h"
#include "TempDir.h"

#include <Files.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace sandbox {

namespace fs = std::filesystem;

using testsupport::readFile;
using testsupport::writeFile;

inline fs::path sidecar(const fs::path& p) {
    return p.parent_path() / ("._" + p.filename().string());
}

// Every item below `dir`, sidecars included, as relative path and kind.
inline std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> out;
    if (!fs::exists(dir))
        return out;
    for (auto& e : fs::recursive_directory_iterator(dir)) {
        std::string rel = fs::relative(e.path(), dir).string();
        out.push_back(rel + (e.is_symlink() ? "@" : e.is_directory() ? "/" : ""));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The volume and directory ID of a folder given by its POSIX path.
inline void placeOf(const fs::path& dir, short* vol, long* dirID) {
    FSRef ref;
    Boolean isDir = false;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(dir.c_str()), &ref, &isDir), noErr)
        << dir;
    FSCatalogInfo info;
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoVolume | kFSCatInfoNodeID, &info, nullptr, nullptr,
                               nullptr),
              noErr);
    *vol = info.volume;
    *dirID = long(info.nodeID);
}

// The output lines of a program run with the given arguments; it must exit with 0.
inline std::vector<std::string> runLines(const fs::path& program,
                                         const std::vector<std::string>& args) {
    return runProbe(program.string(), args);
}

} // namespace sandbox
