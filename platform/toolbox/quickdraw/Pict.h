// The PICT decoder behind DrawPicture and GetPictInfo: version 1 and 2 pictures whose
// drawing is bitmaps (BitsRect, BitsRgn, PackBitsRect, PackBitsRgn, DirectBitsRect,
// DirectBitsRgn); every other opcode is skipped by its length. Every read is checked
// against the bytes given.
#pragma once

#include <MacTypes.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pict {

// Unpacks PackBits data in units of `unit` bytes (1, or 2 for 16-bit pixels): a flag n
// of 0..127 takes n + 1 literal units, -1..-127 repeats the next unit 1 - n times, -128
// is nothing. Returns the bytes written, or -1 when a run reaches past the input or
// would write past `capacity`.
long unpackBits(const uint8_t* in, size_t inSize, uint8_t* out, size_t capacity, int unit = 1);

// One bitmap opcode, its pixels turned into 0x00RRGGBB.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // rows top-down, `width` apart
    Rect bounds{};                // coordinates of the pixels
    Rect srcRect{};
    Rect dstRect{}; // in the picture's frame coordinates
    short mode = 0; // transfer mode as stored
    bool hasMask = false;
    Rect maskBox{}; // the mask region's bounding box (the Rgn opcodes)
    bool hasClip = false;
    Rect clipBox{}; // the picture's clip region at this opcode
    int depth = 1;  // pixel size as stored
    bool pixMap = false;
};

struct Picture {
    int version = 0;
    Rect frame{};
    Fixed hRes = 72 << 16;
    Fixed vRes = 72 << 16;
    int depth = 0; // the deepest bitmap's pixel size
    std::vector<Bitmap> bitmaps;
    long textCount = 0, lineCount = 0, rectCount = 0, rRectCount = 0, ovalCount = 0, arcCount = 0,
         polyCount = 0, regionCount = 0, bitMapCount = 0, pixMapCount = 0, commentCount = 0;
};

// The largest bitmap (in pixels, over the whole picture) the decoder accepts.
constexpr long kMaxPixels = 32L * 1024 * 1024;

enum class Status { ok, badData, noMemory };

// Decodes a picture (no 512-byte file header: it starts at picSize). With `keepPixels`
// false the pixels are checked but not kept. On failure `out` is left empty and `error`
// says what was wrong.
Status decode(const uint8_t* data, size_t size, Picture* out, std::string* error = nullptr,
              bool keepPixels = true);

} // namespace pict
