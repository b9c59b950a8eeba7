// MacRoman <-> UTF-8, the one place the mapping lives (Unicode's Apple ROMAN table).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace macroman {

// The Unicode code point of a MacRoman byte.
char32_t toUnicode(uint8_t byte);

// The MacRoman byte of a code point, when MacRoman can spell it.
std::optional<uint8_t> fromUnicode(char32_t cp);

// The MacRoman byte of a letter followed by a combining accent (the decomposed form that
// a Mac writes names in), when MacRoman has the composed letter.
std::optional<uint8_t> fromDecomposed(char32_t base, char32_t mark);

// Converts MacRoman bytes to UTF-8; every byte has a mapping.
std::string toUtf8(std::string_view macRoman);

// Converts UTF-8 to MacRoman; accents written decomposed are composed first. Empty when
// the text is not valid UTF-8 or holds a character that MacRoman cannot spell.
std::optional<std::string> fromUtf8(std::string_view utf8);

} // namespace macroman
