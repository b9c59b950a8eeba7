// A small PICT encoder for exact test pictures: rowBytes even, at least 8 and outside
// 201-250, so that every reader agrees on the row counts.
#pragma once

#include <MacTypes.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace pictwriter {

// Pixels lie row by row from the top, so `px` must hold width * height entries before `at` is
// called; `at` checks no range.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> px; // 0x00RRGGBB
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

// PackBits in units of `unit` bytes: runs of three or more repeat, the rest literal.
inline std::vector<uint8_t> packBits(const std::vector<uint8_t>& in, int unit = 1) {
    // Output is a series of header bytes with their data. For {7, 7, 7, 1, 2} and unit 1 the run
    // of three becomes 0xFE 7 and the rest 0x01 1 2. Bytes past the last whole unit are not
    // encoded, so the input length should be a multiple of `unit`.
    std::vector<uint8_t> out;
    const size_t n = in.size() / size_t(unit);
    auto same = [&](size_t a, size_t b) {
        return std::equal(in.begin() + long(a * unit), in.begin() + long((a + 1) * unit),
                          in.begin() + long(b * unit));
    };
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        // A header byte can express at most 128 repeats (1 - 128 = -127, stored as 0x81); a longer
        // run continues in the next round.
        while (i + run < n && run < 128 && same(i, i + run))
            ++run;
        if (run >= 3) {
            out.push_back(uint8_t(int8_t(1 - int(run))));
            out.insert(out.end(), in.begin() + long(i * unit), in.begin() + long((i + 1) * unit));
            i += run;
            continue;
        }
        // The unit at `i` starts no run of three here, so the loop below takes at least one unit
        // and `len - 1` cannot go below zero. Pairs stay inside the literal, because splitting it
        // would cost another header.
        size_t start = i, len = 0;
        while (i < n && len < 128) {
            size_t r = 1;
            while (i + r < n && r < 3 && same(i, i + r))
                ++r;
            if (r >= 3)
                break;
            ++i;
            ++len;
        }
        out.push_back(uint8_t(len - 1));
        out.insert(out.end(), in.begin() + long(start * unit), in.begin() + long(i * unit));
    }
    return out;
}

struct Bitmap {
    // Bit 0 selects the form with a mask region; 0x90 and 0x91 store rows unpacked, and 0x9A and
    // 0x9B carry direct pixels without a colour table.
    uint16_t opcode = 0x98; // 0x90, 0x91, 0x98, 0x99, 0x9A, 0x9B
    int depth = 8;          // 1, 2, 4, 8 indexed; 16, 32 direct
    bool pixMap = true;     // false: a 1-bit BitMap
    int packType = 0;       // for direct pixels: 0 (default), 1, 2, 3, 4
    int cmpCount = 3;
    Rect bounds{};  // defaults to the image at (0, 0)
    Rect srcRect{}; // defaults to bounds
    Rect dstRect{}; // defaults to bounds
    short mode = 0;
    Rect mask{};      // for the Rgn forms; defaults to dstRect
    int rowBytes = 0; // 0: even, at least 8, outside 201-250; below 8 the rows lie plain
};

class Writer {
public:
    // The first word is a placeholder for the size that `finish` fills in. A version 2 header
    // takes 2 + 8 + 4 + 2 + 24 = 40 bytes, so the first opcode after it sits at offset 40; tests
    // that patch bytes rely on that.
    Writer(int version, Rect frame) : version_(version) {
        u16(0);
        rect(frame);
        if (version == 1) {
            u8(0x11);
            u8(0x01);
        } else {
            u16(0x0011);
            u16(0x02FF);
            op(0x0C00);
            u16(0xFFFE);
            u16(0);
            u32(72u << 16);
            u32(72u << 16);
            rect(frame);
            u32(0);
        }
    }

    void u8(uint8_t v) { out_.push_back(v); }
    // Every multi-byte value goes out big-endian, high byte first, whatever the host's order.
    void u16(uint16_t v) {
        u8(uint8_t(v >> 8));
        u8(uint8_t(v));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v >> 16));
        u16(uint16_t(v));
    }
    void rect(const Rect& r) {
        u16(uint16_t(r.top));
        u16(uint16_t(r.left));
        u16(uint16_t(r.bottom));
        u16(uint16_t(r.right));
    }
    void bytes(const std::vector<uint8_t>& b) { out_.insert(out_.end(), b.begin(), b.end()); }
    // Version 2 opcodes must start at an even offset. The pad is added here, before the next
    // opcode, so callers may append data of odd length without padding it themselves.
    void op(uint16_t code) {
        if (version_ == 1) {
            u8(uint8_t(code));
            return;
        }
        if (out_.size() & 1)
            u8(0);
        u16(code);
    }

    // `b` is taken by value because the defaults are filled in below. They chain, bounds to
    // srcRect to dstRect to mask, so the order matters. A rectangle counts as unset when its right
    // edge is 0.
    void bitmap(const Image& img, Bitmap b) {
        if (b.bounds.right == 0)
            b.bounds = Rect{0, 0, short(img.height), short(img.width)};
        if (b.srcRect.right == 0)
            b.srcRect = b.bounds;
        if (b.dstRect.right == 0)
            b.dstRect = b.bounds;
        if (b.mask.right == 0)
            b.mask = b.dstRect;
        const bool direct = b.opcode == 0x9A || b.opcode == 0x9B;
        const bool packed = b.opcode != 0x90 && b.opcode != 0x91;
        const bool rgn = b.opcode & 1;
        // Bits are rounded up to bytes, then to an even count: 33 pixels of 4 bits need 17 bytes
        // and get 18. A result of 202 to 250 is raised to 252.
        int rowBytes = (img.width * b.depth + 7) / 8;
        rowBytes = std::max(8, (rowBytes + 1) & ~1);
        if (rowBytes > 200 && rowBytes <= 250)
            rowBytes = 252;
        // A given value is taken as it is, so it must have room for width * depth bits; the rows
        // below are filled by index.
        if (b.rowBytes)
            rowBytes = b.rowBytes;
        op(b.opcode);
        if (direct)
            u32(0x000000FF);
        // The top bit of the rowBytes word tells a reader that a PixMap record follows rather than
        // a plain BitMap.
        u16(uint16_t(rowBytes | (b.pixMap ? 0x8000 : 0)));
        rect(b.bounds);
        // Sorted by colour, so the same image always gives the same table. Its size must not
        // exceed 2 to the power of `depth`, or an index would spill into the neighbouring pixel's
        // bits.
        std::map<uint32_t, uint16_t> index;
        if (b.pixMap) {
            int packType = direct ? b.packType : 0;
            u16(0);
            u16(uint16_t(packType));
            u32(0);
            u32(72u << 16);
            u32(72u << 16);
            u16(direct ? 16 : 0);
            u16(uint16_t(b.depth));
            u16(uint16_t(direct ? (b.depth == 32 ? b.cmpCount : 3) : 1));
            u16(uint16_t(direct ? (b.depth == 32 ? 8 : 5) : b.depth));
            u32(0);
            u32(0);
            u32(0);
            if (!direct) {
                for (uint32_t p : img.px)
                    index.emplace(p, 0);
                uint16_t i = 0;
                for (auto& [color, idx] : index)
                    idx = i++;
                u32(0);
                u16(0);
                // The field holds the number of entries minus one: 16 colours write 15.
                u16(uint16_t(index.size() - 1));
                for (auto& [color, idx] : index) {
                    u16(idx);
                    // Multiplying by 0x0101 repeats the byte to fill 16 bits: 0xC6 becomes 0xC6C6.
                    u16(uint16_t(((color >> 16) & 0xFF) * 0x0101));
                    u16(uint16_t(((color >> 8) & 0xFF) * 0x0101));
                    u16(uint16_t((color & 0xFF) * 0x0101));
                }
            }
        }
        rect(b.srcRect);
        rect(b.dstRect);
        u16(uint16_t(b.mode));
        if (rgn) {
            // A rectangular region is just its own size word and its bounds, 2 + 8 = 10 bytes.
            u16(10);
            rect(b.mask);
        }
        for (int y = 0; y < img.height; ++y) {
            std::vector<uint8_t> row;
            int unit = 1;
            if (!direct) {
                row.assign(size_t(rowBytes), 0);
                for (int x = 0; x < img.width; ++x) {
                    // In a BitMap a set bit is black, so every other colour becomes 0.
                    uint32_t v = b.pixMap ? index[img.at(x, y)] : img.at(x, y) == 0 ? 1 : 0;
                    int bit = x * b.depth;
                    // Pixels fill a byte from its high bits down. At depth 2, x = 5 starts at bit
                    // 10: byte 1, shifted left by 8 - 2 - 2 = 4.
                    row[size_t(bit / 8)] |= uint8_t(v << (8 - b.depth - bit % 8));
                }
            } else if (b.depth == 16) {
                row.assign(size_t(rowBytes), 0);
                for (int x = 0; x < img.width; ++x) {
                    uint32_t p = img.at(x, y);
                    // Keeps the top five bits of each component: 0xC60042 gives 24, 0, 8 and so
                    // 0x6008.
                    uint16_t v =
                        uint16_t(((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31));
                    row[size_t(2 * x)] = uint8_t(v >> 8);
                    row[size_t(2 * x + 1)] = uint8_t(v);
                }
                // Packed 16-bit rows repeat whole pixels, not single bytes.
                unit = b.packType == 1 ? 1 : 2;
            } else if (b.packType == 1 || rowBytes < 8) {
                row.assign(size_t(rowBytes), 0);
                for (int x = 0; x < img.width; ++x)
                    for (int c = 0; c < 3; ++c)
                        row[size_t(4 * x + 1 + c)] = uint8_t(img.at(x, y) >> (16 - 8 * c));
            } else if (b.packType == 2) {
                for (int x = 0; x < img.width; ++x)
                    for (int c = 0; c < 3; ++c)
                        row.push_back(uint8_t(img.at(x, y) >> (16 - 8 * c)));
            } else {
                // Components are stored as planes, all reds, then greens, then blues, so the row
                // has width * cmpCount bytes, not `rowBytes`. A fourth component comes first,
                // filled with 0xFF.
                if (b.cmpCount == 4)
                    row.insert(row.end(), size_t(img.width), 0xFF);
                for (int c = 0; c < 3; ++c)
                    for (int x = 0; x < img.width; ++x)
                        row.push_back(uint8_t(img.at(x, y) >> (16 - 8 * c)));
            }
            const bool plainRows =
                !packed || rowBytes < 8 || (direct && (b.packType == 1 || b.packType == 2));
            if (plainRows) {
                bytes(row);
                continue;
            }
            std::vector<uint8_t> p = packBits(row, unit);
            // The width of the count depends on `rowBytes`, not on the packed length, because a
            // reader must know it before reading the count.
            if (rowBytes > 250)
                u16(uint16_t(p.size()));
            else
                u8(uint8_t(p.size()));
            bytes(p);
        }
    }

    std::vector<uint8_t> finish() {
        // The end opcode comes before the size is taken, so that the size includes it and its pad.
        // Only the low 16 bits are stored. A second call would append another end opcode.
        op(0x00FF);
        out_[0] = uint8_t(out_.size() >> 8);
        out_[1] = uint8_t(out_.size());
        return out_;
    }

private:
    int version_;
    std::vector<uint8_t> out_;
};

} // namespace pictwriter
