// Runs the uninstaller and alias steps from inside a bundle, as the installer does, and
// prints each result as "<result> <failed> <errorText>" on a line of its own.
//   uninstaller_probe bundle DESTINATION [FREE_BYTES] | alias
#include <COptions.h>
#include <Settings.h>
#include <Uninstaller.h>
#include <XMox.h>

#include <Catalog.h>
#include <Files.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool placeOf(const char* path, SInt16* vol, long* dir) {
    FSRef ref;
    Boolean isDir = false;
    FSCatalogInfo info;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path), &ref, &isDir) != noErr ||
        FSGetCatalogInfo(&ref, kFSCatInfoVolume | kFSCatInfoNodeID, &info, nullptr, nullptr,
                         nullptr) != noErr)
        return false;
    *vol = info.volume;
    *dir = long(info.nodeID);
    return true;
}

void report(bool result) {
    std::printf("%d %d %s\n", int(result), int(Options.failed),
                static_cast<const char*>(Options.errorText));
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc >= 3 && std::strcmp(argv[1], "bundle") == 0) {
            SInt16 vol = 0;
            long dir = 0;
            if (!placeOf(argv[2], &vol, &dir)) {
                std::fprintf(stderr, "uninstaller_probe: no folder %s\n", argv[2]);
                return 2;
            }
            if (argc >= 4)
                catalog::setFreeBytesOverride(vol, std::atoll(argv[3]));
            report(installUninstaller(getAppVolume(), getAppDir(), vol, dir));
        } else if (argc == 2 && std::strcmp(argv[1], "alias") == 0) {
            report(makeDesktopAliases());
        } else {
            std::fprintf(stderr, "uninstaller_probe: bad arguments\n");
            return 2;
        }
    } catch (const XMox& x) {
        std::printf("XMox: %s\n", x.getMessage());
    }
    return 0;
}
