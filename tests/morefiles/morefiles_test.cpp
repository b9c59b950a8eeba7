/*
 * Exercises file copying, directory lookup, deletion, attributes and comments against real files
 * on the host. The fixture makes a source and a destination folder. The tests set up items through
 * the Mac-style calls, through the fork store or by writing to the host directly, then check the
 * result from the other side. A file's extra data lives beside it in a "._" sidecar, so many
 * checks look at both files. The free-space override, the umask and mounts outlive a single call
 * and have to be put back.
 */
#include "../files/FilesFixture.h"
#include "../files/MacSidecar.h"

#include <Catalog.h>
#include <FileCopy.h>
#include <MoreDesktopMgr.h>
#include <MoreFilesExtras.h>
#include <ResourceMap.h>

#include <cstdio>
#include <vector>

namespace {

// Gives each test two empty folders, src and dst, known by their directory IDs. Both lie in dir on
// the volume vol, which come from the base fixture.
class MoreFiles : public FilesFixture {
protected:
    void SetUp() override {
        // The base has to run first, as it provides the dir in which the two folders are made.
        FilesFixture::SetUp();
        src = makeDir(dir, "src");
        dst = makeDir(dir, "dst");
    }
    void TearDown() override {
        // Goes back to the real free space. A test that stops early at an ASSERT would otherwise
        // leave its made-up figure behind for later tests.
        catalog::setFreeBytesOverride(vol, -1);
        FilesFixture::TearDown();
    }

    // A file with both forks, Finder information, a comment, dates and a lock.
    void makeRichFile(long parent, const std::string& name) {
        makeFile(parent, name, "data fork");
        CInfoPBRec pb;
        Str63 n;
        ASSERT_EQ(info(parent, name, pb, n), noErr);
        pb.hFileInfo.ioFlFndrInfo.fdFlags = kHasBundle;
        // Mac dates are unsigned seconds since 1904. Both values here are above 2147483647, so
        // code that treated them as signed would give them back wrong.
        pb.hFileInfo.ioFlCrDat = 3000000000u;
        pb.hFileInfo.ioFlMdDat = 3100000000u;
        // Reading the catalog entry leaves the item's own number in this field, while setting it
        // expects the parent directory. Without this line the name would be looked up in the wrong
        // place.
        pb.hFileInfo.ioDirID = SInt32(parent);
        ASSERT_EQ(PBSetCatInfoSync(&pb), noErr);
        ASSERT_EQ(DTSetComment(vol, parent, P(name), P("a comment")), noErr);
        // A resource fork written straight into the sidecar, as a Mac would leave it.
        resmap::ResourceFile rf;
        // The data is a Pascal string: the length byte 3, then "abc".
        rf.resources.push_back({'STR ', 128, false, "", 0, {3, 'a', 'b', 'c'}});
        std::vector<uint8_t> fork;
        std::string error;
        ASSERT_TRUE(resmap::serialiseResourceFile(rf, fork, error));
        forks::Metadata m;
        catalog::Item item;
        ASSERT_EQ(catalog::resolve(vol, SInt32(parent), P(name), item, true), noErr);
        // The existing metadata is read first and only the fork is replaced. Writing a fresh
        // record would lose the Finder information, dates and comment set above.
        ASSERT_EQ(forks::store().read(item.place(), m, true), noErr);
        m.resourceFork = fork;
        // The length is a field of its own and has to agree with the bytes stored.
        m.resourceForkLength = fork.size();
        ASSERT_EQ(forks::store().write(item.place(), m), noErr);
        ASSERT_EQ(HSetFLock(vol, parent, P(name)), noErr);
    }

    long src = 0, dst = 0;
};

} // namespace

TEST_F(MoreFiles, FileCopyCarriesBothForksFinderInfoDatesCommentAndLock) {
    makeRichFile(src, "rich");
    // The null copy name keeps the name "rich", and the final true asks for the check of free
    // space before copying.
    ASSERT_EQ(FileCopy(vol, src, P("rich"), vol, dst, nullptr, nullptr, nullptr, 0, true), noErr);
    EXPECT_EQ(readFile(dst, "rich"), "data fork");
    CInfoPBRec a, b;
    Str63 n;
    ASSERT_EQ(info(src, "rich", a, n), noErr);
    ASSERT_EQ(info(dst, "rich", b, n), noErr);
    EXPECT_EQ(b.hFileInfo.ioFlFndrInfo.fdType, 'TEXT');
    EXPECT_EQ(b.hFileInfo.ioFlFndrInfo.fdFlags, kHasBundle);
    EXPECT_EQ(b.hFileInfo.ioFlCrDat, 3000000000u);
    EXPECT_EQ(b.hFileInfo.ioFlMdDat, 3100000000u);
    EXPECT_EQ(b.hFileInfo.ioFlRLgLen, a.hFileInfo.ioFlRLgLen);
    // Equal lengths alone would also hold if both forks were missing, so this makes sure there is
    // one.
    EXPECT_GT(b.hFileInfo.ioFlRLgLen, 0u);
    EXPECT_TRUE(b.hFileInfo.ioFlAttrib & kioFlAttribLockedMask);
    Str255 comment;
    ASSERT_EQ(DTGetComment(vol, dst, P("rich"), comment), noErr);
    EXPECT_EQ(str(comment), "a comment");
    // Comparing the whole sidecar byte for byte also covers whatever the separate checks above
    // leave out.
    EXPECT_EQ(readHost("src/._rich"), readHost("dst/._rich"));

    // Under a new name, into a folder named by a path.
    long deep = makeDir(dst, "deep");
    // The leading colon makes the path relative to the given directory, so ":dst:deep" starts at
    // dir and ends in the folder just made.
    ASSERT_EQ(
        FileCopy(vol, src, P("rich"), vol, dir, P(":dst:deep"), P("renamed"), nullptr, 0, false),
        noErr);
    EXPECT_EQ(readFile(deep, "renamed"), "data fork");
}

TEST_F(MoreFiles, FileCopyKeepsPermissionBitsWhateverTheUmask) {
    struct Case {
        const char* name;
        // copied differs from mode only for the setuid file: 04755 arrives as 0755, because that
        // bit must not travel with a copy.
        mode_t mode, copied;
    } cases[] = {{"tool", 0755, 0755},
                 {"private", 0600, 0600},
                 {"setuid", 04755, 0755},
                 {"readonly", 0444, 0444}};
    // A strict umask takes all group and other bits from newly created files. A copy that relied
    // on the mode given at creation would turn 0755 into 0700.
    mode_t old = umask(077);
    for (const Case& c : cases) {
        makeFile(src, c.name, "x");
        // chmod ignores the umask, so the source gets exactly the mode in the table.
        ASSERT_EQ(chmod(host(std::string("src/") + c.name).c_str(), c.mode), 0);
        EXPECT_EQ(FileCopy(vol, src, P(c.name), vol, dst, nullptr, nullptr, nullptr, 0, false),
                  noErr)
            << c.name;
        struct stat st;
        ASSERT_EQ(stat(host(std::string("dst/") + c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.copied) << c.name;
        // The sidecar (type and creator) is as readable as the file.
        ASSERT_EQ(stat(host(std::string("dst/._") + c.name).c_str(), &st), 0);
        // The sidecar takes the file's read bits plus write for the owner: 0755 gives 0444 | 0200
        // = 0644, 0600 stays 0600, and 0444 gives 0644. Execute bits are dropped.
        EXPECT_EQ(st.st_mode & 0777, (c.copied & 0444) | 0200) << c.name;
    }
    // The umask belongs to the whole process, so it would carry over into later tests.
    umask(old);
}

TEST_F(MoreFiles, FileCopyRefusals) {
    makeFile(src, "f", "new");
    // The two contents differ so that the check after the loop can tell whether the refused copy
    // touched the file already there.
    makeFile(dst, "f", "old");
    long sub = makeDir(src, "folder");
    struct Case {
        const char* what;
        long from;
        std::string name;
        long to;
        OSErr err;
    } cases[] = {
        {"name taken", src, "f", dst, dupFNErr},
        {"source missing", src, "nothing", dst, fnfErr},
        {"source is a folder", src, "folder", dst, notAFileErr},
        {"destination missing", src, "f", 999999, dirNFErr},
        {"source is a FIFO", src, "fifo", dst, notAFileErr},
    };
    // An ordinary open of a FIFO for reading waits for a writer, and there is none here. The copy
    // has to recognise the type beforehand, or the test would hang.
    ASSERT_EQ(mkfifo(host("src/fifo").c_str(), 0644), 0);
    for (const Case& c : cases)
        EXPECT_EQ(FileCopy(vol, c.from, P(c.name), vol, c.to, nullptr, nullptr, nullptr, 0, false),
                  c.err)
            << c.what;
    EXPECT_EQ(readFile(dst, "f"), "old");
    EXPECT_FALSE(existsHost("dst/fifo"));
    EXPECT_GT(sub, 0);
}

TEST_F(MoreFiles, FileCopyPreflightsRoomAndRemovesAPartialCopy) {
    makeFile(src, "big", std::string(10000, 'b'));
    // The file's 10000 bytes do not fit in 4096, so with the check of free space switched on the
    // copy is refused before anything is created.
    catalog::setFreeBytesOverride(vol, 4096);
    EXPECT_EQ(FileCopy(vol, src, P("big"), vol, dst, nullptr, nullptr, nullptr, 0, true),
              dskFulErr);
    EXPECT_FALSE(existsHost("dst/big"));
    // The real free space has to be back for the next copy, which must get as far as the sidecar
    // before it fails.
    catalog::setFreeBytesOverride(vol, -1);

    // A source sidecar that turns out unreadable fails the copy after the data moved.
    writeHost("src/._big", "garbage");
    EXPECT_EQ(FileCopy(vol, src, P("big"), vol, dst, nullptr, nullptr, nullptr, 0, false), ioErr);
    EXPECT_FALSE(existsHost("dst/big"));
    EXPECT_FALSE(existsHost("dst/._big"));
}

TEST_F(MoreFiles, LinksAreCopiedAsLinksAndNeverFollowedByDeletion) {
    // This folder lies beside the test root, so a deletion that followed the link would destroy
    // something visible outside. It is not part of the fixture's tree and is removed by hand
    // below.
    std::string outside = root + "-outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    std::ofstream(outside + "/keep") << "keep";
    ASSERT_EQ(symlink(outside.c_str(), host("src/link").c_str()), 0);
    ASSERT_EQ(FileCopy(vol, src, P("link"), vol, dst, nullptr, nullptr, nullptr, 0, true), noErr);
    // readlink does not end its result with a null, so the buffer is zeroed and one byte is held
    // back.
    char target[512] = {};
    ASSERT_GT(readlink(host("dst/link").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), outside);

    long inner = makeDir(dst, "inner");
    // The rich file is locked and has a sidecar, so the deletion has to cope with both, and with a
    // nested folder.
    makeRichFile(inner, "rich");
    ASSERT_EQ(DeleteDirectory(vol, dir, P("dst")), noErr);
    EXPECT_FALSE(existsHost("dst"));
    std::ifstream in(outside + "/keep");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "keep");
    std::string cmd = "rm -rf '" + outside + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // A folder that is already gone reports fnfErr, while naming a plain file reports dirNFErr.
    EXPECT_EQ(DeleteDirectory(vol, dir, P("dst")), fnfErr);
    makeFile(src, "file", "");
    EXPECT_EQ(DeleteDirectory(vol, src, P("file")), dirNFErr);
}

TEST_F(MoreFiles, DirectoryLookupsAndNames) {
    makeFile(src, "f", "");
    long id = 0;
    Boolean isDir = false;
    ASSERT_EQ(GetDirectoryID(vol, dir, P("src"), &id, &isDir), noErr);
    EXPECT_EQ(id, src);
    EXPECT_TRUE(isDir);
    // For a file the call gives the ID of the folder that holds it, and isDir tells the two cases
    // apart.
    ASSERT_EQ(GetDirectoryID(vol, src, P("f"), &id, &isDir), noErr);
    EXPECT_FALSE(isDir);
    EXPECT_EQ(id, src);
    EXPECT_EQ(GetDirectoryID(vol, src, P("none"), &id, &isDir), fnfErr);
    // Without a name the directory ID itself is looked up.
    ASSERT_EQ(GetDirectoryID(vol, src, nullptr, &id, &isDir), noErr);
    EXPECT_EQ(id, src);

    Str63 name;
    ASSERT_EQ(GetDirName(vol, src, name), noErr);
    EXPECT_EQ(str(name), "src");
    short real = 0;
    ASSERT_EQ(DetermineVRefNum(nullptr, vol, &real), noErr);
    EXPECT_EQ(real, vol);
    EXPECT_EQ(DetermineVRefNum(nullptr, 12345, &real), nsvErr);

    XVolumeParam pb{};
    ASSERT_EQ(XGetVolumeInfoNoName(nullptr, vol, &pb), noErr);
    EXPECT_EQ(pb.ioVAlBlkSiz % 512, 0u);
    EXPECT_GT(pb.ioVAlBlkSiz, 0u);
    catalog::setFreeBytesOverride(vol, 12345);
    ASSERT_EQ(XGetVolumeInfoNoName(nullptr, vol, &pb), noErr);
    // 12345 is no multiple of 512, so this also shows that the free bytes are reported exactly and
    // not rounded to blocks.
    EXPECT_EQ(pb.ioVFreeBytes, 12345u);
}

TEST_F(MoreFiles, FolderAttributesAndCommentsCopy) {
    CInfoPBRec pb;
    Str63 n;
    ASSERT_EQ(info(dir, "src", pb, n), noErr);
    pb.dirInfo.ioDrUsrWds.frFlags = kIsInvisible;
    // A Rect runs top, left, bottom, right, so the 4 checked on the copy is its last field. Four
    // different values would reveal a mixed-up order.
    pb.dirInfo.ioDrUsrWds.frRect = {1, 2, 3, 4};
    pb.dirInfo.ioDrCrDat = 3000000000u;
    pb.dirInfo.ioDrMdDat = 3050000000u;
    pb.hFileInfo.ioDirID = SInt32(dir);
    ASSERT_EQ(PBSetCatInfoSync(&pb), noErr);
    ASSERT_EQ(HSetFLock(vol, dir, P("src")), noErr);
    ASSERT_EQ(DTSetComment(vol, dir, P("src"), P("folder note")), noErr);

    // The source comes first in this call. dst has no comment yet, which is reported as an error
    // and not copied as an empty one.
    EXPECT_EQ(DTCopyComment(vol, dst, nullptr, vol, src, nullptr), afpItemNotFound);
    // With null names the directory IDs stand for the folders themselves.
    ASSERT_EQ(DTCopyComment(vol, src, nullptr, vol, dst, nullptr), noErr);
    ASSERT_EQ(CopyFileMgrAttributes(vol, src, nullptr, vol, dst, nullptr, true), noErr);
    CInfoPBRec b;
    ASSERT_EQ(info(dir, "dst", b, n), noErr);
    EXPECT_EQ(b.dirInfo.ioDrUsrWds.frFlags, kIsInvisible);
    EXPECT_EQ(b.dirInfo.ioDrUsrWds.frRect.right, 4);
    EXPECT_EQ(b.dirInfo.ioDrCrDat, 3000000000u);
    EXPECT_EQ(b.dirInfo.ioDrMdDat, 3050000000u);
    EXPECT_TRUE(b.hFileInfo.ioFlAttrib & kioFlAttribLockedMask);
    Str255 comment;
    ASSERT_EQ(DTGetComment(vol, dir, P("dst"), comment), noErr);
    EXPECT_EQ(str(comment), "folder note");

    // A comment longer than the Finder shows travels whole.
    forks::Metadata m;
    catalog::Item item;
    ASSERT_EQ(catalog::resolve(vol, SInt32(dir), P("src"), item, true), noErr);
    ASSERT_EQ(forks::store().read(item.place(), m, false), noErr);
    // A Pascal string holds at most 255 characters, so this comment cannot go through
    // DTSetComment. It is written to the store directly and read back the same way.
    m.comment = std::string(300, 'c');
    ASSERT_EQ(forks::store().write(item.place(), m), noErr);
    ASSERT_EQ(DTCopyComment(vol, src, nullptr, vol, dst, nullptr), noErr);
    ASSERT_EQ(catalog::resolve(vol, SInt32(dir), P("dst"), item, true), noErr);
    ASSERT_EQ(forks::store().read(item.place(), m, false), noErr);
    EXPECT_EQ(m.comment.size(), 300u);

    // Without the lock flag the lock stays as it was.
    long other = makeDir(dir, "other");
    ASSERT_EQ(CopyFileMgrAttributes(vol, src, nullptr, vol, other, nullptr, false), noErr);
    ASSERT_EQ(info(dir, "other", b, n), noErr);
    EXPECT_FALSE(b.hFileInfo.ioFlAttrib & kioFlAttribLockedMask);
}

namespace {

// What lsar (from unar, a reader this project did not write) reports for a file whose
// sidecar travels as "__MACOSX/._name" in a zip, as a Mac archives it.
std::string lsarReport(const std::string& work, const std::string& sidecarPath) {
    std::string zip = work + "/probe.zip";
    // The script sits in single quotes for the shell, so it uses only double quotes itself. The
    // file names are passed as arguments and not pasted into the Python source. lsar runs only if
    // the zip was written.
    std::string cmd = "python3 -c 'import sys, zipfile\n"
                      "z = zipfile.ZipFile(sys.argv[1], \"w\")\n"
                      "z.writestr(\"file\", b\"data\")\n"
                      "z.write(sys.argv[2], \"__MACOSX/._file\")\n"
                      "z.close()' '" +
                      zip + "' '" + sidecarPath + "' && lsar -j '" + zip + "'";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        // Output from a failed run is thrown away, so an empty string means failure to the caller,
        // just as when popen itself fails.
        if (pclose(p) != 0)
            out.clear();
    }
    return out;
}

// A JSON string as lsar writes binary values: every byte escaped.
std::string lsarEscaped(const std::string& bytes) {
    std::string out;
    char buf[8];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
    }
    return out;
}

} // namespace

TEST_F(MoreFiles, RewritingAMacSidecarKeepsItReadableByOtherReaders) {
    const std::string quarantine = "0081;5f3c1234;Safari;";
    // Type and creator take 8 bytes, and 24 zero bytes bring the block to the 32 of full Finder
    // information. The zeros are given as a count because a string literal would end at the first
    // one.
    const std::string finderInfo = std::string("TEXTttxt") + std::string(24, '\0');
    makeFile(src, "file", "data");
    writeHost("src/._file", macsidecar::build(finderInfo, {{"com.apple.quarantine", quarantine}}));

    // Setting a comment is what makes the sidecar be rewritten, with the foreign attribute already
    // inside it.
    ASSERT_EQ(DTSetComment(vol, src, P("file"), P("a comment")), noErr);
    std::string rewritten = readHost("src/._file");
    auto attrs = macsidecar::attributes(rewritten);
    ASSERT_TRUE(attrs.has_value()) << "the attribute block no longer holds together";
    EXPECT_EQ((*attrs)["com.apple.quarantine"], quarantine);
    // Every entry is kept: the Finder information with its block, the blank fork, the comment.
    CInfoPBRec pb;
    Str63 n;
    ASSERT_EQ(info(src, "file", pb, n), noErr);
    EXPECT_EQ(pb.hFileInfo.ioFlFndrInfo.fdType, 'TEXT');
    EXPECT_EQ(pb.hFileInfo.ioFlRLgLen, 286u);
    Str255 comment;
    ASSERT_EQ(DTGetComment(vol, src, P("file"), comment), noErr);
    EXPECT_EQ(str(comment), "a comment");

    // The skip comes after the checks that need no outside tool, so those still run on a machine
    // without lsar.
    if (std::system("command -v lsar >/dev/null && command -v python3 >/dev/null") != 0)
        GTEST_SKIP() << "lsar (Debian package unar, installed by scripts/setup.sh) or python3 "
                        "is missing: the check by an independent reader is skipped";
    std::string report = lsarReport(root, host("src/._file"));
    ASSERT_FALSE(report.empty()) << "lsar failed";
    EXPECT_NE(report.find("\"com.apple.quarantine\": \"" + lsarEscaped(quarantine) + "\""),
              std::string::npos)
        << report;
    // The same 286 bytes that the catalog reported above, now seen by the other reader.
    EXPECT_NE(report.find("\"MacDataLength\": 286"), std::string::npos) << report;
}

// A small file system of its own: a second volume, and a disk that really fills.
class SmallVolume : public MoreFiles {
protected:
    std::string mnt;
    void SetUp() override {
        MoreFiles::SetUp();
        mnt = host("small");
        ASSERT_EQ(mkdir(mnt.c_str(), 0755), 0);
        if (geteuid() != 0 ||
            std::system(("mount -t tmpfs -o size=256k tmpfs '" + mnt + "' 2>/dev/null").c_str()) !=
                0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        // Set only after the mount worked. TearDown also runs after a skip, and must then leave
        // out the unmount.
        mounted = true;
    }
    void TearDown() override {
        if (mounted)
            std::system(("umount -l '" + mnt + "'").c_str()); // the catalog keeps it open
        MoreFiles::TearDown();
    }
    bool mounted = false;
};

TEST_F(SmallVolume, IsAVolumeOfItsOwnAndAFullDiskLeavesNoPartialCopy) {
    short small = 0;
    long smallRoot = 0;
    // Looks up the volume and directory numbers of the mount point, which has to be the root
    // directory of a volume of its own.
    placeOf(mnt, small, smallRoot);
    EXPECT_NE(small, vol);
    EXPECT_EQ(smallRoot, fsRtDirID);
    // The mount point is no item of the outer volume.
    CInfoPBRec pb;
    Str63 n;
    EXPECT_EQ(info(dir, "small", pb, n), fnfErr);

    // Twice the 256 KB of the small volume, so the copy cannot fit however much space the file
    // system itself needs.
    makeFile(src, "big", std::string(512 * 1024, 'b'));
    EXPECT_EQ(FileCopy(vol, src, P("big"), small, fsRtDirID, nullptr, nullptr, nullptr, 0, true),
              dskFulErr);
    // Without the check beforehand the copy starts writing and meets the full disk on the way. The
    // error is the same, but here a partial file has to be removed.
    EXPECT_EQ(FileCopy(vol, src, P("big"), small, fsRtDirID, nullptr, nullptr, nullptr, 0, false),
              dskFulErr);
    EXPECT_FALSE(existsHost("small/big"));
    // Across volumes the data goes through the buffer when the kernel will not copy it.
    makeRichFile(src, "rich");
    ASSERT_EQ(FileCopy(vol, src, P("rich"), small, fsRtDirID, nullptr, nullptr, nullptr, 0, true),
              noErr);
    EXPECT_EQ(readHost("small/rich"), "data fork");
    // The sidecar has to come out identical on the other volume too, not just the data.
    EXPECT_EQ(readHost("small/._rich"), readHost("src/._rich"));
}
