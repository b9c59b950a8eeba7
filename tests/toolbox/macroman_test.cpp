/*
 * Checks the conversion between MacRoman bytes and Unicode, for single characters and for whole
 * UTF-8 strings. Strings that are malformed or have no MacRoman spelling must give no value at
 * all, not a partial result.
 */
#include <MacRoman.h>

#include <gtest/gtest.h>

TEST(MacRoman, NotableBytesMapAsTheAppleTableSays) {
    struct Case {
        uint8_t byte;
        char32_t cp;
    };
    const Case cases[] = {{0x41, U'A'},   {0x80, 0x00C4}, {0x8A, 0x00E4}, {0xC4, 0x0192},
                          {0xCA, 0x00A0}, {0xDB, 0x20AC}, {0xBD, 0x03A9}, {0xC6, 0x2206},
                          {0xF0, 0xF8FF}, {0xFF, 0x02C7}, {0xA5, 0x2022}, {0xDE, 0xFB01}};
    // Both directions are checked, so a pair entered in only one of them is noticed.
    for (const auto& c : cases) {
        EXPECT_EQ(macroman::toUnicode(c.byte), c.cp) << int(c.byte);
        EXPECT_EQ(macroman::fromUnicode(c.cp), c.byte) << int(c.byte);
    }
}

TEST(MacRoman, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    // The string starts with a zero byte, so neither conversion may stop at one.
    for (int i = 0; i < 256; ++i)
        all += char(i);
    auto back = macroman::fromUtf8(macroman::toUtf8(all));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(MacRoman, RejectsWhatItCannotSpellOrBadUtf8) {
    const char* bad[] = {"\xE4\xB8\xAD", // a CJK character
                         "\xC3",         // truncated sequence
                         "\xC0\xAF",     // overlong '/'
                         "\xED\xA0\x80", // surrogate
                         "\xFF"};
    for (const char* s : bad)
        EXPECT_FALSE(macroman::fromUtf8(s).has_value()) << s;
    // C6 92 is U+0192, which the table above places at byte 0xC4; the plain letters pass through
    // unchanged.
    EXPECT_EQ(macroman::fromUtf8("\xC6\x92mod"), std::string("\xC4mod"));
}

TEST(MacRoman, DecomposedAccentsAreSpelledAsTheirLetters) {
    struct Case {
        const char* utf8;
        std::optional<std::string> mac;
    };
    // The literals are split before "b" because it is a hexadecimal digit and would be read as
    // part of the escape. A letter and its accent must join into one byte: u followed by U+0308
    // becomes 0x9F.
    const Case cases[] = {
        {"Su\xCC\x88"
         "b",
         std::string("S\x9F"
                     "b")},                               // u + diaeresis: ü
        {"E\xCC\x81t\xC3\xA9", std::string("\x83t\x8E")}, // decomposed and composed side by side
        {"c\xCC\xA7", std::string("\x8D")},               // cedilla
        {"Y\xCC\x88", std::string("\xD9")},               // Ÿ
        {"\xCC\x88", std::nullopt},                       // an accent with no letter
        {"u\xCC\x88\xCC\x81", std::nullopt},              // two accents: no MacRoman letter
        {"x\xCC\x81", std::nullopt},                      // no x with acute in MacRoman
    };
    for (const Case& c : cases)
        EXPECT_EQ(macroman::fromUtf8(c.utf8), c.mac) << c.utf8;
}
