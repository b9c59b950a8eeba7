// The folder copy and the two shared folder operations, on real trees under a private
// TOOLBOX_ROOT: the kernel-extensions folder holds the sources, Applications receives them.
#include "AppleDoubleFixture.h"
#include "SandboxFiles.h"
#include "TempDir.h"

#include <COptions.h>
#include <DirectoryCopy.h>
#include <SystemFolder.h>

#include <Files.h>
#include <Folders.h>
#include <MacMemory.h>
#include <MoreFilesExtras.h>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using fixture::kComment;
using fixture::kFinderInfo;
using fixture::kResourceFork;
using sandbox::listing;
using sandbox::placeOf;
using sandbox::readFile;
using sandbox::sidecar;
using sandbox::writeFile;

namespace {

// A length-prefixed copy of a C text, for the calls that take one.
struct PStr {
    // Text may be at most 255 bytes long: its length goes into the single byte bytes[0], and the
    // characters fill the rest of the Str255. The terminating zero is not copied, so a reader must
    // go by the length byte.
    explicit PStr(const char* text) {
        size_t n = std::strlen(text);
        bytes[0] = (unsigned char)n;
        std::memcpy(bytes + 1, text, n);
    }
    // The pointer leads into this object, so the PStr must outlive the call that uses it. A
    // temporary written directly in an argument list does, since it lives until the whole
    // expression ends.
    operator ConstStr255Param() const { return bytes; }
    Str255 bytes;
};

// Each test gets a fresh tree. The source is resolved once in SetUp and the destination anew at
// every copy, while failures are recorded in the process-wide Options.
class FolderCopy : public ::testing::Test {
protected:
    void SetUp() override {
        root = sandbox.path();
        apps = root / "Applications";
        kext = root / "System" / "Library" / "Extensions";
        fs::create_directories(apps);
        fs::create_directories(kext);
        setenv("TOOLBOX_ROOT", root.c_str(), 1);
        placeOf(kext, &srcVol, &srcDir);
        // Options outlives a single test and a recorded failure stays set through later successes,
        // so both fields are reset here or one test's failure would show up in the next.
        Options.failed = false;
        Options.errorText = "";
    }
    void TearDown() override {
        // MNT_DETACH takes the mount out of the tree at once, even if something still holds it
        // open. TearDown runs before the fixture's members are destroyed, so the mount is gone by
        // the time the sandbox object goes away.
        if (mounted)
            umount2(apps.c_str(), MNT_DETACH);
        unsetenv("TOOLBOX_ROOT");
    }

    // The destination folder as the File Manager sees it now.
    void findApps() { placeOf(apps, &dstVol, &dstDir); }

    // Copies a folder from the extensions folder into Applications and returns the File Manager
    // result. With a copyName the copy becomes a new folder of that name; with a null copyName the
    // contents of the source are merged straight into Applications.
    OSErr copy(const char* srcName, const char* copyName) {
        // Looked up on every call, because tests mount a volume over this folder or delete and
        // remake it, after which earlier numbers need not lead to it any more.
        findApps();
        // Declared outside the if statements so that the length-prefixed names are still alive
        // when DirectoryCopy reads them through the pointers below.
        std::optional<PStr> src, name;
        if (srcName)
            src.emplace(srcName);
        if (copyName)
            name.emplace(copyName);
        // The null buffer with size 0 leaves DirectoryCopy to obtain its own, which NoCopyBuffer
        // depends on. The true asks for the space check before copying, which the full-disk tests
        // depend on, and the last null means that no error callback is given.
        return DirectoryCopy(srcVol, srcDir, src ? ConstStr255Param(*src) : nullptr, dstVol, dstDir,
                             nullptr, name ? ConstStr255Param(*name) : nullptr, nullptr, 0, true,
                             nullptr);
    }

    // A source folder "Src" with forks, Finder information and comments in its sidecars.
    void makeRichSource() {
        fs::path src = kext / "Src";
        writeFile(src / "Plain.txt", "plain data\n");
        writeFile(src / "Tool", std::string(70000, 'd'));
        writeFile(sidecar(src / "Tool"),
                  fixture::makeAppleDouble(
                      {{kResourceFork, std::string(3000, 'r')},
                       {kComment, "tool comment"},
                       {kFinderInfo, fixture::fileFinderInfo("APPL", "MoxI", 0x2000)}}));
        // The data fork is empty, so all that this file has to carry over is the resource fork in
        // its sidecar.
        writeFile(src / "Sub" / "Deeper" / "Only Fork", "");
        writeFile(sidecar(src / "Sub" / "Deeper" / "Only Fork"),
                  fixture::makeAppleDouble({{kResourceFork, "fork only"}}));
        fs::create_directories(src / "Sub" / "Empty");
        // The eight zero bytes put the flag byte 0x04 at offset 8, which is where
        // CopyCarriesForksFinderInfoAndComments looks for it in the copy.
        writeFile(sidecar(src / "Sub"),
                  fixture::makeAppleDouble(
                      {{kComment, "sub folder comment"},
                       {kFinderInfo, std::string(8, '\0') + "\x04\x00" + std::string(22, '\0')}}));
        // This sidecar lies beside Src in the extensions folder, not inside it, so walking the
        // contents of Src would not come across it.
        writeFile(sidecar(src), fixture::makeAppleDouble({{kComment, "top comment"}}));
    }

    testsupport::TempDir sandbox{"folder-copy"};
    fs::path root, apps, kext;
    // Volume number and directory ID together name a folder for the File Manager; the source pair
    // is filled by SetUp, the destination pair by findApps.
    short srcVol = 0, dstVol = 0;
    long srcDir = 0, dstDir = 0;
    // Set only after a mount has succeeded, so a test that skips for lack of rights leaves nothing
    // for TearDown to unmount.
    bool mounted = false;
};

// Decodes the sidecar of an item into a map from entry number to bytes. If it can't be decoded the
// map is empty, and the tests' use of operator[] then yields an empty string, so a lost entry
// appears as a failed comparison.
std::map<uint32_t, std::string> entries(const fs::path& p) {
    auto e = fixture::readAppleDouble(readFile(sidecar(p)));
    return e ? *e : std::map<uint32_t, std::string>{};
}

} // namespace

TEST(ForkBlocks, RoundUpToWholeBlocks) {
    struct Case {
        UInt32 length, blocks;
    };
    // Blocks are 512 bytes: 5000 bytes fill nine and part of a tenth. The largest length guards
    // against overflow: adding 511 to it in 32 bits before dividing would wrap round to 510 and
    // give 0 blocks instead of 8388608.
    const Case cases[] = {
        {0, 0}, {1, 1}, {511, 1}, {512, 1}, {513, 2}, {5000, 10}, {0xFFFFFFFF, 8388608}};
    for (const Case& c : cases)
        EXPECT_EQ(ForkBlocks(c.length), c.blocks) << c.length;

    struct Alloc {
        UInt32 blocks, perAlloc, allocBlocks;
    };
    // The same rounding one level up: 9 blocks at 8 per allocation block need 2, while at 1 per
    // allocation block the count stays as it is.
    const Alloc allocs[] = {{0, 8, 0}, {1, 8, 1}, {8, 8, 1}, {9, 8, 2}, {10, 8, 2}, {7, 1, 7}};
    for (const Alloc& a : allocs)
        EXPECT_EQ(AllocBlocks(a.blocks, a.perAlloc), a.allocBlocks)
            << a.blocks << "/" << a.perAlloc;
}

TEST_F(FolderCopy, CopyCarriesForksFinderInfoAndComments) {
    makeRichSource();
    ASSERT_EQ(copy("Src", "Copy"), noErr);
    fs::path dst = apps / "Copy";
    EXPECT_EQ(readFile(dst / "Plain.txt"), "plain data\n");
    EXPECT_EQ(readFile(dst / "Tool"), std::string(70000, 'd'));
    auto tool = entries(dst / "Tool");
    EXPECT_EQ(tool[kResourceFork], std::string(3000, 'r'));
    EXPECT_EQ(tool[kComment], "tool comment");
    // Only the first ten bytes are compared: four of type, four of creator and two of flags. What
    // follows them in the Finder information is left out of the check.
    EXPECT_EQ(tool[kFinderInfo].substr(0, 10),
              fixture::fileFinderInfo("APPL", "MoxI", 0x2000).substr(0, 10));
    EXPECT_EQ(entries(dst / "Sub" / "Deeper" / "Only Fork")[kResourceFork], "fork only");
    EXPECT_TRUE(fs::is_directory(dst / "Sub" / "Empty"));
    auto sub = entries(dst / "Sub");
    EXPECT_EQ(sub[kComment], "sub folder comment");
    // The explicit length 2 is needed because the second byte is zero; a string built from the
    // bare literal would end before it.
    EXPECT_EQ(sub[kFinderInfo].substr(8, 2), std::string("\x04\x00", 2));
    EXPECT_EQ(entries(dst)[kComment], "top comment");
    // The source is left as it was.
    EXPECT_EQ(entries(kext / "Src" / "Tool")[kComment], "tool comment");
}

TEST_F(FolderCopy, EveryNameIsKeptAsItLies) {
    // Names that reach the catalog shortened or composed, folders and files alike.
    const std::string longFolder =
        "ADSL USB Modem Status and Control for the Brellwick Modem Family X.app";
    // Guards the premise of the test: the name must stay well past the 31 characters of a classic
    // HFS name, or an edit to it would quietly remove the long-name case.
    ASSERT_EQ(longFolder.size(), 70u);
    // Some literals are split because a hex escape swallows every hex digit that follows: without
    // the break, the b of "b Ordner" would be read as part of \x88.
    const std::string names[] = {
        longFolder + "/Contents/Info.plist",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\xE8\xAA\xAC\xE6\x98\x8E.txt", // Japanese folder and
                                                                             // file
        "Su\xCC\x88"
        "b Ordner/Dateien/Unterlagen.txt", // decomposed, as a Mac writes it
        "\xC3\x9C"
        "bersicht/Caf\xC3\xA9.txt", // composed
        "Caf"
        "e\xCC\x81.txt",     // decomposed file
        "Modem:Scripts/a:b", // a '/' in the Mac names
    };
    // Each file holds its own relative path, so reading one back tells which source file it came
    // from.
    for (const std::string& n : names)
        writeFile(kext / "Src" / n, n);
    writeFile(sidecar(kext / "Src" / longFolder), fixture::makeAppleDouble({{kComment, "long"}}));
    // Taken after the sidecar is written, because listings include sidecars and the copy has to
    // match in those as well.
    std::vector<std::string> source = listing(kext / "Src");

    ASSERT_EQ(copy("Src", "Copy"), noErr);
    EXPECT_EQ(listing(apps / "Copy"), source);
    ASSERT_EQ(copy("Src", nullptr), noErr);
    std::vector<std::string> merged = listing(apps);
    // The first copy still lies in Applications, so its entries are dropped before comparing. No
    // source name starts with "Copy", and remove_if keeps the others in order.
    merged.erase(std::remove_if(merged.begin(), merged.end(),
                                [](const std::string& n) { return n.rfind("Copy", 0) == 0; }),
                 merged.end());
    EXPECT_EQ(merged, source);
    EXPECT_EQ(readFile(apps / names[2]), names[2]);
}

TEST_F(FolderCopy, PermissionBitsAreKeptWhateverTheUmask) {
    writeFile(kext / "Src" / "script", "#!/bin/sh\n");
    writeFile(kext / "Src" / "private", "p");
    writeFile(kext / "Src" / "setid", "s");
    writeFile(kext / "Src" / "Shared" / "readme", "r");
    fs::create_directories(kext / "Src" / "Closed");
    writeFile(
        sidecar(kext / "Src" / "script"),
        fixture::makeAppleDouble({{kFinderInfo, fixture::fileFinderInfo("TEXT", "ttxt", 0)}}));
    writeFile(sidecar(kext / "Src" / "Shared"), fixture::makeAppleDouble({{kComment, "shared"}}));
    struct Case {
        const char* path;
        mode_t mode, copied;
    };
    // The modes end up with their set-user-ID and set-group-ID bits dropped: 06755 becomes 0755
    // and 02775 becomes 0775. Ordinary permission bits come through unchanged.
    const Case cases[] = {
        {"script", 0755, 0755},
        {"private", 0600, 0600},
        {"setid", 06755, 0755},
        {"Shared", 02775, 0775},
        {"Shared/readme", 0644, 0644},
        {"Closed", 0555, 0555}, // made writable only once its contents are in
    };
    for (const Case& c : cases)
        ASSERT_EQ(chmod((kext / "Src" / c.path).c_str(), c.mode), 0) << c.path;
    ASSERT_EQ(chmod((kext / "Src").c_str(), 0750), 0);
    // A mask of 077 strips group and other rights from whatever is created, so 0755 can survive
    // only if the copy sets the mode explicitly. The old mask is put back before the ASSERT, which
    // would leave the function with the process-wide mask still changed.
    mode_t old = umask(077);
    OSErr err = copy("Src", "Copy");
    umask(old);
    ASSERT_EQ(err, noErr);
    // The mask 07777 keeps the set-ID bits visible, so one carried over by mistake fails the
    // comparison. An item that can't be examined gives 0, which matches none of the expected
    // modes.
    auto modeOf = [](const fs::path& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    for (const Case& c : cases)
        EXPECT_EQ(modeOf(apps / "Copy" / c.path), c.copied) << c.path;
    EXPECT_EQ(modeOf(apps / "Copy"), 0750u);
    // Sidecars are as readable as their items.
    EXPECT_EQ(modeOf(sidecar(apps / "Copy" / "script")), 0644u);
    // The folder itself has 0775, yet its sidecar is expected at 0644, without execute rights or
    // group write.
    EXPECT_EQ(modeOf(sidecar(apps / "Copy" / "Shared")), 0644u);
    // A merge leaves the destination folder's own bits alone.
    ASSERT_EQ(chmod(apps.c_str(), 0755), 0);
    fs::remove_all(apps / "Copy");
    old = umask(077);
    err = copy("Src", nullptr);
    umask(old);
    ASSERT_EQ(err, noErr);
    // Src has mode 0750, so finding 0755 here shows that the merge did not pass the source
    // folder's mode on to Applications.
    EXPECT_EQ(modeOf(apps), 0755u);
    EXPECT_EQ(modeOf(apps / "script"), 0755u);
    chmod((apps / "Closed").c_str(), 0755);
    chmod((kext / "Src" / "Closed").c_str(), 0755);
}

TEST_F(FolderCopy, SymbolicLinkIsCopiedAsLink) {
    writeFile(kext / "Src" / "file", "x");
    // The absolute target lies outside the sandbox. A copy that followed the link would fail or
    // leave a regular file, and the check below asks about the link itself.
    fs::create_symlink("/etc/hostname", kext / "Src" / "link");
    ASSERT_EQ(copy("Src", "Copy"), noErr);
    ASSERT_TRUE(fs::is_symlink(apps / "Copy" / "link"));
    EXPECT_EQ(fs::read_symlink(apps / "Copy" / "link"), "/etc/hostname");
}

TEST_F(FolderCopy, EmptySource) {
    fs::create_directories(kext / "Empty");
    writeFile(sidecar(kext / "Empty"), fixture::makeAppleDouble({{kComment, "empty one"}}));
    writeFile(apps / "Existing", "keep");

    ASSERT_EQ(copy("Empty", "New"), noErr);
    EXPECT_EQ(listing(apps / "New"), std::vector<std::string>{});
    EXPECT_EQ(entries(apps / "New")[kComment], "empty one");

    // Merged, it gives the destination folder its comment and nothing else.
    ASSERT_EQ(copy("Empty", nullptr), noErr);
    EXPECT_EQ(entries(apps)[kComment], "empty one");
    // "._New" is the sidecar of the new folder. The one for Applications lies beside that folder,
    // one level up, and so isn't listed. A trailing slash marks a folder.
    EXPECT_EQ(listing(apps), (std::vector<std::string>{"._New", "Existing", "New/"}));
}

// Old and new names alternate in sort order, so the merge has to place its items between existing
// ones without touching them.
TEST_F(FolderCopy, MergeAddsNextToWhatIsThere) {
    writeFile(kext / "Src" / "b new", "b");
    writeFile(kext / "Src" / "d new" / "inner", "i");
    writeFile(apps / "a old", "a");
    writeFile(apps / "c old" / "x", "x");
    ASSERT_EQ(copy("Src", nullptr), noErr);
    EXPECT_EQ(listing(apps), (std::vector<std::string>{"a old", "b new", "c old/", "c old/x",
                                                       "d new/", "d new/inner"}));
}

TEST_F(FolderCopy, MergeStopsAtANameAlreadyThere) {
    struct Case {
        const char* name;
        bool existingIsFolder;
    };
    // Both cases use the same source, once with a file and once with a folder in the way. Source
    // and destination are rebuilt each time, because the items merged by the first pass would
    // themselves collide in the second.
    for (const Case& c : {Case{"file", false}, Case{"folder", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(kext / "Src");
        fs::remove_all(apps);
        fs::create_directories(apps);
        // The letters fix the sort order around the collision: a and b are expected in the
        // destination, c is taken, and the absence of d shows that the merge stops there instead
        // of skipping one item. What was copied before the stop remains.
        writeFile(kext / "Src" / "a first", "1");
        writeFile(kext / "Src" / "b sub" / "inside", "2");
        writeFile(kext / "Src" / "c taken" / "never", "3");
        writeFile(kext / "Src" / "d after", "4");
        writeFile(sidecar(kext / "Src"), fixture::makeAppleDouble({{kComment, "top"}}));
        if (c.existingIsFolder)
            writeFile(apps / "c taken" / "mine", "mine");
        else
            writeFile(apps / "c taken", "mine");

        EXPECT_EQ(copy("Src", nullptr), dupFNErr);
        std::vector<std::string> expected = {"a first", "b sub/", "b sub/inside"};
        expected.push_back(c.existingIsFolder ? "c taken/" : "c taken");
        if (c.existingIsFolder)
            expected.push_back("c taken/mine");
        EXPECT_EQ(listing(apps), expected);
        // The existing item is not entered or changed, and the top comment is not copied.
        EXPECT_EQ(readFile(c.existingIsFolder ? apps / "c taken" / "mine" : apps / "c taken"),
                  "mine");
        EXPECT_FALSE(fs::exists(sidecar(apps)));
    }
}

TEST_F(FolderCopy, FailuresBeforeAnythingIsWritten) {
    writeFile(kext / "Src" / "f", "data");
    writeFile(kext / "AFile", "not a folder");
    fs::create_directories(apps / "Taken");
    writeFile(apps / "Taken" / "old", "old");
    struct Case {
        const char* what;
        const char* src;
        const char* copyName;
        OSErr result;
    };
    // In a Mac path a leading colon makes it relative and a second one climbs to the parent. As a
    // copy name, "::Escaped" would therefore land beside Applications and ":Taken:Inner" inside
    // Taken; both must be refused as names.
    const Case cases[] = {
        {"source missing", "Nowhere", "X", fnfErr},
        {"source is a file", "AFile", "X", dirNFErr},
        {"copy name taken", "Src", "Taken", dupFNErr},
        {"copy name that climbs out", "Src", "::Escaped", bdNamErr},
        {"copy name that is a path", "Src", ":Taken:Inner", bdNamErr},
        {"empty copy name", "Src", "", bdNamErr},
    };
    // Each case is compared with this one listing, so a case that left something behind would also
    // fail the ones after it.
    std::vector<std::string> before = listing(apps);
    for (const Case& c : cases) {
        EXPECT_EQ(copy(c.src, c.copyName), c.result) << c.what;
        EXPECT_EQ(listing(apps), before) << c.what;
    }
    // The parent of Applications is outside the listings above, so the place where "::Escaped"
    // would have ended up is checked separately.
    EXPECT_FALSE(fs::exists(root / "Escaped"));

    // A destination that names a file.
    writeFile(kext / "Dest" / "plain", "p");
    Boolean isFolder = false;
    long destDir = 0;
    ASSERT_EQ(GetDirectoryID(srcVol, srcDir, PStr("Dest"), &destDir, &isFolder), noErr);
    // Here the destination is a directory ID plus a name below it, a form that the copy helper
    // never uses because it passes null for that name.
    EXPECT_EQ(DirectoryCopy(srcVol, srcDir, PStr("Src"), srcVol, destDir, PStr("plain"), PStr("X"),
                            nullptr, 0, true, nullptr),
              dirNFErr);
    EXPECT_EQ(listing(kext / "Dest"), std::vector<std::string>{"plain"});
}

TEST_F(FolderCopy, FullDiskBeforeAnythingIsWritten) {
    if (mount("tmpfs", apps.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    // Set straight after the mount so that TearDown undoes it even if a later assertion ends the
    // test. The volume is then picked up by the lookup inside copy.
    mounted = true;
    writeFile(kext / "Src" / "small", "s");
    writeFile(kext / "Src" / "big", std::string(600 * 1024, 'b'));
    // The small file alone would fit, so the empty listing below shows that the total is checked
    // before the first write.
    EXPECT_EQ(copy("Src", "Copy"), dskFulErr);
    EXPECT_EQ(copy("Src", nullptr), dskFulErr);
    EXPECT_EQ(listing(apps), std::vector<std::string>{});

    // What fits is copied on the same volume.
    fs::remove(kext / "Src" / "big");
    EXPECT_EQ(copy("Src", "Copy"), noErr);
    EXPECT_EQ(readFile(apps / "Copy" / "small"), "s");
}

TEST_F(FolderCopy, RoomIsCountedInAllocationBlocks) {
    if (mount("tmpfs", apps.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    mounted = true;
    // 256 KB of 4 KB blocks: two forks of 32 blocks each fill the volume exactly.
    writeFile(kext / "Src" / "a", std::string(32 * 4096, 'a'));
    // One byte past 31 blocks takes a 32nd, so together with the other file all 64 blocks are used
    // although 4095 bytes of the last one stay empty.
    writeFile(kext / "Src" / "b", std::string(31 * 4096 + 1, 'b'));
    EXPECT_EQ(copy("Src", nullptr), noErr);
    EXPECT_EQ(fs::file_size(apps / "b"), 31u * 4096 + 1);

    fs::remove(apps / "a");
    fs::remove(apps / "b");
    // One byte more needs one more block.
    writeFile(kext / "Src" / "c", "c");
    // Counted in bytes the three files would fit, 258050 against 262144, but the one-byte file
    // needs a 65th block. The first two were removed beforehand, so the volume is empty and the
    // source alone is too large.
    EXPECT_EQ(copy("Src", nullptr), dskFulErr);
    EXPECT_EQ(listing(apps), std::vector<std::string>{});
}

TEST_F(FolderCopy, RoomCountsTheSidecars) {
    if (mount("tmpfs", apps.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    mounted = true;
    struct statvfs vfs;
    ASSERT_EQ(statvfs(apps.c_str(), &vfs), 0);
    // The block counts in the cases hold only for a volume with exactly 64 free blocks, so any
    // other layout stops the test here.
    ASSERT_EQ(vfs.f_bavail, 64u) << "expected 256 KB of 4 KB blocks";
    // One-byte files each with Finder information take two blocks; folders with a comment
    // take one, and their sidecar is written twice.
    struct Case {
        const char* what;
        int files, folders;
        bool mergeToo;
        OSErr result;
    };
    // A file with its sidecar takes two blocks: 32 files need 64 and just fit, 33 need 66 and
    // don't. Ten folders with one file each stay well below the limit.
    const Case cases[] = {
        {"40 files with sidecars: 80 blocks", 40, 0, true, dskFulErr},
        {"33 files: one block too many", 33, 0, false, dskFulErr},
        {"32 files fill the volume exactly", 32, 0, false, noErr},
        {"64 folders with comments", 0, 64, true, dskFulErr},
        {"31 folders with comments", 0, 31, false, noErr},
        {"10 folders holding one file each", 10, 10, false, noErr},
    };
    const std::string info =
        fixture::makeAppleDouble({{kFinderInfo, fixture::fileFinderInfo("TEXT", "ttxt", 0)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(kext / "Src");
        for (int i = 0; i < c.folders; ++i) {
            fs::path folder = kext / "Src" / ("folder " + std::to_string(i));
            fs::create_directories(folder);
            writeFile(sidecar(folder), fixture::makeAppleDouble({{kComment, "a folder"}}));
        }
        for (int i = 0; i < c.files; ++i) {
            // Without folders the empty path element adds only a separator, so the files lie
            // directly in Src. With folders, file i goes into folder i.
            fs::path file = kext / "Src" / (c.folders ? "folder " + std::to_string(i) : "") /
                            ("file " + std::to_string(i));
            writeFile(file, "x");
            writeFile(sidecar(file), info);
        }
        for (bool merge : {false, true}) {
            // Cases that succeed have mergeToo off, because the success check below looks in the
            // Copy folder, which a merge doesn't create.
            if (merge && !c.mergeToo)
                continue;
            EXPECT_EQ(copy("Src", merge ? nullptr : "Copy"), c.result)
                << (merge ? "merge" : "copy");
            if (c.result != noErr)
                EXPECT_EQ(listing(apps), std::vector<std::string>{}) << "nothing written";
            else
                EXPECT_EQ(listing(apps / "Copy"), listing(kext / "Src"));
            // Empties the volume entry by entry and keeps Applications itself, since it is the
            // mount point; the next run then starts with all blocks free.
            for (auto& e : fs::directory_iterator(apps))
                fs::remove_all(e.path());
        }
    }
}

TEST_F(FolderCopy, PreflightErrors) {
    findApps();
    // No volume information: its error, and the answer left alone.
    Boolean spaceOK = 7;
    // Subtracting 100 gives a number that belongs to no mounted volume. The 7 is neither of the
    // usual Boolean values, so any answer written in spite of the error would show.
    EXPECT_EQ(PreflightDirectoryCopySpace(srcVol, srcDir, SInt16(dstVol - 100), &spaceOK), nsvErr);
    EXPECT_EQ(spaceOK, 7);
    // A catalog error in the source only shortens the count.
    EXPECT_EQ(PreflightDirectoryCopySpace(srcVol, 0x7FFFFF00, dstVol, &spaceOK), noErr);
    EXPECT_TRUE(spaceOK);
}

TEST_F(FolderCopy, NoCopyBuffer) {
    writeFile(kext / "Src" / "f", "data");
    // Stands in for an allocation that fails. The hook is global, so it is cleared right after the
    // copy, before the checks, and later tests get the normal buffer again.
    gCopyBufferAllocator = [](Size) -> Ptr { return nullptr; };
    OSErr err = copy("Src", "Copy");
    gCopyBufferAllocator = nullptr;
    EXPECT_EQ(err, memFullErr);
    // Not even the new folder exists, so the buffer is obtained before anything is created.
    EXPECT_EQ(listing(apps), std::vector<std::string>{});
}

TEST_F(FolderCopy, InstallDirectoryRecordsItsFailures) {
    writeFile(kext / "Src" / "f", "data");
    fs::create_directories(apps / "Taken");
    // These calls bypass the copy helper, so the destination has to be looked up here.
    findApps();
    EXPECT_FALSE(installDirectory(srcVol, srcDir, "Src", dstVol, dstDir, "Fresh"));
    EXPECT_FALSE(Options.failed);
    EXPECT_EQ(readFile(apps / "Fresh" / "f"), "data");

    // True means failure. The text carries the File Manager error, -48 for a duplicate name and
    // -43 for an item not found, and a later failure replaces the text of an earlier one.
    EXPECT_TRUE(installDirectory(srcVol, srcDir, "Src", dstVol, dstDir, "Taken"));
    EXPECT_TRUE(Options.failed);
    EXPECT_EQ(Options.errorText, "Can't copy directory (-48)");

    EXPECT_TRUE(installDirectory(srcVol, srcDir, "Missing", dstVol, dstDir, "X"));
    EXPECT_EQ(Options.errorText, "Can't copy directory (-43)");
    EXPECT_FALSE(fs::exists(apps / "X"));

    // A later success leaves the earlier failure recorded.
    EXPECT_FALSE(installDirectory(srcVol, srcDir, "Src", dstVol, dstDir, nullptr));
    EXPECT_TRUE(Options.failed);
    EXPECT_EQ(Options.errorText, "Can't copy directory (-43)");
    EXPECT_EQ(readFile(apps / "f"), "data");
}

TEST_F(FolderCopy, TopFolderAttributesThatCannotBeWritten) {
    writeFile(kext / "Src" / "f", "data");
    writeFile(sidecar(kext / "Src"),
              fixture::makeAppleDouble(
                  {{kComment, "top"},
                   {kFinderInfo, std::string(8, '\0') + "\x40\x00" + std::string(22, '\0')}}));
    // A folder where the new folder's sidecar would go.
    fs::create_directories(apps / "._Copy");
    // A sidecar file can't be created where a folder of that name stands. The error is returned,
    // yet the contents are in place: nothing is rolled back when only the top folder's attributes
    // fail.
    OSErr err = copy("Src", "Copy");
    EXPECT_NE(err, noErr);
    EXPECT_EQ(readFile(apps / "Copy" / "f"), "data");
}
TEST_F(FolderCopy, SystemFolders) {
    short vol = 0;
    long dir = 0;
    // False means found. Both lookups write to the same variables, so the comparison after them
    // checks the extensions folder against the place found in SetUp.
    EXPECT_FALSE(getSystemFolder(&vol, &dir, 'apps'));
    EXPECT_FALSE(getSystemFolder(&vol, &dir, 'kext'));
    EXPECT_EQ(vol, srcVol);
    EXPECT_EQ(dir, srcDir);
    EXPECT_FALSE(Options.failed);

    // No Modem Scripts folder, and it is not made.
    const OSType modemScripts = 0xC46D6F64;
    // The folder code is given as a number because its first byte, 0xC4, is outside ASCII, and a
    // quoted constant would depend on the encoding of the source.
    EXPECT_TRUE(getSystemFolder(&vol, &dir, modemScripts));
    EXPECT_TRUE(Options.failed);
    EXPECT_EQ(Options.errorText, "Can't find destination folder (-43)");
    EXPECT_FALSE(fs::exists(root / "Library" / "Modem Scripts"));

    fs::create_directories(root / "Library" / "Modem Scripts");
    EXPECT_FALSE(getSystemFolder(&vol, &dir, modemScripts));
    // The lookup now succeeds, but the earlier failure stays recorded, as it does with
    // installDirectory.
    EXPECT_TRUE(Options.failed);
}
