// Direct access to a port's pixels, for drawing code outside QuickDraw that paints
// pixels itself (the framework's control look): the port's surface, where drawing may
// land, and rectangles in int that cannot overflow.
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

} // namespace qd
