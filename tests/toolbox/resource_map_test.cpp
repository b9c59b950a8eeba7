/*
 * Turns ResourceFile values into resource fork bytes and back, and checks the layout byte by byte.
 * The tests build files with res and write; the round trip and the blank fork then go through the
 * parser again. For malformed input, one good file is written, its offsets are worked out by hand,
 * and copies of it are damaged with put16 and put32 before parsing. A failed parse must leave an
 * error text and an untouched output.
 */
#include <ResourceMap.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace resmap;

namespace {

// A null name leaves hasName false, which keeps a resource without a name apart from one whose
// name is empty. Data comes as a std::string so that it can hold zero bytes.
Resource res(ResType type, SInt16 id, std::string data, const char* name = nullptr,
             UInt8 attrs = 0) {
    Resource r;
    r.type = type;
    r.id = id;
    r.data.assign(data.begin(), data.end());
    if (name) {
        r.hasName = true;
        r.name = name;
    }
    r.attributes = attrs;
    return r;
}

// EXPECT does not stop the test, so after a failed write the caller goes on with whatever is in
// out.
std::vector<uint8_t> write(const ResourceFile& f) {
    std::vector<uint8_t> out;
    std::string err;
    EXPECT_TRUE(serialiseResourceFile(f, out, err)) << err;
    return out;
}

// Overwrites four bytes in place, high byte first: 0x10000 becomes 0, 1, 0, 0. The vector must
// already reach at + 4, for nothing is appended.
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = uint8_t(x >> (24 - 8 * i));
}
void put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = uint8_t(x >> 8);
    v[at + 1] = uint8_t(x);
}

} // namespace

TEST(ResourceMap, RoundTripKeepsTypesIdsNamesAttributesAndData) {
    ResourceFile f;
    f.mapAttributes = mapReadOnly;
    // Together these cover data that starts with a zero byte, hence the explicit length 9, a
    // resource without a name, a negative ID with no data, and ID 0 with spaces in its name.
    f.resources = {res('STR#', 128, std::string("\0\2\3abc\2de", 9), "Tabs", resPurgeable),
                   res('PPob', 1500, std::string(1000, 'x')),
                   res('STR#', -4096, "", nullptr, resLocked),
                   res('alis', 0, "alias", "ADSL USB Modem")};
    std::vector<uint8_t> bytes = write(f);

    ResourceFile back;
    std::string err;
    ASSERT_TRUE(parseResourceFile(bytes.data(), bytes.size(), back, err)) << err;
    EXPECT_EQ(back.mapAttributes, mapReadOnly);
    // Grouped by type in order of first appearance.
    ASSERT_EQ(back.resources.size(), 4u);
    // The two 'STR#' resources, 0 and 2, come back side by side, which moves 'PPob' from second to
    // third place.
    const Resource* want[] = {&f.resources[0], &f.resources[2], &f.resources[1], &f.resources[3]};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.resources[i].type, want[i]->type);
        EXPECT_EQ(back.resources[i].id, want[i]->id);
        EXPECT_EQ(back.resources[i].hasName, want[i]->hasName);
        EXPECT_EQ(back.resources[i].name, want[i]->name);
        EXPECT_EQ(back.resources[i].attributes, want[i]->attributes);
        EXPECT_EQ(back.resources[i].data, want[i]->data);
    }
}

TEST(ResourceMap, EmptyFileMatchesTheBlankForkLayout) {
    std::vector<uint8_t> bytes = write(ResourceFile{});
    // Data and map at 256, map of 30 bytes, type list at 28, names at 30, no types.
    ASSERT_EQ(bytes.size(), 286u);
    // Four big-endian longs: data offset 256, map offset 256, data length 0, map length 30. The
    // map opens with a copy of the header, so the same bytes are compared at 256 too; 256 + 30
    // gives the 286 bytes.
    const uint8_t header[16] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 30};
    EXPECT_EQ(std::memcmp(bytes.data(), header, 16), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 256, header, 16), 0);
    // Map bytes 24 to 27 hold the offsets of the type list and the name list, counted from the
    // start of the map.
    EXPECT_EQ(bytes[256 + 24], 0);
    EXPECT_EQ(bytes[256 + 25], 28);
    EXPECT_EQ(bytes[256 + 27], 30);
    // The type count is stored less one, so no types at all is -1, or 0xFFFF.
    EXPECT_EQ(bytes[256 + 28], 0xFF);
    EXPECT_EQ(bytes[256 + 29], 0xFF);

    // The blank fork a Mac writes, text in its system area, reads as empty.
    const char* blank = "This resource fork intentionally left blank   ";
    // The text goes between the 16-byte header and the data at 256, a stretch the parser must not
    // interpret.
    std::memcpy(bytes.data() + 16, blank, std::strlen(blank));
    ResourceFile back;
    std::string err;
    ASSERT_TRUE(parseResourceFile(bytes.data(), bytes.size(), back, err)) << err;
    EXPECT_TRUE(back.resources.empty());
}

TEST(ResourceMap, MalformedFilesGiveAnErrorAndLeaveTheOutputAlone) {
    ResourceFile f;
    f.resources = {res('STR ', 1, "\5hello", "greeting"), res('TEXT', 2, "abc")};
    const std::vector<uint8_t> good = write(f);
    // Data starts at 256, and each entry has a four-byte length: 4 + 6 for "\5hello" and 4 + 3 for
    // "abc" put the map at 273. The type list follows at 301 and the first reference at 319,
    // behind the count word and two type entries of eight bytes. A change to the resources above
    // moves all three.
    const size_t map = 256 + 4 + 6 + 4 + 3;
    const size_t typeList = map + 28;
    const size_t firstRef = typeList + 2 + 2 * 8;

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // Each entry breaks one rule. The wrapping case counts on 32-bit sums: 0xFFFFFFF0 plus the map
    // length of 79 comes to 63, which would pass a plain check against the file size. The name
    // length byte is nine from the end because "greeting" takes eight.
    const Case cases[] = {
        {"shorter than a header", [](auto& v) { v.resize(15); }},
        {"data past the end", [](auto& v) { put32(v, 8, 0x10000); }},
        {"map past the end", [](auto& v) { put32(v, 12, uint32_t(v.size())); }},
        {"map offset wraps", [](auto& v) { put32(v, 4, 0xFFFFFFF0); }},
        {"map too short", [](auto& v) { put32(v, 12, 20); }},
        {"type list past the map", [=](auto& v) { put16(v, map + 24, 0xFFF0); }},
        {"name list past the map", [=](auto& v) { put16(v, map + 26, 0xFFF0); }},
        {"too many types", [=](auto& v) { put16(v, typeList, 40); }},
        {"too many references", [=](auto& v) { put16(v, typeList + 2 + 4, 3); }},
        {"reference list past the map", [=](auto& v) { put16(v, typeList + 2 + 6, 0x7000); }},
        {"name offset past the map", [=](auto& v) { put16(v, firstRef + 2, 0x4000); }},
        {"name length past the map", [=](auto& v) { v[v.size() - 9] = 200; }},
        {"data offset past the data", [=](auto& v) { v[firstRef + 5] = 0x10; }},
        {"data length past the data", [](auto& v) { put32(v, 256, 0x100); }},
        {"overlapping data",
         [=](auto& v) {
             // Both references point at the same bytes.
             v[firstRef + 12 + 7] = 0;
         }},
        {"reference lists shared by many types",
         [=](auto& v) {
             // List offsets count from the start of the type list, so 18 = 2 + 2 * 8 is the first
             // type's list; the second type's own was at 30. Counts are stored less one, hence 1
             // for two.
             put16(v, typeList + 2 + 8 + 6, 18); // second type reuses the first list
             put16(v, typeList + 2 + 8 + 4, 1);  // and claims two references
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damage does not add up.
        std::vector<uint8_t> bad = good;
        c.spoil(bad);
        ResourceFile out;
        // A value no case would produce, so that a parser that fills in the header fields before
        // it fails is caught.
        out.mapAttributes = 77;
        std::string err;
        EXPECT_FALSE(parseResourceFile(bad.data(), bad.size(), out, err));
        EXPECT_FALSE(err.empty());
        EXPECT_EQ(out.mapAttributes, 77);
        EXPECT_TRUE(out.resources.empty());
    }
    // The undamaged bytes have to parse, or the failures above would prove nothing about the
    // damage.
    ResourceFile out;
    std::string err;
    EXPECT_TRUE(parseResourceFile(good.data(), good.size(), out, err)) << err;
}

TEST(ResourceMap, WritingRefusesWhatTheFormatCannotHold) {
    ResourceFile longName;
    // A name's length is a single byte, so 255 characters is the limit and 256 is one too many.
    longName.resources = {res('STR ', 1, "", std::string(256, 'n').c_str())};
    ResourceFile tooBig;
    // The data alone takes up kMaxDataSize, and its four-byte length comes on top.
    tooBig.resources = {res('DATA', 1, std::string(kMaxDataSize, '\0'))};
    for (const ResourceFile* f : {&longName, &tooBig}) {
        std::vector<uint8_t> out;
        std::string err;
        EXPECT_FALSE(serialiseResourceFile(*f, out, err));
        EXPECT_FALSE(err.empty());
    }
}
