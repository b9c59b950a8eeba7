// Text drawing and measuring: MacRoman bytes drawn anti-aliased with DejaVu Sans
// (found by fontconfig) through FreeType, glyphs cached per face, size and character.
#include <Fonts.h>
#include <MacRoman.h>
#include <QuickDraw.h>

#include "QDInternal.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace qd;

namespace {

// The system's font folders and cache, by absolute path: nothing here is resolved against
// the environment.
const char kSystemFontsOnly[] = R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
</fontconfig>
)";

// A program running as root may carry the environment of the user it works for (HOME,
// XDG_CONFIG_HOME and the like): it must not read that user's font configuration, load
// fonts from folders it names or write cache files into them. Root therefore gets the
// system's font folders only, with no home, no user includes and no sysroot.
FcConfig* loadFontConfig() {
    // The caller owns the configuration returned on either path and must destroy it, as findFiles
    // does.
    if (geteuid() != 0)
        return FcInitLoadConfigAndFonts();
    FcConfigEnableHome(FcFalse);
    FcConfig* config = FcConfigCreate();
    if (!config)
        return nullptr;
    FcConfigSetSysRoot(config, nullptr);
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kSystemFontsOnly),
                                        FcTrue) ||
        !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

constexpr short kDefaultSize = 12;
// Besides bounding the glyph bitmaps, this keeps a size within the 16 bits it has in the glyph
// cache's key.
constexpr int kMaxSize = 512;

struct Glyph {
    int left = 0; // from the pen to the bitmap's left edge
    int top = 0;  // from the baseline up to the bitmap's top edge
    int width = 0;
    int height = 0;
    int advance = 0;
    // One byte per pixel, 0 (untouched) to 255 (solid), in rows of exactly `width` bytes from the
    // top down; empty for a blank glyph.
    std::vector<uint8_t> coverage;
};

struct Metrics {
    short ascent, descent, widMax, leading;
};

// Which of the faces: sans or mono, bold, italic.
struct FaceKey {
    bool mono, bold, italic;
    // Gives 0 to 7, the slot in the per-face arrays of Fonts: bold italic sans is 3, plain mono is
    // 4. findFiles takes the same bits apart again, so the two must change together.
    int index() const { return (mono ? 4 : 0) | (bold ? 2 : 0) | (italic ? 1 : 0); }
};

class Fonts {
public:
    static Fonts& shared() {
        static Fonts fonts;
        return fonts;
    }

    // Guards the glyph cache and the FreeType faces, whose current size and glyph slot change with
    // use. glyph and metrics do not take it themselves: the caller must hold it around them and
    // for as long as it uses a returned glyph.
    std::mutex lock;

    // The cached glyph of a code point, or nullptr when no font could be loaded.
    const Glyph* glyph(FaceKey key, int size, char32_t cp) {
        // Face index from bit 40, size in bits 24 to 39, code point below bit 24. Unicode ends at
        // 0x10FFFF, so the fields cannot overlap.
        uint64_t id = (uint64_t(key.index()) << 40) | (uint64_t(size) << 24) | uint64_t(cp);
        auto it = glyphs_.find(id);
        if (it != glyphs_.end())
            return &it->second;
        FT_Face face = faceFor(key, size);
        Glyph g;
        if (!face) {
            // No font: keep measuring plausibly, draw nothing.
            g.advance = (size + 1) / 2;
        } else {
            // A character the font lacks gets index 0, which draws the font's own missing-glyph
            // shape.
            FT_UInt index = FT_Get_Char_Index(face, cp);
            if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0 &&
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                FT_GlyphSlot slot = face->glyph;
                const FT_Bitmap& bm = slot->bitmap;
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.width = int(bm.width);
                g.height = int(bm.rows);
                // Advances come in 64ths of a pixel and are rounded to the nearest whole one: 7.5
                // pixels is 480, and (480 + 32) >> 6 = 8.
                g.advance = int((slot->advance.x + 32) >> 6);
                g.coverage.resize(size_t(g.width) * size_t(g.height));
                // Copied row by row because FreeType's rows may be padded, and copied at all
                // because the slot is overwritten by the next glyph loaded.
                for (int y = 0; y < g.height; ++y)
                    std::memcpy(g.coverage.data() + size_t(y) * size_t(g.width),
                                bm.buffer + long(y) * bm.pitch, size_t(g.width));
            }
        }
        // The result is never null, even without a font, and measure and drawBytes rely on that.
        // Entries are not erased and unordered_map does not move its elements when it grows, so
        // the pointer survives later insertions.
        return &glyphs_.emplace(id, std::move(g)).first->second;
    }

    Metrics metrics(FaceKey key, int size) {
        FT_Face face = faceFor(key, size);
        // Without a font the metrics are estimated from the size: 12 gives ascent 9, descent 3,
        // widest 12 and no leading.
        if (!face)
            return Metrics{short(size * 4 / 5), short(size / 5 + 1), short(size), 0};
        const FT_Size_Metrics& m = face->size->metrics;
        // Rounded up so that the line has room for partly covered pixel rows: 705 64ths, about
        // 11.02 pixels, becomes 12. FreeType's descender is negative below the baseline, hence the
        // sign change for the descent.
        short ascent = short((m.ascender + 63) >> 6);
        short descent = short((-m.descender + 63) >> 6);
        short height = short((m.height + 63) >> 6);
        // Ascent and descent are rounded up separately and can together exceed the height, so the
        // leading is held at 0 or more.
        short leading = short(std::max(0, height - ascent - descent));
        return Metrics{ascent, descent, short((m.max_advance + 63) >> 6), leading};
    }

private:
    Fonts() {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            std::fprintf(stderr, "QuickDraw: FreeType cannot start; text is not drawn\n");
        }
    }
    ~Fonts() {
        // Shared slots only repeat the plain face's pointer, and releasing them too would free
        // that face twice. The faces go before the library, which would otherwise take them with
        // it.
        for (int i = 0; i < 8; ++i)
            if (faces_[i] && !shared_[i])
                FT_Done_Face(faces_[i]);
        if (library_)
            FT_Done_FreeType(library_);
    }

    // The font files of all eight faces, looked up once with a configuration of our own
    // that is released again, so that fontconfig keeps nothing after the lookup.
    void findFiles() {
        FcConfig* config = loadFontConfig();
        if (!config)
            return;
        for (int i = 0; i < 8; ++i) {
            FaceKey key{(i & 4) != 0, (i & 2) != 0, (i & 1) != 0};
            FcPattern* pattern = FcPatternCreate();
            const char* family = key.mono ? "DejaVu Sans Mono" : "DejaVu Sans";
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
            FcPatternAddInteger(pattern, FC_WEIGHT, key.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
            FcPatternAddInteger(pattern, FC_SLANT, key.italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
            // FcFontMatch expects a pattern that has been through both substitutions, the
            // configuration's rules first and then the defaults.
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result;
            if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
                FcChar8* file = nullptr;
                // The file name belongs to the match, so it is copied into files_ before the match
                // is destroyed. A face with no match keeps an empty name, which faceFor treats as
                // a failed load.
                if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                    files_[i] = reinterpret_cast<const char*>(file);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
        FcConfigDestroy(config);
    }

    FT_Face faceFor(FaceKey key, int size) {
        int i = key.index();
        if (!library_)
            return nullptr;
        if (!tried_[i]) {
            // Set before the attempt, so each face is tried once only: a failure is neither
            // repeated nor reported for every character.
            tried_[i] = true;
            if (!looked_) {
                looked_ = true;
                findFiles();
            }
            const std::string& file = files_[i];
            if (file.empty() || FT_New_Face(library_, file.c_str(), 0, &faces_[i]) != 0) {
                faces_[i] = nullptr;
                if (key.bold || key.italic || key.mono) {
                    // Fall back on the plain face rather than drawing nothing.
                    faces_[i] = faceFor(FaceKey{false, false, false}, size);
                    shared_[i] = true;
                } else {
                    std::fprintf(stderr,
                                 "QuickDraw: no DejaVu Sans font found; text is not drawn\n");
                }
            }
        }
        FT_Face face = faces_[i];
        if (face && sizes_[i] != size) {
            FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
            sizes_[i] = size;
            // Slots that share this face must all learn its new size. If bold borrowed the plain
            // face at 12 and plain text then set it to 20, bold would otherwise still record 12,
            // skip the resize and draw at 20.
            for (int j = 0; j < 8; ++j)
                if (faces_[j] == face)
                    sizes_[j] = size;
        }
        return face;
    }

    FT_Library library_ = nullptr;
    FT_Face faces_[8] = {};
    bool tried_[8] = {};
    bool shared_[8] = {};
    bool looked_ = false;
    std::string files_[8];
    int sizes_[8] = {};
    std::unordered_map<uint64_t, Glyph> glyphs_;
};

struct TextStyle {
    FaceKey key;
    int size;
};

// Works without a port too, giving the plain system font at the default size. Monaco selects the
// mono face and other fonts the sans one. Of the style bits only bold and italic choose a face;
// underline is drawn by drawBytes.
TextStyle styleOf(GrafPtr port) {
    short font = port ? port->txFont : short(systemFont);
    Style face = port ? port->txFace : Style(normal);
    int size = port && port->txSize > 0 ? port->txSize : kDefaultSize;
    size = std::min(size, kMaxSize);
    return TextStyle{FaceKey{font == kFontIDMonaco, (face & bold) != 0, (face & italic) != 0},
                     size};
}

// Calls glyph for each byte, so the caller must hold the fonts' lock.
int measure(const TextStyle& style, const uint8_t* text, long count) {
    Fonts& fonts = Fonts::shared();
    int width = 0;
    for (long i = 0; i < count; ++i)
        width += fonts.glyph(style.key, style.size, macroman::toUnicode(text[i]))->advance;
    return width;
}

short clampShort(long v) {
    return short(std::clamp<long>(v, -32768, 32767));
}

uint32_t blend(uint32_t dst, uint32_t fg, uint32_t a) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t d = (dst >> shift) & 0xFF, f = (fg >> shift) & 0xFF;
        // Adding 127 rounds to the nearest value: black (0) under white (255) at coverage 128
        // gives (0 + 32640 + 127) / 255 = 128.
        uint32_t c = (d * (255 - a) + f * a + 127) / 255;
        out |= c << shift;
    }
    return out;
}

void drawBytes(const uint8_t* text, long count) {
    GrafPtr port = currentPort();
    if (!port || count <= 0)
        return;
    TextStyle style = styleOf(port);
    Fonts& fonts = Fonts::shared();
    std::lock_guard<std::mutex> guard(fonts.lock);
    int penX = port->pnLoc.h, baseline = port->pnLoc.v;
    IRect clip = toI(drawableRect(port));
    Surface s = surfaceOf(port->pixMap);
    uint32_t fg = toPixel(port->rgbFgColor);
    // Only srcCopy clears the text's cell to the background first; in other modes the glyphs go
    // over what is there. The width comes from measure because TextWidth would lock the same
    // non-recursive mutex again and hang.
    if (port->txMode == srcCopy) {
        Metrics m = fonts.metrics(style.key, style.size);
        Rect cell{clampShort(baseline - m.ascent), clampShort(penX),
                  clampShort(baseline + m.descent), clampShort(penX + measure(style, text, count))};
        EraseRect(&cell);
    }
    const int startX = penX;
    for (long i = 0; i < count; ++i) {
        const Glyph* g = fonts.glyph(style.key, style.size, macroman::toUnicode(text[i]));
        IRect box{baseline - g->top, penX + g->left, baseline - g->top + g->height,
                  penX + g->left + g->width};
        // The loops below have no bounds checks of their own; this intersection keeps them inside
        // both the glyph's bitmap and the clip.
        IRect vis = sect(box, clip);
        for (int y = vis.top; y < vis.bottom; ++y) {
            const uint8_t* cov = g->coverage.data() + size_t(y - box.top) * size_t(g->width);
            // Shifted back by the left bound so that row[x] can be indexed with a local x.
            uint32_t* row = s.pixels + long(y - s.bounds.top) * s.rowPixels - s.bounds.left;
            for (int x = vis.left; x < vis.right; ++x) {
                uint32_t a = cov[x - box.left];
                if (a == 255)
                    row[x] = fg;
                else if (a)
                    row[x] = blend(row[x], fg, a);
            }
        }
        penX += g->advance;
    }
    // One pixel high, leaving the row at the baseline free, and running from the starting pen to
    // the final one, so spaces are underlined too.
    if (port->txFace & underline) {
        IRect line = sect(IRect{baseline + 1, startX, baseline + 2, penX}, clip);
        for (int y = line.top; y < line.bottom; ++y)
            std::fill(
                s.pixels + long(y - s.bounds.top) * s.rowPixels + (line.left - s.bounds.left),
                s.pixels + long(y - s.bounds.top) * s.rowPixels + (line.right - s.bounds.left), fg);
    }
    // Moves the pen past the text, so the next drawing call carries on from there.
    port->pnLoc.h = clampShort(penX);
}

} // namespace

void TextFont(short font) {
    if (GrafPtr p = currentPort())
        p->txFont = font;
}

void TextFace(short face) {
    if (GrafPtr p = currentPort())
        p->txFace = Style(face);
}

void TextSize(short size) {
    // Stored as given; styleOf turns zero and negative sizes into 12 and limits large ones to 512.
    if (GrafPtr p = currentPort())
        p->txSize = size;
}

void TextMode(short mode) {
    if (GrafPtr p = currentPort())
        p->txMode = mode;
}

void DrawChar(short ch) {
    uint8_t byte = uint8_t(ch);
    drawBytes(&byte, 1);
}

void DrawString(ConstStr255Param s) {
    // A Pascal string: the first byte is the length and the characters follow it.
    if (s)
        drawBytes(s + 1, s[0]);
}

void DrawText(const void* textBuf, short firstByte, short byteCount) {
    // A zero or negative byteCount is turned away by drawBytes.
    if (textBuf && firstByte >= 0)
        drawBytes(static_cast<const uint8_t*>(textBuf) + firstByte, byteCount);
}

short CharWidth(short ch) {
    uint8_t byte = uint8_t(ch);
    // Must not take the fonts' lock here, since TextWidth does.
    return TextWidth(&byte, 0, 1);
}

short StringWidth(ConstStr255Param s) {
    return s ? TextWidth(s + 1, 0, s[0]) : 0;
}

short TextWidth(const void* textBuf, short firstByte, short byteCount) {
    if (!textBuf || firstByte < 0 || byteCount <= 0)
        return 0;
    Fonts& fonts = Fonts::shared();
    std::lock_guard<std::mutex> guard(fonts.lock);
    return clampShort(measure(styleOf(currentPort()),
                              static_cast<const uint8_t*>(textBuf) + firstByte, byteCount));
}

void GetFontInfo(FontInfo* info) {
    TextStyle style = styleOf(currentPort());
    Fonts& fonts = Fonts::shared();
    std::lock_guard<std::mutex> guard(fonts.lock);
    Metrics m = fonts.metrics(style.key, style.size);
    *info = FontInfo{m.ascent, m.descent, m.widMax, m.leading};
}
