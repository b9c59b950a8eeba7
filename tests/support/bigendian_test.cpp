/*
 * Checks big-endian reading and writing on small blocks whose expected values can be worked out by
 * hand. The reader tests cover field values, the limits of a block, and the copies and slices
 * taken from a reader; they hold it to one rule, that a failure does not move it and is never
 * cleared. The writer tests compare exact bytes, read them back through the reader, and patch
 * fields inside a vector the caller owns.
 */
#include <BigEndian.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using support::BigEndianReader;
using support::BigEndianWriter;

namespace {

// Each byte but the last is its index plus one, so a wrong result shows where it was read from.
// The last has its top bit set, for the sign check.
const uint8_t kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x89};

TEST(BigEndianReader, ReadsFieldsMostSignificantByteFirst) {
    BigEndianReader r(kBytes, sizeof kBytes);
    EXPECT_EQ(r.u8(), 0x01);
    EXPECT_EQ(r.u16(), 0x0203);
    EXPECT_EQ(r.u24(), 0x040506u);
    EXPECT_EQ(r.i16(), 0x0708);
    // The widths so far add up to 1+2+3+2 bytes, so this is the ninth and last. As a signed byte
    // 0x89 is -119.
    EXPECT_EQ(r.i8(), int8_t(0x89));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.left(), 0u);
    BigEndianReader wide(kBytes, sizeof kBytes);
    EXPECT_EQ(wide.u64(), 0x0102030405060708ull);
    BigEndianReader sign(kBytes + 5, 4);
    EXPECT_EQ(sign.i32(), int32_t(0x06070889));
}

// Each read on a block of `size` bytes, from position `at`: the ones that would run past
// the end read nothing and leave the reader failed where it stood.
struct BoundsCase {
    const char* read;
    size_t size;
    size_t at;
    // Whether the reader must still be ok after op; op itself checks the value returned.
    bool fits;
    std::function<void(BigEndianReader&)> op;
};

TEST(BigEndianReader, AReadPastTheEndFailsAndStaysFailed) {
    // As large as the longest read asked of it, so even a read that wrongly went through would
    // stay inside.
    uint8_t copy[4];
    const BoundsCase cases[] = {
        {"u8 at the end", 2, 2, false, [](BigEndianReader& r) { EXPECT_EQ(r.u8(), 0); }},
        {"u8 on the last byte", 2, 1, true, [](BigEndianReader& r) { r.u8(); }},
        {"u16 with one byte left", 3, 2, false, [](BigEndianReader& r) { EXPECT_EQ(r.u16(), 0); }},
        {"u16 on the last two", 3, 1, true, [](BigEndianReader& r) { r.u16(); }},
        {"u24 with two left", 5, 3, false, [](BigEndianReader& r) { EXPECT_EQ(r.u24(), 0u); }},
        {"u32 with three left", 7, 4, false, [](BigEndianReader& r) { EXPECT_EQ(r.u32(), 0u); }},
        {"u32 on the last four", 8, 4, true, [](BigEndianReader& r) { r.u32(); }},
        {"u64 with seven left", 7, 0, false, [](BigEndianReader& r) { EXPECT_EQ(r.u64(), 0u); }},
        {"u64 on an empty block", 0, 0, false, [](BigEndianReader& r) { r.u64(); }},
        {"bytes one too many", 6, 3, false,
         [&](BigEndianReader& r) { EXPECT_FALSE(r.read(copy, 4)); }},
        {"bytes of no length at the end", 3, 3, true,
         [&](BigEndianReader& r) { EXPECT_TRUE(r.read(copy, 0)); }},
        {"take past the end", 4, 1, false,
         [](BigEndianReader& r) { EXPECT_TRUE(r.take(4).empty()); }},
        {"text past the end", 4, 1, false, [](BigEndianReader& r) { EXPECT_EQ(r.text(4), ""); }},
        {"skip of a huge count", 4, 1, false,
         [](BigEndianReader& r) { EXPECT_FALSE(r.skip(SIZE_MAX)); }},
        {"skip to the very end", 4, 1, true, [](BigEndianReader& r) { EXPECT_TRUE(r.skip(3)); }},
        {"seek past the end", 4, 0, false, [](BigEndianReader& r) { EXPECT_FALSE(r.seek(5)); }},
        {"seek to the end", 4, 0, true, [](BigEndianReader& r) { EXPECT_TRUE(r.seek(4)); }},
        {"need more than is left", 4, 2, false,
         [](BigEndianReader& r) { EXPECT_FALSE(r.need(3)); }},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.read);
        // The sizes stop short of kBytes' nine bytes, so a read past the limit would find real
        // values and show up as a wrong result, not a crash.
        BigEndianReader r(kBytes, c.size);
        ASSERT_TRUE(r.skip(c.at));
        c.op(r);
        EXPECT_EQ(r.ok(), c.fits);
        if (c.fits)
            continue;
        EXPECT_EQ(r.pos(), c.at) << "a failed read moved the reader";
        // Nothing is left after a failure even where bytes remain, as with a u16 that had one byte
        // to go.
        EXPECT_EQ(r.left(), 0u);
        // Once failed, nothing reads, not even what would fit.
        EXPECT_EQ(r.u8(), 0);
        EXPECT_FALSE(r.skip(0));
        // Going back to the start does not clear the failure.
        EXPECT_FALSE(r.seek(0));
        EXPECT_TRUE(r.failed());
    }
}

TEST(BigEndianReader, ANilBlockHoldsNothing) {
    // The size given with a null block is ignored: 16 becomes 0, and the first read fails without
    // touching memory.
    BigEndianReader r(nullptr, 16);
    EXPECT_EQ(r.size(), 0u);
    EXPECT_EQ(r.u8(), 0);
    EXPECT_TRUE(r.failed());
}

TEST(BigEndianReader, CopiesAndSlicesAreBoundedByTheirBlock) {
    BigEndianReader r(kBytes, sizeof kBytes);
    BigEndianReader at = r.at(7);
    EXPECT_EQ(at.u16(), 0x0889);
    EXPECT_EQ(r.pos(), 0u) << "a copy moved the original";
    EXPECT_TRUE(r.at(10).failed());

    BigEndianReader s = r.slice(2, 3);
    EXPECT_EQ(s.size(), 3u);
    // The slice holds 03 04 05, so one byte remains after this read. Without the slice's own end
    // the next would give 0x0506.
    EXPECT_EQ(s.u16(), 0x0304);
    EXPECT_EQ(s.u16(), 0) << "a slice reads past its own end";
    EXPECT_TRUE(s.failed());

    // The first needs ten bytes of nine, and the second starts beyond the end though it asks for
    // none. The last two add up to 0 when the sum wraps, so a plain offset + length check would
    // let them through.
    const std::pair<size_t, size_t> outside[] = {{8, 2}, {10, 0}, {1, SIZE_MAX}, {SIZE_MAX, 1}};
    for (auto [offset, length] : outside) {
        BigEndianReader bad = r.slice(offset, length);
        EXPECT_TRUE(bad.failed()) << offset << "+" << length;
        EXPECT_EQ(bad.size(), 0u);
    }
    // Starting exactly at the end with no length is still inside the block.
    EXPECT_TRUE(r.slice(9, 0).ok());
}

TEST(BigEndianWriter, WritesWhatTheReaderReadsBack) {
    BigEndianWriter w;
    w.u8(0xFE);
    w.u16(0x1234);
    w.u24(0xABCDEF);
    w.u32(0xDEADBEEF);
    w.u64(0x0102030405060708ull);
    w.i16(-2);
    w.append("hi");
    w.zeros(2);
    // Comparing the raw bytes comes first, since a byte order wrong in both writer and reader
    // would survive the read back.
    const std::vector<uint8_t> want = {0xFE, 0x12, 0x34, 0xAB, 0xCD, 0xEF, 0xDE, 0xAD,
                                       0xBE, 0xEF, 1,    2,    3,    4,    5,    6,
                                       7,    8,    0xFF, 0xFE, 'h',  'i',  0,    0};
    EXPECT_EQ(w.bytes(), want);
    BigEndianReader r(w.bytes().data(), w.size());
    EXPECT_EQ(r.u8(), 0xFE);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.u24(), 0xABCDEFu);
    EXPECT_EQ(r.u32(), 0xDEADBEEFu);
    EXPECT_EQ(r.u64(), 0x0102030405060708ull);
    EXPECT_EQ(r.i16(), -2);
    EXPECT_EQ(r.text(2), "hi");
}

TEST(BigEndianWriter, AppendsToTheCallersVectorAndPatchesWithinIt) {
    std::vector<uint8_t> out = {9, 9};
    BigEndianWriter w(out);
    w.u32(0);
    w.u16(7);
    // Positions count from the start of the caller's vector, not from where the writer began: 2 is
    // the u32 just written, and 0 below is the two bytes that were there before.
    w.patchU32(2, 0x11223344);
    w.patchU16(0, 0xA0B0);
    EXPECT_EQ(out, (std::vector<uint8_t>{0xA0, 0xB0, 0x11, 0x22, 0x33, 0x44, 0, 7}));
    // With eight bytes, a u32 at 5 would need index 8, as would a u16 at 7. SIZE_MAX + 2 wraps to
    // 1, which must not pass as in range.
    EXPECT_THROW(w.patchU32(5, 1), std::out_of_range);
    EXPECT_THROW(w.patchU16(7, 1), std::out_of_range);
    EXPECT_THROW(w.patchU16(SIZE_MAX, 1), std::out_of_range);
    EXPECT_EQ(out.size(), 8u);
}

} // namespace
