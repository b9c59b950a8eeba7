// The folder copy against `cp -a` on one generated tree, timed in the same run: about
// 10,000 files in nested folders, 500 MB in all, every tenth file with a resource fork.
//   folder_copy_bench [--scale F] [--rounds N]
#include "AppleDoubleFixture.h"
#include "TempDir.h"

#include <DirectoryCopy.h>
#include <Folders.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// 10 * 10 * 100 is 10,000 files, so at full scale the mean file is 524288000 / 10000, about 52,429
// bytes.
constexpr int kTopFolders = 10;
constexpr int kSubFolders = 10;
constexpr int kFilesPerFolder = 100;
constexpr double kTotalBytes = 500.0 * 1024 * 1024;

// What generate really wrote. The bytes are file data plus resource forks, without the sidecars'
// own headers or Finder info.
struct Tree {
    long files = 0;
    long forks = 0;
    double bytes = 0;
};

// Writes the tree under top. Scale changes the number of files per folder, never below one, while
// the folder count stays fixed. The mean is worked out from the rounded file count, so the total
// still follows the scale.
Tree generate(const fs::path& top, double scale) {
    Tree t;
    int perFolder = std::max(1, int(kFilesPerFolder * scale));
    // Sizes spread evenly around the mean so that the total comes out near the target.
    double mean = kTotalBytes * scale / (kTopFolders * kSubFolders * perFolder);
    // One buffer serves all files, each taking its first bytes, so it has to hold the largest
    // size, 2 * mean.
    std::string chunk(size_t(2 * mean) + 1, '\0');
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = char('a' + i % 23);
    long n = 0;
    for (int a = 0; a < kTopFolders; ++a)
        for (int b = 0; b < kSubFolders; ++b) {
            fs::path dir = top / ("Folder " + std::to_string(a)) / ("Level " + std::to_string(b));
            fs::create_directories(dir);
            for (int f = 0; f < perFolder; ++f, ++n) {
                // The remainder runs from 0 to 999, so sizes run from 0 to 2 * mean. At full scale
                // n = 0 gives an empty file and n = 1 gives 919 / 999 of 104,857, about 96,460
                // bytes. Any 1000 files in a row take each remainder once, which brings their
                // average to the mean.
                size_t size = size_t(2 * mean * double((n * 7919) % 1000) / 999.0);
                fs::path file = dir / ("File " + std::to_string(f) + ".dat");
                std::ofstream(file, std::ios::binary).write(chunk.data(), std::streamsize(size));
                t.bytes += double(size);
                ++t.files;
                if (n % 10 == 0) {
                    // Fork sizes go from 2048 to 8192 bytes: n = 10 leaves 3, for 5120. They come
                    // on top of the target total.
                    std::string fork(size_t(2048 + (n % 7) * 1024), 'r');
                    std::ofstream(dir / ("._File " + std::to_string(f) + ".dat"), std::ios::binary)
                        << fixture::makeAppleDouble({{fixture::kResourceFork, fork},
                                                     {fixture::kFinderInfo,
                                                      fixture::fileFinderInfo("BINA", "MoxI", 0)}});
                    t.bytes += double(fork.size());
                    ++t.forks;
                }
            }
        }
    return t;
}

double seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    double scale = 1.0;
    int rounds = 3;
    // Options are read in pairs, so an unknown one is skipped along with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--scale") == 0)
            scale = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }

    // The source and one copy at a time, with room to spare.
    fs::path base = testsupport::tempBase();
    struct statvfs vs;
    if (statvfs(base.c_str(), &vs) == 0) {
        double freeBytes = double(vs.f_bavail) * double(vs.f_frsize);
        // At scale 1 this asks for 1250 MB. With 625 MB free, the scale becomes 1 * 625 / 1250 =
        // 0.5.
        double need = 2.5 * kTotalBytes * scale;
        if (freeBytes < need) {
            double fit = scale * freeBytes / need;
            std::printf("only %.0f MB free in %s: scaling the tree down from %.2f to %.2f\n",
                        freeBytes / 1048576, base.c_str(), scale, fit);
            scale = fit;
        }
    }
    // Also catches a --scale of 0 or one that is not a number. Having too little room is not a
    // failure, so the exit status is 0.
    if (scale < 0.01) {
        std::printf("not enough room in %s for a meaningful tree; nothing measured\n",
                    base.c_str());
        return 0;
    }

    testsupport::TempDir sandbox("folder-copy-bench");
    fs::path root = sandbox.path();
    fs::path apps = root / "Applications";
    fs::path kext = root / "System" / "Library" / "Extensions";
    // Both folders are made before the FindFolder calls, which ask for existing folders only, and
    // TOOLBOX_ROOT is set before them as well.
    fs::create_directories(apps);
    fs::create_directories(kext);
    setenv("TOOLBOX_ROOT", root.c_str(), 1);

    Tree tree = generate(kext / "Tree", scale);
    std::printf("tree: %ld files, %ld with a resource fork, %.1f MB\n", tree.files, tree.forks,
                tree.bytes / 1048576);

    short srcVol = 0, dstVol = 0;
    long srcDir = 0, dstDir = 0;
    if (FindFolder(kOnAppropriateDisk, 'kext', kDontCreateFolder, &srcVol, &srcDir) != noErr ||
        FindFolder(kOnAppropriateDisk, 'apps', kDontCreateFolder, &dstVol, &dstDir) != noErr) {
        std::printf("cannot find the benchmark folders\n");
        return 1;
    }
    static const unsigned char srcName[] = "\x04Tree";
    // The literal is split because C is a hex digit: in one piece, "\x04C" would be read as a
    // single escape.
    static const unsigned char copyName[] = "\x04"
                                            "Copy";

    double bestCopy = 1e30, bestCp = 1e30;
    int status = 0;
    // Each round times one copy and removes it before starting the next, so only one copy exists
    // beside the source. The removals fall outside the timings.
    for (int r = 0; r < rounds && status == 0; ++r) {
        auto start = std::chrono::steady_clock::now();
        OSErr err = DirectoryCopy(srcVol, srcDir, srcName, dstVol, dstDir, nullptr, copyName,
                                  nullptr, 0, true, nullptr);
        double t = seconds(start);
        // A failed copy ends the rounds with status 1, and no times or ratio are printed.
        if (err != noErr) {
            std::printf("DirectoryCopy failed: %d\n", err);
            status = 1;
            break;
        }
        bestCopy = std::min(bestCopy, t);
        fs::remove_all(apps / "Copy");

        // The quotes keep a path with spaces as one argument.
        std::string cmd =
            "cp -a '" + (kext / "Tree").string() + "' '" + (root / "cp").string() + "'";
        start = std::chrono::steady_clock::now();
        // The time for cp includes starting the shell that runs it.
        int rc = std::system(cmd.c_str());
        t = seconds(start);
        if (rc != 0) {
            std::printf("cp -a failed: %d\n", rc);
            status = 1;
            break;
        }
        bestCp = std::min(bestCp, t);
        fs::remove_all(root / "cp");
    }
    // The ratio compares the best round of each side, which need not be the same round. Missing
    // the target does not change the exit status.
    if (status == 0) {
        std::printf("DirectoryCopy: %.3f s (best of %d)\n", bestCopy, rounds);
        std::printf("cp -a:         %.3f s (best of %d)\n", bestCp, rounds);
        std::printf("ratio DirectoryCopy / cp -a: %.2f (target at most 1.30)\n", bestCopy / bestCp);
    }
    return status;
}
