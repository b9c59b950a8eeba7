/*
 * Checks the Mac-style calls for folders, processes, aliases and resource files against what the
 * Linux host shows: directories, modes, links, /proc and raw bytes. The folder tests set
 * TOOLBOX_ROOT to the fixture's root and compare the IDs that FindFolder returns with those of
 * folders made there. The alias and resource tests write through the toolbox calls, then decode
 * the stored bytes themselves, so that a writer and reader sharing one mistake cannot agree
 * unnoticed. State carries from step to step inside a test, so the order of its steps matters.
 */
#include "FilesFixture.h"

#include <Aliases.h>
#include <AppleDouble.h>
#include <Folders.h>
#include <MacMemory.h>
#include <Processes.h>
#include <ResourceMap.h>
#include <Resources.h>
#include <UserDirs.h>

#include <climits>
#include <fstream>
#include <map>
#include <optional>

namespace {

// Every folder test runs with the toolbox root redirected into the fixture's tree, so lookups such
// as Applications land there and not on the host's own folders.
class SystemFolders : public FilesFixture {
protected:
    void SetUp() override {
        // The base runs first because the next line reads root, which belongs to the fixture.
        FilesFixture::SetUp();
        setenv("TOOLBOX_ROOT", root.c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a value left set would reach later
        // tests in the same run.
        unsetenv("TOOLBOX_ROOT");
        FilesFixture::TearDown();
    }
    // Looks a folder up by its host path and keeps only the directory ID. This gives the tests a
    // second route to the ID, independent of FindFolder.
    long idOf(const std::string& rel) {
        short v;
        long id;
        placeOf(host(rel), v, id);
        return id;
    }
};

} // namespace

TEST_F(SystemFolders, MapOntoTheRoot) {
    long apps = makeDir(dir, "Applications");
    long sys = makeDir(dir, "System");
    long lib = makeDir(sys, "Library");
    long kext = makeDir(lib, "Extensions");
    // In rows that expect an error, id is a filler: the loop compares the outputs only when err is
    // noErr.
    struct Case {
        short where;
        OSType type;
        OSErr err;
        long id;
    } cases[] = {
        {kOnAppropriateDisk, kApplicationsFolderType, noErr, apps},
        {kLocalDomain, kApplicationsFolderType, noErr, apps},
        {kOnSystemDisk, kKernelExtensionsFolderType, noErr, kext},
        {kLocalDomain, kModemScriptsFolderType, fnfErr, 0}, // not there, not made
        {kUserDomain, kApplicationsFolderType, fnfErr, 0},
        {kOnAppropriateDisk, 'zzzz', fnfErr, 0},
    };
    // Each lookup passes kDontCreateFolder, so the loop leaves the tree unchanged and the Modem
    // Scripts folder is still absent for the create step below.
    for (const Case& c : cases) {
        short v = 0;
        long id = 0;
        EXPECT_EQ(FindFolder(c.where, c.type, kDontCreateFolder, &v, &id), c.err) << c.type;
        if (c.err == noErr) {
            EXPECT_EQ(v, vol);
            EXPECT_EQ(id, c.id);
        }
    }
    short v;
    long id;
    // The same lookup failed in the table; only the create flag differs. This test made a Library
    // only inside System, so the call must supply any missing parent as well as the last folder.
    ASSERT_EQ(FindFolder(kLocalDomain, kModemScriptsFolderType, kCreateFolder, &v, &id), noErr);
    EXPECT_TRUE(existsHost("Library/Modem Scripts"));
    EXPECT_EQ(id, idOf("Library/Modem Scripts"));
}

// The link points to a real directory beside the root, so a lookup that followed it would succeed.
// fnfErr is expected even with kCreateFolder, which shows that the link does not count as the
// folder.
TEST_F(SystemFolders, AreNotReachedThroughLinks) {
    std::string elsewhere = root + "-apps";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), host("Applications").c_str()), 0);
    short v;
    long id;
    EXPECT_EQ(FindFolder(kOnAppropriateDisk, kApplicationsFolderType, kCreateFolder, &v, &id),
              fnfErr);
    // This directory lies beside the root and not in it, so the test removes it itself.
    rmdir(elsewhere.c_str());
}

TEST_F(SystemFolders, TemporaryItemsAreTheUsersOwnAndPrivate) {
    // The effective user ID is part of the name: user 1000 gets tmp/TemporaryItems-1000, and two
    // users never share a folder.
    std::string name = "tmp/TemporaryItems-" + std::to_string(geteuid());
    short v;
    long id;
    // The create flag covers only the user's own folder. A missing tmp is reported and not made.
    EXPECT_EQ(FindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &v, &id), fnfErr)
        << "no <root>/tmp";
    ASSERT_EQ(mkdir(host("tmp").c_str(), 01777), 0);
    EXPECT_EQ(FindFolder(kOnSystemDisk, kTemporaryFolderType, kDontCreateFolder, &v, &id), fnfErr);
    // With the mask cleared, the mode on disk is exactly the one the call asked for. Under a mask
    // of 022, a folder requested as 0777 would be trimmed to 0755, hiding part of the request.
    umask(0);
    ASSERT_EQ(FindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &v, &id), noErr);
    umask(022);
    struct stat st;
    // lstat describes the entry itself, so a link under this name could not pass for a folder.
    ASSERT_EQ(lstat(host(name).c_str(), &st), 0);
    // The mask 07777 keeps the setuid, setgid and sticky bits in the comparison, so 0700 must
    // match with none of them set.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(id, idOf(name));

    // Wider than 0700: refused and left as it is.
    ASSERT_EQ(chmod(host(name).c_str(), 0755), 0);
    EXPECT_EQ(FindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &v, &id), permErr);
    ASSERT_EQ(lstat(host(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // The mode goes back to 0700 so that the ownership check below can fail for one reason only.
    ASSERT_EQ(chmod(host(name).c_str(), 0700), 0);

    // Giving a folder to another user takes root's rights, so this step runs only as root. The
    // mode is still 0700, which leaves the owner as the cause of permErr.
    if (geteuid() == 0) { // someone else's folder
        ASSERT_EQ(chown(host(name).c_str(), 65534, 65534), 0);
        EXPECT_EQ(FindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &v, &id), permErr);
        ASSERT_EQ(chown(host(name).c_str(), 0, 0), 0);
    }

    // A planted link: refused, neither followed nor removed.
    ASSERT_EQ(rmdir(host(name).c_str()), 0);
    std::string planted = root + "-planted";
    // The link's target is private and owned by this user, so it would pass both earlier checks if
    // the link were followed. Only the link itself can be the reason for the refusal.
    ASSERT_EQ(mkdir(planted.c_str(), 0700), 0);
    ASSERT_EQ(symlink(planted.c_str(), host(name).c_str()), 0);
    EXPECT_EQ(FindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &v, &id), permErr);
    ASSERT_EQ(lstat(host(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    rmdir(planted.c_str());
}

// Three sources are tried in rising order of precedence: the default under HOME, the
// user-dirs.dirs file, then the XDG_DESKTOP_DIR variable. Each step adds one source and expects
// the answer to change.
TEST_F(SystemFolders, DesktopComesFromTheUsersSettings) {
    makeDir(dir, "home");
    // Two folders with different IDs show which source supplied the answer.
    makeDir(idOf("home"), "Schreibtisch");
    makeDir(idOf("home"), "Desktop");
    setenv("HOME", host("home").c_str(), 1);
    // The settings file is looked for in XDG_CONFIG_HOME, so pointing it at home makes
    // home/user-dirs.dirs the file that counts.
    setenv("XDG_CONFIG_HOME", host("home").c_str(), 1);
    // A value inherited from the session running the tests would override the first two steps.
    unsetenv("XDG_DESKTOP_DIR");
    short v;
    long id;
    // No settings file exists yet, so the answer falls back to Desktop under HOME.
    ASSERT_EQ(FindFolder(kUserDomain, kDesktopFolderType, kDontCreateFolder, &v, &id), noErr);
    EXPECT_EQ(id, idOf("home/Desktop"));
    // The dollar sign reaches the file unexpanded; replacing $HOME is left to the code that reads
    // it.
    writeHost("home/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    ASSERT_EQ(FindFolder(kUserDomain, kDesktopFolderType, kDontCreateFolder, &v, &id), noErr);
    EXPECT_EQ(id, idOf("home/Schreibtisch"));
    // The file still names Schreibtisch, so getting Desktop back proves that the variable wins
    // over it.
    setenv("XDG_DESKTOP_DIR", host("home/Desktop").c_str(), 1);
    ASSERT_EQ(FindFolder(kUserDomain, kDesktopFolderType, kDontCreateFolder, &v, &id), noErr);
    EXPECT_EQ(id, idOf("home/Desktop"));
    unsetenv("XDG_DESKTOP_DIR");
    unsetenv("XDG_CONFIG_HOME");
}

// The parser gets its text and home directory as arguments, so these cases need no files. A value
// counts only if it is quoted, closed and either absolute or based on $HOME; otherwise the result
// is empty.
TEST(UserDirs, DesktopLine) {
    struct Case {
        const char* text;
        std::optional<std::string> desk;
    } cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/h/Desktop"},
        {"# c\nXDG_DOWNLOAD_DIR=\"$HOME/x\"\n  XDG_DESKTOP_DIR=\"/abs/D\"\n", "/abs/D"},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", "/h"},
        {"XDG_DESKTOP_DIR=\"$HOMEX/D\"\n", std::nullopt}, // neither $HOME nor absolute
        {"XDG_DESKTOP_DIR=\"rel/D\"\n", std::nullopt},
        {"XDG_DESKTOP_DIR=\"$HOME/With \\\"Quote\\\"\"\n", "/h/With \"Quote\""},
        {"XDG_DESKTOP_DIR=\"$HOME/unterminated\n", std::nullopt},
        {"XDG_DESKTOP_DIR=$HOME/unquoted\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(userdirs::desktopFromUserDirs(c.text, "/h"), c.desk) << c.text;
}

// Checks the caller's own entry first, then walks the process list and expects to meet the caller
// on the way.
TEST(Processes, TheRunningProgramAndTheWalk) {
    ProcessSerialNumber me;
    ASSERT_EQ(GetCurrentProcess(&me), noErr);
    FSSpec spec{};
    unsigned char name[33] = {};
    ProcessInfoRec info{};
    // The record's length and its two pointers are inputs: they must be set before the call, which
    // writes the name and file spec through them.
    info.processInfoLength = sizeof info;
    info.processName = name;
    info.processAppSpec = &spec;
    ASSERT_EQ(GetProcessInformation(&me, &info), noErr);
    char exe[PATH_MAX] = {};
    // readlink adds no terminating zero. The zeroed buffer and the byte held back from the size
    // keep the path a valid C string.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    FSRef ref;
    // The spec is turned back into a full path through an FSRef, so the comparison covers the
    // whole location of the program and not just its file name.
    ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
    UInt8 path[PATH_MAX];
    ASSERT_EQ(FSRefMakePath(&ref, path, sizeof path), noErr);
    EXPECT_STREQ(reinterpret_cast<char*>(path), exe);
    EXPECT_GT(name[0], 0);
    // The first byte is a Pascal length, and the name is limited to 31 characters.
    EXPECT_LE(name[0], 31);
    EXPECT_EQ(SetFrontProcess(&me), noErr);

    // kNoProcess as input starts the walk at the first process.
    ProcessSerialNumber psn{0, kNoProcess};
    UInt32 last = 0;
    bool sawMe = false;
    while (GetNextProcess(&psn) == noErr) {
        // Strictly rising numbers mean that no process is visited twice and that the walk must
        // end.
        EXPECT_GT(psn.lowLongOfPSN, last);
        last = psn.lowLongOfPSN;
        sawMe = sawMe || psn.lowLongOfPSN == me.lowLongOfPSN;
    }
    EXPECT_TRUE(sawMe);
    // A finished walk leaves kNoProcess in the number, so the same variable could start another.
    EXPECT_EQ(psn.lowLongOfPSN, UInt32(kNoProcess));
    ProcessSerialNumber gone{0, 0x7FFFFFF0};
    EXPECT_EQ(GetProcessInformation(&gone, &info), procNotFound);
}

// {0, 2} is kCurrentProcess, so the walk must name pid 2 otherwise or it reads the caller.
TEST(Processes, PidTwoIsNotTheCaller) {
    std::ifstream comm("/proc/2/comm");
    std::string want;
    // Process 2 may be hidden or absent, for instance in a container, and then there is nothing to
    // compare with.
    if (!std::getline(comm, want))
        GTEST_SKIP() << "no process 2 here";
    ProcessSerialNumber psn{0, kNoProcess};
    // The body is empty because the condition does the work: it stops at the first number that is
    // 2 or more, and the assertion below then insists on exactly 2.
    while (GetNextProcess(&psn) == noErr && psn.lowLongOfPSN < 2) {
    }
    ASSERT_EQ(psn.lowLongOfPSN, 2u);
    unsigned char name[33] = {};
    ProcessInfoRec info{};
    info.processInfoLength = sizeof info;
    info.processName = name;
    ASSERT_EQ(GetProcessInformation(&psn, &info), noErr);
    // The text starts after the length byte. The expected name is cut to 31 characters because the
    // toolbox name cannot be longer.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), want.substr(0, 31));
    EXPECT_EQ(info.processNumber.lowLongOfPSN, 2u);
    ASSERT_EQ(GetNextProcess(&psn), noErr);
    EXPECT_GT(psn.lowLongOfPSN, 2u) << "the walk goes on after pid 2, not after the caller";
}

using Aliases = FilesFixture;

// Decodes the alias record byte by byte at fixed offsets, then walks the tagged items that follow
// the fixed part.
TEST_F(Aliases, RecordDescribesTheTarget) {
    long apps = makeDir(dir, "Applications");
    long target = makeDir(apps, "ADSL USB Modem");
    FSSpec spec;
    ASSERT_EQ(FSMakeFSSpec(vol, apps, P("ADSL USB Modem"), &spec), noErr);
    AliasHandle alias = nullptr;
    ASSERT_EQ(NewAlias(nullptr, &spec, &alias), noErr);
    ASSERT_NE(alias, nullptr);
    // This points straight into the handle's block, so it must not be used after DisposeHandle.
    auto* b = reinterpret_cast<const uint8_t*>(*alias);
    // The record is big-endian whatever the host is, so numbers are put together from single
    // bytes: 0x00 and 0x02 give 2.
    auto u16 = [&](size_t at) { return unsigned(b[at] << 8 | b[at + 1]); };
    auto u32 = [&](size_t at) { return UInt32(u16(at)) << 16 | u16(at + 2); };
    // The record states its own length at offset 4, which must equal the size of the handle.
    size_t size = u16(4);
    EXPECT_EQ(size_t(GetHandleSize(Handle(alias))), size);
    EXPECT_EQ(u16(6), 2u); // version
    EXPECT_EQ(u16(8), 1u); // a folder
    EXPECT_EQ(u32(46), UInt32(apps));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 51), b[50]), "ADSL USB Modem");
    EXPECT_EQ(u32(114), UInt32(target));
    std::map<int, std::string> tags;
    // Each item is a two-byte tag, a two-byte length and the data, and tag -1 ends the list. The
    // bound keeps the four header bytes inside the record.
    for (size_t at = 150; at + 4 <= size;) {
        int tag = int16_t(u16(at));
        size_t len = u16(at + 2);
        if (tag == -1)
            break;
        tags[tag] = std::string(reinterpret_cast<const char*>(b + at + 4), len);
        // Data of odd length is followed by a pad byte. The 12 bytes of "Applications" advance by
        // 16, while 13 bytes would advance by 18.
        at += 4 + len + (len & 1);
    }
    EXPECT_EQ(tags[0], "Applications");
    // Only the last 28 characters are compared (1 + 12 + 1 + 14), because what comes before them
    // depends on where the scratch root lies.
    EXPECT_EQ(tags[18].substr(tags[18].size() - 28), "/Applications/ADSL USB Modem");
    EXPECT_EQ(tags[2].substr(tags[2].size() - 28), ":Applications:ADSL USB Modem");
    // A two-byte count followed by 14 UTF-16 units makes 30 bytes.
    ASSERT_EQ(tags[14].size(), 2u + 2 * 14);
    // Bytes 2 and 3 hold the first unit, high byte first, so the letter sits at index 3.
    EXPECT_EQ(tags[14][3], 'A');
    DisposeHandle(Handle(alias));

    // The spec is still filled in when the file is missing, which lets the next call show that
    // NewAlias refuses such a target.
    ASSERT_EQ(FSMakeFSSpec(vol, apps, P("missing"), &spec), fnfErr);
    EXPECT_EQ(NewAlias(nullptr, &spec, &alias), fnfErr);
}

using ResourceForks = FilesFixture;

// Follows one resource from AddResource through the file on disk and back, reading the stored form
// with the parsers in between.
TEST_F(ResourceForks, AliasFileGetsARealResourceFork) {
    FSSpec spec;
    // fnfErr is the wanted result here: the spec names a file that is yet to be made.
    ASSERT_EQ(FSMakeFSSpec(vol, dir, P("ADSL USB Modem"), &spec), fnfErr);
    FSpCreateResFile(&spec, 'MACS', 'fdrp', smSystemScript);
    ASSERT_EQ(ResError(), noErr);
    SInt16 ref = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_EQ(ResError(), noErr);
    EXPECT_EQ(CurResFile(), ref);
    Handle h = NewHandle(5);
    std::memcpy(*h, "alias", 5);
    AddResource(h, 'alis', 0, P("ADSL USB Modem"));
    EXPECT_EQ(ResError(), noErr);
    // Closing writes the resources out, so the host files are read only after this. The handle
    // belongs to the resource file since AddResource and is not disposed of here.
    CloseResFile(ref);
    EXPECT_EQ(ResError(), noErr);

    EXPECT_EQ(readHost("ADSL USB Modem"), ""); // the data fork stays empty
    // The fork and the Finder information are kept in an AppleDouble file beside the data file,
    // with "._" before its name.
    std::string side = readHost("._ADSL USB Modem");
    appledouble::File ad;
    std::string error;
    ASSERT_TRUE(
        appledouble::parse(reinterpret_cast<const uint8_t*>(side.data()), side.size(), ad, error))
        << error;
    const appledouble::Entry* fork = ad.find(appledouble::kResourceFork);
    ASSERT_NE(fork, nullptr);
    resmap::ResourceFile rf;
    ASSERT_TRUE(resmap::parseResourceFile(fork->data.data(), fork->data.size(), rf, error));
    ASSERT_EQ(rf.resources.size(), 1u);
    EXPECT_EQ(rf.resources[0].type, 'alis');
    EXPECT_EQ(rf.resources[0].name, "ADSL USB Modem");
    EXPECT_EQ(rf.resources[0].data, (std::vector<uint8_t>{'a', 'l', 'i', 'a', 's'}));
    FInfo fi;
    // Type and creator were given when the file was created and must survive the later write of
    // the fork.
    ASSERT_EQ(FSpGetFInfo(&spec, &fi), noErr);
    EXPECT_EQ(fi.fdType, 'fdrp');
    EXPECT_EQ(fi.fdCreator, 'MACS');

    // It has resources now: not made again, and left alone.
    FSpCreateResFile(&spec, 'MACS', 'fdrp', smSystemScript);
    EXPECT_EQ(ResError(), dupFNErr);
    // Comparing the whole side file shows that the refused call changed no byte of it.
    EXPECT_EQ(readHost("._ADSL USB Modem"), side);

    // Read back through the chain.
    ref = FSpOpenResFile(&spec, fsRdPerm);
    ASSERT_EQ(ResError(), noErr);
    Handle back = Get1Resource('alis', 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(GetHandleSize(back), 5);
    CloseResFile(ref);

    makeFile(dir, "plain", "x");
    FSSpec plain;
    ASSERT_EQ(FSMakeFSSpec(vol, dir, P("plain"), &plain), noErr);
    // A file without a resource fork gives -1 as its reference number, with the reason in
    // ResError.
    EXPECT_EQ(FSpOpenResFile(&plain, fsRdPerm), -1);
    EXPECT_EQ(ResError(), eofErr);
}

// Finder information and resource fork share one side file, so a catalog write has to rewrite the
// first without losing the second.
TEST_F(ResourceForks, CatalogWritesAfterwardsKeepTheFork) {
    long apps = makeDir(dir, "Applications");
    long desk = makeDir(dir, "Desktop");
    makeFile(apps, "ADSL USB Modem", "app");
    FSSpec target, file;
    ASSERT_EQ(FSMakeFSSpec(vol, apps, P("ADSL USB Modem"), &target), noErr);
    ASSERT_EQ(FSMakeFSSpec(vol, desk, P("ADSL USB Modem"), &file), fnfErr);
    AliasHandle alias = nullptr;
    ASSERT_EQ(NewAlias(nullptr, &target, &alias), noErr);
    CInfoPBRec pb;
    Str63 name;
    ASSERT_EQ(info(apps, "ADSL USB Modem", pb, name), noErr);
    // The alias file takes its creator from the target, whose catalog record was read just before.
    FSpCreateResFile(&file, pb.hFileInfo.ioFlFndrInfo.fdCreator, 'adrp', smSystemScript);
    ASSERT_EQ(ResError(), noErr);
    SInt16 ref = FSpOpenResFile(&file, fsRdWrPerm);
    ASSERT_EQ(ResError(), noErr);
    AddResource(Handle(alias), 'alis', 0, P("ADSL USB Modem"));
    CloseResFile(ref);
    ASSERT_EQ(ResError(), noErr);

    // The target's record, moved onto the alias file and marked as an alias.
    pb.hFileInfo.ioNamePtr = file.name;
    // The record was read from the target. Name, volume and directory must all be redirected, or
    // the write would change the target instead of the alias file.
    pb.hFileInfo.ioVRefNum = file.vRefNum;
    pb.hFileInfo.ioDirID = file.parID;
    pb.hFileInfo.ioFlFndrInfo.fdFlags |= kIsAlias;
    pb.hFileInfo.ioFlFndrInfo.fdType = 'adrp';
    ASSERT_EQ(PBSetCatInfoSync(&pb), noErr);

    CInfoPBRec back;
    ASSERT_EQ(info(desk, "ADSL USB Modem", back, name), noErr);
    EXPECT_TRUE(back.hFileInfo.ioFlFndrInfo.fdFlags & kIsAlias);
    EXPECT_EQ(back.hFileInfo.ioFlFndrInfo.fdType, 'adrp');
    EXPECT_GT(back.hFileInfo.ioFlRLgLen, 150u); // the alias record is still there
    ref = FSpOpenResFile(&file, fsRdPerm);
    ASSERT_EQ(ResError(), noErr);
    Handle h = Get1Resource('alis', 0);
    ASSERT_NE(h, nullptr);
    // The record's own length field must still match the handle. The UInt8 casts stop bytes of
    // 0x80 and above from turning negative.
    EXPECT_EQ(int(UInt8((*h)[4]) << 8 | UInt8((*h)[5])), int(GetHandleSize(h)));
    CloseResFile(ref);
}
