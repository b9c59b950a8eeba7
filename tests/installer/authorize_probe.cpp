// Runs the installer's privileged-execution calls from inside a bundle, as the installer
// does, and prints each result on a line of its own ("XMox: <message>" for an exception).
//   authorize_probe isuninst | copy | tmppath | restart-install PROGRAM | restart-remove
//                 | unix FOLDER NAME|- TOOL COUNT ARGS... | setperm FOLDER NAME|- MODE OWNER|-
//                 | as UID
// FOLDER is a POSIX path, or ID@PATH for directory ID ID on that path's volume; "-" stands
// for no name or no owner. "as" prints nothing: the calls after it run as that user (and
// its group of the same number), as root started.
#include <Authorize.h>
#include <COptions.h>
#include <Relaunch.h>
#include <XMox.h>

#include <Files.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool folderPlace(const char* arg, short* vol, long* dir) {
    const char* at = std::strchr(arg, '@');
    const char* posix = at ? at + 1 : arg;
    FSRef ref;
    FSCatalogInfo info;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(posix), &ref, nullptr) != noErr ||
        FSGetCatalogInfo(&ref, kFSCatInfoVolume | kFSCatInfoNodeID, &info, nullptr, nullptr,
                         nullptr) != noErr)
        return false;
    *vol = info.volume;
    *dir = at ? std::atol(arg) : long(info.nodeID);
    return true;
}

const char* orNull(const char* arg) {
    return std::strcmp(arg, "-") == 0 ? nullptr : arg;
}

} // namespace

int main(int argc, char** argv) {
    Options.programPath = argv[0];
    for (int i = 1; i < argc;) {
        std::string cmd = argv[i];
        int used = 1;
        try {
            if (cmd == "isuninst") {
                std::printf("%d\n", isUninstaller());
            } else if (cmd == "copy") {
                std::printf("%d\n", copyUninstToTmpDir());
            } else if (cmd == "tmppath") {
                String path("(unset)");
                bool failed = getUninstTmpPath(&path);
                std::printf("%d %s\n", failed, static_cast<const char*>(path));
            } else if (cmd == "restart-install" && i + 1 < argc) {
                used = 2;
                Options.programPath = argv[i + 1];
                std::printf("%d\n", authorizeAndRestart(true));
            } else if (cmd == "as" && i + 1 < argc) {
                used = 2;
                auto uid = uid_t(std::atoi(argv[i + 1]));
                if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) {
                    std::fprintf(stderr, "authorize_probe: cannot become user %u\n", unsigned(uid));
                    return 2;
                }
            } else if (cmd == "restart-remove") {
                std::printf("%d\n", authorizeAndRestart(false));
            } else if (cmd == "unix" && i + 4 < argc && i + 5 + std::atoi(argv[i + 4]) <= argc) {
                int count = std::atoi(argv[i + 4]);
                used = 5 + count;
                short vol = 0;
                long dir = 0;
                if (!folderPlace(argv[i + 1], &vol, &dir)) {
                    std::printf("no folder\n");
                } else {
                    std::vector<const char*> args(argv + i + 5, argv + i + 5 + count);
                    std::printf("%d\n", unixCommand(vol, dir, orNull(argv[i + 2]), argv[i + 3],
                                                    args.data(), count));
                }
            } else if (cmd == "setperm" && i + 4 < argc) {
                used = 5;
                short vol = 0;
                long dir = 0;
                if (!folderPlace(argv[i + 1], &vol, &dir))
                    std::printf("no folder\n");
                else
                    std::printf("%d\n", setPermissions(vol, dir, orNull(argv[i + 2]), argv[i + 3],
                                                       orNull(argv[i + 4])));
            } else {
                std::fprintf(stderr, "authorize_probe: bad arguments at %s\n", argv[i]);
                return 2;
            }
        } catch (const XMox& x) {
            std::printf("XMox: %s\n", x.getMessage());
        }
        std::fflush(stdout);
        i += used;
    }
    return 0;
}
