// QuickDraw's inner helpers, shared by the drawing, picture and text sources.
#pragma once

#include <QuickDraw.h>

#include <cstdint>

namespace qd {

inline uint32_t toPixel(const RGBColor& c) {
    return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}

inline RGBColor toRGB(uint32_t p) {
    auto widen = [](uint32_t c) { return static_cast<unsigned short>((c & 0xFF) * 0x0101); };
    return RGBColor{widen(p >> 16), widen(p >> 8), widen(p)};
}

// Pixels of a 32-bit PixMap with the local coordinates of its first pixel.
struct Surface {
    uint32_t* pixels = nullptr;
    long rowPixels = 0; // distance between rows, in pixels
    Rect bounds{};      // local coordinates of the pixels
};

Surface surfaceOf(const PixMap& pm);
// Where drawing into the port may land: its clip, its port rectangle and its pixels.
Rect drawableRect(GrafPtr port);
GrafPtr currentPort();
void setError(OSErr err);

// Rectangle helpers that work in int, free of 16-bit overflow.
struct IRect {
    int top, left, bottom, right;
    bool empty() const { return bottom <= top || right <= left; }
};
inline IRect toI(const Rect& r) {
    return IRect{r.top, r.left, r.bottom, r.right};
}
inline IRect sect(const IRect& a, const IRect& b) {
    IRect r{a.top > b.top ? a.top : b.top, a.left > b.left ? a.left : b.left,
            a.bottom < b.bottom ? a.bottom : b.bottom, a.right < b.right ? a.right : b.right};
    if (r.empty())
        return IRect{0, 0, 0, 0};
    return r;
}

// A 32-bit source for scaled transfers: a pixel buffer with the coordinates of its
// first pixel, or a 1-bit bitmap (set bits are black).
struct Source {
    const uint8_t* base = nullptr;
    long rowBytes = 0;
    int depth = 32; // 32 or 1
    IRect bounds{};
};

struct TransferColors {
    uint32_t fore = 0x000000;
    uint32_t back = 0xFFFFFF;
};

// Copies srcRect of src onto dstRect of dst (scaled by nearest pixel), writing only
// inside clip (destination local coordinates). Returns false for an unknown mode.
bool transfer(const Source& src, const Surface& dst, const IRect& srcRect, const IRect& dstRect,
              const IRect& clip, short mode, const TransferColors& colors);

} // namespace qd
