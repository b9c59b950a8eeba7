/*
 * Decodes a QuickDraw picture held in memory into a Picture: its frame, resolution, counts of
 * drawing opcodes and, on request, its bitmaps as 0xRRGGBB pixels. decode() builds one Decoder,
 * whose run() checks the version bytes and then takes opcodes until the end opcode; a sorted table
 * tells what data follows each, and most of it is skipped. Bitmap rows take a longer path: the
 * format gives candidate row layouts, the rows are read in one that fits, and convert() turns them
 * into pixels. Malformed data throws Bad from wherever it is noticed, which readRows() catches to
 * try another layout and decode() turns into badData.
 */
#include "Pict.h"

#include <BigEndian.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>

namespace pict {

// Expands PackBits data and returns the number of bytes written, or -1 when a run would pass the
// end of either buffer. With unit 1, FE 07 01 0A 0B gives 07 07 07 0A 0B and returns 5: FE is -2,
// so 3 copies, and 01 means 2 literal bytes. With unit 2 a run counts byte pairs, so FF 12 34
// gives 12 34 12 34.
long unpackBits(const uint8_t* in, size_t inSize, uint8_t* out, size_t capacity, int unit) {
    const size_t u = unit == 2 ? 2 : 1;
    size_t i = 0, o = 0;
    while (i < inSize) {
        int flag = int8_t(in[i++]);
        // -128 is a filler flag with no data after it; taken as a repeat it would swallow the next
        // flag.
        if (flag == -128)
            continue;
        if (flag >= 0) {
            size_t n = (size_t(flag) + 1) * u;
            // Comparing with what remains, rather than adding n to i or o, cannot wrap, since
            // neither index ever passes its limit.
            if (n > inSize - i || n > capacity - o)
                return -1;
            std::memcpy(out + o, in + i, n);
            i += n;
            o += n;
        } else {
            size_t times = size_t(1 - flag);
            if (u > inSize - i || times * u > capacity - o)
                return -1;
            for (size_t t = 0; t < times; ++t)
                for (size_t b = 0; b < u; ++b)
                    out[o++] = in[i + b];
            i += u;
        }
    }
    return long(o);
}

namespace {

// The one exception for malformed data. It keeps only the pointer, so the message must outlive the
// unwinding; the callers here pass string literals.
struct Bad {
    const char* what;
};

[[noreturn]] void fail(const char* what) {
    throw Bad{what};
}

// The shared bounds-checked reader; a read that runs short ends the decoding.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : r_(data, size) {}
    size_t pos() const { return r_.pos(); }
    size_t left() const { return r_.left(); }
    const uint8_t* here() const { return r_.here(); }
    void seek(size_t p) { check(r_.seek(p)); }
    void need(size_t n) { check(r_.need(n)); }
    void skip(size_t n) { check(r_.skip(n)); }
    uint8_t u8() { return checked(r_.u8()); }
    uint16_t u16() { return checked(r_.u16()); }
    int16_t i16() { return checked(r_.i16()); }
    uint32_t u32() { return checked(r_.u32()); }
    Rect rect() {
        Rect r;
        r.top = i16();
        r.left = i16();
        r.bottom = i16();
        r.right = i16();
        return r;
    }
    // Peeks at the opcode that would follow, without moving; -1 past the end.
    long peekOpcode(bool v2) const {
        // A copy is read, so that neither the position nor a failure past the end reaches r_. The
        // odd-position skip mirrors the one in Decoder::run(), so both look at the same opcode.
        support::BigEndianReader p = r_;
        if (v2 && (p.pos() & 1))
            p.skip(1);
        long op = v2 ? long(p.u16()) : long(p.u8());
        return p.ok() ? op : -1;
    }

private:
    void check(bool ok) const {
        if (!ok)
            fail("picture is truncated");
    }
    // The argument is read before this body runs, so ok() already reflects that read and a value
    // from a short read never reaches the caller.
    template <typename T> T checked(T v) const {
        check(r_.ok());
        return v;
    }

    support::BigEndianReader r_;
};

// Whether an opcode is one that real pictures go on with after a bitmap.
bool plausibleNext(long op, bool v2) {
    if (op < 0)
        return false;
    // Version 1 opcodes are single bytes: anything up to the long comment, or the end opcode.
    if (!v2)
        return op <= 0xA1 || op == 0xFF;
    // Stricter than the opcode table on purpose of telling layouts apart: from 0x0100 to 0x7FFF
    // only multiples of 256 pass, so 0x0200 is plausible and 0x0537 is not, although findOpcode()
    // knows both. Rows read with the wrong layout tend to stop on such stray values.
    return op <= 0x00FF || op == 0x0C00 || (op >= 0x8000 && op <= 0x80FF) ||
           (op >= 0x0100 && op <= 0x7FFF && (op & 0xFF) == 0);
}

// Consumes a whole region but returns only its bounding box. The size word counts itself and the
// 8-byte box, hence the minimum of 10; whatever lies beyond that describes the shape and is
// skipped.
Rect readRegion(Reader& r) {
    uint16_t size = r.u16();
    if (size < 10)
        fail("region is shorter than its header");
    Rect box = r.rect();
    r.skip(size - 10);
    return box;
}

struct ColorTable {
    std::array<uint32_t, 256> colors{};
    size_t count = 0;
};

ColorTable readColorTable(Reader& r) {
    ColorTable t;
    r.skip(4); // seed
    uint16_t flags = r.u16();
    int16_t last = r.i16();
    // The table stores its last index, not its length: 255 means 256 entries, and -1 is an empty
    // table, which is accepted.
    long n = long(last) + 1;
    if (n < 0)
        fail("colour table has a negative size");
    if (n > 256)
        fail("colour table holds more than 256 entries");
    r.need(size_t(n) * 8);
    for (long i = 0; i < n; ++i) {
        uint16_t value = r.u16();
        uint32_t red = r.u16() >> 8, green = r.u16() >> 8, blue = r.u16() >> 8;
        // With the top flag bit set, entries are numbered by position and their value field is
        // ignored. Otherwise the value is the index, and an entry whose value is 256 or more is
        // read but dropped. Indexes that no entry sets stay black.
        size_t index = (flags & 0x8000) ? size_t(i) : size_t(value);
        if (index < 256)
            t.colors[index] = red << 16 | green << 8 | blue;
    }
    t.count = size_t(n);
    return t;
}

// The defaults describe a plain 1-bit bitmap, which is why readPixMapAfterBaseAddr() can return
// early for one.
struct PixFormat {
    bool pixMap = false;
    bool direct = false;
    int rowBytes = 0;
    Rect bounds{};
    int packType = 0;
    int pixelSize = 1;
    int cmpCount = 1;
};

// How the rows are stored: not packed (row counts absent), or packed with byte or word
// row counts.
enum class Rows { plain, byteCounts, wordCounts };

// What one row holds once unpacked.
enum class Layout { indexed, rgb16, xrgb32, rgb24, planes };

// One way to read a bitmap's rows. candidates() hands out only layouts with needed no larger than
// rowLen, and convert() relies on that to stay within each row.
struct RowLayout {
    Rows rows = Rows::plain;
    Layout layout = Layout::indexed;
    size_t rowLen = 0; // bytes a row unpacks to
    size_t needed = 0; // bytes of it that the pixels use
    int unit = 1;      // PackBits unit
};

// The row layout the packing type asks for, and whether its rows are packed.
RowLayout packedLayout(const PixFormat& f, int width, bool* packed) {
    RowLayout l;
    l.rowLen = size_t(f.rowBytes);
    // Bits rounded up to whole bytes: 10 pixels of 1 bit need 2 bytes. rowBytes may be larger
    // because rows are padded.
    l.needed = (size_t(width) * size_t(f.pixelSize) + 7) / 8;
    *packed = true;
    if (f.direct && f.pixelSize == 32) {
        int pack = f.packType == 0 ? 4 : f.packType;
        if (pack == 1) {
            l.layout = Layout::xrgb32;
            *packed = false;
        } else if (pack == 2) {
            // This form drops the unused byte of every pixel, so a row is width * 3 bytes whatever
            // rowBytes says.
            l.layout = Layout::rgb24;
            l.rowLen = l.needed = size_t(width) * 3;
            *packed = false;
        } else if (pack == 4) {
            // Each component's bytes for the whole row lie together, one plane after another;
            // cmpCount tells whether an extra plane comes before red, green and blue.
            l.layout = Layout::planes;
            l.rowLen = l.needed = size_t(width) * size_t(f.cmpCount);
        } else {
            fail("unknown packing of 32-bit pixels");
        }
    } else if (f.direct) {
        // Packing 3, also the default, runs PackBits over whole 16-bit pixels, hence the unit of 2
        // that unpackBits() must be given.
        int pack = f.packType == 0 ? 3 : f.packType;
        l.layout = Layout::rgb16;
        if (pack == 1)
            *packed = false;
        else if (pack == 3)
            l.unit = 2;
        else
            fail("unknown packing of 16-bit pixels");
    } else if (f.packType == 1) {
        *packed = false;
    }
    return l;
}

// The ways the rows may be stored, the format's own way first.
std::vector<RowLayout> candidates(const PixFormat& f, int width, bool packedOp) {
    bool packed;
    RowLayout l = packedLayout(f, width, &packed);
    // The second test is not redundant: for the three-byte and planar layouts packedLayout() set
    // rowLen equal to needed, so only rowBytes itself can show a bad width. 100 pixels of 32 bits
    // need rowBytes of at least 400.
    if (l.needed > l.rowLen || size_t(f.rowBytes) < (size_t(width) * size_t(f.pixelSize) + 7) / 8)
        fail("rowBytes is too small for the bitmap's width");
    if (!packedOp) {
        // BitsRect and BitsRgn: rowBytes bytes a row, never packed.
        l.rows = Rows::plain;
        l.rowLen = size_t(f.rowBytes);
        return {l};
    }
    if (f.rowBytes < 8) {
        // Narrow rows are never packed by the rules: rowBytes bytes as the pixels lie.
        RowLayout plain;
        plain.layout =
            f.direct ? (f.pixelSize == 32 ? Layout::xrgb32 : Layout::rgb16) : Layout::indexed;
        plain.rowLen = size_t(f.rowBytes);
        plain.needed = (size_t(width) * size_t(f.pixelSize) + 7) / 8;
        std::vector<RowLayout> out{plain};
        // Some writers pack them all the same, with byte counts.
        if (packed) {
            l.rows = Rows::byteCounts;
            out.push_back(l);
        }
        return out;
    }
    if (!packed) {
        l.rows = Rows::plain;
        return {l};
    }
    RowLayout other = l;
    // A row's packed length is stored in a byte up to a rowBytes of 250 and in a word above it.
    // The opposite choice follows as a second candidate, and readPixelData() decides between them
    // by what comes after the rows.
    l.rows = f.rowBytes > 250 ? Rows::wordCounts : Rows::byteCounts;
    other.rows = f.rowBytes > 250 ? Rows::byteCounts : Rows::wordCounts;
    return {l, other};
}

// Reads `height` rows into `out` (height * rowLen bytes). Returns false, the reader
// back where it was, when the data does not fit that way.
bool readRows(Reader& r, const RowLayout& l, int height, std::vector<uint8_t>& out) {
    // The fewest bytes the rows can take, checked before allocating for them: a packed
    // run gives at most 128 units.
    size_t perRow = l.rowLen;
    if (l.rows != Rows::plain) {
        size_t unitBytes = size_t(l.unit);
        // Rounds up to full runs of 128 units, each at least a flag and one unit. For 300 needed
        // bytes with unit 1 that is 3 runs, so with a byte count a row takes at least 1 + 3 * 2 =
        // 7 bytes.
        size_t runs = (l.needed + 128 * unitBytes - 1) / (128 * unitBytes);
        perRow = (l.rows == Rows::wordCounts ? 2 : 1) + runs * (1 + unitBytes);
    }
    if (perRow * size_t(height) > r.left())
        return false;
    // Read on a copy: `r` moves only when the rows fit.
    Reader t = r;
    // Zero filling matters for packed rows, which may unpack to fewer than rowLen bytes.
    out.assign(l.rowLen * size_t(height), 0);
    try {
        if (l.rows == Rows::plain) {
            size_t total = l.rowLen * size_t(height);
            t.need(total);
            std::memcpy(out.data(), t.here(), total);
            t.skip(total);
        } else {
            for (int y = 0; y < height; ++y) {
                size_t count = l.rows == Rows::wordCounts ? t.u16() : t.u8();
                t.need(count);
                long got = unpackBits(t.here(), count, out.data() + size_t(y) * l.rowLen, l.rowLen,
                                      l.unit);
                // A row may leave out its padding but not its pixels: with rowBytes 10 and 70
                // one-bit pixels, 9 unpacked bytes are enough.
                if (got < 0 || size_t(got) < l.needed)
                    fail("row does not unpack to its length");
                t.skip(count);
            }
        }
    } catch (const Bad&) {
        // A misfit here only rules out this layout. Running out of memory is not caught and goes
        // on up to decode().
        return false;
    }
    r = t;
    return true;
}

// Reads the rows in the first way that fits and goes on to a plausible opcode (or,
// failing that, the first way that fits at all), and tells which way it was.
RowLayout readPixelData(Reader& r, const PixFormat& f, int width, int height, bool v2,
                        bool packedOp, std::vector<uint8_t>& out) {
    std::vector<RowLayout> tries = candidates(f, width, packedOp);
    size_t start = r.pos();
    const RowLayout* fallback = nullptr;
    for (const RowLayout& l : tries) {
        // An earlier layout may have fitted and moved the reader, so every try starts from the
        // first row again.
        r.seek(start);
        if (!readRows(r, l, height, out))
            continue;
        if (plausibleNext(r.peekOpcode(v2), v2))
            return l;
        if (!fallback)
            fallback = &l;
    }
    if (!fallback)
        fail("bitmap rows are truncated or do not unpack to their length");
    // Later tries may have overwritten `out` and moved the reader, so the fallback is read once
    // more. It fitted from this same position before, so its result needs no check.
    r.seek(start);
    readRows(r, *fallback, height, out);
    return *fallback;
}

// Widens 5 bits to 8 by repeating the top bits below, so that the ends of the range are reached:
// 31 gives 248 | 7 = 255, 16 gives 128 | 4 = 132 and 0 stays 0.
uint32_t expand5(uint32_t c) {
    return (c << 3) | (c >> 2);
}

// Turns the unpacked rows into 0xRRGGBB pixels, without padding between rows. `l` must be the
// layout that readPixelData() returned for `raw`, since its rowLen is the distance between rows
// there.
void convert(const PixFormat& f, const RowLayout& l, const ColorTable& table, int width, int height,
             const std::vector<uint8_t>& raw, std::vector<uint32_t>& px) {
    px.resize(size_t(width) * size_t(height));
    const size_t w = size_t(width);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = raw.data() + size_t(y) * l.rowLen;
        uint32_t* out = px.data() + size_t(y) * w;
        switch (l.layout) {
        case Layout::indexed: {
            int bits = f.pixelSize;
            int perByte = 8 / bits;
            uint32_t mask = (1u << bits) - 1;
            for (int x = 0; x < width; ++x) {
                // Pixels fill a byte from its high bits down. With 2 bits a pixel, x = 5 is in
                // byte 1 and is shifted right by 8 - 2 * 2 = 4.
                uint32_t v = (row[x / perByte] >> (8 - bits * (x % perByte + 1))) & mask;
                // A plain bitmap has no colour table: a set bit is black and a clear one white.
                // For a pixel map v is at most 255, so it always lies within the table.
                out[x] = f.pixMap ? table.colors[v] : (v ? 0x000000 : 0xFFFFFF);
            }
            break;
        }
        case Layout::rgb16:
            for (size_t x = 0; x < w; ++x) {
                uint32_t v = uint32_t(row[2 * x] << 8 | row[2 * x + 1]);
                out[x] =
                    expand5((v >> 10) & 31) << 16 | expand5((v >> 5) & 31) << 8 | expand5(v & 31);
            }
            break;
        case Layout::xrgb32:
            for (size_t x = 0; x < w; ++x)
                out[x] =
                    uint32_t(row[4 * x + 1]) << 16 | uint32_t(row[4 * x + 2]) << 8 | row[4 * x + 3];
            break;
        case Layout::rgb24:
            for (size_t x = 0; x < w; ++x)
                out[x] =
                    uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2];
            break;
        case Layout::planes: {
            // With four components the first plane is not a colour and is passed over: for a width
            // of 10, red starts at byte 10, green at 20 and blue at 30.
            const uint8_t* red = row + (f.cmpCount == 4 ? w : 0);
            for (size_t x = 0; x < w; ++x)
                out[x] = uint32_t(red[x]) << 16 | uint32_t(red[w + x]) << 8 | red[2 * w + x];
            break;
        }
        }
    }
}

// What follows an opcode: most only have data to skip, of a size fixed or stored; a few
// are read.
enum class Data : uint8_t {
    none,
    fixed,       // `size` bytes
    sized16,     // a u16 length and that many bytes
    sized32,     // a u32 length and that many bytes
    perHighByte, // two bytes for each unit of the opcode's high byte
    text,        // `size` bytes, then a Pascal string
    region,
    polygon,
    longComment, // kind, u16 length, data
    clip,        // the clip region, kept
    version,     // one byte in version 1, two in version 2
    pattern,
    bitmap,
    header,
};

// A run of opcodes that take the same data, and the picture's count each adds to.
struct OpRange {
    // Both ends belong to the range.
    uint16_t first;
    uint16_t last;
    Data data;
    // Used by `fixed` and by `text`, where it covers the bytes before the string's length; the
    // other kinds find their length in the data or the opcode.
    uint8_t size = 0;
    // Null for opcodes that the picture does not count.
    long Picture::*count = nullptr;
};

constexpr long Picture::*kText = &Picture::textCount;
constexpr long Picture::*kLine = &Picture::lineCount;
constexpr long Picture::*kComment = &Picture::commentCount;

// Every opcode a version 1 or 2 picture may hold but the end (0x00FF), in order.
constexpr OpRange kOpcodes[] = {
    {0x0000, 0x0000, Data::none},
    {0x0001, 0x0001, Data::clip},
    {0x0002, 0x0002, Data::fixed, 8},
    {0x0003, 0x0003, Data::fixed, 2},
    {0x0004, 0x0004, Data::fixed, 1},
    {0x0005, 0x0005, Data::fixed, 2},
    {0x0006, 0x0007, Data::fixed, 4},
    {0x0008, 0x0008, Data::fixed, 2},
    {0x0009, 0x000A, Data::fixed, 8},
    {0x000B, 0x000C, Data::fixed, 4},
    {0x000D, 0x000D, Data::fixed, 2},
    {0x000E, 0x000F, Data::fixed, 4},
    {0x0010, 0x0010, Data::fixed, 8},
    {0x0011, 0x0011, Data::version},
    {0x0012, 0x0014, Data::pattern},
    {0x0015, 0x0016, Data::fixed, 2},
    {0x0017, 0x0019, Data::none},
    {0x001A, 0x001B, Data::fixed, 6},
    {0x001C, 0x001C, Data::none},
    {0x001D, 0x001D, Data::fixed, 6},
    {0x001E, 0x001E, Data::none},
    {0x001F, 0x001F, Data::fixed, 6},
    {0x0020, 0x0020, Data::fixed, 8, kLine},
    {0x0021, 0x0021, Data::fixed, 4, kLine},
    {0x0022, 0x0022, Data::fixed, 6, kLine},
    {0x0023, 0x0023, Data::fixed, 2, kLine},
    {0x0024, 0x0027, Data::sized16},
    {0x0028, 0x0028, Data::text, 4, kText},
    {0x0029, 0x002A, Data::text, 1, kText},
    {0x002B, 0x002B, Data::text, 2, kText},
    {0x002C, 0x002F, Data::sized16},
    // Shapes: the first eight of each sixteen carry a rectangle, the rest use the last.
    {0x0030, 0x0037, Data::fixed, 8, &Picture::rectCount},
    {0x0038, 0x003F, Data::none, 0, &Picture::rectCount},
    {0x0040, 0x0047, Data::fixed, 8, &Picture::rRectCount},
    {0x0048, 0x004F, Data::none, 0, &Picture::rRectCount},
    {0x0050, 0x0057, Data::fixed, 8, &Picture::ovalCount},
    {0x0058, 0x005F, Data::none, 0, &Picture::ovalCount},
    {0x0060, 0x0067, Data::fixed, 12, &Picture::arcCount},
    {0x0068, 0x006F, Data::fixed, 4, &Picture::arcCount},
    {0x0070, 0x0077, Data::polygon, 0, &Picture::polyCount},
    {0x0078, 0x007F, Data::none, 0, &Picture::polyCount},
    {0x0080, 0x0087, Data::region, 0, &Picture::regionCount},
    {0x0088, 0x008F, Data::none, 0, &Picture::regionCount},
    {0x0090, 0x0091, Data::bitmap},
    {0x0092, 0x0097, Data::sized16},
    {0x0098, 0x009B, Data::bitmap},
    {0x009C, 0x009F, Data::sized16},
    {0x00A0, 0x00A0, Data::fixed, 2, kComment},
    {0x00A1, 0x00A1, Data::longComment, 0, kComment},
    {0x00A2, 0x00AF, Data::sized16},
    {0x00B0, 0x00CF, Data::none},
    {0x00D0, 0x00FE, Data::sized32},
    {0x0100, 0x0BFF, Data::perHighByte},
    {0x0C00, 0x0C00, Data::header},
    {0x0C01, 0x7FFF, Data::perHighByte},
    {0x8000, 0x80FF, Data::none},
    {0x8100, 0xFFFF, Data::sized32},
};

// Checked at compile time because findOpcode() searches by halves: a range added out of order or
// overlapping its neighbour would make it miss opcodes.
constexpr bool inOrder() {
    for (size_t i = 1; i < std::size(kOpcodes); ++i)
        if (kOpcodes[i].first <= kOpcodes[i - 1].last || kOpcodes[i].first > kOpcodes[i].last)
            return false;
    return true;
}
static_assert(inOrder(), "opcode ranges must be sorted and apart");

const OpRange* findOpcode(uint16_t op) {
    // Finds the first range that starts after `op`, so only the one before it can hold `op`. For
    // 0x0025 the search stops at 0x0028, and the range 0x0024 to 0x0027 before it matches. 0x00FF
    // falls in a gap and gives null, which is why run() tests for the end first.
    auto it = std::upper_bound(std::begin(kOpcodes), std::end(kOpcodes), op,
                               [](uint16_t o, const OpRange& r) { return o < r.first; });
    if (it == std::begin(kOpcodes) || op > (it - 1)->last)
        return nullptr;
    return it - 1;
}

// Decodes one picture. run() may be called only once, because it consumes the reader and moves the
// result out.
class Decoder {
public:
    Decoder(const uint8_t* data, size_t size, bool keep) : r_(data, size), keep_(keep) {}

    Picture run() {
        r_.skip(2); // picSize: not to be trusted
        pic_.frame = r_.rect();
        // The version opcode and its number are matched as raw bytes, since the opcode's width is
        // not known before this: 11 01 for version 1, 00 11 02 FF for version 2.
        if (r_.left() >= 2 && r_.here()[0] == 0x11 && r_.here()[1] == 0x01) {
            pic_.version = 1;
            r_.skip(2);
        } else if (r_.left() >= 4 && r_.here()[0] == 0x00 && r_.here()[1] == 0x11 &&
                   r_.here()[2] == 0x02 && r_.here()[3] == 0xFF) {
            pic_.version = 2;
            r_.skip(4);
        } else {
            fail("not a version 1 or 2 picture");
        }
        const bool v2 = pic_.version == 2;
        for (;;) {
            // Version 2 opcodes start at even offsets, so data of odd length is followed by a pad
            // byte. An opcode at 40 with one byte of data ends at 43, and the next opcode is at
            // 44. Version 1 has no padding.
            if (v2 && (r_.pos() & 1))
                r_.skip(1);
            if (r_.left() == 0)
                fail("picture ends without its end opcode");
            uint16_t op = v2 ? r_.u16() : r_.u8();
            if (op == 0x00FF)
                break;
            opcode(op);
        }
        return std::move(pic_);
    }

private:
    // Nothing of the pattern is kept, but a pixel map's length is known only by reading through
    // its colour table and rows, so they are decoded to find the next opcode.
    void pixPattern() {
        uint16_t type = r_.u16();
        r_.skip(8); // the old-style pattern
        if (type == 2) {
            r_.skip(6); // RGB
        } else if (type == 1) {
            PixFormat f;
            f.pixMap = true;
            readPixMapAfterBaseAddr(f);
            ColorTable table = readColorTable(r_);
            (void)table;
            int width = f.bounds.right - f.bounds.left, height = f.bounds.bottom - f.bounds.top;
            // Pattern pixels count towards the same total as the picture's bitmaps.
            checkSize(width, height);
            std::vector<uint8_t> raw;
            readPixelData(r_, f, width, height, pic_.version == 2, true, raw);
        } else if (type != 0) {
            fail("unknown pixel pattern type");
        }
    }

    // Starts at rowBytes, so a caller whose data has a base address must skip it first, as
    // bitmap() does for the direct opcodes.
    void readPixMapAfterBaseAddr(PixFormat& f) {
        uint16_t rb = r_.u16();
        // The top bit of the word marks a pixel map and the low 14 bits are the length: 0x8040 is
        // a pixel map with rows of 64 bytes. Without the mark, the record ends after the bounds.
        f.pixMap = (rb & 0x8000) != 0;
        f.rowBytes = rb & 0x3FFF;
        f.bounds = r_.rect();
        if (!f.pixMap) {
            f.pixelSize = 1;
            return;
        }
        r_.skip(2); // pmVersion
        f.packType = r_.u16();
        r_.skip(12); // packSize, hRes, vRes
        uint16_t pixelType = r_.u16();
        f.pixelSize = r_.u16();
        f.cmpCount = r_.u16();
        r_.skip(2 + 12); // cmpSize, planeBytes, pmTable, pmReserved
        f.direct = pixelType == 16;
        if (f.direct) {
            // The depths let through here are the ones the later steps can handle; convert()
            // divides 8 by the indexed depth and would go wrong with others.
            if (f.pixelSize != 16 && f.pixelSize != 32)
                fail("direct pixels must be 16 or 32 bits");
            if (f.pixelSize == 32 && f.cmpCount != 3 && f.cmpCount != 4)
                fail("32-bit pixels need 3 or 4 components");
        } else if (pixelType != 0 ||
                   (f.pixelSize != 1 && f.pixelSize != 2 && f.pixelSize != 4 && f.pixelSize != 8)) {
            fail("indexed pixels must be 1, 2, 4 or 8 bits");
        }
    }

    // Must run before the rows are read, as the sizes of the row buffers follow from these bounds.
    // The total runs over the whole picture, so many medium bitmaps reach the limit just as one
    // huge one does.
    void checkSize(int width, int height) {
        if (width <= 0 || height <= 0)
            fail("bitmap bounds are empty");
        pixels_ += long(width) * long(height);
        if (pixels_ > kMaxPixels)
            fail("bitmaps are larger than the decoder accepts");
    }

    // Reads one bitmap in stored order: format, colour table for indexed pixel maps, source and
    // destination rectangles, mode, mask region if the opcode has one, then the rows.
    void bitmap(uint16_t op) {
        const bool direct = op == 0x9A || op == 0x9B;
        const bool rgn = op == 0x91 || op == 0x99 || op == 0x9B;
        PixFormat f;
        if (direct)
            r_.skip(4); // baseAddr
        readPixMapAfterBaseAddr(f);
        if (direct && (!f.pixMap || !f.direct))
            fail("DirectBits without direct pixels");
        if (!direct && f.direct)
            fail("direct pixels outside DirectBits");
        ColorTable table;
        if (f.pixMap && !f.direct)
            table = readColorTable(r_);
        Bitmap bm;
        bm.bounds = f.bounds;
        bm.srcRect = r_.rect();
        bm.dstRect = r_.rect();
        bm.mode = r_.i16();
        if (rgn) {
            bm.hasMask = true;
            bm.maskBox = readRegion(r_);
        }
        // The clip is copied as it stands now; a later clip opcode does not change bitmaps already
        // taken.
        bm.hasClip = hasClip_;
        bm.clipBox = clip_;
        bm.width = f.bounds.right - f.bounds.left;
        bm.height = f.bounds.bottom - f.bounds.top;
        bm.depth = f.pixelSize;
        bm.pixMap = f.pixMap;
        checkSize(bm.width, bm.height);
        std::vector<uint8_t> raw;
        // The rows are read even when pixels are not wanted, because only that finds the end of
        // packed data. Opcodes 0x90 and 0x91 are the ones whose rows are never packed.
        RowLayout layout = readPixelData(r_, f, bm.width, bm.height, pic_.version == 2,
                                         op != 0x90 && op != 0x91, raw);
        if (keep_)
            convert(f, layout, table, bm.width, bm.height, raw, bm.pixels);
        // The picture's depth is that of its deepest bitmap.
        pic_.depth = std::max(pic_.depth, f.pixelSize);
        ++(f.pixMap ? pic_.pixMapCount : pic_.bitMapCount);
        pic_.bitmaps.push_back(std::move(bm));
    }

    // The header's data is 24 bytes in either form, but only the one marked 0xFFFE holds a
    // resolution that is read here; otherwise hRes and vRes keep their defaults.
    void headerOp() {
        size_t start = r_.pos();
        uint16_t version = r_.u16();
        if (version == 0xFFFE) {
            r_.skip(2);
            Fixed h = Fixed(r_.u32()), v = Fixed(r_.u32());
            // Some writers leave the resolution zero: keep 72 dpi then.
            if (h > 0 && v > 0) {
                pic_.hRes = h;
                pic_.vRes = v;
            }
        }
        // Going back first makes the skip the same length however many fields were read.
        r_.seek(start);
        r_.skip(24);
    }

    // Consumes exactly the data that belongs to `op`, leaving the reader at its end; run() then
    // adds any padding. A wrong length here would make every following opcode misread.
    void opcode(uint16_t op) {
        const OpRange* range = findOpcode(op);
        if (!range)
            fail("unknown opcode");
        if (range->count)
            ++(pic_.*range->count);
        switch (range->data) {
        case Data::none:
            return;
        case Data::fixed:
            r_.skip(range->size);
            return;
        case Data::sized16:
            // The length is read before the skip starts, so the skip counts from just after it.
            // The other stored lengths below work the same way.
            r_.skip(r_.u16());
            return;
        case Data::sized32:
            r_.skip(r_.u32());
            return;
        case Data::perHighByte:
            // For 0x0250 the high byte is 2, so 4 bytes are skipped.
            r_.skip(size_t(op >> 8) * 2);
            return;
        case Data::text:
            r_.skip(range->size);
            r_.skip(r_.u8());
            return;
        case Data::region:
            readRegion(r_);
            return;
        case Data::polygon: {
            uint16_t size = r_.u16();
            if (size < 2)
                fail("polygon is shorter than its size word");
            // The size counts its own word, already read; a size of 2 leaves nothing to skip.
            r_.skip(size - 2);
            return;
        }
        case Data::longComment:
            r_.skip(2);
            r_.skip(r_.u16());
            return;
        case Data::clip:
            // Replaces the clip before it, and only the box is kept, so a clip that is not a
            // rectangle is recorded as its bounds.
            clip_ = readRegion(r_);
            hasClip_ = true;
            return;
        case Data::version:
            r_.skip(pic_.version == 2 ? 2 : 1);
            return;
        case Data::pattern:
            pixPattern();
            return;
        case Data::bitmap:
            bitmap(op);
            return;
        case Data::header:
            headerOp();
            return;
        }
    }

    Reader r_;
    bool keep_;
    Picture pic_;
    // Pixels of all bitmaps and pixel map patterns so far, checked against kMaxPixels.
    long pixels_ = 0;
    bool hasClip_ = false;
    Rect clip_{};
};

} // namespace

// `out` must not be null, since it is reset before anything else; on failure it stays an empty
// Picture, because the decoder's result is assigned only when run() returns. `error` may be null,
// and is cleared on success. The minimum of 10 bytes is the size word and the frame.
Status decode(const uint8_t* data, size_t size, Picture* out, std::string* error, bool keepPixels) {
    *out = Picture{};
    if (!data || size < 10) {
        if (error)
            *error = "picture is shorter than its header";
        return Status::badData;
    }
    try {
        *out = Decoder(data, size, keepPixels).run();
        if (error)
            error->clear();
        return Status::ok;
    } catch (const Bad& bad) {
        if (error)
            *error = bad.what;
        // Only malformed data and failed allocation become a Status; any other exception would
        // pass to the caller.
        return Status::badData;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = "out of memory";
        return Status::noMemory;
    }
}

} // namespace pict
