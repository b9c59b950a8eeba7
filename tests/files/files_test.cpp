/*
 * Runs the File Manager calls on real files and compares their answers with what lies on the
 * host's disk. The tests share the fixture's volume vol and working folder dir; the host helpers
 * change or inspect the disk without going through those calls, which is how broken sidecars,
 * links and odd names get there. Names become FSSpecs through FSMakeFSSpec before a fork is opened
 * or an item created. Catalog records travel in a CInfoPBRec, whose directory ID has to be set
 * again before reuse, because a call can leave the item's own ID there.
 */
#include "FilesFixture.h"

#include <Catalog.h>

#include <fcntl.h>
#include <vector>

using Files = FilesFixture;

// One leading colon starts in the given folder. From b, ":::a" goes up twice, to a and then to
// dir, and finds "a" there.
TEST_F(Files, PartialPathsNameItemsRelativeToAFolder) {
    long a = makeDir(dir, "a");
    long b = makeDir(a, "b");
    makeFile(b, "file", "x");
    makeFile(a, "PkgInfo", "APPL????");
    struct Case {
        long from;
        std::string path;
        OSErr err;
        long parID;
        std::string name;
    } cases[] = {
        {dir, ":a:b:file", noErr, b, "file"},
        {dir, "a", noErr, dir, "a"},
        {b, "::PkgInfo", noErr, a, "PkgInfo"}, // each further colon goes up
        {b, ":::a", noErr, dir, "a"},
        {dir, ":a:b:", noErr, a, "b"}, // a trailing colon names the folder
        {dir, ":a:b::", noErr, dir, "a"},
        {dir, ":a:new", fnfErr, a, "new"}, // the folder exists, the item not: spec filled
        {dir, ":missing:file", dirNFErr, 0, ""},
        {dir, ":a:b:file:x", dirNFErr, 0, ""}, // a file in the middle
        {dir, ":a:..:b", bdNamErr, 0, ""},     // no way out through host names
    };
    for (const Case& c : cases) {
        FSSpec spec{};
        EXPECT_EQ(FSMakeFSSpec(vol, c.from, P(c.path), &spec), c.err) << c.path;
        // fnfErr still fills the spec, so that the missing item can be created from it; for the
        // other errors the table's 0 and empty name are not compared.
        if (c.err == noErr || c.err == fnfErr) {
            EXPECT_EQ(spec.vRefNum, vol) << c.path;
            EXPECT_EQ(spec.parID, c.parID) << c.path;
            EXPECT_EQ(str(spec.name), c.name) << c.path;
        }
    }
    // No name at all names the folder itself.
    FSSpec self;
    // b is reported as its parent sees it: the ID of a, plus the name.
    ASSERT_EQ(FSMakeFSSpec(vol, b, nullptr, &self), noErr);
    EXPECT_EQ(self.parID, a);
    EXPECT_EQ(str(self.name), "b");
}

TEST_F(Files, DataForkReadsWritesAndPositions) {
    makeFile(dir, "f", "hello world");
    FSSpec spec;
    ASSERT_EQ(FSMakeFSSpec(vol, dir, P("f"), &spec), noErr);
    short ref = 0;
    // On a plain file fsCurPerm gives write access too, which the FSWrite below relies on.
    ASSERT_EQ(FSpOpenDF(&spec, fsCurPerm, &ref), noErr);
    long eof = 0;
    ASSERT_EQ(GetEOF(ref, &eof), noErr);
    EXPECT_EQ(eof, 11);
    char buf[32] = {};
    long count = 20;
    EXPECT_EQ(FSRead(ref, &count, buf), eofErr); // fewer bytes than asked for
    EXPECT_EQ(count, 11);
    // Five bytes written from 6 cover "world" exactly and keep the length at 11, so 99 is still
    // past the end.
    EXPECT_EQ(SetFPos(ref, fsFromStart, 6), noErr);
    count = 5;
    ASSERT_EQ(FSWrite(ref, &count, "WORLD"), noErr);
    EXPECT_EQ(SetFPos(ref, fsFromStart, 99), eofErr);
    EXPECT_EQ(SetFPos(ref, fsFromStart, -1), posErr);
    // Cuts off the bytes just written, which leaves "hello" on disk.
    ASSERT_EQ(SetEOF(ref, 5), noErr);
    ASSERT_EQ(FSClose(ref), noErr);
    EXPECT_EQ(FSClose(ref), rfNumErr);
    EXPECT_EQ(readHost("f"), "hello");

    // A FIFO neither hangs the open nor passes for a file.
    ASSERT_EQ(mkfifo(host("fifo").c_str(), 0644), 0);
    FSSpec fifo;
    ASSERT_EQ(FSMakeFSSpec(vol, dir, P("fifo"), &fifo), noErr);
    // Nobody opens this FIFO for writing, so a plain blocking open for reading would wait here
    // forever.
    EXPECT_EQ(FSpOpenDF(&fifo, fsRdPerm, &ref), paramErr);

    // Opened for reading, the same fork refuses both a write and a change of length, and the file
    // keeps its five bytes.
    ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref), noErr);
    count = 1;
    EXPECT_EQ(FSWrite(ref, &count, "x"), wrPermErr);
    EXPECT_EQ(SetEOF(ref, 0), wrPermErr);
    FSClose(ref);
    EXPECT_EQ(readHost("f"), "hello");
}

TEST_F(Files, CreationIsExclusive) {
    makeFile(dir, "taken", "mine");
    long made = makeDir(dir, "folder");
    FSSpec spec;
    ASSERT_EQ(FSMakeFSSpec(vol, dir, P("taken"), &spec), noErr);
    EXPECT_EQ(FSpCreate(&spec, 0, 0, smSystemScript), dupFNErr);
    long id = 0;
    // Files and folders share one set of names, so a folder cannot take a file's name either.
    EXPECT_EQ(DirCreate(vol, dir, P("taken"), &id), dupFNErr);
    EXPECT_EQ(DirCreate(vol, dir, P("folder"), &id), dupFNErr);
    EXPECT_EQ(DirCreate(vol, dir, P("._x"), &id), bdNamErr); // the sidecars' names
    EXPECT_EQ(readHost("taken"), "mine");
    // 2 is the volume root's own directory ID, so a new folder's ID has to lie above it.
    EXPECT_GT(made, 2);
}

TEST_F(Files, EnumerationIsSortedAndHidesSidecars) {
    // Made out of order to show the sorting; the content is the name itself, hence the length of 1
    // checked below.
    for (const char* n : {"b", "a", "c"})
        makeFile(dir, n, n);
    long sub = makeDir(dir, "d");
    makeFile(sub, "inner", "");
    writeHost("._a", "not a sidecar of anything useful"); // hidden even when unreadable
    writeHost("._orphan", "");
    std::vector<std::string> names;
    Str63 name;
    CInfoPBRec pb{};
    // Index i picks the i-th visible item, counting from 1, until fnfErr marks the end. The folder
    // ID is set in each pass because the answer for "d" puts sub in that field, and the next call
    // would otherwise look inside sub.
    for (short i = 1;; ++i) {
        pb.hFileInfo.ioNamePtr = name;
        pb.hFileInfo.ioVRefNum = vol;
        pb.hFileInfo.ioFDirIndex = i;
        pb.dirInfo.ioDrDirID = SInt32(dir);
        OSErr err = PBGetCatInfoSync(&pb);
        if (err == fnfErr)
            break;
        // A bad sidecar costs that item alone: the index moves on and the others are still listed.
        if (err == ioErr) { // the sidecar of "a" is garbage: said so, not guessed at
            names.push_back("unreadable");
            continue;
        }
        ASSERT_EQ(err, noErr);
        names.push_back(str(name));
        if (str(name) == "d") {
            EXPECT_TRUE(pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask);
            EXPECT_EQ(pb.dirInfo.ioDrDirID, sub);
            EXPECT_EQ(pb.dirInfo.ioDrNmFls, 1);
            EXPECT_EQ(pb.dirInfo.ioDrParID, dir);
        } else {
            EXPECT_FALSE(pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask);
            EXPECT_EQ(pb.hFileInfo.ioFlParID, dir);
            EXPECT_EQ(pb.hFileInfo.ioFlLgLen, 1u);
            EXPECT_EQ(pb.hFileInfo.ioFlFndrInfo.fdType, 'TEXT');
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"unreadable", "b", "c", "d"}));

    // A change is seen at once.
    makeFile(dir, "aa", "");
    // Sorted, the folder now holds a, aa, b, c and d, so index 2 is the new file.
    pb.hFileInfo.ioFDirIndex = 2;
    pb.dirInfo.ioDrDirID = SInt32(dir);
    ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
    EXPECT_EQ(str(name), "aa");
}

TEST_F(Files, LongAndUnspellableNamesComeShortenedAndFindTheItemAgain) {
    // With its extension the name is 104 bytes long, against the 31 allowed for a listed name
    // below.
    std::string longName(100, 'L');
    writeHost(longName + ".txt", "long");
    writeHost("\xE6\x97\xA5\xE6\x9C\xAC", "cjk");
    std::vector<std::string> seen;
    Str63 name;
    for (short i = 1;; ++i) {
        CInfoPBRec pb{};
        pb.hFileInfo.ioNamePtr = name;
        pb.hFileInfo.ioVRefNum = vol;
        pb.hFileInfo.ioFDirIndex = i;
        pb.dirInfo.ioDrDirID = SInt32(dir);
        // Any error ends the loop; the count checked after it would show a listing cut short.
        if (PBGetCatInfoSync(&pb) != noErr)
            break;
        EXPECT_LE(name[0], 31);
        seen.push_back(str(name));
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].substr(0, 5), "LLLLL");
    EXPECT_EQ(seen[0].substr(seen[0].size() - 4), ".txt");
    // The content tells which host file was opened, so this shows the shortened name leading back
    // to the long one.
    EXPECT_EQ(readFile(dir, seen[0]), "long");
    // Neither character has a MacRoman spelling, so nothing stands before the # and its ID.
    EXPECT_EQ(seen[1][0], '#');
    EXPECT_EQ(readFile(dir, seen[1]), "cjk");
    // A made-up ID finds nothing.
    FSSpec spec;
    EXPECT_EQ(FSMakeFSSpec(vol, dir, P("LLLL#FFFF.txt"), &spec), fnfErr);
}

// Two host names can come out as the same Mac name: both spellings here would give "Caf\x8E". The
// composed one keeps it and the other gets a # and an ID, so that each can still be reached.
TEST_F(Files, NamesLyingDecomposedAreSpelledAndNewItemsTakeTheFullNames) {
    const std::string nfd = "Su\xCC\x88"
                            "b";                       // as a Mac writes it
    const std::string nfcCafe = "Caf\xC3\xA9";         // composed
    const std::string nfdCafe = "Cafe\xCC\x81";        // the same name decomposed, beside it
    const std::string longName = std::string(70, 'L'); // longer than an FSSpec holds
    // Made on the host directly, so that the names lie on disk byte for byte as given.
    ASSERT_EQ(mkdir(host("in").c_str(), 0755), 0);
    // Each file holds its own disk name, so reading it later tells which item a Mac name led to.
    for (const std::string& n : {nfd, nfcCafe, nfdCafe, longName})
        writeHost("in/" + n, n);
    long in = 0;
    placeOf(host("in"), vol, in);

    std::vector<std::string> seen;
    Str63 name;
    for (short i = 1;; ++i) {
        CInfoPBRec pb{};
        pb.hFileInfo.ioNamePtr = name;
        pb.hFileInfo.ioVRefNum = vol;
        pb.hFileInfo.ioFDirIndex = i;
        pb.dirInfo.ioDrDirID = SInt32(in);
        if (PBGetCatInfoSync(&pb) != noErr)
            break;
        seen.push_back(str(name));
    }
    ASSERT_EQ(seen.size(), 4u);
    // Sorted by disk bytes: "Cafe\xCC\x81", "Caf\xC3\xA9", "L...", "Su\xCC\x88b".
    EXPECT_EQ(seen[0].substr(0, 5), "Caf\x8E#"); // yields the plain spelling to its sibling
    EXPECT_EQ(seen[1], "Caf\x8E");
    EXPECT_EQ(seen[2].substr(0, 5), "LLLLL");
    EXPECT_EQ(seen[3], "S\x9F"
                       "b");
    std::vector<std::string> found;
    for (const std::string& n : seen)
        found.push_back(readFile(in, n));
    EXPECT_EQ(found, (std::vector<std::string>{nfdCafe, nfcCafe, longName, nfd}));

    // Made elsewhere under the names handed out, items get the names as they lie on disk.
    long out = makeDir(dir, "out");
    FSSpec spec;
    // out has no such item, so fnfErr comes back with the shortened name in the spec. That name is
    // too short for the 70 letters, so FSpCreate has to learn the full one from what the name was
    // handed out for, not from its text.
    EXPECT_EQ(FSMakeFSSpec(vol, out, P(seen[2]), &spec), fnfErr);
    EXPECT_EQ(str(spec.name), seen[2]);
    ASSERT_EQ(FSpCreate(&spec, 'ttxt', 'TEXT', smSystemScript), noErr);
    long id = 0;
    ASSERT_EQ(DirCreate(vol, out, P(seen[3]), &id), noErr);
    // In this folder the decomposed name has no composed sibling to clash with, yet the # name it
    // was given still leads to it.
    ASSERT_EQ(DirCreate(vol, out, P(seen[0]), &id), noErr);
    EXPECT_TRUE(existsHost("out/" + longName));
    EXPECT_TRUE(existsHost("out/" + nfd));
    EXPECT_TRUE(existsHost("out/" + nfdCafe));
    EXPECT_FALSE(existsHost("out/" + seen[2]));
    // And the names find them there again.
    for (const std::string& n : {seen[0], seen[2], seen[3]})
        EXPECT_EQ(FSMakeFSSpec(vol, out, P(n), &spec), noErr) << n;
}

TEST_F(Files, DeletionTakesTheSidecarAndRespectsLocksAndContents) {
    makeFile(dir, "f", "data");
    FSSpec spec;
    ASSERT_EQ(FSMakeFSSpec(vol, dir, P("f"), &spec), noErr);
    FInfo fi;
    ASSERT_EQ(FSpGetFInfo(&spec, &fi), noErr);
    EXPECT_TRUE(existsHost("._f"));
    // The lock stands in the way of both deleting and opening for writing; once it is cleared, the
    // same HDelete succeeds.
    ASSERT_EQ(HSetFLock(vol, dir, P("f")), noErr);
    EXPECT_EQ(HDelete(vol, dir, P("f")), fLckdErr);
    short ref;
    EXPECT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &ref), permErr);
    ASSERT_EQ(HRstFLock(vol, dir, P("f")), noErr);
    ASSERT_EQ(HDelete(vol, dir, P("f")), noErr);
    EXPECT_FALSE(existsHost("f"));
    EXPECT_FALSE(existsHost("._f"));
    EXPECT_EQ(HDelete(vol, dir, P("f")), fnfErr);

    long sub = makeDir(dir, "sub");
    makeFile(sub, "x", "");
    EXPECT_EQ(HDelete(vol, dir, P("sub")), fBsyErr);
    ASSERT_EQ(HDelete(vol, sub, P("x")), noErr);
    // A host folder cannot be removed while a file is left in it, so HDelete has to clear this
    // sidecar away first.
    writeHost("sub/._gone", ""); // a sidecar whose item is gone does not keep the folder
    EXPECT_EQ(HDelete(vol, dir, P("sub")), noErr);
    EXPECT_FALSE(existsHost("sub"));
}

TEST_F(Files, CatalogInfoRoundTripsThroughTheSidecar) {
    makeFile(dir, "f", "data");
    CInfoPBRec pb;
    Str63 name;
    ASSERT_EQ(info(dir, "f", pb, name), noErr);
    pb.hFileInfo.ioFlFndrInfo.fdFlags = kIsAlias | kHasCustomIcon;
    pb.hFileInfo.ioFlFndrInfo.fdLocation = {10, -20};
    pb.hFileInfo.ioFlXFndrInfo.fdPutAway = 1234;
    // The three dates lie above 2147483647 and differ from one another, so a signed conversion or
    // a mix-up between them would show.
    pb.hFileInfo.ioFlCrDat = 3000000000u;
    pb.hFileInfo.ioFlMdDat = 3100000000u;
    pb.hFileInfo.ioFlBkDat = 3200000000u;
    // The name is looked up in this folder, so the field must hold dir again, whatever the read
    // left in it.
    pb.hFileInfo.ioDirID = SInt32(dir);
    ASSERT_EQ(PBSetCatInfoSync(&pb), noErr);

    CInfoPBRec back;
    ASSERT_EQ(info(dir, "f", back, name), noErr);
    // Type and creator were read and written back unchanged, so they show that the rewrite kept
    // what was there.
    EXPECT_EQ(back.hFileInfo.ioFlFndrInfo.fdType, 'TEXT');
    EXPECT_EQ(back.hFileInfo.ioFlFndrInfo.fdCreator, 'ttxt');
    EXPECT_EQ(back.hFileInfo.ioFlFndrInfo.fdFlags, kIsAlias | kHasCustomIcon);
    EXPECT_EQ(back.hFileInfo.ioFlFndrInfo.fdLocation.v, 10);
    EXPECT_EQ(back.hFileInfo.ioFlFndrInfo.fdLocation.h, -20);
    EXPECT_EQ(back.hFileInfo.ioFlXFndrInfo.fdPutAway, 1234);
    EXPECT_EQ(back.hFileInfo.ioFlCrDat, 3000000000u);
    EXPECT_EQ(back.hFileInfo.ioFlMdDat, 3100000000u);
    EXPECT_EQ(back.hFileInfo.ioFlBkDat, 3200000000u);
    struct stat st;
    ASSERT_EQ(stat(host("f").c_str(), &st), 0);
    // Mac dates count seconds from 1904 and Unix ones from 1970, 2082844800 seconds later:
    // 3100000000 becomes 1017155200 as the host file's own modification time.
    EXPECT_EQ((long long)st.st_mtime, 3100000000LL - 2082844800LL);
}

TEST_F(Files, PlainItemsGetNoSidecar) {
    long sub = makeDir(dir, "sub");
    CInfoPBRec pb;
    Str63 name;
    ASSERT_EQ(info(dir, "sub", pb, name), noErr);
    EXPECT_EQ(pb.dirInfo.ioDrCrDat, pb.dirInfo.ioDrMdDat);
    // ioDrDirID holds sub's own ID after the read, but the call needs the parent's to find "sub"
    // by name.
    pb.dirInfo.ioDrDirID = SInt32(dir);
    ASSERT_EQ(PBSetCatInfoSync(&pb), noErr); // writes back what it read
    // The values written equal what the folder shows without a sidecar, so there is nothing to
    // store.
    EXPECT_FALSE(existsHost("._sub"));
    EXPECT_GT(sub, 0);
}

TEST_F(Files, NeverWritesThroughALinkItDidNotMake) {
    // Lies beside root rather than in it, so the test removes it itself at the end.
    std::string outside = root + "-outside";
    std::ofstream(outside) << "precious";
    ASSERT_EQ(symlink(outside.c_str(), host("link").c_str()), 0);
    FSSpec spec;
    ASSERT_EQ(FSMakeFSSpec(vol, dir, P("link"), &spec), noErr);
    short ref = 0;
    EXPECT_NE(FSpOpenDF(&spec, fsRdWrPerm, &ref), noErr);
    EXPECT_NE(FSpOpenDF(&spec, fsWrPerm, &ref), noErr);
    // Unlike on a plain file, fsCurPerm gives reading alone here, so the open succeeds and the
    // write after it fails.
    ASSERT_EQ(FSpOpenDF(&spec, fsCurPerm, &ref), noErr); // reading through it is fine
    long count = 1;
    EXPECT_EQ(FSWrite(ref, &count, "X"), wrPermErr);
    FSClose(ref);
    EXPECT_EQ(FSpCreate(&spec, 0, 0, 0), dupFNErr);

    // A planted sidecar link is replaced, not followed.
    makeFile(dir, "f", "");
    // symlink fails when the name exists, so any sidecar already there has to go first.
    unlink(host("._f").c_str());
    ASSERT_EQ(symlink(outside.c_str(), host("._f").c_str()), 0);
    // Setting the lock makes the sidecar be written, and its name is now the planted link.
    ASSERT_EQ(HSetFLock(vol, dir, P("f")), noErr);
    struct stat st;
    // lstat looks at the name itself; stat would follow a link and report the regular file behind
    // it.
    ASSERT_EQ(lstat(host("._f").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    std::ifstream in(outside);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "precious");
    unlink(outside.c_str());
}

TEST_F(Files, PermissionsChangeAloneAndPathsNeverOverrunTheBuffer) {
    makeFile(dir, "tool", "#!/bin/sh\n");
    ASSERT_EQ(chmod(host("tool").c_str(), 0640), 0);
    CInfoPBRec before;
    Str63 name;
    ASSERT_EQ(info(dir, "tool", before, name), noErr);
    // Gives the sidecar something to lose: type, modification date and lock must survive the
    // change of mode below.
    ASSERT_EQ(HSetFLock(vol, dir, P("tool")), noErr);
    FSSpec spec;
    ASSERT_EQ(FSMakeFSSpec(vol, dir, P("tool"), &spec), noErr);
    FSRef ref;
    ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
    FSCatalogInfo ci{};
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoPermissions, &ci, nullptr, nullptr, nullptr), noErr);
    EXPECT_EQ(ci.permissions[2] & 07777, 0640u);
    // 0x49 is octal 0111, execute for owner, group and others, so 0640 becomes 0751.
    ci.permissions[2] |= 0x49;
    ASSERT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoPermissions, &ci), noErr);
    struct stat st;
    ASSERT_EQ(stat(host("tool").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    CInfoPBRec after;
    ASSERT_EQ(info(dir, "tool", after, name), noErr);
    EXPECT_EQ(after.hFileInfo.ioFlFndrInfo.fdType, before.hFileInfo.ioFlFndrInfo.fdType);
    EXPECT_EQ(after.hFileInfo.ioFlMdDat, before.hFileInfo.ioFlMdDat);
    EXPECT_TRUE(after.hFileInfo.ioFlAttrib & kioFlAttribLockedMask);
    // Permissions are accepted alone, as above; asked for together with the creation date, the
    // call is refused.
    EXPECT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoPermissions | kFSCatInfoCreateDate, &ci), paramErr);

    std::string full = host("tool");
    UInt8 path[600];
    std::memset(path, 0x5A, sizeof path);
    // The size counts the closing zero, so the length plus one is the smallest that fits.
    ASSERT_EQ(FSRefMakePath(&ref, path, UInt32(full.size() + 1)), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(path)), full);
    std::memset(path, 0x5A, sizeof path);
    // One byte less gives paramErr and an empty string. path[full.size()] is the first byte beyond
    // the size offered, so it must keep its 0x5A.
    EXPECT_EQ(FSRefMakePath(&ref, path, UInt32(full.size())), paramErr);
    EXPECT_EQ(path[0], 0);
    EXPECT_EQ(path[full.size()], 0x5A); // nothing written past what was offered
}

TEST_F(Files, FoldersKeepTheirIDsAndTheVolumeRootIsTwo) {
    long a = makeDir(dir, "a");
    CInfoPBRec pb;
    Str63 name;
    ASSERT_EQ(info(dir, "a", pb, name), noErr);
    EXPECT_EQ(pb.dirInfo.ioDrDirID, a);
    long b = makeDir(a, "b");
    ASSERT_EQ(info(a, "b", pb, name), noErr); // seen again by name: the same ID
    EXPECT_EQ(pb.dirInfo.ioDrDirID, b);
    FSSpec spec;
    // The root is described like any other item, by a parent ID and a name. The parent is the
    // fixed fsRtParID and the name is the volume's, and the pair leads back to the root when
    // passed in again.
    ASSERT_EQ(FSMakeFSSpec(vol, fsRtDirID, nullptr, &spec), noErr);
    EXPECT_EQ(spec.parID, fsRtParID);
    FSSpec root2;
    EXPECT_EQ(FSMakeFSSpec(vol, fsRtParID, spec.name, &root2), noErr);
    EXPECT_EQ(root2.parID, fsRtParID);
    XVolumeParam vp{};
    Str255 volName;
    vp.ioNamePtr = volName;
    vp.ioVRefNum = vol;
    ASSERT_EQ(PBXGetVolInfoSync(&vp), noErr);
    EXPECT_EQ(str(volName), str(spec.name));
    EXPECT_EQ(vp.ioVSigWord, 0x482B);
    FSSpec up;
    EXPECT_EQ(FSMakeFSSpec(vol, fsRtDirID, P("::x"), &up), dirNFErr); // nothing above a root
}
