// How the menu bar lays out its titles and a pulled-down menu its items.
#pragma once

#include "AppearancePixels.h"
#include "UAppearance.h"

#include <vector>

namespace UAppearance::detail {

constexpr int kMenuBarLeft = 6;     // before the first title
constexpr int kMenuTitlePad = 9;    // on each side of a title
constexpr int kMenuItemHeight = 20; // an item; a separator is kMenuSeparatorHeight
constexpr int kMenuSeparatorHeight = 9;
constexpr int kMenuMargin = 4; // inside the menu's frame, all round

// The titles' rectangles, left to right, for titles `titleWidths` wide.
std::vector<IRect> layoutMenuTitles(const IRect& bar, const std::vector<int>& titleWidths);
// The items' rectangles, stacked down the menu `frame`.
std::vector<IRect> menuItemRects(const IRect& frame, const std::vector<MenuItem>& items);

} // namespace UAppearance::detail
