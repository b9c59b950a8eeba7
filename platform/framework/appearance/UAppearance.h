// The look of the framework's controls: one consistent, flat modern style that still
// reads as a Mac program. Every function draws into the current QuickDraw port, in its
// local coordinates, clipped to the port's clip region, and restores the port's pen,
// colours and text settings before it returns. Panes call these from DrawSelf with
// their CalcLocalFrameRect frame.
//
// Texts are MacRoman bytes; a carriage return (0x0D) breaks a line.
#pragma once

#include <MacTypes.h>

#include <string_view>
#include <vector>

namespace UAppearance {

// Drawing state, or-ed together.
enum : UInt16 {
    kStateNormal = 0,
    kStateDisabled = 0x01, // the control is disabled: drawn greyed out
    kStatePressed = 0x02,  // the mouse is down inside it (tracking)
    kStateInactive = 0x04, // its window is not the active one
    kStateFocused = 0x08,  // it holds the keyboard focus: a focus ring around it
    kStateDefault = 0x10   // the default button of its window (Return presses it)
};

enum Justification : SInt16 { kJustLeft = 0, kJustCenter = 1, kJustRight = -1 };

struct TextStyle {
    SInt16 size = 12; // points
    bool bold = false;
    Justification just = kJustLeft;
};

// A Str255 as a view of its bytes.
inline std::string_view PStr(ConstStr255Param s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s + 1), s[0]) : std::string_view();
}

// Metrics that layouts and panes may rely on.
constexpr SInt16 kPushButtonHeight = 20;
constexpr SInt16 kRadioButtonSize = 14; // the round box; the title follows it
constexpr SInt16 kTabHeight = 24;
constexpr SInt16 kScrollBarWidth = 15;
constexpr SInt16 kMenuBarHeight = 20;
constexpr SInt16 kFocusRingWidth = 3; // drawn outside the frame it surrounds

// Window content background; the panes sit on it.
void DrawWindowBackground(const Rect& frame, UInt16 state = kStateNormal);

// Push button with a centred title. kStateDefault adds the default ring (inside frame).
void DrawPushButton(const Rect& frame, std::string_view title, UInt16 state);

// Radio button: the round box at the left, vertically centred, then the title.
void DrawRadioButton(const Rect& frame, std::string_view title, bool on, UInt16 state);

// Tabs control: a row of tabs along the top of `frame` and the panel frame below them.
// `selected` is the control's value (1 to titles.size(), anything else selects none);
// `pressed` the tab under a mouse down (0: none).
void DrawTabs(const Rect& frame, const std::vector<std::string_view>& titles, SInt32 selected,
              SInt32 pressed, UInt16 state);
// The rectangle of tab `index` (1-based) as DrawTabs lays it out; empty when out of range.
Rect TabRect(const Rect& frame, const std::vector<std::string_view>& titles, SInt32 index);
// The tab (1-based) under `where`, or 0.
SInt32 TabAt(const Rect& frame, const std::vector<std::string_view>& titles, Point where);
// The panel area below the tabs, where the pages go.
Rect TabsContentRect(const Rect& frame);

// Group box: a framed area with its title set into the top edge.
void DrawGroupBox(const Rect& frame, std::string_view title, UInt16 state);

// Static text and captions: wrapped at word boundaries to the frame's width, cut at its
// bottom, no background (the window's shows through).
void DrawStaticText(const Rect& frame, std::string_view text, const TextStyle& style, UInt16 state);

// Single-line edit field: white well with an inset border; the selection [selStart,
// selEnd) highlighted, or a caret at selStart when the two are equal and `caret` is set.
void DrawEditField(const Rect& frame, std::string_view text, SInt32 selStart, SInt32 selEnd,
                   bool caret, UInt16 state);

// Multi-line text view (no scroll bar): the text wrapped to the frame's width, scrolled
// up by `scrollTop` pixels, on a white background.
void DrawTextView(const Rect& frame, std::string_view text, SInt32 scrollTop,
                  const TextStyle& style, UInt16 state);
// Height in pixels of `text` wrapped to `width` as DrawTextView draws it.
SInt32 TextViewHeight(SInt16 width, std::string_view text, const TextStyle& style);
// Height of one line in that style (a scroll bar's arrow step).
SInt16 LineHeight(const TextStyle& style);

// Vertical or horizontal (by the frame's shape) scroll bar for a view of `viewSize`
// pixels over content of `contentSize` pixels, scrolled to `value` (0 to contentSize -
// viewSize). `pressedPart` is a ScrollBarPart under a mouse down, or kPartNone.
enum ScrollBarPart : SInt16 {
    kPartNone = 0,
    kPartUpArrow = 20,
    kPartDownArrow = 21,
    kPartPageUp = 22,
    kPartPageDown = 23,
    kPartThumb = 129
};
void DrawScrollBar(const Rect& frame, SInt32 value, SInt32 viewSize, SInt32 contentSize,
                   SInt16 pressedPart, UInt16 state);
ScrollBarPart ScrollBarPartAt(const Rect& frame, SInt32 value, SInt32 viewSize, SInt32 contentSize,
                              Point where);
// The value that puts the thumb where a drag that started at `from` (on the thumb,
// at value `startValue`) has reached `to`; clamped to the valid range.
SInt32 ScrollBarDragValue(const Rect& frame, SInt32 startValue, SInt32 viewSize, SInt32 contentSize,
                          Point from, Point to);

// The menu bar strip across the top of a window; `highlighted` (1-based, 0: none) is
// the menu being pulled down. Titles are laid out left to right after a small margin.
void DrawMenuBar(const Rect& frame, const std::vector<std::string_view>& titles, SInt32 highlighted,
                 UInt16 state);
Rect MenuTitleRect(const Rect& frame, const std::vector<std::string_view>& titles, SInt32 index);
SInt32 MenuTitleAt(const Rect& frame, const std::vector<std::string_view>& titles, Point where);

// A pulled-down menu. An empty title is a separator line; `keys` holds each item's
// command-key character (0: none).
struct MenuItem {
    std::string_view title;
    char key = 0;
    bool enabled = true;
};
Rect MenuFrame(Point topLeft, const std::vector<MenuItem>& items); // where DrawMenu draws
void DrawMenu(const Rect& frame, const std::vector<MenuItem>& items, SInt32 highlighted);
SInt32 MenuItemAt(const Rect& frame, const std::vector<MenuItem>& items, Point where);

// The keyboard focus ring, drawn just outside `frame`.
void DrawFocusRing(const Rect& frame);

// The note icon of an alert (32 by 32 at the frame's top left).
void DrawNoteIcon(const Rect& frame);

} // namespace UAppearance
