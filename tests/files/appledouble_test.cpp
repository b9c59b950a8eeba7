/*
 * Tests the AppleDouble codec on two kinds of input. A small file from the codec's own serialise
 * is parsed back, then damaged one field at a time to see each copy refused. A sidecar laid out as
 * macOS does it is parsed, changed and serialised again, and its attribute block is then read by
 * macsidecar::attributes, so that a mistake shared by parse and serialise cannot hide itself.
 */
#include "MacSidecar.h"

#include <AppleDouble.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The fork is set before the comment, so finding it last after a round trip shows that serialise
// orders the entries.
std::vector<uint8_t> sample() {
    appledouble::File f;
    f.set(appledouble::kFinderInfo, std::vector<uint8_t>(32, 7));
    f.set(appledouble::kResourceFork, {1, 2, 3});
    f.set(appledouble::kComment, {'h', 'i'});
    return appledouble::serialise(f);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.at(at + size_t(i)) = uint8_t(v >> (24 - 8 * i));
}

} // namespace

TEST(AppleDouble, RoundTripsAndPutsTheForkLast) {
    auto bytes = sample();
    appledouble::File f;
    std::string error;
    ASSERT_TRUE(appledouble::parse(bytes.data(), bytes.size(), f, error)) << error;
    ASSERT_EQ(f.entries.size(), 3u);
    EXPECT_EQ(f.entries.back().id, appledouble::kResourceFork);
    EXPECT_EQ(f.find(appledouble::kResourceFork)->data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(f.find(appledouble::kComment)->data, (std::vector<uint8_t>{'h', 'i'}));
    EXPECT_EQ(f.find(appledouble::kFinderInfo)->data.size(), 32u);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[3], 0x07);
}

TEST(AppleDouble, RejectsMalformedFiles) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto good = sample();
    cases.push_back({"empty", {}});
    cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
    auto magic = good;
    magic[3] = 0x00; // AppleSingle
    cases.push_back({"wrong magic", magic});
    auto version = good;
    put32(version, 4, 0x00030000);
    cases.push_back({"unknown version", version});
    auto table = good;
    // Byte 25 is the low half of the big-endian count at 24; 200 descriptors of 12 bytes would
    // need 26 + 2400 bytes.
    table[25] = 200; // more descriptors than bytes
    cases.push_back({"table past end", table});
    auto entry = good;
    // An offset past the 26-byte header makes offset plus length wrap here too: 62 + 0xFFFFFFF0 is
    // 46 in 32 bits, which would seem to lie inside the file.
    put32(entry, 26 + 8, 0xFFFFFFF0); // length of the first entry
    cases.push_back({"entry past end", entry});
    auto wrap = good;
    put32(wrap, 26 + 4, 0xFFFFFFFF); // offset + length wraps 32 bits
    cases.push_back({"offset wraps", wrap});
    for (const Case& c : cases) {
        appledouble::File f;
        // An entry the sample does not have, put in beforehand: it must still be there once parse
        // has failed.
        f.set(99, {1});
        std::string error;
        EXPECT_FALSE(appledouble::parse(c.bytes.data(), c.bytes.size(), f, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_NE(f.find(99), nullptr) << c.what << ": output changed on failure";
    }
}

// The block stores offsets from the start of the file and the file's total size, so it goes stale
// when its entry moves or the file changes length. Two descriptors end at 26 + 24 = 50, where the
// Finder information starts; a third needs 12 more bytes, so adding an entry pushes the block
// along and serialise has to rewrite those numbers.
TEST(AppleDouble, AttributeBlockMovesWithTheFinderInformation) {
    const std::string quarantine = "0081;5f3c1234;Safari;";
    const std::string mac = macsidecar::build(
        std::string("TEXTttxt") + std::string(24, '\0'),
        {{"com.apple.quarantine", quarantine}, {"com.apple.lastuseddate#PS", "0123456789abcdef"}});
    ASSERT_TRUE(macsidecar::attributes(mac).has_value()) << "fixture";
    const std::vector<uint8_t> bytes(mac.begin(), mac.end());
    struct Case {
        const char* what;
        void (*change)(appledouble::File&);
        bool breakBlock;
    };
    const Case cases[] = {
        {"an entry added before it",
         [](appledouble::File& f) { f.set(appledouble::kComment, {'c'}); }, false},
        {"an entry removed", [](appledouble::File& f) { f.erase(appledouble::kResourceFork); },
         false},
        {"entries added and the Finder information itself changed",
         [](appledouble::File& f) {
             f.set(appledouble::kComment, std::vector<uint8_t>(300, 'c'));
             f.set(appledouble::kFileDates, std::vector<uint8_t>(16, 0));
             std::vector<uint8_t> fi = f.find(appledouble::kFinderInfo)->data;
             fi[0] = 'A';
             f.set(appledouble::kFinderInfo, fi);
         },
         false},
        {"a block pointing outside its entry stays as it is",
         [](appledouble::File& f) { f.set(appledouble::kComment, {'c'}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> in = bytes;
        if (c.breakBlock)
            put32(in, 84 + 36, 5000); // the first attribute's offset, past the entry
        appledouble::File f;
        std::string error;
        ASSERT_TRUE(appledouble::parse(in.data(), in.size(), f, error)) << error;
        std::vector<uint8_t> before = f.find(appledouble::kFinderInfo)->data;
        c.change(f);
        std::vector<uint8_t> out = appledouble::serialise(f);
        appledouble::File back;
        ASSERT_TRUE(appledouble::parse(out.data(), out.size(), back, error)) << error;
        EXPECT_EQ(back.entries.size(), f.entries.size());
        auto attrs = macsidecar::attributes(std::string(out.begin(), out.end()));
        if (c.breakBlock) {
            // The reader would give nothing for this block, so its bytes are compared directly,
            // starting after the 32 bytes of Finder information.
            std::vector<uint8_t> kept = back.find(appledouble::kFinderInfo)->data;
            EXPECT_TRUE(std::equal(kept.begin() + 32, kept.end(), before.begin() + 32));
            continue;
        }
        ASSERT_TRUE(attrs.has_value());
        EXPECT_EQ((*attrs)["com.apple.quarantine"], quarantine);
        EXPECT_EQ((*attrs)["com.apple.lastuseddate#PS"], "0123456789abcdef");
    }
}
