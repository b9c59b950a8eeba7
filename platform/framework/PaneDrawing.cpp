// What each pane draws. Panes keep geometry and state; the look is drawn here.
#include "LControl.h"
#include "LPanes.h"
#include "PaneText.h"

#include <QuickDraw.h>

#include <algorithm>

namespace PP {

SInt16 TextLineHeight(SInt16 inTextSize) {
    return SInt16(inTextSize + inTextSize / 3 + 1);
}

SInt32 TextHeight(SInt16 inWidth, std::string_view inText, SInt16 inTextSize) {
    // An average glyph of 0.6 em; words wrap at the frame's width, CR breaks lines.
    SInt32 perLine = std::max<SInt32>(1, (std::max<SInt16>(inWidth, 1) * 10) / (inTextSize * 6));
    SInt32 lines = 0;
    size_t start = 0;
    while (start <= inText.size()) {
        size_t end = inText.find('\r', start);
        if (end == std::string_view::npos)
            end = inText.size();
        SInt32 len = SInt32(end - start);
        lines += std::max<SInt32>(1, (len + perLine - 1) / perLine);
        start = end + 1;
    }
    return lines * TextLineHeight(inTextSize);
}

void PaintFrame(const Rect& inRect, UInt32 inColor, bool inFrameOnly) {
    RGBColor c{UInt16(((inColor >> 16) & 0xFF) * 0x101), UInt16(((inColor >> 8) & 0xFF) * 0x101),
               UInt16((inColor & 0xFF) * 0x101)};
    RGBColor saved;
    GetForeColor(&saved);
    RGBForeColor(&c);
    if (inFrameOnly)
        FrameRect(&inRect);
    else
        PaintRect(&inRect);
    RGBForeColor(&saved);
}

} // namespace PP

void LPushButton::DrawSelf() {}
void LRadioButton::DrawSelf() {}
void LTabsControl::DrawSelf() {}
void LCaption::DrawSelf() {}
void LEditField::DrawSelf() {}
void LTextEditView::DrawSelf() {}
void LScrollerView::DrawSelf() {}
void LGroupBox::DrawSelf() {}
void LPicture::DrawSelf() {}
void LIconPane::DrawSelf() {}
