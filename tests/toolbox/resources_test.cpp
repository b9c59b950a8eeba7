/*
 * Runs the resource calls against real files in a scratch folder and against one file held in
 * memory. ResourceChainTest writes the files, opens them and remembers their references, so that
 * TearDown can close them and put the earlier current file back. The tests share one global chain
 * and one ResError value, so the order of opens decides what is found, and an error has to be read
 * before the next call. They cover search order, ownership of handles, refused files, closing,
 * writing back and the bundle path.
 */
#include "TempDir.h"

#include <MacMemory.h>
#include <Resources.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

resmap::Resource res(ResType type, SInt16 id, const std::string& data, const char* name = nullptr) {
    resmap::Resource r;
    r.type = type;
    r.id = id;
    r.data.assign(data.begin(), data.end());
    if (name) {
        r.hasName = true;
        r.name = name;
    }
    return r;
}

// The size comes from the handle, so zero bytes are kept. The handle must not be nil, for *h reads
// through it.
std::string text(Handle h) {
    return std::string(*h, size_t(GetHandleSize(h)));
}

// Writes resource files into a scratch folder and closes whatever the test opened.
class ResourceChainTest : public ::testing::Test {
protected:
    // The current file is noted before a test opens anything, for opening changes it.
    void SetUp() override {
        dir = sandbox.path();
        saved = CurResFile();
    }
    // Closing can make another file current, so the saved one is restored last. The sandbox is a
    // member and is destroyed after this, when the files are closed.
    void TearDown() override {
        for (SInt16 r : opened)
            resources::closeFile(r);
        UseResFile(saved);
    }
    // The name may contain folders, as the bundle test needs; they are created on the way. Returns
    // the full path.
    std::string writeFile(const std::string& name, std::vector<resmap::Resource> list) {
        resmap::ResourceFile f;
        f.resources = std::move(list);
        std::vector<uint8_t> bytes;
        std::string err;
        EXPECT_TRUE(resmap::serialiseResourceFile(f, bytes, err)) << err;
        fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before the path is handed out. Binary mode keeps them unchanged.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p.string();
    }
    // Failed opens return -1 and are not recorded, so TearDown closes real references alone.
    SInt16 open(const std::string& path) {
        SInt16 r = OpenResFileAtPath(path.c_str());
        if (r > 0)
            opened.push_back(r);
        return r;
    }
    testsupport::TempDir sandbox{"restest"};
    fs::path dir;
    SInt16 saved = 0;
    std::vector<SInt16> opened;
};

} // namespace

TEST_F(ResourceChainTest, LaterFilesAreSearchedFirstAndGet1StaysInTheCurrentFile) {
    // The order of these two opens matters: the file opened last becomes current and is searched
    // first, so its 'STR ' 1 hides the one in a.rsrc.
    SInt16 lower = open(writeFile("a.rsrc", {res('STR ', 1, "lower one"), res('STR ', 2, "two")}));
    SInt16 upper = open(writeFile("b.rsrc", {res('STR ', 1, "upper one")}));
    ASSERT_GT(lower, 0);
    ASSERT_GT(upper, 0);
    EXPECT_EQ(CurResFile(), upper);

    Handle one = GetResource('STR ', 1);
    ASSERT_NE(one, nil);
    EXPECT_EQ(text(one), "upper one");
    // Found further down the chain by GetResource, not by Get1Resource.
    Handle two = GetResource('STR ', 2);
    ASSERT_NE(two, nil);
    EXPECT_EQ(text(two), "two");
    // The handle knows the file it came from, although the upper file is still the current one.
    EXPECT_EQ(HomeResFile(two), lower);
    EXPECT_EQ(Get1Resource('STR ', 2), nil);
    EXPECT_EQ(ResError(), resNotFound);

    // Searching starts at the current file, so the upper file is out of sight.
    UseResFile(lower);
    EXPECT_EQ(text(GetResource('STR ', 1)), "lower one");
    // The failed Get1Resource left resNotFound behind; a lookup that succeeds has to reset it.
    EXPECT_EQ(ResError(), noErr);
    // Reference 0 is accepted as the current file, and a search from there sees neither of the two
    // test files.
    UseResFile(0);
    EXPECT_EQ(GetResource('STR ', 1), nil);
    EXPECT_EQ(ResError(), resNotFound);
    UseResFile(12345);
    EXPECT_EQ(ResError(), resFNotFound);
    // The unknown reference was refused without effect, so the 0 set before it still stands.
    EXPECT_EQ(CurResFile(), 0);
}

TEST_F(ResourceChainTest, HandlesAreSharedUntilReleased) {
    open(writeFile("a.rsrc", {res('PPob', 1500, "layout", "Status window")}));
    Handle h = GetResource('PPob', 1500);
    ASSERT_NE(h, nil);
    // A second request returns the handle already loaded, not another copy, so a change made
    // through one is seen through the other.
    EXPECT_EQ(GetResource('PPob', 1500), h);

    ResIDT id = 0;
    ResType type = 0;
    Str255 name;
    GetResInfo(h, &id, &type, name);
    EXPECT_EQ(id, 1500);
    EXPECT_EQ(type, ResType('PPob'));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Status window");

    // Releasing frees the handle, so h must not be used afterwards.
    ReleaseResource(h);
    EXPECT_EQ(ResError(), noErr);
    // Not compared with h, because a freed handle's address may be given out again.
    Handle again = GetResource('PPob', 1500);
    ASSERT_NE(again, nil);
    EXPECT_EQ(text(again), "layout");

    // A detached handle is the caller's; the file reads a fresh copy next time.
    DetachResource(again);
    Handle fresh = GetResource('PPob', 1500);
    // This comparison is sound because the detached handle is still allocated, so the new one
    // cannot have its address.
    EXPECT_NE(fresh, again);
    // A handle that belongs to no file has the home -1.
    EXPECT_EQ(HomeResFile(again), -1);
    // The file no longer owns it, so closing the file would not free it.
    DisposeHandle(again);
}

TEST_F(ResourceChainTest, IndexedAccessCountsOnlyTheCurrentFile) {
    open(writeFile("a.rsrc", {res('STR#', 5, "x")}));
    open(writeFile("b.rsrc", {res('STR#', 128, "a"), res('MENU', 1, "m"), res('STR#', 130, "b")}));
    // Two, not three: the 'STR#' in a.rsrc is open too but lies in another file.
    EXPECT_EQ(Count1Resources('STR#'), 2);
    EXPECT_EQ(Count1Resources('ALRT'), 0);
    // The index runs within one type and skips the 'MENU' between the two lists, so 2 is ID 130.
    EXPECT_EQ(text(Get1IndResource('STR#', 2)), "b");
    for (SInt16 bad : {0, 3, -1}) {
        EXPECT_EQ(Get1IndResource('STR#', bad), nil);
        EXPECT_EQ(ResError(), resNotFound);
    }
}

TEST_F(ResourceChainTest, UnreadableFilesAreRefused) {
    std::string garbage = (dir / "garbage.rsrc").string();
    std::ofstream(garbage) << "not a resource file at all";
    std::string empty = (dir / "empty.rsrc").string();
    // Braces are needed: with parentheses the line would declare a stream named empty instead of
    // creating the file.
    std::ofstream{empty};
    SInt16 before = CurResFile();
    EXPECT_EQ(open(garbage), -1);
    EXPECT_EQ(ResError(), mapReadErr);
    EXPECT_EQ(open(empty), -1);
    EXPECT_EQ(ResError(), mapReadErr);
    std::string huge = writeFile("huge.rsrc", {res('STR ', 1, "x")});
    // 65u << 20 is 65 MiB. The front of the file is still a good fork, so the size is what gets it
    // refused.
    fs::resize_file(huge, 65u << 20); // sparse: costs no disk
    EXPECT_EQ(open(huge), -1);
    EXPECT_EQ(ResError(), mapReadErr);
    EXPECT_EQ(open((dir / "missing.rsrc").string()), -1);
    // A missing file has an error of its own, unlike one that is there but cannot be read as a
    // fork.
    EXPECT_EQ(ResError(), resFNotFound);
    // None of the failed opens may have changed the current file.
    EXPECT_EQ(CurResFile(), before);
}

TEST_F(ResourceChainTest, ClosingTheCurrentFileHandsOverToTheTopOfTheChain) {
    SInt16 a = open(writeFile("a.rsrc", {res('STR ', 1, "a")}));
    SInt16 b = open(writeFile("b.rsrc", {res('STR ', 1, "b")}));
    GetResource('STR ', 1); // loaded handles are freed by the close
    EXPECT_EQ(resources::closeFile(b), noErr);
    // b was opened last, so it is the last entry; dropping it keeps TearDown from closing it a
    // second time.
    opened.pop_back();
    EXPECT_EQ(CurResFile(), a);
    EXPECT_EQ(text(GetResource('STR ', 1)), "a");
    // A reference that is no longer open gives an error code.
    EXPECT_EQ(resources::closeFile(b), -51);
}

TEST_F(ResourceChainTest, ChangedFilesAreWrittenBackThroughTheirWriter) {
    std::vector<uint8_t> written;
    // The writer holds written by reference, while the file stays open until TearDown, when
    // written is gone. Changes therefore have to be flushed before the test body ends.
    SInt16 ref = resources::registerFile({}, "fork", [&](const std::vector<uint8_t>& bytes) {
        written = bytes;
        return OSErr(noErr);
    });
    opened.push_back(ref);
    Handle h = nil;
    // Copies five bytes into a new handle, leaving out the terminating zero.
    ASSERT_EQ(PtrToHand("alias", &h, 5), noErr);
    Str255 name = {3, 'a', 'b', 'c'};
    ASSERT_EQ(resources::addResource(h, 'alis', 0, name), noErr);
    // A second resource of the same type and ID is refused.
    Handle dup = NewHandle(0);
    EXPECT_EQ(resources::addResource(dup, 'alis', 0, nullptr), addResFailed);
    // A refused handle remains the caller's to dispose of; h, which was added, is left to the
    // file.
    DisposeHandle(dup);

    ASSERT_EQ(resources::flushFile(ref), noErr);
    resmap::ResourceFile back;
    std::string err;
    ASSERT_TRUE(resmap::parseResourceFile(written.data(), written.size(), back, err)) << err;
    ASSERT_EQ(back.resources.size(), 1u);
    EXPECT_EQ(back.resources[0].type, ResType('alis'));
    EXPECT_EQ(back.resources[0].name, "abc");
    EXPECT_EQ(std::string(back.resources[0].data.begin(), back.resources[0].data.end()), "alias");
    // Emptied so that a needless second write would be seen.
    written.clear();
    EXPECT_EQ(resources::flushFile(ref), noErr); // unchanged since: nothing written
    EXPECT_TRUE(written.empty());
}

TEST_F(ResourceChainTest, TheApplicationFileLiesInItsBundle) {
    // The folder MacOS is swapped for its neighbour Resources, and .rsrc is added to the name.
    EXPECT_EQ(ApplicationResFilePath("/opt/x/linkwatch.app/Contents/MacOS/linkwatch"),
              "/opt/x/linkwatch.app/Contents/Resources/linkwatch.rsrc");
    std::string path =
        writeFile("Installer.app/Contents/Resources/Installer.rsrc", {res('ALRT', 130, "alert")});
    // No executable is created at this path; the resource file is found from the path alone.
    std::string exe = (dir / "Installer.app/Contents/MacOS/Installer").string();
    ASSERT_EQ(OpenApplicationResFile(exe.c_str()), noErr);
    // The call returns an error code, not a reference, so the new file's reference is taken from
    // CurResFile.
    opened.push_back(CurResFile());
    EXPECT_NE(GetResource('ALRT', 130), nil);

    // No resource file was written for this bundle, so its path leads nowhere.
    std::string other = (dir / "Other.app/Contents/MacOS/Other").string();
    EXPECT_EQ(OpenApplicationResFile(other.c_str()), resFNotFound);
    // The running test program is no bundle, yet the path is still told.
    EXPECT_NE(ApplicationResFilePath(), "");
}
