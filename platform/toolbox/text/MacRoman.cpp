/*
 * Converts between MacRoman and Unicode through one 128-entry table; bytes below 0x80 are ASCII on
 * both sides and bypass it. Towards UTF-8, each byte is looked up and then encoded. The way back
 * decodes strictly, folds a combining accent into the letter already written, and otherwise
 * searches the table for the code point. One malformed sequence or unmappable character fails the
 * whole conversion, so a caller gets no partial text. The tables are constant and the functions
 * keep no state between calls.
 */
#include "MacRoman.h"

#include <array>

namespace macroman {
namespace {

// The position is the mapping: byte 0x80 reads entry 0 (0x00C4) and byte 0xFF reads entry 127
// (0x02C7). Entries cannot be reordered, and a value entered twice would make its later byte
// unreachable from fromUnicode, which takes the first match.
constexpr std::array<char16_t, 128> kHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// The accented letters MacRoman holds, as base letter and combining accent.
struct Decomposed {
    char16_t composed, base, mark;
};
// A row works only if its composed value is also in kHigh, because fromDecomposed passes that
// value to fromUnicode for the byte.
constexpr Decomposed kDecomposed[] = {
    {0x00C0, 'A', 0x0300}, {0x00C1, 'A', 0x0301}, {0x00C2, 'A', 0x0302}, {0x00C3, 'A', 0x0303},
    {0x00C4, 'A', 0x0308}, {0x00C5, 'A', 0x030A}, {0x00C7, 'C', 0x0327}, {0x00C8, 'E', 0x0300},
    {0x00C9, 'E', 0x0301}, {0x00CA, 'E', 0x0302}, {0x00CB, 'E', 0x0308}, {0x00CC, 'I', 0x0300},
    {0x00CD, 'I', 0x0301}, {0x00CE, 'I', 0x0302}, {0x00CF, 'I', 0x0308}, {0x00D1, 'N', 0x0303},
    {0x00D2, 'O', 0x0300}, {0x00D3, 'O', 0x0301}, {0x00D4, 'O', 0x0302}, {0x00D5, 'O', 0x0303},
    {0x00D6, 'O', 0x0308}, {0x00D9, 'U', 0x0300}, {0x00DA, 'U', 0x0301}, {0x00DB, 'U', 0x0302},
    {0x00DC, 'U', 0x0308}, {0x0178, 'Y', 0x0308}, {0x00E0, 'a', 0x0300}, {0x00E1, 'a', 0x0301},
    {0x00E2, 'a', 0x0302}, {0x00E3, 'a', 0x0303}, {0x00E4, 'a', 0x0308}, {0x00E5, 'a', 0x030A},
    {0x00E7, 'c', 0x0327}, {0x00E8, 'e', 0x0300}, {0x00E9, 'e', 0x0301}, {0x00EA, 'e', 0x0302},
    {0x00EB, 'e', 0x0308}, {0x00EC, 'i', 0x0300}, {0x00ED, 'i', 0x0301}, {0x00EE, 'i', 0x0302},
    {0x00EF, 'i', 0x0308}, {0x00F1, 'n', 0x0303}, {0x00F2, 'o', 0x0300}, {0x00F3, 'o', 0x0301},
    {0x00F4, 'o', 0x0302}, {0x00F5, 'o', 0x0303}, {0x00F6, 'o', 0x0308}, {0x00F9, 'u', 0x0300},
    {0x00FA, 'u', 0x0301}, {0x00FB, 'u', 0x0302}, {0x00FC, 'u', 0x0308}, {0x00FF, 'y', 0x0308},
};

// The lead byte carries the length and the top bits; each following byte carries six more. For
// example, MacRoman 0xDB is U+20AC, which takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

char32_t toUnicode(uint8_t byte) {
    return byte < 0x80 ? char32_t(byte) : char32_t(kHigh[byte - 0x80]);
}

std::optional<uint8_t> fromUnicode(char32_t cp) {
    if (cp < 0x80)
        return uint8_t(cp);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp)
            return uint8_t(0x80 + i);
    return std::nullopt;
}

std::optional<uint8_t> fromDecomposed(char32_t base, char32_t mark) {
    for (const Decomposed& d : kDecomposed)
        if (d.base == base && d.mark == mark)
            return fromUnicode(d.composed);
    return std::nullopt;
}

std::string toUtf8(std::string_view macRoman) {
    std::string out;
    out.reserve(macRoman.size());
    for (char c : macRoman)
        appendUtf8(out, toUnicode(uint8_t(c)));
    return out;
}

std::optional<std::string> fromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        uint8_t b = uint8_t(utf8[i]);
        char32_t cp;
        size_t len;
        // The high bits of the lead byte give the sequence length, and the mask keeps its payload.
        // A continuation byte in lead position (0x80 to 0xBF), or a byte from 0xF8 up, fits no
        // branch and fails.
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        } else {
            return std::nullopt;
        }
        // Checked before the following bytes are read, so a sequence cut off by the end of the
        // text fails instead of reading past it.
        if (i + len > utf8.size())
            return std::nullopt;
        for (size_t k = 1; k < len; ++k) {
            uint8_t c = uint8_t(utf8[i + k]);
            if ((c & 0xC0) != 0x80)
                return std::nullopt;
            // For C3 A9, cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9, which fromUnicode
            // turns into byte 0x8E.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms would let two spellings name one character.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by length: C0 AF decodes to 0x2F, below the two-byte minimum of 0x80,
        // and is refused. Surrogates and values above 0x10FFFF fit the bit patterns but are not
        // characters.
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        i += len;
        // An accent follows its letter, which is already in out as a MacRoman byte, so that byte
        // is mapped back to Unicode and tried as a pair. 'e' followed by U+0301 replaces 0x65 with
        // 0x8E. An accent that forms no known pair falls through to fromUnicode, which refuses it
        // because kHigh holds no combining marks.
        if (!out.empty())
            if (auto composed = fromDecomposed(toUnicode(uint8_t(out.back())), cp)) {
                out.back() = char(*composed);
                continue;
            }
        auto m = fromUnicode(cp);
        if (!m)
            return std::nullopt;
        out += char(*m);
    }
    return out;
}

} // namespace macroman
