// Push buttons and radio buttons.
#include "AppearancePalette.h"
#include "AppearancePort.h"
#include "AppearanceText.h"

namespace UAppearance {
using namespace detail;

namespace {

struct ButtonColors {
    uint32_t top, bottom, border, text;
};

// A push button's colours: [default button][normal, pressed, disabled].
constexpr ButtonColors kPushButton[2][3] = {
    {{kFaceTop, kFaceBottom, kBorder, kText},
     {kFacePressed, kFacePressed, kBorder, kText},
     {kFaceDisabled, kFaceDisabled, kBorderDisabled, kTextDisabled}},
    {{kAccentTop, kAccentBottom, kAccentBorder, kWhite},
     {kAccentPressed, kAccentPressed, kAccentBorder, kWhite},
     {kAccentDisabled, kAccentDisabled, kAccentDisabled, kWhite}},
};

} // namespace

// Paints from back to front: shadow, face, border, title, then the focus ring. StPortState puts
// back the font and colours that the title changes.
void DrawPushButton(const Rect& frame, std::string_view title, UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect r = qd::toI(frame);
    bool off = state & kStateDisabled;
    // A default button in an inactive state loses its accent and takes the plain row of the table.
    bool accent = (state & kStateDefault) && !(state & kStateInactive);
    bool pressed = (state & kStatePressed) && !off;
    // Disabled wins over pressed, so a button with both bits set uses column 2.
    const ButtonColors& colors = kPushButton[accent][off ? 2 : pressed ? 1 : 0];
    // A soft shadow under the face, then the face and its border.
    if (!off)
        paintRoundRect(c, {r.top + 1, r.left, r.bottom, r.right}, kButtonRadius, 0x000000, 0x000000,
                       0, 28);
    // The face stops one row short so that the shadow, shifted down by one, shows beneath it: in a
    // frame from 0 to 20 the shadow covers rows 1 to 19 and the face rows 0 to 18.
    IRect face{r.top, r.left, r.bottom - 1, r.right};
    paintRoundRect(c, face, kButtonRadius, colors.top, colors.bottom);
    paintRoundRect(c, face, kButtonRadius, colors.border, colors.border, 1);
    // The style must be set before drawLabel, which measures the title in the port's current font
    // to centre it.
    useStyle(TextStyle{});
    drawLabel({face.top, face.left + 4, face.bottom, face.right - 4}, title, kJustCenter,
              colors.text);
    if (state & kStateFocused)
        DrawFocusRing(frame);
}

// The circle is centred vertically at the left of the frame and the title takes the rest, clipped
// at the frame's right edge.
void DrawRadioButton(const Rect& frame, std::string_view title, bool on, UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect r = qd::toI(frame);
    bool off = state & kStateDisabled;
    bool pressed = (state & kStatePressed) && !off;
    int size = kRadioButtonSize;
    int top = r.top + (r.bottom - r.top - size) / 2;
    // One pixel in from the left; the radius of half the size used below turns this square into a
    // circle.
    IRect box{top, r.left + 1, top + size, r.left + 1 + size};
    if (on) {
        uint32_t fill = off ? kAccentDisabled : pressed ? kAccentPressed : kAccentBottom;
        paintRoundRect(c, box, size / 2.0f, off ? fill : kAccentTop, fill);
        // When disabled, the ring takes the fill's own colour, so no separate border shows.
        paintRoundRect(c, box, size / 2.0f, off ? fill : kAccentBorder, off ? fill : kAccentBorder,
                       1);
        IRect dot = inset(box, 4);
        paintRoundRect(c, dot, (dot.right - dot.left) / 2.0f, kWhite, kWhite);
    } else {
        uint32_t fill = off ? kFaceDisabled : pressed ? kFacePressed : kFaceTop;
        paintRoundRect(c, box, size / 2.0f, fill, off ? fill : pressed ? fill : kFaceBottom);
        paintRoundRect(c, box, size / 2.0f, off ? kBorderDisabled : kBorder,
                       off ? kBorderDisabled : kBorder, 1);
    }
    useStyle(TextStyle{});
    drawLabel({r.top, box.right + 6, r.bottom, r.right}, title, kJustLeft,
              off ? kTextDisabled : kText);
    // The ring goes round the circle alone, not round the title.
    if (state & kStateFocused)
        DrawFocusRing(toRect(box));
}

} // namespace UAppearance
