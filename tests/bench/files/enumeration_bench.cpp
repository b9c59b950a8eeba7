// Walking a folder by index (PBGetCatInfoSync with ioFDirIndex 1..N) against listing it
// directly (readdir, sort, one lstat per item), for two folder sizes in the same run: the
// cost per item should stay flat as the folder grows, and near the direct listing's.
//   enumeration_bench [--items N]
#include "TempDir.h"

#include <Files.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Makes items empty files named "item 0" upwards, in a scattered order. 7919 shares no factor with
// 1000 or 10000, so at the default sizes each number comes up exactly once: with 1000 items, i = 1
// gives 919 and i = 2 gives 838.
std::string makeFolder(const std::string& base, int items) {
    std::string dir = base + "/f" + std::to_string(items);
    mkdir(dir.c_str(), 0755);
    for (int i = 0; i < items; ++i) {
        std::string name = dir + "/item " + std::to_string(i * 7919 % items);
        close(open(name.c_str(), O_CREAT | O_WRONLY, 0644));
        if (i % 10 == 0) { // every tenth with a sidecar, a header without entries
            static const unsigned char header[26] = {0, 5, 0x16, 7, 0, 2};
            int fd = open((dir + "/._item " + std::to_string(i * 7919 % items)).c_str(),
                          O_CREAT | O_WRONLY, 0644);
            // A short write is reported but does not stop the run.
            if (write(fd, header, sizeof header) != ssize_t(sizeof header))
                std::perror("sidecar");
            close(fd);
        }
    }
    return dir;
}

// Returns the seconds taken by the indexed walk and sets count to the items it found. Looking up
// the folder's volume and ID comes before the clock starts.
double walk(const std::string& dir, long& count) {
    FSRef ref;
    FSCatalogInfo ci{};
    FSPathMakeRef(reinterpret_cast<const UInt8*>(dir.c_str()), &ref, nullptr);
    FSGetCatalogInfo(&ref, kFSCatInfoVolume | kFSCatInfoNodeID, &ci, nullptr, nullptr, nullptr);
    Str63 name;
    CInfoPBRec pb;
    std::memset(&pb, 0, sizeof pb);
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioVRefNum = ci.volume;
    auto t0 = Clock::now();
    count = 0;
    for (short i = 1;; ++i) {
        pb.hFileInfo.ioFDirIndex = i;
        // Set again on every turn because the call returns the found item's own ID in this same
        // field; without it the next lookup would start from the wrong folder.
        pb.dirInfo.ioDrDirID = SInt32(ci.nodeID);
        // The first error ends the walk, which is how running past the last item shows.
        if (PBGetCatInfoSync(&pb) != noErr)
            break;
        ++count;
    }
    return seconds(t0, Clock::now());
}

// The baseline for walk.
double direct(const std::string& dir) {
    auto t0 = Clock::now();
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    DIR* d = fdopendir(fd);
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    std::sort(names.begin(), names.end());
    struct stat st;
    for (const auto& n : names)
        fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    // Closes fd too, which fdopendir took over, so it must come after the fstatat calls.
    closedir(d);
    return seconds(t0, Clock::now());
}

} // namespace

int main(int argc, char** argv) {
    int items = 10000;
    // At least 100 items, so the small folder has 10 or more; a value that is not a number also
    // ends up as 100.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--items") == 0)
            items = std::max(100, std::atoi(argv[i + 1]));
    if (items > 32767)
        items = 32767; // the index is a 16-bit field
    testsupport::TempDir sandbox("enumeration-bench");
    std::string base = sandbox.str();
    std::string small = makeFolder(base, items / 10), large = makeFolder(base, items);
    sleep(1); // let the folders' times settle so their listings are cached
    long nSmall = 0, nLarge = 0;
    double best[4] = {1e9, 1e9, 1e9, 1e9};
    // Each figure is the best of three rounds, which damps noise from other work on the machine.
    for (int round = 0; round < 3; ++round) {
        best[0] = std::min(best[0], walk(small, nSmall));
        best[1] = std::min(best[1], walk(large, nLarge));
        best[2] = std::min(best[2], direct(small));
        best[3] = std::min(best[3], direct(large));
    }
    // If the large folder takes 0.1 s for 10000 items and the small one 0.01 s for 1000, the ratio
    // is 1.00. Quadratic time would make it 10, the ratio of the sizes.
    double perSmall = best[0] / double(nSmall), perLarge = best[1] / double(nLarge);
    std::printf("walk by index: %ld items %.4f s, %ld items %.4f s\n", nSmall, best[0], nLarge,
                best[1]);
    std::printf("direct listing: %.4f s, %.4f s\n", best[2], best[3]);
    std::printf("cost per item, large / small folder: %.2f (quadratic would be %.0f)\n",
                perLarge / perSmall, double(nLarge) / double(nSmall));
    std::printf("walk / direct listing, large folder: %.2f\n", best[1] / best[3]);
    // The ratios are only printed; the exit status depends on removing the sandbox.
    return sandbox.remove() ? 0 : 1;
}
