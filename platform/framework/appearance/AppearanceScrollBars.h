// Where a scroll bar's parts lie, shared by its drawing and its hit-testing.
#pragma once

#include "AppearancePixels.h"

namespace UAppearance::detail {

constexpr int kMinThumbLength = 16; // a track shorter than this shows no thumb

struct ScrollGeometry {
    bool vertical; // taller than wide (a square counts as vertical)
    IRect up, down, track, thumb;
    bool thumbShown; // false when nothing scrolls or the track is too short
};

// The arrows at the two ends, the track between them and the thumb in it: its length
// in proportion to viewSize over contentSize (at least kMinThumbLength), its offset in
// proportion to `value` (clamped to 0 .. contentSize - viewSize).
ScrollGeometry scrollGeometry(const IRect& f, SInt32 value, SInt32 viewSize, SInt32 contentSize);

} // namespace UAppearance::detail
