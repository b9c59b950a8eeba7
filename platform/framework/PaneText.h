// Text measures and simple painting shared by the panes.
#pragma once

#include <MacTypes.h>

#include <string_view>

namespace PP {
SInt16 TextLineHeight(SInt16 inTextSize);
// Height of a text wrapped to inWidth as the text view draws it.
SInt32 TextHeight(SInt16 inWidth, std::string_view inText, SInt16 inTextSize);
// Fills (or frames) a rectangle of the current port in a 0x00RRGGBB colour.
void PaintFrame(const Rect& inRect, UInt32 inColor, bool inFrameOnly);
void DrawWindowBackground(const Rect& inRect);
// Scroll bar geometry as the look draws it.
enum : SInt16 {
    kBarNone = 0,
    kBarUpArrow = 20,
    kBarDownArrow = 21,
    kBarPageUp = 22,
    kBarPageDown = 23,
    kBarThumb = 129
};
SInt16 ScrollBarPart(const Rect& inBar, SInt32 inValue, SInt32 inViewSize, SInt32 inContentSize,
                     Point inWhere);
SInt32 ScrollBarDrag(const Rect& inBar, SInt32 inStartValue, SInt32 inViewSize,
                     SInt32 inContentSize, Point inFrom, Point inTo);
} // namespace PP
