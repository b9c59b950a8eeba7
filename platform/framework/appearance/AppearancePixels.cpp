/*
 * Paints smoothed shapes by working out, for each pixel, how much of it the shape covers and
 * blending the colour in by that share. A caller takes a Canvas from the current port and hands it
 * to the paint functions, which trim their loops to its clip. Coordinates are the port's local
 * ones throughout. A canvas without pixels or with an empty clip makes painting do nothing.
 */
#include "AppearancePixels.h"

#include <cmath>

namespace UAppearance::detail {
namespace {

// Signed distance from a pixel centre to a rounded rectangle (negative inside).
float roundRectDistance(float px, float py, const IRect& r, float radius) {
    float cx = (r.left + r.right) * 0.5f, cy = (r.top + r.bottom) * 0.5f;
    float hx = (r.right - r.left) * 0.5f, hy = (r.bottom - r.top) * 0.5f;
    // The radius is held to half the shorter side: a 20 by 10 rectangle asked for radius 8 gets 5.
    radius = std::min({radius, hx, hy});
    float qx = std::fabs(px - cx) - (hx - radius), qy = std::fabs(py - cy) - (hy - radius);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Turns distance into a one-pixel ramp: -0.5 or less is fully covered, 0 is half and 0.5 or more
// is none.
inline float coverage(float d) {
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

uint32_t* rowOf(const Canvas& c, int y) {
    // Subtracting bounds.left lets callers index the row by local x directly; only an x inside the
    // surface's bounds may be used.
    return c.s.pixels + long(y - c.s.bounds.top) * c.s.rowPixels - c.s.bounds.left;
}

} // namespace

Canvas canvas() {
    Canvas c;
    GrafPtr port = qd::currentPort();
    if (!port || !port->pixMap.baseAddr)
        return c;
    c.s = qd::surfaceOf(port->pixMap);
    c.clip = qd::toI(qd::drawableRect(port));
    return c;
}

void paintRoundRect(const Canvas& c, const IRect& r, float radius, uint32_t top, uint32_t bottom,
                    int stroke, unsigned alpha) {
    if (!c.ok() || r.empty())
        return;
    IRect vis = qd::sect(r, c.clip);
    IRect inner{r.top + stroke, r.left + stroke, r.bottom - stroke, r.right - stroke};
    float innerRadius = std::max(radius - stroke, 0.0f);
    // Counts steps, not rows, so the last row gets the full bottom colour: 21 rows give 20 steps.
    // The minimum of 1 avoids dividing by zero for a single row.
    float height = float(std::max(r.bottom - r.top - 1, 1));
    for (int y = vis.top; y < vis.bottom; ++y) {
        uint32_t color = top == bottom ? top : lerp(top, bottom, float(y - r.top) / height);
        uint32_t* row = rowOf(c, y);
        bool middle = y >= r.top + radius && y < r.bottom - radius;
        for (int x = vis.left; x < vis.right; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float cov;
            if (middle && x >= r.left + stroke && x < r.right - stroke && stroke == 0)
                cov = 1.0f;
            else
                cov = coverage(roundRectDistance(px, py, r, radius));
            // An outline is the outer shape's coverage less the inner one's. When the stroke
            // leaves no inner rectangle, the shape stays filled.
            if (stroke > 0 && cov > 0 && !inner.empty())
                cov -= coverage(roundRectDistance(px, py, inner, innerRadius));
            if (cov <= 0)
                continue;
            row[x] = mix(row[x], color, unsigned(cov * alpha + 0.5f));
        }
    }
}

void paintTriangle(const Canvas& c, float x0, float y0, float x1, float y1, float x2, float y2,
                   uint32_t color) {
    if (!c.ok())
        return;
    IRect box{int(std::floor(std::min({y0, y1, y2}))), int(std::floor(std::min({x0, x1, x2}))),
              int(std::ceil(std::max({y0, y1, y2}))), int(std::ceil(std::max({x0, x1, x2})))};
    IRect vis = qd::sect(box, c.clip);
    auto edge = [](float ax, float ay, float bx, float by, float px, float py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    // The sign tells which way round the corners were given, and the test below follows it, so
    // either order works. Zero means the corners lie on one line.
    float area = edge(x0, y0, x1, y1, x2, y2);
    if (area == 0)
        return;
    for (int y = vis.top; y < vis.bottom; ++y) {
        uint32_t* row = rowOf(c, y);
        for (int x = vis.left; x < vis.right; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    float px = x + (sx + 0.5f) / 4, py = y + (sy + 0.5f) / 4;
                    float a = edge(x0, y0, x1, y1, px, py), b = edge(x1, y1, x2, y2, px, py),
                          d = edge(x2, y2, x0, y0, px, py);
                    if (area > 0 ? (a >= 0 && b >= 0 && d >= 0) : (a <= 0 && b <= 0 && d <= 0))
                        ++inside;
                }
            // Of 16 samples, 8 inside give a coverage of 127 out of 255.
            if (inside)
                row[x] = mix(row[x], color, unsigned(inside * 255 / 16));
        }
    }
}

} // namespace UAppearance::detail
