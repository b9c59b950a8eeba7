// Text in the look: the style's font, measuring, single labels and wrapped paragraphs,
// all through QuickDraw's text calls so that fonts and MacRoman live in one place.
#pragma once

#include "AppearancePixels.h"
#include "UAppearance.h"

#include <functional>
#include <string_view>
#include <vector>

namespace UAppearance::detail {

// Sets the port's font, size, face and mode for `style`.
void useStyle(const TextStyle& style);
// Width of `t` in the port's current font.
int textWidth(std::string_view t);

struct Metrics {
    int ascent, descent, lineHeight;
};
Metrics metrics();

// The baseline that centres one line of `m` vertically in `r`.
inline int centredBaseline(const IRect& r, const Metrics& m) {
    return r.top + (r.bottom - r.top - (m.ascent + m.descent) + 1) / 2 + m.ascent;
}

// Where a line `w` wide starts between `left` and `right` when placed by `just`.
inline int justifiedLeft(int left, int right, int w, Justification just) {
    if (just == kJustCenter)
        return left + (right - left - w) / 2;
    if (just == kJustRight)
        return right - w;
    return left;
}

// Draws `t` with its baseline at `baseline`, starting at `x`.
void drawString(int x, int baseline, std::string_view t, uint32_t color);
// A single line centred vertically in r, placed by `just`, clipped to r.
void drawLabel(const IRect& r, std::string_view t, Justification just, uint32_t color);

struct TextLine {
    size_t start, length;
    bool operator==(const TextLine&) const = default;
};

// Breaks text into lines no wider than `width` as `widthOf` measures them: at carriage
// returns, then between words (the spaces after a break start no line), and inside a
// word that alone is too wide. A line of one character is kept even when too wide.
std::vector<TextLine> wrapLines(std::string_view text, int width,
                                const std::function<int(std::string_view)>& widthOf);
// The same in the port's current font.
std::vector<TextLine> wrap(std::string_view text, int width);

// `text` wrapped to r's width in `style`, scrolled up by `scrollTop`, clipped to r.
void drawWrapped(const IRect& r, std::string_view text, const TextStyle& style, int scrollTop,
                 uint32_t color);

} // namespace UAppearance::detail
