// How a tabs control lays out its row of tabs.
#pragma once

#include "AppearancePixels.h"

#include <vector>

namespace UAppearance::detail {

constexpr int kTabPad = 12; // room on each side of a title
// Squeezed tabs keep at least this much room between a title and the tab's edges.
constexpr int kTabMinPad = 6;
constexpr int kTabSegmentHeight = 22;

// The tabs' rectangles for titles `titleWidths` wide, as one row centred along the top
// of `frame`. A row too wide for the frame shrinks the room around every title alike,
// down to kTabMinPad; past that every tab gets an equal share.
std::vector<IRect> layoutTabs(const IRect& frame, const std::vector<int>& titleWidths);

} // namespace UAppearance::detail
