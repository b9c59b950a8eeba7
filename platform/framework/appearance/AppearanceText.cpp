/*
 * Text is measured, broken into lines and drawn here with whatever font the port currently holds.
 * A caller therefore sets the style first, then measures or draws; the paragraph routine does this
 * itself, while the single-label one relies on its caller. Line breaking works on byte offsets and
 * takes its measuring function as a parameter, so it needs no port of its own. None of these
 * routines restores the font or colour, which is left to a StPortState in the caller.
 */
#include "AppearanceText.h"

#include "AppearancePort.h"

#include <Fonts.h>

#include <algorithm>

namespace UAppearance::detail {

void useStyle(const TextStyle& style) {
    TextFont(systemFont);
    TextSize(style.size > 0 ? style.size : 12);
    TextFace(style.bold ? bold : normal);
    TextMode(srcOr);
}

int textWidth(std::string_view t) {
    int w = 0;
    while (!t.empty()) { // TextWidth counts in shorts
        // Slices of at most 4096 bytes keep the count within a short: 10000 bytes go as 4096, 4096
        // and 1808.
        short n = short(std::min<size_t>(t.size(), 4096));
        w += TextWidth(t.data(), 0, n);
        t.remove_prefix(size_t(n));
    }
    return w;
}

Metrics metrics() {
    FontInfo fi{};
    GetFontInfo(&fi);
    return Metrics{fi.ascent, fi.descent, std::max(1, fi.ascent + fi.descent + fi.leading)};
}

void drawString(int x, int baseline, std::string_view t, uint32_t color) {
    RGBColor rgb = qd::toRGB(color);
    RGBForeColor(&rgb);
    // QuickDraw coordinates are 16 bits wide, so a position far outside is held at the limit
    // instead of wrapping round into view.
    MoveTo(SInt16(std::clamp(x, -32000, 32000)), SInt16(std::clamp(baseline, -32000, 32000)));
    while (!t.empty()) {
        short n = short(std::min<size_t>(t.size(), 4096));
        // DrawText leaves the pen after the last character, so the next slice continues where this
        // one ended.
        DrawText(t.data(), 0, n);
        t.remove_prefix(size_t(n));
    }
}

void drawLabel(const IRect& r, std::string_view t, Justification just, uint32_t color) {
    Metrics m = metrics();
    int x = justifiedLeft(r.left, r.right, textWidth(t), just);
    StClipTo clip(r);
    drawString(x, centredBaseline(r, m), t, color);
}

std::vector<TextLine> wrapLines(std::string_view text, int width,
                                const std::function<int(std::string_view)>& widthOf) {
    std::vector<TextLine> lines;
    size_t pos = 0;
    // The `<=` gives empty text one empty line, and likewise text ending in a return: "a\r" yields
    // {0,1} and {2,0}.
    while (pos <= text.size()) {
        size_t end = text.find('\r', pos);
        if (end == std::string_view::npos)
            end = text.size();
        size_t lineStart = pos;
        while (true) {
            std::string_view rest = text.substr(lineStart, end - lineStart);
            if (widthOf(rest) <= width || rest.size() <= 1) {
                lines.push_back({lineStart, rest.size()});
                break;
            }
            // The longest prefix that fits, preferably ending at a space.
            size_t fit = 1;
            // Binary search for the longest prefix that fits, assuming that a longer prefix is not
            // narrower. If not even one character fits, `fit` stays 1, so the loop still advances.
            size_t lo = 1, hi = rest.size();
            while (lo <= hi) {
                size_t mid = (lo + hi) / 2;
                if (widthOf(rest.substr(0, mid)) <= width) {
                    fit = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            // Looking one character past the fit lets a word that ends exactly there stay whole:
            // in "ab cd" with a fit of 2, the space at 2 is found and "ab" is taken. A space at 0
            // is passed over, as it would make an empty line.
            size_t space = rest.substr(0, fit + 1).find_last_of(' ');
            size_t take = space != std::string_view::npos && space > 0 ? space : fit;
            lines.push_back({lineStart, take});
            lineStart += take;
            while (lineStart < end && text[lineStart] == ' ')
                ++lineStart;
            if (lineStart >= end)
                break;
        }
        pos = end + 1;
    }
    return lines;
}

std::vector<TextLine> wrap(std::string_view text, int width) {
    return wrapLines(text, width, textWidth);
}

void drawWrapped(const IRect& r, std::string_view text, const TextStyle& style, int scrollTop,
                 uint32_t color) {
    useStyle(style);
    Metrics m = metrics();
    StClipTo clip(r);
    int width = std::max(1, r.right - r.left);
    int y = r.top - scrollTop;
    for (const TextLine& l : wrap(text, width)) {
        // Lines wholly above r are skipped but still advance y; the first one starting at or below
        // the bottom ends the loop.
        if (y + m.lineHeight > r.top) {
            if (y >= r.bottom)
                break;
            std::string_view t = text.substr(l.start, l.length);
            drawString(justifiedLeft(r.left, r.left + width, textWidth(t), style.just),
                       y + m.ascent, t, color);
        }
        y += m.lineHeight;
    }
}

} // namespace UAppearance::detail
