#include "UAppearance.h"

#include <Fonts.h>
#include <QDPixels.h>
#include <QDOffscreen.h>
#include <QuickDraw.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace UAppearance {
namespace {

using qd::IRect;

// The palette: light greys with one blue accent, as a Mac of today looks.
constexpr uint32_t kWindowBack = 0xECECEC;
constexpr uint32_t kText = 0x1D1D1D;
constexpr uint32_t kTextDisabled = 0xA3A3A3;
constexpr uint32_t kBorder = 0xB4B4B4;
constexpr uint32_t kBorderDisabled = 0xD2D2D2;
constexpr uint32_t kFaceTop = 0xFFFFFF;
constexpr uint32_t kFaceBottom = 0xF3F3F3;
constexpr uint32_t kFacePressed = 0xD9D9D9;
constexpr uint32_t kFaceDisabled = 0xF5F5F5;
constexpr uint32_t kAccentTop = 0x5AA5FA;
constexpr uint32_t kAccentBottom = 0x1F77F0;
constexpr uint32_t kAccentBorder = 0x1D64D0;
constexpr uint32_t kAccentPressed = 0x1458BE;
constexpr uint32_t kAccentDisabled = 0xB9D3F5;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kPanel = 0xE3E3E3;
constexpr uint32_t kPanelBorder = 0xC6C6C6;
constexpr uint32_t kWellBorder = 0xA9A9A9;
constexpr uint32_t kSelection = 0xB4D6FE;
constexpr uint32_t kFocus = 0x4A97F6;
constexpr uint32_t kTrack = 0xF7F7F7;
constexpr uint32_t kThumb = 0xBDBDBD;
constexpr uint32_t kThumbPressed = 0x8E8E8E;

constexpr int kButtonRadius = 5;
constexpr SInt16 kSmallSize = 11;

// ---- pixels of the current port ----

struct Canvas {
    qd::Surface s;
    IRect clip{0, 0, 0, 0}; // local coordinates
    bool ok() const { return s.pixels && !clip.empty(); }
};

Canvas canvas() {
    Canvas c;
    GrafPtr port = qd::currentPort();
    if (!port || !port->pixMap.baseAddr)
        return c;
    c.s = qd::surfaceOf(port->pixMap);
    c.clip = qd::toI(qd::drawableRect(port));
    return c;
}

inline uint32_t mix(uint32_t d, uint32_t c, unsigned a) { // a: 0..255
    if (a >= 255)
        return c;
    unsigned ia = 255 - a;
    unsigned r = (((c >> 16) & 0xFF) * a + ((d >> 16) & 0xFF) * ia + 127) / 255;
    unsigned g = (((c >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * ia + 127) / 255;
    unsigned b = ((c & 0xFF) * a + (d & 0xFF) * ia + 127) / 255;
    return (r << 16) | (g << 8) | b;
}

inline uint32_t lerp(uint32_t a, uint32_t b, float t) {
    return mix(a, b, unsigned(std::clamp(t, 0.0f, 1.0f) * 255.0f + 0.5f));
}

// Signed distance from a pixel centre to a rounded rectangle (negative inside).
float roundRectDistance(float px, float py, const IRect& r, float radius) {
    float cx = (r.left + r.right) * 0.5f, cy = (r.top + r.bottom) * 0.5f;
    float hx = (r.right - r.left) * 0.5f, hy = (r.bottom - r.top) * 0.5f;
    radius = std::min({radius, hx, hy});
    float qx = std::fabs(px - cx) - (hx - radius), qy = std::fabs(py - cy) - (hy - radius);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

inline float coverage(float d) {
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

// Paints a rounded rectangle (filled, or its outline `stroke` pixels wide), coloured
// from `top` to `bottom` down its height, at `alpha` (0..255).
void paintRoundRect(const Canvas& c, const IRect& r, float radius, uint32_t top, uint32_t bottom,
                    int stroke = 0, unsigned alpha = 255) {
    if (!c.ok() || r.empty())
        return;
    IRect vis = qd::sect(r, c.clip);
    IRect inner{r.top + stroke, r.left + stroke, r.bottom - stroke, r.right - stroke};
    float innerRadius = std::max(radius - stroke, 0.0f);
    float height = float(std::max(r.bottom - r.top - 1, 1));
    for (int y = vis.top; y < vis.bottom; ++y) {
        uint32_t color = top == bottom ? top : lerp(top, bottom, float(y - r.top) / height);
        uint32_t* row = c.s.pixels + long(y - c.s.bounds.top) * c.s.rowPixels - c.s.bounds.left;
        bool middle = y >= r.top + radius && y < r.bottom - radius;
        for (int x = vis.left; x < vis.right; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float cov;
            if (middle && x >= r.left + stroke && x < r.right - stroke && stroke == 0)
                cov = 1.0f;
            else
                cov = coverage(roundRectDistance(px, py, r, radius));
            if (stroke > 0 && cov > 0 && !inner.empty())
                cov -= coverage(roundRectDistance(px, py, inner, innerRadius));
            if (cov <= 0)
                continue;
            row[x] = mix(row[x], color, unsigned(cov * alpha + 0.5f));
        }
    }
}

void fillRect(const Canvas& c, const IRect& r, uint32_t color) {
    paintRoundRect(c, r, 0, color, color);
}

// A small filled triangle, smoothed by sampling each pixel 4 by 4.
void paintTriangle(const Canvas& c, float x0, float y0, float x1, float y1, float x2, float y2,
                   uint32_t color) {
    if (!c.ok())
        return;
    IRect box{int(std::floor(std::min({y0, y1, y2}))), int(std::floor(std::min({x0, x1, x2}))),
              int(std::ceil(std::max({y0, y1, y2}))), int(std::ceil(std::max({x0, x1, x2})))};
    IRect vis = qd::sect(box, c.clip);
    auto edge = [](float ax, float ay, float bx, float by, float px, float py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    float area = edge(x0, y0, x1, y1, x2, y2);
    if (area == 0)
        return;
    for (int y = vis.top; y < vis.bottom; ++y) {
        uint32_t* row = c.s.pixels + long(y - c.s.bounds.top) * c.s.rowPixels - c.s.bounds.left;
        for (int x = vis.left; x < vis.right; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    float px = x + (sx + 0.5f) / 4, py = y + (sy + 0.5f) / 4;
                    float a = edge(x0, y0, x1, y1, px, py), b = edge(x1, y1, x2, y2, px, py),
                          d = edge(x2, y2, x0, y0, px, py);
                    if (area > 0 ? (a >= 0 && b >= 0 && d >= 0) : (a <= 0 && b <= 0 && d <= 0))
                        ++inside;
                }
            if (inside)
                row[x] = mix(row[x], color, unsigned(inside * 255 / 16));
        }
    }
}

// ---- the port's own state, kept and given back ----

class StPortState {
public:
    StPortState() : port_(qd::currentPort()) {
        if (!port_)
            return;
        fore_ = port_->rgbFgColor;
        back_ = port_->rgbBkColor;
        pen_ = port_->pnLoc;
        font_ = port_->txFont;
        face_ = port_->txFace;
        size_ = port_->txSize;
        mode_ = port_->txMode;
        clip_ = NewRgn();
        GetClip(clip_);
    }
    ~StPortState() {
        if (!port_)
            return;
        RGBForeColor(&fore_);
        RGBBackColor(&back_);
        port_->pnLoc = pen_;
        TextFont(font_);
        TextFace(face_);
        TextSize(size_);
        TextMode(mode_);
        SetClip(clip_);
        DisposeRgn(clip_);
    }
    StPortState(const StPortState&) = delete;
    StPortState& operator=(const StPortState&) = delete;

private:
    GrafPtr port_;
    RGBColor fore_{}, back_{};
    Point pen_{};
    short font_ = 0, size_ = 0, mode_ = 0;
    Style face_ = 0;
    RgnHandle clip_ = nullptr;
};

// Limits drawing to `r` within the port's clip until the end of the scope.
class StClipTo {
public:
    explicit StClipTo(const IRect& r) {
        if (!qd::currentPort())
            return;
        saved_ = NewRgn();
        GetClip(saved_);
        Rect now = (*saved_)->rgnBBox;
        IRect s = qd::sect(qd::toI(now), r);
        Rect clip{SInt16(s.top), SInt16(s.left), SInt16(s.bottom), SInt16(s.right)};
        ClipRect(&clip);
    }
    ~StClipTo() {
        if (saved_) {
            SetClip(saved_);
            DisposeRgn(saved_);
        }
    }
    StClipTo(const StClipTo&) = delete;
    StClipTo& operator=(const StClipTo&) = delete;

private:
    RgnHandle saved_ = nullptr;
};

// ---- text ----

void useStyle(const TextStyle& style) {
    TextFont(systemFont);
    TextSize(style.size > 0 ? style.size : 12);
    TextFace(style.bold ? bold : normal);
    TextMode(srcOr);
}

int textWidth(std::string_view t) {
    int w = 0;
    while (!t.empty()) { // TextWidth counts in shorts
        short n = short(std::min<size_t>(t.size(), 4096));
        w += TextWidth(t.data(), 0, n);
        t.remove_prefix(size_t(n));
    }
    return w;
}

struct Metrics {
    int ascent, descent, lineHeight;
};

Metrics metrics() {
    FontInfo fi{};
    GetFontInfo(&fi);
    return Metrics{fi.ascent, fi.descent, std::max(1, fi.ascent + fi.descent + fi.leading)};
}

void setColor(uint32_t c) {
    RGBColor rgb = qd::toRGB(c);
    RGBForeColor(&rgb);
}

void drawString(int x, int baseline, std::string_view t, uint32_t color) {
    setColor(color);
    MoveTo(SInt16(std::clamp(x, -32000, 32000)), SInt16(std::clamp(baseline, -32000, 32000)));
    while (!t.empty()) {
        short n = short(std::min<size_t>(t.size(), 4096));
        DrawText(t.data(), 0, n);
        t.remove_prefix(size_t(n));
    }
}

// A single line centred vertically in r, placed by `just`.
void drawLabel(const IRect& r, std::string_view t, Justification just, uint32_t color) {
    Metrics m = metrics();
    int w = textWidth(t);
    int x = r.left;
    if (just == kJustCenter)
        x = r.left + (r.right - r.left - w) / 2;
    else if (just == kJustRight)
        x = r.right - w;
    int baseline = r.top + (r.bottom - r.top - (m.ascent + m.descent) + 1) / 2 + m.ascent;
    StClipTo clip(r);
    drawString(x, baseline, t, color);
}

struct Line {
    size_t start, length;
};

// Breaks text into lines no wider than `width`: at carriage returns, then between words,
// and inside a word that alone is too wide.
std::vector<Line> wrap(std::string_view text, int width) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\r', pos);
        if (end == std::string_view::npos)
            end = text.size();
        size_t lineStart = pos;
        while (true) {
            std::string_view rest = text.substr(lineStart, end - lineStart);
            if (textWidth(rest) <= width || rest.size() <= 1) {
                lines.push_back({lineStart, rest.size()});
                break;
            }
            // The longest prefix that fits, preferably ending at a space.
            size_t fit = 1;
            size_t lo = 1, hi = rest.size();
            while (lo <= hi) {
                size_t mid = (lo + hi) / 2;
                if (textWidth(rest.substr(0, mid)) <= width) {
                    fit = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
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

void drawWrapped(const IRect& r, std::string_view text, const TextStyle& style, int scrollTop,
                 uint32_t color) {
    useStyle(style);
    Metrics m = metrics();
    StClipTo clip(r);
    int width = std::max(1, r.right - r.left);
    int y = r.top - scrollTop;
    for (const Line& l : wrap(text, width)) {
        if (y + m.lineHeight > r.top) {
            if (y >= r.bottom)
                break;
            std::string_view t = text.substr(l.start, l.length);
            int w = textWidth(t), x = r.left;
            if (style.just == kJustCenter)
                x = r.left + (width - w) / 2;
            else if (style.just == kJustRight)
                x = r.right - w;
            drawString(x, y + m.ascent, t, color);
        }
        y += m.lineHeight;
    }
}

IRect inset(const IRect& r, int d) {
    return IRect{r.top + d, r.left + d, r.bottom - d, r.right - d};
}

Rect toRect(const IRect& r) {
    auto c = [](int v) { return SInt16(std::clamp(v, -32768, 32767)); };
    return Rect{c(r.top), c(r.left), c(r.bottom), c(r.right)};
}

bool disabled(UInt16 state) {
    return state & kStateDisabled;
}

// A port for measuring when the caller has none set.
class StMeasurePort {
public:
    StMeasurePort() {
        if (qd::currentPort())
            return;
        static GWorldPtr world = [] {
            GWorldPtr w = nullptr;
            Rect r{0, 0, 1, 1};
            NewGWorld(&w, 32, &r, nullptr, nullptr, 0);
            return w;
        }();
        if (world) {
            SetPort(world);
            set_ = true;
        }
    }
    ~StMeasurePort() {
        if (set_)
            SetPort(nullptr);
    }
    StMeasurePort(const StMeasurePort&) = delete;
    StMeasurePort& operator=(const StMeasurePort&) = delete;

private:
    bool set_ = false;
};

// ---- tabs ----

constexpr int kTabPad = 12;
// Squeezed tabs keep at least this much room between a title and the tab's edges.
constexpr int kTabMinPad = 6;
constexpr int kTabSegmentHeight = 22;

std::vector<IRect> tabRects(const IRect& frame, const std::vector<std::string_view>& titles) {
    StMeasurePort measure;
    StPortState keep;
    useStyle(TextStyle{});
    std::vector<int> widths;
    int total = 0;
    for (auto t : titles) {
        widths.push_back(textWidth(t) + 2 * kTabPad);
        total += widths.back();
    }
    // Too wide for the control: the room around the titles shrinks, the same for every
    // tab, so that a long title keeps its width; only titles too long for that get an
    // equal share each.
    int avail = frame.right - frame.left - 8;
    if (total > avail && !titles.empty()) {
        int n = int(titles.size());
        int pad = (avail - (total - 2 * kTabPad * n)) / (2 * n);
        total = 0;
        for (int& w : widths) {
            w = pad >= kTabMinPad ? w - 2 * (kTabPad - pad) : std::max(avail / n, 1);
            total += w;
        }
    }
    std::vector<IRect> rects;
    int x = frame.left + (frame.right - frame.left - total) / 2;
    for (int w : widths) {
        rects.push_back({frame.top + 1, x, frame.top + 1 + kTabSegmentHeight, x + w});
        x += w;
    }
    return rects;
}

// ---- scroll bars ----

struct ScrollGeometry {
    bool vertical;
    IRect up, down, track, thumb;
    bool thumbShown;
};

ScrollGeometry scrollGeometry(const IRect& f, SInt32 value, SInt32 viewSize, SInt32 contentSize) {
    ScrollGeometry g{};
    g.vertical = (f.bottom - f.top) >= (f.right - f.left);
    int length = g.vertical ? f.bottom - f.top : f.right - f.left;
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
    g.thumbShown = maxValue > 0 && trackLen >= 16;
    if (!g.thumbShown)
        return g;
    int thumbLen =
        std::max(16, int(int64_t(trackLen) * viewSize / std::max<SInt32>(contentSize, 1)));
    thumbLen = std::min(thumbLen, trackLen);
    SInt32 v = std::clamp<SInt32>(value, 0, maxValue);
    int offset = int(int64_t(trackLen - thumbLen) * v / maxValue);
    if (g.vertical)
        g.thumb = {g.track.top + offset, f.left, g.track.top + offset + thumbLen, f.right};
    else
        g.thumb = {f.top, g.track.left + offset, f.bottom, g.track.left + offset + thumbLen};
    return g;
}

bool inside(const IRect& r, Point p) {
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// ---- menus ----

constexpr int kMenuTitlePad = 9;
constexpr int kMenuItemHeight = 20;
constexpr int kMenuMargin = 4;

bool isAppleTitle(std::string_view t) {
    return t.size() == 1 && (UInt8(t[0]) == 0x14 || UInt8(t[0]) == 0xF0);
}

int titleWidth(std::string_view t) {
    return isAppleTitle(t) ? 14 : textWidth(t);
}

std::vector<IRect> menuTitleRects(const IRect& f, const std::vector<std::string_view>& titles) {
    StMeasurePort measure;
    StPortState keep;
    useStyle(TextStyle{});
    std::vector<IRect> rects;
    int x = f.left + 6;
    for (auto t : titles) {
        int w = titleWidth(t) + 2 * kMenuTitlePad;
        rects.push_back({f.top, x, f.bottom - 1, x + w});
        x += w;
    }
    return rects;
}

// An apple with its stem, kept clear of the bar's top edge.
void drawAppleMark(const Canvas& c, const IRect& r, uint32_t color) {
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2 + 2;
    paintRoundRect(c, {cy - 5, cx - 6, cy + 5, cx + 6}, 5.0f, color, color);
    paintRoundRect(c, {cy - 8, cx, cy - 5, cx + 3}, 1.5f, color, color);
}

// The command-key sign: a square with a loop at each corner.
void drawCommandMark(const Canvas& c, int left, int top, uint32_t color) {
    paintRoundRect(c, {top + 3, left + 3, top + 8, left + 8}, 0, color, color, 1);
    for (int dy : {0, 7})
        for (int dx : {0, 7})
            paintRoundRect(c, {top + dy, left + dx, top + dy + 4, left + dx + 4}, 2.0f, color,
                           color, 1);
}

} // namespace

// ---- the controls ----

void DrawWindowBackground(const Rect& frame, UInt16) {
    fillRect(canvas(), qd::toI(frame), kWindowBack);
}

void DrawPushButton(const Rect& frame, std::string_view title, UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect r = qd::toI(frame);
    bool off = disabled(state);
    bool accent = (state & kStateDefault) && !(state & kStateInactive);
    bool pressed = (state & kStatePressed) && !off;
    uint32_t top, bottom, border, text;
    if (accent && !off) {
        top = pressed ? kAccentPressed : kAccentTop;
        bottom = pressed ? kAccentPressed : kAccentBottom;
        border = kAccentBorder;
        text = kWhite;
    } else if (accent) {
        top = bottom = kAccentDisabled;
        border = kAccentDisabled;
        text = kWhite;
    } else if (off) {
        top = bottom = kFaceDisabled;
        border = kBorderDisabled;
        text = kTextDisabled;
    } else {
        top = pressed ? kFacePressed : kFaceTop;
        bottom = pressed ? kFacePressed : kFaceBottom;
        border = kBorder;
        text = kText;
    }
    // A soft shadow under the face, then the face and its border.
    if (!off)
        paintRoundRect(c, {r.top + 1, r.left, r.bottom, r.right}, kButtonRadius, 0x000000, 0x000000,
                       0, 28);
    IRect face{r.top, r.left, r.bottom - 1, r.right};
    paintRoundRect(c, face, kButtonRadius, top, bottom);
    paintRoundRect(c, face, kButtonRadius, border, border, 1);
    useStyle(TextStyle{});
    drawLabel({face.top, face.left + 4, face.bottom, face.right - 4}, title, kJustCenter, text);
    if (state & kStateFocused)
        DrawFocusRing(frame);
}

void DrawRadioButton(const Rect& frame, std::string_view title, bool on, UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect r = qd::toI(frame);
    bool off = disabled(state);
    bool pressed = (state & kStatePressed) && !off;
    int size = kRadioButtonSize;
    int top = r.top + (r.bottom - r.top - size) / 2;
    IRect box{top, r.left + 1, top + size, r.left + 1 + size};
    if (on) {
        uint32_t fill = off ? kAccentDisabled : pressed ? kAccentPressed : kAccentBottom;
        paintRoundRect(c, box, size / 2.0f, off ? fill : kAccentTop, fill);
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
    if (state & kStateFocused) {
        IRect ring = box;
        DrawFocusRing(toRect(ring));
    }
}

Rect TabsContentRect(const Rect& frame) {
    IRect r = qd::toI(frame);
    return toRect(
        {std::min(r.top + kTabHeight + 4, r.bottom), r.left + 1, r.bottom - 1, r.right - 1});
}

Rect TabRect(const Rect& frame, const std::vector<std::string_view>& titles, SInt32 index) {
    if (index < 1 || index > SInt32(titles.size()))
        return Rect{0, 0, 0, 0};
    return toRect(tabRects(qd::toI(frame), titles)[size_t(index - 1)]);
}

SInt32 TabAt(const Rect& frame, const std::vector<std::string_view>& titles, Point where) {
    auto rects = tabRects(qd::toI(frame), titles);
    for (size_t i = 0; i < rects.size(); ++i)
        if (inside(rects[i], where))
            return SInt32(i + 1);
    return 0;
}

void DrawTabs(const Rect& frame, const std::vector<std::string_view>& titles, SInt32 selected,
              SInt32 pressed, UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect r = qd::toI(frame);
    bool off = disabled(state);
    // The panel the pages sit on, its top edge running behind the middle of the tabs.
    IRect panel{r.top + 1 + kTabSegmentHeight / 2, r.left, r.bottom, r.right};
    paintRoundRect(c, panel, kButtonRadius, kPanel, kPanel);
    paintRoundRect(c, panel, kButtonRadius, kPanelBorder, kPanelBorder, 1);
    auto rects = tabRects(r, titles);
    if (rects.empty())
        return;
    IRect all{rects.front().top, rects.front().left, rects.front().bottom, rects.back().right};
    paintRoundRect(c, {all.top + 1, all.left, all.bottom + 1, all.right}, kButtonRadius, 0, 0, 0,
                   24);
    paintRoundRect(c, all, kButtonRadius, off ? kFaceDisabled : kFaceTop,
                   off ? kFaceDisabled : kFaceBottom);
    useStyle(TextStyle{});
    for (size_t i = 0; i < rects.size(); ++i) {
        IRect t = rects[i];
        bool sel = SInt32(i + 1) == selected;
        bool down = SInt32(i + 1) == pressed && !off;
        if (sel || down) {
            // Only the outer ends of the row are rounded.
            StClipTo clip(t);
            uint32_t top = sel ? (off    ? kAccentDisabled
                                  : down ? kAccentPressed
                                         : kAccentTop)
                               : kFacePressed;
            uint32_t bottom = sel ? (off    ? kAccentDisabled
                                     : down ? kAccentPressed
                                            : kAccentBottom)
                                  : kFacePressed;
            paintRoundRect(canvas(), all, kButtonRadius, top, bottom);
        }
        if (i > 0 && !sel && SInt32(i) != selected)
            fillRect(c, {t.top + 4, t.left, t.bottom - 4, t.left + 1}, kPanelBorder);
        uint32_t text = sel ? kWhite : off ? kTextDisabled : kText;
        drawLabel({t.top, t.left + 2, t.bottom, t.right - 2}, titles[i], kJustCenter, text);
    }
    paintRoundRect(c, all, kButtonRadius, off ? kBorderDisabled : kBorder,
                   off ? kBorderDisabled : kBorder, 1);
    if (state & kStateFocused)
        DrawFocusRing(toRect(all));
}

void DrawGroupBox(const Rect& frame, std::string_view title, UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect r = qd::toI(frame);
    TextStyle small{kSmallSize, true, kJustLeft};
    useStyle(small);
    Metrics m = metrics();
    int titleH = title.empty() ? 0 : m.ascent + m.descent;
    IRect box{r.top + titleH / 2, r.left, r.bottom, r.right};
    paintRoundRect(c, box, kButtonRadius, 0xE6E6E6, 0xE6E6E6);
    if (title.empty()) {
        paintRoundRect(c, box, kButtonRadius, kPanelBorder, kPanelBorder, 1);
        return;
    }
    // The title interrupts the top edge: the edge is drawn around the gap, so whatever
    // the box sits on shows behind the title.
    int w = textWidth(title);
    IRect gap{r.top, r.left + 8, r.top + titleH, r.left + 8 + w + 8};
    for (const IRect& part :
         {IRect{r.top, r.left, r.bottom, gap.left}, IRect{r.top, gap.right, r.bottom, r.right},
          IRect{gap.bottom, gap.left, r.bottom, gap.right}}) {
        StClipTo clip(part);
        paintRoundRect(canvas(), box, kButtonRadius, kPanelBorder, kPanelBorder, 1);
    }
    StClipTo clip(r);
    drawString(gap.left + 4, r.top + m.ascent, title, disabled(state) ? kTextDisabled : 0x4A4A4A);
}

void DrawStaticText(const Rect& frame, std::string_view text, const TextStyle& style,
                    UInt16 state) {
    StPortState keep;
    drawWrapped(qd::toI(frame), text, style, 0, disabled(state) ? kTextDisabled : kText);
}

void DrawEditField(const Rect& frame, std::string_view text, SInt32 selStart, SInt32 selEnd,
                   bool caret, UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect r = qd::toI(frame);
    bool off = disabled(state);
    fillRect(c, r, off ? kFaceDisabled : kWhite);
    paintRoundRect(c, r, 0, off ? kBorderDisabled : kWellBorder, off ? kBorderDisabled : kBorder,
                   1);
    if (!off)
        fillRect(c, {r.top + 1, r.left + 1, r.top + 2, r.right - 1}, 0xE4E4E4); // inset shadow
    useStyle(TextStyle{});
    IRect area{r.top + 2, r.left + 4, r.bottom - 2, r.right - 4};
    Metrics m = metrics();
    int baseline = area.top + (area.bottom - area.top - (m.ascent + m.descent) + 1) / 2 + m.ascent;
    SInt32 n = SInt32(text.size());
    SInt32 a = std::clamp<SInt32>(std::min(selStart, selEnd), 0, n);
    SInt32 b = std::clamp<SInt32>(std::max(selStart, selEnd), 0, n);
    {
        StClipTo clip(area);
        int xa = area.left + textWidth(text.substr(0, size_t(a)));
        int xb = area.left + textWidth(text.substr(0, size_t(b)));
        if (a < b && !off)
            fillRect(canvas(), {baseline - m.ascent, xa, baseline + m.descent, xb},
                     (state & kStateInactive) ? 0xDCDCDC : kSelection);
        drawString(area.left, baseline, text, off ? kTextDisabled : kText);
        if (a == b && caret && !off && !(state & kStateInactive))
            fillRect(canvas(), {baseline - m.ascent, xa, baseline + m.descent, xa + 1}, kText);
    }
    if (state & kStateFocused) {
        IRect ring = r;
        DrawFocusRing(toRect(ring));
    }
}

SInt16 LineHeight(const TextStyle& style) {
    StMeasurePort measure;
    StPortState keep;
    useStyle(style);
    return SInt16(metrics().lineHeight);
}

SInt32 TextViewHeight(SInt16 width, std::string_view text, const TextStyle& style) {
    StMeasurePort measure;
    StPortState keep;
    useStyle(style);
    int lines = int(wrap(text, std::max<int>(1, width - 8)).size());
    return SInt32(lines) * metrics().lineHeight + 6;
}

void DrawTextView(const Rect& frame, std::string_view text, SInt32 scrollTop,
                  const TextStyle& style, UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect r = qd::toI(frame);
    fillRect(c, r, kWhite);
    // The same margins TextViewHeight counts: 4 at the sides, 3 above and below; the top
    // margin scrolls away with the text.
    drawWrapped({r.top, r.left + 4, r.bottom, r.right - 4}, text, style,
                std::max<SInt32>(scrollTop, 0) - 3, disabled(state) ? kTextDisabled : kText);
}

void DrawScrollBar(const Rect& frame, SInt32 value, SInt32 viewSize, SInt32 contentSize,
                   SInt16 pressedPart, UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect f = qd::toI(frame);
    ScrollGeometry g = scrollGeometry(f, value, viewSize, contentSize);
    bool off = disabled(state) || !g.thumbShown;
    fillRect(c, f, kTrack);
    if (g.vertical)
        fillRect(c, {f.top, f.left, f.bottom, f.left + 1}, 0xE0E0E0);
    else
        fillRect(c, {f.top, f.left, f.top + 1, f.right}, 0xE0E0E0);
    auto arrow = [&](const IRect& a, bool towardsStart, bool down) {
        if (down)
            fillRect(c, a, 0xDADADA);
        uint32_t color = off ? 0xC4C4C4 : 0x5E5E5E;
        float cx = (a.left + a.right) / 2.0f, cy = (a.top + a.bottom) / 2.0f;
        if (g.vertical) {
            float d = towardsStart ? -1 : 1;
            paintTriangle(c, cx - 3.5f, cy - 2 * d, cx + 3.5f, cy - 2 * d, cx, cy + 2 * d, color);
        } else {
            float d = towardsStart ? -1 : 1;
            paintTriangle(c, cx - 2 * d, cy - 3.5f, cx - 2 * d, cy + 3.5f, cx + 2 * d, cy, color);
        }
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
        IRect t = g.vertical ? IRect{g.thumb.top + 2, f.left + 4, g.thumb.bottom - 2, f.right - 3}
                             : IRect{f.top + 4, g.thumb.left + 2, f.bottom - 3, g.thumb.right - 2};
        uint32_t color = pressedPart == kPartThumb ? kThumbPressed : kThumb;
        float radius = (g.vertical ? t.right - t.left : t.bottom - t.top) / 2.0f;
        paintRoundRect(c, t, radius, color, color);
    }
}

ScrollBarPart ScrollBarPartAt(const Rect& frame, SInt32 value, SInt32 viewSize, SInt32 contentSize,
                              Point where) {
    IRect f = qd::toI(frame);
    if (!inside(f, where))
        return kPartNone;
    ScrollGeometry g = scrollGeometry(f, value, viewSize, contentSize);
    if (!g.thumbShown)
        return kPartNone;
    if (inside(g.up, where))
        return kPartUpArrow;
    if (inside(g.down, where))
        return kPartDownArrow;
    if (inside(g.thumb, where))
        return kPartThumb;
    bool before = g.vertical ? where.v < g.thumb.top : where.h < g.thumb.left;
    return before ? kPartPageUp : kPartPageDown;
}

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
    if (travel <= 0)
        return std::clamp<SInt32>(startValue, 0, maxValue);
    int64_t v =
        int64_t(std::clamp<SInt32>(startValue, 0, maxValue)) + int64_t(moved) * maxValue / travel;
    return SInt32(std::clamp<int64_t>(v, 0, maxValue));
}

void DrawMenuBar(const Rect& frame, const std::vector<std::string_view>& titles, SInt32 highlighted,
                 UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect f = qd::toI(frame);
    paintRoundRect(c, {f.top, f.left, f.bottom - 1, f.right}, 0, 0xF8F8F8, 0xE7E7E7);
    fillRect(c, {f.bottom - 1, f.left, f.bottom, f.right}, 0xB9B9B9);
    auto rects = menuTitleRects(f, titles);
    useStyle(TextStyle{});
    bool dim = disabled(state) || (state & kStateInactive);
    for (size_t i = 0; i < rects.size(); ++i) {
        bool hi = SInt32(i + 1) == highlighted;
        IRect t = rects[i];
        if (hi)
            paintRoundRect(c, {t.top + 1, t.left, t.bottom - 1, t.right}, 4, kAccentTop,
                           kAccentBottom);
        uint32_t color = hi ? kWhite : dim ? kTextDisabled : kText;
        IRect label{t.top, t.left + kMenuTitlePad, t.bottom, t.right - kMenuTitlePad};
        if (isAppleTitle(titles[i]))
            drawAppleMark(c, label, color);
        else
            drawLabel(label, titles[i], kJustLeft, color);
    }
}

Rect MenuTitleRect(const Rect& frame, const std::vector<std::string_view>& titles, SInt32 index) {
    if (index < 1 || index > SInt32(titles.size()))
        return Rect{0, 0, 0, 0};
    return toRect(menuTitleRects(qd::toI(frame), titles)[size_t(index - 1)]);
}

SInt32 MenuTitleAt(const Rect& frame, const std::vector<std::string_view>& titles, Point where) {
    auto rects = menuTitleRects(qd::toI(frame), titles);
    for (size_t i = 0; i < rects.size(); ++i)
        if (inside(rects[i], where))
            return SInt32(i + 1);
    return 0;
}

Rect MenuFrame(Point topLeft, const std::vector<MenuItem>& items) {
    StMeasurePort measure;
    StPortState keep;
    useStyle(TextStyle{});
    int w = 120;
    for (const MenuItem& it : items)
        w = std::max(w, textWidth(it.title) + (it.key ? 56 : 24) + 2 * kMenuMargin);
    int h = 2 * kMenuMargin;
    for (const MenuItem& it : items)
        h += it.title.empty() ? 9 : kMenuItemHeight;
    return toRect({topLeft.v, topLeft.h, topLeft.v + h, topLeft.h + w});
}

namespace {
std::vector<IRect> menuItemRects(const IRect& f, const std::vector<MenuItem>& items) {
    std::vector<IRect> rects;
    int y = f.top + kMenuMargin;
    for (const MenuItem& it : items) {
        int h = it.title.empty() ? 9 : kMenuItemHeight;
        rects.push_back({y, f.left + kMenuMargin, y + h, f.right - kMenuMargin});
        y += h;
    }
    return rects;
}
} // namespace

void DrawMenu(const Rect& frame, const std::vector<MenuItem>& items, SInt32 highlighted) {
    StPortState keep;
    Canvas c = canvas();
    IRect f = qd::toI(frame);
    paintRoundRect(c, {f.top + 1, f.left, f.bottom + 1, f.right}, 6, 0, 0, 0, 40);
    paintRoundRect(c, {f.top, f.left, f.bottom, f.right}, 6, 0xFBFBFB, 0xFBFBFB);
    paintRoundRect(c, {f.top, f.left, f.bottom, f.right}, 6, 0xC4C4C4, 0xC4C4C4, 1);
    auto rects = menuItemRects(f, items);
    useStyle(TextStyle{});
    for (size_t i = 0; i < rects.size(); ++i) {
        const MenuItem& it = items[i];
        IRect r = rects[i];
        if (it.title.empty()) {
            fillRect(c, {r.top + 4, r.left + 6, r.top + 5, r.right - 6}, 0xDDDDDD);
            continue;
        }
        bool hi = SInt32(i + 1) == highlighted && it.enabled;
        if (hi)
            paintRoundRect(c, r, 4, kAccentTop, kAccentBottom);
        uint32_t color = hi ? kWhite : it.enabled ? kText : kTextDisabled;
        drawLabel({r.top, r.left + 14, r.bottom, r.right - 8}, it.title, kJustLeft, color);
        if (it.key) {
            char k = char(it.key >= 'a' && it.key <= 'z' ? it.key - 'a' + 'A' : it.key);
            std::string_view key(&k, 1);
            int kw = textWidth(key);
            drawLabel({r.top, r.right - 10 - kw, r.bottom, r.right - 10}, key, kJustLeft, color);
            drawCommandMark(c, r.right - 26 - kw, r.top + (r.bottom - r.top - 11) / 2, color);
        }
    }
}

SInt32 MenuItemAt(const Rect& frame, const std::vector<MenuItem>& items, Point where) {
    auto rects = menuItemRects(qd::toI(frame), items);
    for (size_t i = 0; i < rects.size(); ++i)
        if (inside(rects[i], where) && !items[i].title.empty())
            return SInt32(i + 1);
    return 0;
}

void DrawFocusRing(const Rect& frame) {
    Canvas c = canvas();
    IRect r = inset(qd::toI(frame), -kFocusRingWidth);
    paintRoundRect(c, r, kButtonRadius + kFocusRingWidth, kFocus, kFocus, kFocusRingWidth, 150);
}

void DrawNoteIcon(const Rect& frame) {
    StPortState keep;
    Canvas c = canvas();
    IRect r = qd::toI(frame);
    IRect icon{r.top, r.left, r.top + 32, r.left + 32};
    paintRoundRect(c, {icon.top + 1, icon.left, icon.bottom + 1, icon.right}, 16, 0, 0, 0, 40);
    paintRoundRect(c, icon, 16, kAccentTop, kAccentBottom);
    paintRoundRect(c, {icon.top + 7, icon.left + 14, icon.top + 11, icon.left + 18}, 2, kWhite,
                   kWhite);
    paintRoundRect(c, {icon.top + 13, icon.left + 14, icon.top + 25, icon.left + 18}, 1.5f, kWhite,
                   kWhite);
}

} // namespace UAppearance
