// The calls on one item check the same things in the same order: the arguments, that the
// item is there, that it is a file where only a file will do, then its stored metadata.
// The calls on an open fork look for the fork before anything else.
#include "FilesFixture.h"

#include <vector>

namespace {

// Not a result code: the call is not made in that situation (it would change the scene).
constexpr OSErr kSkip = 1;

enum Situation { kNil, kMissing, kFolder, kBadFolder, kBadFile, kSituations };
const char* const kSituationNames[kSituations] = {
    "nil spec", "missing", "folder", "folder with a bad sidecar", "file with a bad sidecar"};

struct Call {
    const char* name;
    OSErr (*call)(const FSSpec* spec);
    OSErr expected[kSituations];
};

OSErr openForReading(const FSSpec* spec) {
    short ref = 0;
    OSErr err = FSpOpenDF(spec, fsRdPerm, &ref);
    if (err == noErr)
        FSClose(ref);
    return err;
}

OSErr getInfo(const FSSpec* spec) {
    FInfo f;
    return FSpGetFInfo(spec, &f);
}

OSErr setInfo(const FSSpec* spec) {
    FInfo f{};
    return FSpSetFInfo(spec, &f);
}

OSErr makeRef(const FSSpec* spec) {
    FSRef ref;
    return FSpMakeFSRef(spec, &ref);
}

OSErr unlock(const FSSpec* spec) {
    return HRstFLock(spec->vRefNum, spec->parID, spec->name);
}

OSErr catalogRecord(const FSSpec* spec) {
    CInfoPBRec pb{};
    Str63 name;
    std::memcpy(name, spec->name, spec->name[0] + 1u);
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioVRefNum = spec->vRefNum;
    pb.hFileInfo.ioDirID = spec->parID;
    return PBGetCatInfoSync(&pb);
}

OSErr create(const FSSpec* spec) {
    return FSpCreate(spec, 'ttxt', 'TEXT', smSystemScript);
}

} // namespace

class Checks : public FilesFixture {};

TEST_F(Checks, CallsOnAnItemCheckInTheSameOrder) {
    // Both folders hold an item, so that deleting them is refused rather than done.
    long folder = makeDir(dir, "folder");
    makeFile(folder, "inside", "");
    long badFolder = makeDir(dir, "badFolder");
    makeFile(badFolder, "inside", "");
    makeFile(dir, "badFile", "data");
    writeHost("._badFolder", "not a sidecar");
    writeHost("._badFile", "not a sidecar");

    FSSpec specs[kSituations];
    const char* names[kSituations] = {nullptr, "missing", "folder", "badFolder", "badFile"};
    for (int s = kMissing; s < kSituations; ++s)
        ASSERT_EQ(FSMakeFSSpec(vol, dir, P(names[s]), &specs[s]),
                  s == kMissing ? OSErr(fnfErr) : OSErr(noErr));

    const Call calls[] = {
        {"FSpOpenDF", openForReading, {paramErr, fnfErr, notAFileErr, notAFileErr, ioErr}},
        {"FSpGetFInfo", getInfo, {paramErr, fnfErr, notAFileErr, notAFileErr, ioErr}},
        {"FSpSetFInfo", setInfo, {paramErr, fnfErr, notAFileErr, notAFileErr, ioErr}},
        {"FSpMakeFSRef", makeRef, {paramErr, fnfErr, noErr, noErr, noErr}},
        {"HRstFLock", unlock, {kSkip, fnfErr, noErr, ioErr, ioErr}},
        {"PBGetCatInfoSync", catalogRecord, {kSkip, fnfErr, noErr, ioErr, ioErr}},
        {"FSpCreate", create, {paramErr, kSkip, dupFNErr, dupFNErr, dupFNErr}},
        // The metadata is read before the folder's items are counted.
        {"FSpDelete", FSpDelete, {paramErr, fnfErr, fBsyErr, ioErr, ioErr}},
    };
    for (const Call& c : calls)
        for (int s = 0; s < kSituations; ++s)
            if (c.expected[s] != kSkip) {
                EXPECT_EQ(c.call(s == kNil ? nullptr : &specs[s]), c.expected[s])
                    << c.name << ", " << kSituationNames[s];
            }
    EXPECT_TRUE(existsHost("folder") && existsHost("badFolder") && existsHost("badFile"));
}

TEST_F(Checks, CallsOnAForkThatIsNotOpenAnswerRfNumErrWhateverElseTheyAreGiven) {
    makeFile(dir, "f", "data");
    FSSpec spec;
    ASSERT_EQ(FSMakeFSSpec(vol, dir, P("f"), &spec), noErr);
    short ref = 0;
    ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref), noErr);
    ASSERT_EQ(FSClose(ref), noErr);
    // Each call is also given an argument that it would refuse with paramErr.
    long count = -1;
    const OSErr results[] = {
        FSClose(ref),
        FSRead(ref, nullptr, nullptr),
        FSWrite(ref, &count, nullptr),
        GetEOF(ref, nullptr),
        SetEOF(ref, -1),
        GetFPos(ref, nullptr),
        SetFPos(ref, 99, 0),
    };
    for (OSErr err : results)
        EXPECT_EQ(err, rfNumErr);
}
