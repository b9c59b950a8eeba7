/*
 * Draws rectangles, ovals, lines and bitmaps into the 32-bit pixels of the current port, and keeps
 * the port's pen, colours, origin and clip. SetPort chooses the port that the drawing calls share
 * through gPort; without one they do nothing. Shapes are cut to drawableRect and end in fillSpan,
 * while CopyBits describes its two bitmaps and leaves scaling, overlap and colouring to transfer.
 * Regions are handled as their bounding boxes only. Callers pass 16-bit coordinates, and clipping
 * is worked out in int.
 */
#include "QuickDraw.h"

#include "QDInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qd {
namespace {

// Borrowed, not owned: the port has to outlive its time as the current one.
GrafPtr gPort = nullptr;
OSErr gError = noErr;

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
short clamp16(int v) {
    return short(std::clamp(v, -32768, 32767));
}

Rect toRect(const IRect& r) {
    return Rect{clamp16(r.top), clamp16(r.left), clamp16(r.bottom), clamp16(r.right)};
}

// Takes local coordinates and checks nothing, so the caller must clip first. With bounds starting
// at left 10, top 20 and 100 pixels a row, h 13, v 22 is pixel 2 * 100 + 3 = 203.
uint32_t* pixelAt(const Surface& s, int h, int v) {
    return s.pixels + long(v - s.bounds.top) * s.rowPixels + (h - s.bounds.left);
}

uint8_t channel(uint32_t p, int shift) {
    return uint8_t(p >> shift);
}

// Per channel: (x * w + y * (255 - w)) / 255 with w taken from the same channel of wPix.
uint32_t blendByChannel(uint32_t x, uint32_t y, uint32_t wPix) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t w = channel(wPix, shift);
        // Adding 127 rounds to the nearest value. With x 3, y 0 and w 128 the sum is 384 + 127 =
        // 511, which gives 2; plain division would give 1.
        uint32_t c = (channel(x, shift) * w + channel(y, shift) * (255 - w) + 127) / 255;
        out |= c << shift;
    }
    return out;
}

} // namespace

// The row distance comes from pixelRowBytes, because rowBytes carries a flag bit and only part of
// the size.
Surface surfaceOf(const PixMap& pm) {
    Surface s;
    s.pixels = reinterpret_cast<uint32_t*>(pm.baseAddr);
    s.rowPixels = pm.pixelRowBytes / 4;
    s.bounds = pm.bounds;
    return s;
}

GrafPtr currentPort() {
    return gPort;
}

void setError(OSErr err) {
    gError = err;
}

// Intersecting with the pixel bounds keeps writes inside the buffer even when the port rectangle
// or the clip is larger. A missing region does not restrict anything, and if the areas do not meet
// the result is the zero rectangle.
Rect drawableRect(GrafPtr port) {
    IRect r = toI(port->portRect);
    r = sect(r, toI(port->pixMap.bounds));
    if (port->clipRgn)
        r = sect(r, toI((*port->clipRgn)->rgnBBox));
    if (port->visRgn)
        r = sect(r, toI((*port->visRgn)->rgnBBox));
    return toRect(r);
}

bool transfer(const Source& src, const Surface& dst, const IRect& srcRect, const IRect& dstRect,
              const IRect& clipIn, short mode, const TransferColors& colors) {
    // False is returned for an unsupported mode only; having nothing to draw counts as success.
    // ditherCopy is accepted but treated exactly like srcCopy.
    if (mode != srcCopy && mode != srcOr && mode != transparent && mode != ditherCopy)
        return false;
    if (srcRect.empty() || dstRect.empty() || !dst.pixels)
        return true;
    // From here on each destination position lies inside both dstRect and the buffer, so the pixel
    // writes below need no further checks.
    IRect clip = sect(sect(clipIn, dstRect), toI(dst.bounds));
    if (clip.empty())
        return true;
    // 64-bit because an offset times a width can reach about 65535 * 65535, too much for a 32-bit
    // int.
    const int64_t sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    const int64_t dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
    // With black on white the blend gives back the source: (255 * s + 127) / 255 is s. It can
    // therefore be skipped.
    const bool plain = colors.fore == 0x000000 && colors.back == 0xFFFFFF;

    // The source column of every destination column (-1 outside the source).
    std::vector<int> columns(size_t(clip.right - clip.left));
    for (int x = clip.left; x < clip.right; ++x) {
        // Picks one source column by truncation, without averaging. Stretching 4 columns to 8
        // reads 0,0,1,1,2,2,3,3; shrinking 8 to 4 reads 0,2,4,6.
        int sx = srcRect.left + int((x - dstRect.left) * sw / dw);
        // Stored relative to the source's first pixel, ready to index a row. srcRect may reach
        // past the bitmap, and the columns that do are left undrawn.
        columns[size_t(x - clip.left)] =
            sx >= src.bounds.left && sx < src.bounds.right ? sx - src.bounds.left : -1;
    }

    // Source and destination in one buffer (scrolling): read from a copy.
    Source from = src;
    std::vector<uint8_t> copy;
    // The addresses are compared as integers, since ordering pointers into unrelated buffers has
    // no defined result in C++.
    const uintptr_t dstBegin = reinterpret_cast<uintptr_t>(dst.pixels);
    const uintptr_t dstEnd =
        dstBegin + uintptr_t(long(dst.bounds.bottom - dst.bounds.top) * dst.rowPixels * 4);
    const uint8_t* srcEnd = src.base + long(src.bounds.bottom - src.bounds.top) * src.rowBytes;
    // Tests the whole buffers, not the two rectangles, so a copy is also made when the rectangles
    // themselves do not meet. Without it, scrolling down by one row would read each row just after
    // it was overwritten and smear the top row downwards.
    if (reinterpret_cast<uintptr_t>(src.base) < dstEnd &&
        dstBegin < reinterpret_cast<uintptr_t>(srcEnd)) {
        // The copy begins at the same first byte, so bounds and rowBytes still describe it and
        // only the base changes.
        copy.assign(src.base, srcEnd);
        from.base = copy.data();
    }

    // Only the widths have to match. Heights may differ, because the source row is worked out anew
    // for each destination row.
    const bool oneToOne = sw == dw && from.depth == 32;
    for (int y = clip.top; y < clip.bottom; ++y) {
        int sy = srcRect.top + int((y - dstRect.top) * sh / dh);
        // Destination rows with no source row behind them keep their old pixels.
        if (sy < from.bounds.top || sy >= from.bounds.bottom)
            continue;
        const uint8_t* row = from.base + long(sy - from.bounds.top) * from.rowBytes;
        uint32_t* out = pixelAt(dst, clip.left, y);
        const uint32_t* px = reinterpret_cast<const uint32_t*>(row);
        if (oneToOne && plain && (mode == srcCopy || mode == ditherCopy)) {
            // Straight copy of the columns that lie inside the source.
            size_t first = 0, n = columns.size();
            while (first < n && columns[first] < 0)
                ++first;
            size_t last = first;
            while (last < n && columns[last] >= 0)
                ++last;
            // At equal widths the columns rise by one, so the valid ones form a single run.
            // Columns of -1,-1,-1,0,1 give first 3, and copying starts at source column 0. The
            // mask clears the unused top byte.
            for (size_t i = first; i < last; ++i)
                out[i] = px[columns[first] + int(i - first)] & 0xFFFFFF;
            continue;
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            int ix = columns[i];
            if (ix < 0)
                continue;
            if (from.depth == 1) {
                // The leftmost pixel is the highest bit: column 10 is in byte 1, shifted right by
                // 7 - 2 = 5.
                bool set = (row[ix >> 3] >> (7 - (ix & 7))) & 1;
                // Set bits take the foreground colour in each mode. Clear bits are painted only by
                // the copy modes; srcOr and transparent leave the destination showing.
                if (set)
                    out[i] = colors.fore;
                else if (mode == srcCopy || mode == ditherCopy)
                    out[i] = colors.back;
                continue;
            }
            // The top byte is dropped first, or stray bits there would spoil the comparison with
            // the background colour.
            uint32_t s = px[ix] & 0xFFFFFF;
            switch (mode) {
            case transparent:
                // Only an exact match with the background is see-through; a slightly different
                // shade is drawn.
                if (s != colors.back)
                    out[i] = s;
                break;
            case srcOr:
                // The darker the source, the more foreground colour it brings.
                out[i] = blendByChannel(out[i], colors.fore, s);
                break;
            default:
                // Black takes the foreground colour, white the background colour.
                out[i] = plain ? s : blendByChannel(colors.back, colors.fore, s);
                break;
            }
        }
    }
    return true;
}

} // namespace qd

using namespace qd;

namespace {

// Reads gPort without a check, so callers must have tested it for null.
Rect drawClip() {
    return drawableRect(gPort);
}

// Does no clipping: the span must lie inside the surface and x0 must not exceed x1. With op 1 the
// colour is ignored and the low 24 bits are flipped, so a second call restores the pixels.
void fillSpan(const Surface& s, int y, int x0, int x1, uint32_t color, int op) {
    uint32_t* p = s.pixels + long(y - s.bounds.top) * s.rowPixels + (x0 - s.bounds.left);
    if (op == 1) {
        for (int x = x0; x < x1; ++x, ++p)
            *p ^= 0xFFFFFF;
    } else {
        std::fill(p, p + (x1 - x0), color);
    }
}

// Fills r (local coordinates) within the current port's clip. op 0 fill, 1 invert.
void fillRect(const IRect& r, uint32_t color, int op = 0) {
    if (!gPort)
        return;
    // An empty or inside-out r also gives an empty intersection, so it paints nothing.
    IRect c = sect(r, toI(drawClip()));
    if (c.empty())
        return;
    Surface s = surfaceOf(gPort->pixMap);
    for (int y = c.top; y < c.bottom; ++y)
        fillSpan(s, y, c.left, c.right, color, op);
}

uint32_t foreOf(GrafPtr p) {
    return toPixel(p->rgbFgColor);
}

uint32_t backOf(GrafPtr p) {
    return toPixel(p->rgbBkColor);
}

// Paints with the pen's mode: copy and or paint the foreground colour, bic the
// background colour, xor inverts.
void penFill(const IRect& r) {
    if (!gPort)
        return;
    switch (gPort->pnMode) {
    case patXor:
    case srcXor:
        fillRect(r, 0, 1);
        break;
    case patBic:
    case srcBic:
        fillRect(r, backOf(gPort));
        break;
    // Modes not listed above end up here too.
    default:
        fillRect(r, foreOf(gPort));
        break;
    }
}

// The horizontal extent of a rounded rectangle on row y: [left + inset, right - inset).
int cornerInset(const IRect& r, int y, double rx, double ry) {
    if (rx <= 0 || ry <= 0)
        return 0;
    // Measures at the middle of the pixel row, which makes the top and bottom corners mirror each
    // other.
    double cy = y + 0.5;
    double dy = 0;
    if (cy < r.top + ry)
        dy = r.top + ry - cy;
    else if (cy > r.bottom - ry)
        dy = cy - (r.bottom - ry);
    else
        return 0;
    // Solves the ellipse equation for this row. With both radii 8, the top row has dy 7.5 and t
    // about 0.121, so the inset is 8 - 8 * 0.348, rounded to 5; the eighth row has dy 0.5 and
    // inset 0.
    double t = 1.0 - (dy * dy) / (ry * ry);
    double dx = rx - rx * std::sqrt(t > 0 ? t : 0);
    return int(std::lround(dx));
}

enum class Shape { fill, erase, invert };

// Draws row by row, finding each row's ends with cornerInset. ow and oh are the full width and
// height of the corner ovals; passing the rectangle's own size makes an oval. Filling ignores the
// pen mode, while a frame takes its thickness from the pen and honours the xor modes.
void roundRect(const Rect* rp, int ow, int oh, Shape shape, bool frame) {
    if (!gPort || !rp)
        return;
    IRect r = toI(*rp);
    if (r.empty())
        return;
    int w = r.right - r.left, h = r.bottom - r.top;
    // Capped at the rectangle's size so that opposite corners cannot overlap.
    double rx = std::min(ow, w) / 2.0, ry = std::min(oh, h) / 2.0;
    IRect inner{r.top + gPort->pnSize.v, r.left + gPort->pnSize.h, r.bottom - gPort->pnSize.v,
                r.right - gPort->pnSize.h};
    // Shrinking the radii by the pen keeps the frame's thickness through the corner: radius 8 with
    // a pen of 2 leaves an inner radius of 6. At zero or below, cornerInset gives square inner
    // corners.
    double irx = rx - gPort->pnSize.h, iry = ry - gPort->pnSize.v;
    IRect c = sect(r, toI(drawClip()));
    if (c.empty())
        return;
    Surface s = surfaceOf(gPort->pixMap);
    uint32_t color = shape == Shape::erase ? backOf(gPort) : foreOf(gPort);
    int op = shape == Shape::invert ? 1 : 0;
    if (frame && (gPort->pnMode == patXor || gPort->pnMode == srcXor))
        op = 1;
    // Only columns need cutting here, since the loop below already stays within the clip's rows.
    auto span = [&](int y, int x0, int x1) {
        x0 = std::max(x0, c.left);
        x1 = std::min(x1, c.right);
        if (x0 < x1)
            fillSpan(s, y, x0, x1, color, op);
    };
    for (int y = c.top; y < c.bottom; ++y) {
        int d = cornerInset(r, y, rx, ry);
        int x0 = r.left + d, x1 = r.right - d;
        // Rows in the top and bottom bands of the frame have no hole, nor has a frame whose pen
        // fills the whole shape.
        if (!frame || inner.empty() || y < inner.top || y >= inner.bottom) {
            span(y, x0, x1);
            continue;
        }
        int di = cornerInset(inner, y, irx, iry);
        int i0 = inner.left + di, i1 = inner.right - di;
        // The min and max stop the two side pieces from running past the outer edge of the row.
        span(y, x0, std::min(i0, x1));
        span(y, std::max(i1, x0), x1);
    }
}

void warnOnce(const char* what) {
    static int warned = 0;
    // The count is shared by all messages: the first eight warnings are printed, whatever their
    // text, and later ones are dropped.
    if (warned++ < 8)
        std::fprintf(stderr, "QuickDraw: %s\n", what);
}

} // namespace

// Reading the error does not clear it; it stays until the next setError.
OSErr QDError() {
    return gError;
}

// ---- rectangles and points ----

void SetRect(Rect* r, short left, short top, short right, short bottom) {
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
}

void OffsetRect(Rect* r, short dh, short dv) {
    r->left += dh;
    r->right += dh;
    r->top += dv;
    r->bottom += dv;
}

// Negative amounts grow the rectangle. One that closes up becomes all zeros: 0 to 10 inset by 5
// has left and right both 5, so it collapses.
void InsetRect(Rect* r, short dh, short dv) {
    r->left += dh;
    r->right -= dh;
    r->top += dv;
    r->bottom -= dv;
    if (r->left >= r->right || r->top >= r->bottom)
        *r = Rect{0, 0, 0, 0};
}

// Rectangles that merely touch do not intersect, and the result is then all zeros. The result may
// be one of the inputs, as it is written last.
Boolean SectRect(const Rect* a, const Rect* b, Rect* result) {
    IRect r = sect(toI(*a), toI(*b));
    *result = toRect(r);
    return !r.empty();
}

// An empty rectangle adds nothing. Without these tests an all-zero one would stretch the union to
// the origin.
void UnionRect(const Rect* a, const Rect* b, Rect* result) {
    if (EmptyRect(a)) {
        *result = *b;
        return;
    }
    if (EmptyRect(b)) {
        *result = *a;
        return;
    }
    Rect r{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
           std::max(a->right, b->right)};
    *result = r;
}

// Right and bottom are outside: a rectangle from 0 to 10 holds 9 but not 10. GetCPixel relies on
// this to stay within its buffer.
Boolean PtInRect(Point pt, const Rect* r) {
    return pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

Boolean EqualRect(const Rect* a, const Rect* b) {
    return a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

Boolean EmptyRect(const Rect* r) {
    return r->bottom <= r->top || r->right <= r->left;
}

void SetPt(Point* pt, short h, short v) {
    pt->h = h;
    pt->v = v;
}

Boolean EqualPt(Point a, Point b) {
    return a.h == b.h && a.v == b.v;
}

void AddPt(Point src, Point* dst) {
    dst->h += src.h;
    dst->v += src.v;
}

void SubPt(Point src, Point* dst) {
    dst->h -= src.h;
    dst->v -= src.v;
}

// Global here means counted from the first pixel of the port's buffer. With bounds.left at -20,
// local 5 becomes 25. GlobalToLocal is the exact reverse.
void LocalToGlobal(Point* pt) {
    if (!gPort)
        return;
    pt->h -= gPort->pixMap.bounds.left;
    pt->v -= gPort->pixMap.bounds.top;
}

void GlobalToLocal(Point* pt) {
    if (!gPort)
        return;
    pt->h += gPort->pixMap.bounds.left;
    pt->v += gPort->pixMap.bounds.top;
}

// ---- regions ----

RgnHandle NewRgn() {
    // The cleared block makes a new region start out empty; nil comes back when the handle cannot
    // be made.
    auto h = reinterpret_cast<RgnHandle>(NewHandleClear(sizeof(MacRegion)));
    if (h)
        (*h)->rgnSize = sizeof(MacRegion);
    return h;
}

void DisposeRgn(RgnHandle rgn) {
    DisposeHandle(reinterpret_cast<Handle>(rgn));
}

// Every empty rectangle is stored as zeros, so empty regions have a single form.
void RectRgn(RgnHandle rgn, const Rect* r) {
    if (!rgn)
        return;
    (*rgn)->rgnBBox = EmptyRect(r) ? Rect{0, 0, 0, 0} : *r;
}

void SetRectRgn(RgnHandle rgn, short left, short top, short right, short bottom) {
    Rect r{top, left, bottom, right};
    RectRgn(rgn, &r);
}

void SetEmptyRgn(RgnHandle rgn) {
    if (rgn)
        (*rgn)->rgnBBox = Rect{0, 0, 0, 0};
}

void CopyRgn(RgnHandle src, RgnHandle dst) {
    if (src && dst)
        (*dst)->rgnBBox = (*src)->rgnBBox;
}

void OffsetRgn(RgnHandle rgn, short dh, short dv) {
    // An empty region is not moved, which keeps its box at zero.
    if (rgn && !EmptyRect(&(*rgn)->rgnBBox))
        OffsetRect(&(*rgn)->rgnBBox, dh, dv);
}

void SectRgn(RgnHandle a, RgnHandle b, RgnHandle result) {
    if (!a || !b || !result)
        return;
    // Worked out in a local, so result may be the same region as a or b.
    Rect r;
    SectRect(&(*a)->rgnBBox, &(*b)->rgnBBox, &r);
    (*result)->rgnBBox = r;
}

Boolean EmptyRgn(RgnHandle rgn) {
    return !rgn || EmptyRect(&(*rgn)->rgnBBox);
}

Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds) {
    *bounds = rgn ? (*rgn)->rgnBBox : Rect{0, 0, 0, 0};
    return bounds;
}

// ---- the current port ----

void SetPort(GrafPtr p) {
    // Null is allowed and turns the drawing calls into no-ops.
    gPort = p;
}

void GetPort(GrafPtr* p) {
    *p = gPort;
}

// Renumbers the coordinates without moving a pixel: the port rectangle, pixel bounds and visible
// region shift together. The clip region keeps its numbers, so it covers other pixels afterwards.
// Going from origin 0 to h 10, local column 10 is now where column 0 was, and a clip starting at 0
// begins ten columns left of the port.
void SetOrigin(short h, short v) {
    if (!gPort)
        return;
    short dh = short(h - gPort->portRect.left), dv = short(v - gPort->portRect.top);
    OffsetRect(&gPort->portRect, dh, dv);
    OffsetRect(&gPort->pixMap.bounds, dh, dv);
    OffsetRgn(gPort->visRgn, dh, dv);
}

// An empty rectangle leaves an empty clip, and drawing then has no effect.
void ClipRect(const Rect* r) {
    if (gPort)
        RectRgn(gPort->clipRgn, r);
}

// Copies the box into the caller's region, so it can be kept and given back to SetClip after the
// clip has changed.
void GetClip(RgnHandle rgn) {
    if (gPort)
        CopyRgn(gPort->clipRgn, rgn);
}

void SetClip(RgnHandle rgn) {
    if (gPort)
        CopyRgn(rgn, gPort->clipRgn);
}

Rect* GetPortBounds(CGrafPtr p, Rect* bounds) {
    *bounds = p ? p->portRect : Rect{0, 0, 0, 0};
    return bounds;
}

PixMapHandle GetPortPixMap(CGrafPtr p) {
    return p ? p->portPixMap : nil;
}

// Returns the port's PixMap under the BitMap type. CopyBits tells the two apart by the high bit of
// rowBytes, and recognises the current port by this very address, so a copy of the structure would
// lose the port's clip.
const BitMap* GetPortBitMapForCopyBits(CGrafPtr p) {
    return p ? reinterpret_cast<const BitMap*>(&p->pixMap) : nil;
}

RgnHandle GetPortClipRegion(CGrafPtr p, RgnHandle clip) {
    if (p)
        CopyRgn(p->clipRgn, clip);
    return clip;
}

// ---- colours ----

void RGBForeColor(const RGBColor* c) {
    if (gPort)
        gPort->rgbFgColor = *c;
}

void RGBBackColor(const RGBColor* c) {
    if (gPort)
        gPort->rgbBkColor = *c;
}

void GetForeColor(RGBColor* c) {
    *c = gPort ? gPort->rgbFgColor : RGBColor{0, 0, 0};
}

void GetBackColor(RGBColor* c) {
    *c = gPort ? gPort->rgbBkColor : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
}

namespace {

RGBColor oldStyleColor(long color) {
    switch (color) {
    case whiteColor:
        return {0xFFFF, 0xFFFF, 0xFFFF};
    case redColor:
        return {0xFFFF, 0, 0};
    case greenColor:
        return {0, 0xFFFF, 0};
    case blueColor:
        return {0, 0, 0xFFFF};
    case cyanColor:
        return {0, 0xFFFF, 0xFFFF};
    case magentaColor:
        return {0xFFFF, 0, 0xFFFF};
    case yellowColor:
        return {0xFFFF, 0xFFFF, 0};
    // Black itself and any unknown value.
    default:
        return {0, 0, 0};
    }
}

} // namespace

void ForeColor(long color) {
    RGBColor c = oldStyleColor(color);
    RGBForeColor(&c);
}

void BackColor(long color) {
    RGBColor c = oldStyleColor(color);
    RGBBackColor(&c);
}

// Answers white when there is no port or the point is outside the pixels. The clip does not matter
// for reading.
void GetCPixel(short h, short v, RGBColor* color) {
    *color = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    if (!gPort)
        return;
    Point pt{v, h};
    if (!PtInRect(pt, &gPort->pixMap.bounds))
        return;
    Surface s = surfaceOf(gPort->pixMap);
    *color = toRGB(s.pixels[long(v - s.bounds.top) * s.rowPixels + (h - s.bounds.left)]);
}

void SetCPixel(short h, short v, const RGBColor* color) {
    // Goes through fillRect, so the clip applies but the pen's size and mode do not.
    fillRect(IRect{v, h, v + 1, h + 1}, toPixel(*color));
}

// ---- pen and shapes ----

void PenNormal() {
    if (!gPort)
        return;
    gPort->pnSize = Point{1, 1};
    gPort->pnMode = patCopy;
}

void PenSize(short width, short height) {
    // Point lists v before h, hence height first.
    if (gPort)
        gPort->pnSize = Point{height, width};
}

void PenMode(short mode) {
    if (gPort)
        gPort->pnMode = mode;
}

void GetPen(Point* pt) {
    *pt = gPort ? gPort->pnLoc : Point{0, 0};
}

void MoveTo(short h, short v) {
    if (gPort)
        gPort->pnLoc = Point{v, h};
}

void Move(short dh, short dv) {
    if (gPort)
        gPort->pnLoc = Point{short(gPort->pnLoc.v + dv), short(gPort->pnLoc.h + dh)};
}

void LineTo(short h, short v) {
    if (!gPort)
        return;
    int x0 = gPort->pnLoc.h, y0 = gPort->pnLoc.v;
    int pw = gPort->pnSize.h, ph = gPort->pnSize.v;
    // The pen moves even when it is hidden or has no size, so the next line starts from the right
    // place.
    gPort->pnLoc = Point{v, h};
    if (pw <= 0 || ph <= 0 || gPort->pnVis < 0)
        return;
    int x1 = h, y1 = v;
    // One rectangle covers a straight line, so under xor each pixel is inverted just once even
    // with a wide pen.
    if (x0 == x1 || y0 == y1) {
        // The pen hangs below and to the right of the line.
        penFill(IRect{std::min(y0, y1), std::min(x0, x1), std::max(y0, y1) + ph,
                      std::max(x0, x1) + pw});
        return;
    }
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
    // Bresenham's line, with dy held negative. From 0,0 to 4,2 the error starts at 4 - 2 = 2 and
    // the pen visits (0,0), (1,1), (2,1), (3,2), (4,2).
    int err = dx + dy;
    for (;;) {
        penFill(IRect{y0, x0, y0 + ph, x0 + pw});
        if (x0 == x1 && y0 == y1)
            break;
        // Both tests use this one value, taken before either changes err, so a step can move in x
        // and y together.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += stepX;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += stepY;
        }
    }
}

void Line(short dh, short dv) {
    if (gPort)
        LineTo(short(gPort->pnLoc.h + dh), short(gPort->pnLoc.v + dv));
}

void EraseRect(const Rect* r) {
    if (gPort && r)
        fillRect(toI(*r), backOf(gPort));
}

void PaintRect(const Rect* r) {
    if (gPort && r)
        penFill(toI(*r));
}

// The second argument is not used: the fill is solid foreground whatever the pen mode, where
// PaintRect follows the mode.
void FillRect(const Rect* r, const void*) {
    if (gPort && r)
        fillRect(toI(*r), foreOf(gPort));
}

void InvertRect(const Rect* r) {
    if (gPort && r)
        fillRect(toI(*r), 0, 1);
}

void FrameRect(const Rect* rp) {
    if (!gPort || !rp || gPort->pnVis < 0)
        return;
    IRect r = toI(*rp);
    int pw = gPort->pnSize.h, ph = gPort->pnSize.v;
    if (r.empty() || pw <= 0 || ph <= 0)
        return;
    // When the bars would meet or overlap there is no hole, so the whole rectangle is painted
    // once: a pen of 2 fills anything up to 4 wide.
    if (r.right - r.left <= 2 * pw || r.bottom - r.top <= 2 * ph) {
        penFill(r);
        return;
    }
    penFill(IRect{r.top, r.left, r.top + ph, r.right});
    penFill(IRect{r.bottom - ph, r.left, r.bottom, r.right});
    // The side bars run only between the top and bottom ones. No pixel is painted twice, which
    // would undo an xor frame at the corners.
    penFill(IRect{r.top + ph, r.left, r.bottom - ph, r.left + pw});
    penFill(IRect{r.top + ph, r.right - pw, r.bottom - ph, r.right});
}

// An oval is a rounded rectangle whose corner ovals are as large as the rectangle itself.
void EraseOval(const Rect* r) {
    if (r)
        roundRect(r, r->right - r->left, r->bottom - r->top, Shape::erase, false);
}

void PaintOval(const Rect* r) {
    if (r)
        roundRect(r, r->right - r->left, r->bottom - r->top, Shape::fill, false);
}

void FrameOval(const Rect* r) {
    if (r)
        roundRect(r, r->right - r->left, r->bottom - r->top, Shape::fill, true);
}

void EraseRoundRect(const Rect* r, short ow, short oh) {
    roundRect(r, ow, oh, Shape::erase, false);
}

void PaintRoundRect(const Rect* r, short ow, short oh) {
    roundRect(r, ow, oh, Shape::fill, false);
}

void FrameRoundRect(const Rect* r, short ow, short oh) {
    roundRect(r, ow, oh, Shape::fill, true);
}

void EraseRgn(RgnHandle rgn) {
    if (rgn)
        EraseRect(&(*rgn)->rgnBBox);
}

void PaintRgn(RgnHandle rgn) {
    if (rgn)
        PaintRect(&(*rgn)->rgnBBox);
}

// ---- bit transfer ----

void CopyBits(const BitMap* src, const BitMap* dst, const Rect* srcRect, const Rect* dstRect,
              short mode, RgnHandle maskRgn) {
    if (!src || !dst || !srcRect || !dstRect || !src->baseAddr || !dst->baseAddr)
        return;
    // The high bit of rowBytes marks a 32-bit PixMap; a destination without it is refused.
    if (!(dst->rowBytes & 0x8000)) {
        warnOnce("CopyBits into a 1-bit bitmap is not supported");
        return;
    }
    Source s;
    s.base = reinterpret_cast<const uint8_t*>(src->baseAddr);
    s.bounds = toI(src->bounds);
    if (src->rowBytes & 0x8000) {
        const auto* pm = reinterpret_cast<const PixMap*>(src);
        s.rowBytes = pm->pixelRowBytes;
        s.depth = 32;
    } else {
        // The mask strips the two top bits, leaving the byte count of a 1-bit row.
        s.rowBytes = src->rowBytes & 0x3FFF;
        s.depth = 1;
    }
    const auto* dpm = reinterpret_cast<const PixMap*>(dst);
    Surface d = surfaceOf(*dpm);
    IRect clip = toI(dpm->bounds);
    TransferColors colors;
    if (gPort) {
        colors.fore = foreOf(gPort);
        colors.back = backOf(gPort);
        // The port's clip counts only when the destination is the current port's own pixel map.
        // Any other destination is limited by its bounds and the mask alone, though the current
        // port's colours still apply.
        if (dpm == &gPort->pixMap)
            clip = sect(clip, toI(drawClip()));
    }
    // The mask is in destination coordinates, and only its bounding box is used.
    if (maskRgn)
        clip = sect(clip, toI((*maskRgn)->rgnBBox));
    if (!transfer(s, d, toI(*srcRect), toI(*dstRect), clip, mode, colors))
        warnOnce("CopyBits: only srcCopy, srcOr, transparent and ditherCopy are supported");
}
