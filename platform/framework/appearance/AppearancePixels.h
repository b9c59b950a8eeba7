// Anti-aliased shapes painted straight into the current port's pixels, and the integer
// rectangle helpers the controls lay themselves out with.
#pragma once

#include <QDPixels.h>
#include <QuickDraw.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace UAppearance::detail {

using qd::IRect;

// The current port's pixels and where drawing may land (local coordinates).
struct Canvas {
    qd::Surface s;
    IRect clip{0, 0, 0, 0};
    bool ok() const { return s.pixels && !clip.empty(); }
};

Canvas canvas();

// `c` over `d` at coverage `a` (0..255), rounded to nearest.
inline uint32_t mix(uint32_t d, uint32_t c, unsigned a) {
    if (a >= 255)
        return c;
    unsigned ia = 255 - a;
    unsigned r = (((c >> 16) & 0xFF) * a + ((d >> 16) & 0xFF) * ia + 127) / 255;
    unsigned g = (((c >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * ia + 127) / 255;
    unsigned b = ((c & 0xFF) * a + (d & 0xFF) * ia + 127) / 255;
    return (r << 16) | (g << 8) | b;
}

inline uint32_t lerp(uint32_t a, uint32_t b, float t) {
    return mix(a, b, unsigned(std::clamp(t, 0.0f, 1.0f) * 255.0f + 0.5f));
}

// Paints a rounded rectangle (filled, or its outline `stroke` pixels wide), coloured
// from `top` to `bottom` down its height, at `alpha` (0..255).
void paintRoundRect(const Canvas& c, const IRect& r, float radius, uint32_t top, uint32_t bottom,
                    int stroke = 0, unsigned alpha = 255);

inline void fillRect(const Canvas& c, const IRect& r, uint32_t color) {
    paintRoundRect(c, r, 0, color, color);
}

// A small filled triangle, smoothed by sampling each pixel 4 by 4.
void paintTriangle(const Canvas& c, float x0, float y0, float x1, float y1, float x2, float y2,
                   uint32_t color);

inline IRect inset(const IRect& r, int d) {
    return IRect{r.top + d, r.left + d, r.bottom - d, r.right - d};
}

inline Rect toRect(const IRect& r) {
    auto c = [](int v) { return SInt16(std::clamp(v, -32768, 32767)); };
    return Rect{c(r.top), c(r.left), c(r.bottom), c(r.right)};
}

inline bool inside(const IRect& r, Point p) {
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// The part (counted from 1) among `rects` that holds `where`, or 0.
inline SInt32 partAt(const std::vector<IRect>& rects, Point where) {
    for (size_t i = 0; i < rects.size(); ++i)
        if (inside(rects[i], where))
            return SInt32(i + 1);
    return 0;
}

} // namespace UAppearance::detail
