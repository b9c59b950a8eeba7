// A scratch folder on the host, entered into the File Manager, with small helpers.
#pragma once

#include "TempDir.h"

#include <Files.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A Pascal string from a C++ string.
struct P {
    Str255 s;
    // The text must be at most 255 bytes, since its length goes into one byte: "abc" is stored as
    // 3, 'a', 'b', 'c', with no terminator.
    explicit P(const std::string& text) {
        s[0] = UInt8(text.size());
        std::memcpy(s + 1, text.data(), text.size());
    }
    // The pointer leads into this object, so P(name) written as an argument lasts just until that
    // full statement ends.
    operator const unsigned char*() const { return s; }
};

inline std::string str(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

class FilesFixture : public ::testing::Test {
protected:
    // Declared before root, which is initialised from it.
    testsupport::TempDir sandbox{"files-test"};
    std::string root = sandbox.str();
    short vol = 0;
    long dir = 0;

    void SetUp() override { placeOf(root, vol, dir); }
    void TearDown() override { ASSERT_TRUE(sandbox.remove()) << root; }

    // Returns void because the ASSERT macros need it; a failure leaves v and id as they were.
    static void placeOf(const std::string& path, short& v, long& id) {
        FSRef ref;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr),
                  noErr);
        FSCatalogInfo info{};
        ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoVolume | kFSCatInfoNodeID, &info, nullptr,
                                   nullptr, nullptr),
                  noErr);
        v = info.volume;
        id = long(info.nodeID);
    }

    std::string host(const std::string& rel) const { return root + "/" + rel; }

    void writeHost(const std::string& rel, const std::string& bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the File Manager looks.
        std::ofstream(host(rel), std::ios::binary) << bytes;
    }
    // A missing file reads as an empty string; existsHost tells the two apart.
    std::string readHost(const std::string& rel) const {
        std::ifstream in(host(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool existsHost(const std::string& rel) const {
        struct stat st;
        // lstat does not follow links, so a dangling symbolic link counts as existing.
        return lstat(host(rel).c_str(), &st) == 0;
    }

    long makeDir(long parent, const std::string& name) {
        long id = 0;
        EXPECT_EQ(DirCreate(vol, parent, P(name), &id), noErr);
        return id;
    }

    void makeFile(long parent, const std::string& name, const std::string& data) {
        FSSpec spec;
        // fnfErr is the wanted result: the name must still be free, and the spec is filled in for
        // FSpCreate all the same.
        ASSERT_EQ(FSMakeFSSpec(vol, parent, P(name), &spec), fnfErr);
        ASSERT_EQ(FSpCreate(&spec, 'ttxt', 'TEXT', smSystemScript), noErr);
        short ref = 0;
        ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &ref), noErr);
        long count = long(data.size());
        ASSERT_EQ(FSWrite(ref, &count, data.data()), noErr);
        ASSERT_EQ(FSClose(ref), noErr);
    }

    std::string readFile(long parent, const std::string& name) {
        FSSpec spec;
        EXPECT_EQ(FSMakeFSSpec(vol, parent, P(name), &spec), noErr);
        short ref = 0;
        if (FSpOpenDF(&spec, fsRdPerm, &ref) != noErr)
            return "<unopenable>";
        long eof = 0;
        GetEOF(ref, &eof);
        std::string data(size_t(eof), '\0');
        long count = eof;
        FSRead(ref, &count, data.data());
        FSClose(ref);
        return data;
    }

    // Catalog record of an item by name.
    OSErr info(long parent, const std::string& name, CInfoPBRec& pb, Str63 nameBuf) {
        // Zeroing leaves ioFDirIndex at 0, which makes the call look the item up by name within
        // ioDirID.
        std::memset(&pb, 0, sizeof pb);
        P n(name);
        // Copies the length byte too, so "abc" takes 4 bytes; 64 is all a Str63 holds.
        std::memcpy(nameBuf, n.s, std::min<size_t>(64, n.s[0] + 1u));
        pb.hFileInfo.ioNamePtr = nameBuf;
        pb.hFileInfo.ioVRefNum = vol;
        pb.hFileInfo.ioDirID = SInt32(parent);
        return PBGetCatInfoSync(&pb);
    }
};
