// Scroll bars: geometry, drawing, hit-testing and thumb dragging.
#include "AppearancePalette.h"
#include "AppearancePort.h"
#include "AppearanceScrollBars.h"
#include "UAppearance.h"

#include <cstdint>

namespace UAppearance {
using namespace detail;

// Lays out the parts along the longer side, which drawing, hit-testing and dragging all take from
// here, so they agree on where the thumb is.
ScrollGeometry detail::scrollGeometry(const IRect& f, SInt32 value, SInt32 viewSize,
                                      SInt32 contentSize) {
    ScrollGeometry g{};
    g.vertical = (f.bottom - f.top) >= (f.right - f.left);
    int length = g.vertical ? f.bottom - f.top : f.right - f.left;
    // A bar too short for two full arrows splits its length between them: if the half is the
    // smaller, a length of 21 gives two arrows of 10 and a track of 1.
    int arrow = std::min(kScrollBarWidth - 1, length / 2);
    if (g.vertical) {
        g.up = {f.top, f.left, f.top + arrow, f.right};
        g.down = {f.bottom - arrow, f.left, f.bottom, f.right};
        g.track = {f.top + arrow, f.left, f.bottom - arrow, f.right};
    } else {
        g.up = {f.top, f.left, f.bottom, f.left + arrow};
        g.down = {f.top, f.right - arrow, f.bottom, f.right};
        g.track = {f.top, f.left + arrow, f.bottom, f.right - arrow};
    }
    int trackLen = std::max(0, length - 2 * arrow);
    SInt32 maxValue = std::max<SInt32>(0, contentSize - viewSize);
    g.thumbShown = maxValue > 0 && trackLen >= kMinThumbLength;
    // The thumb stays an all-zero rectangle here, so callers must check thumbShown before using
    // it. Returning now also keeps a maxValue of 0 away from the division below.
    if (!g.thumbShown)
        return g;
    // With a track of 170, a view of 100 and content of 400, the thumb is 170 * 100 / 400 = 42
    // long. At value 150 of a maximum 300 its offset is (170 - 42) * 150 / 300 = 64. The products
    // are taken in 64 bits because a long document could overflow 32.
    int thumbLen = std::max(kMinThumbLength,
                            int(int64_t(trackLen) * viewSize / std::max<SInt32>(contentSize, 1)));
    thumbLen = std::min(thumbLen, trackLen);
    SInt32 v = std::clamp<SInt32>(value, 0, maxValue);
    int offset = int(int64_t(trackLen - thumbLen) * v / maxValue);
    if (g.vertical)
        g.thumb = {g.track.top + offset, f.left, g.track.top + offset + thumbLen, f.right};
    else
        g.thumb = {f.top, g.track.left + offset, f.bottom, g.track.left + offset + thumbLen};
    return g;
}

void DrawScrollBar(const Rect& frame, SInt32 value, SInt32 viewSize, SInt32 contentSize,
                   SInt16 pressedPart, UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect f = qd::toI(frame);
    ScrollGeometry g = scrollGeometry(f, value, viewSize, contentSize);
    // A bar with nothing to scroll is drawn like a disabled one: grey arrows and no thumb.
    bool off = (state & kStateDisabled) || !g.thumbShown;
    fillRect(c, f, kTrack);
    if (g.vertical)
        fillRect(c, {f.top, f.left, f.bottom, f.left + 1}, 0xE0E0E0);
    else
        fillRect(c, {f.top, f.left, f.top + 1, f.right}, 0xE0E0E0);
    // `towardsStart` flips the sign of d and so the direction of the tip. For the vertical up
    // arrow d is -1, which puts the base at cy + 2 and the tip at cy - 2.
    auto arrow = [&](const IRect& a, bool towardsStart, bool down) {
        if (down)
            fillRect(c, a, 0xDADADA);
        uint32_t color = off ? 0xC4C4C4 : 0x5E5E5E;
        float cx = (a.left + a.right) / 2.0f, cy = (a.top + a.bottom) / 2.0f;
        float d = towardsStart ? -1 : 1;
        if (g.vertical)
            paintTriangle(c, cx - 3.5f, cy - 2 * d, cx + 3.5f, cy - 2 * d, cx, cy + 2 * d, color);
        else
            paintTriangle(c, cx - 2 * d, cy - 3.5f, cx - 2 * d, cy + 3.5f, cx + 2 * d, cy, color);
    };
    arrow(g.up, true, pressedPart == kPartUpArrow && !off);
    arrow(g.down, false, pressedPart == kPartDownArrow && !off);
    if (g.vertical) {
        fillRect(c, {g.up.bottom - 1, f.left + 1, g.up.bottom, f.right}, 0xE6E6E6);
        fillRect(c, {g.down.top, f.left + 1, g.down.top + 1, f.right}, 0xE6E6E6);
    } else {
        fillRect(c, {f.top + 1, g.up.right - 1, f.bottom, g.up.right}, 0xE6E6E6);
        fillRect(c, {f.top + 1, g.down.left, f.bottom, g.down.left + 1}, 0xE6E6E6);
    }
    if (!off) {
        // The side with the edge line is inset by 4 and the other by 3, so that 3 pixels of track
        // show on both sides of the thumb.
        IRect t = g.vertical ? IRect{g.thumb.top + 2, f.left + 4, g.thumb.bottom - 2, f.right - 3}
                             : IRect{f.top + 4, g.thumb.left + 2, f.bottom - 3, g.thumb.right - 2};
        uint32_t color = pressedPart == kPartThumb ? kThumbPressed : kThumb;
        float radius = (g.vertical ? t.right - t.left : t.bottom - t.top) / 2.0f;
        paintRoundRect(c, t, radius, color, color);
    }
}

// Answers from the geometry alone, as it takes no state; a caller that disables the bar has to
// check that itself.
ScrollBarPart ScrollBarPartAt(const Rect& frame, SInt32 value, SInt32 viewSize, SInt32 contentSize,
                              Point where) {
    IRect f = qd::toI(frame);
    if (!inside(f, where))
        return kPartNone;
    ScrollGeometry g = scrollGeometry(f, value, viewSize, contentSize);
    // Without a thumb even the arrows take no hits, in keeping with their grey drawing.
    if (!g.thumbShown)
        return kPartNone;
    if (inside(g.up, where))
        return kPartUpArrow;
    if (inside(g.down, where))
        return kPartDownArrow;
    if (inside(g.thumb, where))
        return kPartThumb;
    // What remains is track, so the thumb's leading edge decides. With a thumb from 80 to 122 in a
    // vertical bar, a click at 79 pages up and one at 122 pages down.
    bool before = g.vertical ? where.v < g.thumb.top : where.h < g.thumb.left;
    return before ? kPartPageUp : kPartPageDown;
}

// Works from the whole distance between `from` and `to`, so startValue must be the value when the
// drag began. Passing the last result back with the same `from` would count the movement twice.
SInt32 ScrollBarDragValue(const Rect& frame, SInt32 startValue, SInt32 viewSize, SInt32 contentSize,
                          Point from, Point to) {
    IRect f = qd::toI(frame);
    ScrollGeometry g = scrollGeometry(f, startValue, viewSize, contentSize);
    SInt32 maxValue = std::max<SInt32>(0, contentSize - viewSize);
    if (!g.thumbShown)
        return std::clamp<SInt32>(startValue, 0, maxValue);
    int trackLen = g.vertical ? g.track.bottom - g.track.top : g.track.right - g.track.left;
    int thumbLen = g.vertical ? g.thumb.bottom - g.thumb.top : g.thumb.right - g.thumb.left;
    int travel = trackLen - thumbLen;
    int moved = g.vertical ? to.v - from.v : to.h - from.h;
    // A thumb that fills its track has nowhere to go, and the division below needs a travel above
    // zero.
    if (travel <= 0)
        return std::clamp<SInt32>(startValue, 0, maxValue);
    // Pixels moved scale up by maxValue over travel: with a travel of 128 and a maximum of 300,
    // moving 32 pixels adds 75, so 150 becomes 225. Dragging past either end is held to the range
    // by the clamp that follows.
    int64_t v =
        int64_t(std::clamp<SInt32>(startValue, 0, maxValue)) + int64_t(moved) * maxValue / travel;
    return SInt32(std::clamp<int64_t>(v, 0, maxValue));
}

} // namespace UAppearance
