#include "Pict.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace pict {

long unpackBits(const uint8_t* in, size_t inSize, uint8_t* out, size_t capacity, int unit) {
    const size_t u = unit == 2 ? 2 : 1;
    size_t i = 0, o = 0;
    while (i < inSize) {
        int flag = int8_t(in[i++]);
        if (flag == -128)
            continue;
        if (flag >= 0) {
            size_t n = (size_t(flag) + 1) * u;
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

struct Bad {
    const char* what;
};

[[noreturn]] void fail(const char* what) {
    throw Bad{what};
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t pos() const { return pos_; }
    size_t left() const { return size_ - pos_; }
    const uint8_t* here() const { return data_ + pos_; }
    void seek(size_t p) {
        if (p > size_)
            fail("picture is truncated");
        pos_ = p;
    }
    void need(size_t n) const {
        if (n > size_ - pos_)
            fail("picture is truncated");
    }
    void skip(size_t n) {
        need(n);
        pos_ += n;
    }
    uint8_t u8() {
        need(1);
        return data_[pos_++];
    }
    uint16_t u16() {
        need(2);
        uint16_t v = uint16_t(data_[pos_] << 8 | data_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    int16_t i16() { return int16_t(u16()); }
    uint32_t u32() {
        uint32_t hi = u16();
        return hi << 16 | u16();
    }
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
        size_t p = v2 ? (pos_ + 1) & ~size_t(1) : pos_;
        if (v2)
            return p + 2 <= size_ ? long(data_[p] << 8 | data_[p + 1]) : -1;
        return p < size_ ? long(data_[p]) : -1;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Whether an opcode is one that real pictures go on with after a bitmap.
bool plausibleNext(long op, bool v2) {
    if (op < 0)
        return false;
    if (!v2)
        return op <= 0xA1 || op == 0xFF;
    return op <= 0x00FF || op == 0x0C00 || (op >= 0x8000 && op <= 0x80FF) ||
           (op >= 0x0100 && op <= 0x7FFF && (op & 0xFF) == 0);
}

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
    long n = long(last) + 1;
    if (n < 0)
        fail("colour table has a negative size");
    if (n > 256)
        fail("colour table holds more than 256 entries");
    r.need(size_t(n) * 8);
    for (long i = 0; i < n; ++i) {
        uint16_t value = r.u16();
        uint32_t red = r.u16() >> 8, green = r.u16() >> 8, blue = r.u16() >> 8;
        size_t index = (flags & 0x8000) ? size_t(i) : size_t(value);
        if (index < 256)
            t.colors[index] = red << 16 | green << 8 | blue;
    }
    t.count = size_t(n);
    return t;
}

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
    l.needed = (size_t(width) * size_t(f.pixelSize) + 7) / 8;
    *packed = true;
    if (f.direct && f.pixelSize == 32) {
        int pack = f.packType == 0 ? 4 : f.packType;
        if (pack == 1) {
            l.layout = Layout::xrgb32;
            *packed = false;
        } else if (pack == 2) {
            l.layout = Layout::rgb24;
            l.rowLen = l.needed = size_t(width) * 3;
            *packed = false;
        } else if (pack == 4) {
            l.layout = Layout::planes;
            l.rowLen = l.needed = size_t(width) * size_t(f.cmpCount);
        } else {
            fail("unknown packing of 32-bit pixels");
        }
    } else if (f.direct) {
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
        size_t runs = (l.needed + 128 * unitBytes - 1) / (128 * unitBytes);
        perRow = (l.rows == Rows::wordCounts ? 2 : 1) + runs * (1 + unitBytes);
    }
    if (perRow * size_t(height) > r.left())
        return false;
    size_t start = r.pos();
    out.assign(l.rowLen * size_t(height), 0);
    try {
        if (l.rows == Rows::plain) {
            size_t total = l.rowLen * size_t(height);
            r.need(total);
            std::memcpy(out.data(), r.here(), total);
            r.skip(total);
            return true;
        }
        for (int y = 0; y < height; ++y) {
            size_t count = l.rows == Rows::wordCounts ? r.u16() : r.u8();
            r.need(count);
            long got =
                unpackBits(r.here(), count, out.data() + size_t(y) * l.rowLen, l.rowLen, l.unit);
            if (got < 0 || size_t(got) < l.needed)
                fail("row does not unpack to its length");
            r.skip(count);
        }
        return true;
    } catch (const Bad&) {
        r.seek(start);
        return false;
    }
}

// Reads the rows in the first way that fits and goes on to a plausible opcode (or,
// failing that, the first way that fits at all), and tells which way it was.
RowLayout readPixelData(Reader& r, const PixFormat& f, int width, int height, bool v2,
                        bool packedOp, std::vector<uint8_t>& out) {
    std::vector<RowLayout> tries = candidates(f, width, packedOp);
    size_t start = r.pos();
    const RowLayout* fallback = nullptr;
    for (const RowLayout& l : tries) {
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
    r.seek(start);
    readRows(r, *fallback, height, out);
    return *fallback;
}

uint32_t expand5(uint32_t c) {
    return (c << 3) | (c >> 2);
}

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
                uint32_t v = (row[x / perByte] >> (8 - bits * (x % perByte + 1))) & mask;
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
            const uint8_t* red = row + (f.cmpCount == 4 ? w : 0);
            for (size_t x = 0; x < w; ++x)
                out[x] = uint32_t(red[x]) << 16 | uint32_t(red[w + x]) << 8 | red[2 * w + x];
            break;
        }
        }
    }
}

class Decoder {
public:
    Decoder(const uint8_t* data, size_t size, bool keep) : r_(data, size), keep_(keep) {}

    Picture run() {
        r_.skip(2); // picSize: not to be trusted
        pic_.frame = r_.rect();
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
    void text(size_t before) {
        r_.skip(before);
        r_.skip(r_.u8());
        ++pic_.textCount;
    }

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
            checkSize(width, height);
            std::vector<uint8_t> raw;
            readPixelData(r_, f, width, height, pic_.version == 2, true, raw);
        } else if (type != 0) {
            fail("unknown pixel pattern type");
        }
    }

    void readPixMapAfterBaseAddr(PixFormat& f) {
        uint16_t rb = r_.u16();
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
            if (f.pixelSize != 16 && f.pixelSize != 32)
                fail("direct pixels must be 16 or 32 bits");
            if (f.pixelSize == 32 && f.cmpCount != 3 && f.cmpCount != 4)
                fail("32-bit pixels need 3 or 4 components");
        } else if (pixelType != 0 ||
                   (f.pixelSize != 1 && f.pixelSize != 2 && f.pixelSize != 4 && f.pixelSize != 8)) {
            fail("indexed pixels must be 1, 2, 4 or 8 bits");
        }
    }

    void checkSize(int width, int height) {
        if (width <= 0 || height <= 0)
            fail("bitmap bounds are empty");
        pixels_ += long(width) * long(height);
        if (pixels_ > kMaxPixels)
            fail("bitmaps are larger than the decoder accepts");
    }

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
        bm.hasClip = hasClip_;
        bm.clipBox = clip_;
        bm.width = f.bounds.right - f.bounds.left;
        bm.height = f.bounds.bottom - f.bounds.top;
        bm.depth = f.pixelSize;
        bm.pixMap = f.pixMap;
        checkSize(bm.width, bm.height);
        std::vector<uint8_t> raw;
        RowLayout layout = readPixelData(r_, f, bm.width, bm.height, pic_.version == 2,
                                         op != 0x90 && op != 0x91, raw);
        if (keep_)
            convert(f, layout, table, bm.width, bm.height, raw, bm.pixels);
        pic_.depth = std::max(pic_.depth, f.pixelSize);
        ++(f.pixMap ? pic_.pixMapCount : pic_.bitMapCount);
        pic_.bitmaps.push_back(std::move(bm));
    }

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
        r_.seek(start);
        r_.skip(24);
    }

    void opcode(uint16_t op) {
        switch (op) {
        case 0x0000:
        case 0x0017:
        case 0x0018:
        case 0x0019:
        case 0x001C:
        case 0x001E:
            return;
        case 0x0001:
            clip_ = readRegion(r_);
            hasClip_ = true;
            return;
        case 0x0002:
        case 0x0009:
        case 0x000A:
        case 0x0010:
        case 0x0020:
            if (op == 0x0020)
                ++pic_.lineCount;
            r_.skip(8);
            return;
        case 0x0003:
        case 0x0005:
        case 0x0008:
        case 0x000D:
        case 0x0015:
        case 0x0016:
        case 0x0023:
        case 0x00A0:
            if (op == 0x0023)
                ++pic_.lineCount;
            if (op == 0x00A0)
                ++pic_.commentCount;
            r_.skip(2);
            return;
        case 0x0004:
            r_.skip(1);
            return;
        case 0x0006:
        case 0x0007:
        case 0x000B:
        case 0x000C:
        case 0x000E:
        case 0x000F:
        case 0x0021:
            if (op == 0x0021)
                ++pic_.lineCount;
            r_.skip(4);
            return;
        case 0x0011:
            r_.skip(pic_.version == 2 ? 2 : 1);
            return;
        case 0x0012:
        case 0x0013:
        case 0x0014:
            pixPattern();
            return;
        case 0x001A:
        case 0x001B:
        case 0x001D:
        case 0x001F:
            r_.skip(6);
            return;
        case 0x0022:
            ++pic_.lineCount;
            r_.skip(6);
            return;
        case 0x0028:
            text(4);
            return;
        case 0x0029:
        case 0x002A:
            text(1);
            return;
        case 0x002B:
            text(2);
            return;
        case 0x0090:
        case 0x0091:
        case 0x0098:
        case 0x0099:
        case 0x009A:
        case 0x009B:
            bitmap(op);
            return;
        case 0x00A1:
            ++pic_.commentCount;
            r_.skip(2);
            r_.skip(r_.u16());
            return;
        case 0x0C00:
            headerOp();
            return;
        default:
            break;
        }
        if ((op >= 0x0024 && op <= 0x0027) || (op >= 0x002C && op <= 0x002F) ||
            (op >= 0x0092 && op <= 0x0097) || (op >= 0x009C && op <= 0x009F) ||
            (op >= 0x00A2 && op <= 0x00AF)) {
            r_.skip(r_.u16());
        } else if (op >= 0x0030 && op <= 0x005F) {
            long& count = op < 0x0040   ? pic_.rectCount
                          : op < 0x0050 ? pic_.rRectCount
                                        : pic_.ovalCount;
            ++count;
            if ((op & 0x0F) < 8)
                r_.skip(8);
        } else if (op >= 0x0060 && op <= 0x006F) {
            ++pic_.arcCount;
            r_.skip(op < 0x0068 ? 12 : 4);
        } else if (op >= 0x0070 && op <= 0x007F) {
            ++pic_.polyCount;
            if (op < 0x0078) {
                uint16_t size = r_.u16();
                if (size < 2)
                    fail("polygon is shorter than its size word");
                r_.skip(size - 2);
            }
        } else if (op >= 0x0080 && op <= 0x008F) {
            ++pic_.regionCount;
            if (op < 0x0088)
                readRegion(r_);
        } else if (op >= 0x00B0 && op <= 0x00CF) {
            // no data
        } else if (op >= 0x00D0 && op <= 0x00FE) {
            r_.skip(r_.u32());
        } else if (op >= 0x0100 && op <= 0x7FFF) {
            r_.skip(size_t(op >> 8) * 2);
        } else if (op >= 0x8000 && op <= 0x80FF) {
            // no data
        } else if (op >= 0x8100) {
            r_.skip(r_.u32());
        } else {
            fail("unknown opcode");
        }
    }

    Reader r_;
    bool keep_;
    Picture pic_;
    long pixels_ = 0;
    bool hasClip_ = false;
    Rect clip_{};
};

} // namespace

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
        return Status::badData;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = "out of memory";
        return Status::noMemory;
    }
}

} // namespace pict
