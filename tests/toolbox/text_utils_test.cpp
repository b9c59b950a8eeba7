/*
 * Checks lower-casing, number formatting, Pascal string conversion and the substitution of dialog
 * texts. Expected texts for lower-casing are written in UTF-8 and converted to Mac Roman and back,
 * since the routine works on single bytes. ParamText keeps its four texts between calls, so the
 * steps of the last test build on one another and cannot be reordered.
 */
#include <Dialogs.h>
#include <MacRoman.h>
#include <TextUtils.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

std::string pstr(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Works on its own copy and returns it. The text must be Mac Roman and at most 32767 bytes long,
// for the length is passed as an SInt16.
std::string lower(std::string text) {
    LowercaseText(text.data(), SInt16(text.size()), smSystemScript);
    return text;
}

} // namespace

TEST(LowercaseText, RomanScriptKeepsAccentsAndLeavesUncasedLettersAlone) {
    struct Case {
        const char* utf8;
        const char* expected;
    };
    const Case cases[] = {
        {"ABCXYZ abc 019 @[`{", "abcxyz abc 019 @[`{"},
        {"ÄÅÇÉÑÖÜ", "äåçéñöü"},
        {"ÀÃÕŒŸÂÊÁËÈÍÎÏÌÓÔÒÚÛÙÆØ", "àãõœÿâêáëèíîïìóôòúûùæø"},
        {"äöü ß ﬁ ﬂ µ Ω π ƒ €", "äöü ß ﬁ ﬂ µ Ω π ƒ €"},
        {"Straße ÉCOLE", "straße école"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        auto mac = macroman::fromUtf8(c.utf8);
        // Stops the test if a character has no Mac Roman byte, because *mac would then have no
        // value.
        ASSERT_TRUE(mac);
        EXPECT_EQ(macroman::toUtf8(lower(*mac)), c.expected);
    }
    // The byte values themselves, as the Roman script defines them.
    EXPECT_EQ(textutils::lowerMacRoman(0x80), 0x8A);
    // In Mac Roman 0x80 is Ä and 0x8A is ä, while 0xA7 is ß, which has to stay as it is.
    EXPECT_EQ(textutils::lowerMacRoman(0xA7), 0xA7);
    // Lower-casing is idempotent and never turns one small letter into another.
    for (int c = 0; c < 256; ++c) {
        UInt8 l = textutils::lowerMacRoman(UInt8(c));
        EXPECT_EQ(textutils::lowerMacRoman(l), l) << c;
    }
    // Only the given length is touched.
    std::string s = "ABC";
    // With a length of 2 the C lies past the end and keeps its case.
    LowercaseText(s.data(), 2, smSystemScript);
    EXPECT_EQ(s, "abC");
}

TEST(NumToString, FormatsAsTheMacDoes) {
    struct Case {
        SInt32 n;
        const char* text;
    };
    // INT32_MIN has no positive counterpart in 32 bits, so a routine that negates first and then
    // prints digits would overflow on it.
    const Case cases[] = {{0, "0"},
                          {7, "7"},
                          {-5, "-5"},
                          {-32768, "-32768"},
                          {1023 * 32, "32736"},
                          {INT32_MAX, "2147483647"},
                          {INT32_MIN, "-2147483648"}};
    for (const Case& c : cases) {
        Str255 s;
        NumToString(c.n, s);
        EXPECT_EQ(pstr(s), c.text);
    }
    // An unsigned word with its top bit set is a negative number.
    Str255 s;
    // 0x80000001 is one above INT32_MIN, hence -2147483647.
    NumToString(SInt32(UInt32(0x80000001)), s);
    EXPECT_EQ(pstr(s), "-2147483647");
}

TEST(PascalStrings, ConvertBothWaysAndCutAt255) {
    Str255 p;
    CopyCStringToPascal("abc", p);
    EXPECT_EQ(p[0], 3);
    // Room for the longest Pascal string, 255 characters, and the terminating zero.
    char c[256];
    CopyPascalStringToC(p, c);
    EXPECT_STREQ(c, "abc");

    std::string longText(300, 'x');
    CopyCStringToPascal(longText.c_str(), p);
    // The length has to fit in one byte, so 300 characters are cut to 255 instead of wrapping to
    // 44.
    EXPECT_EQ(p[0], 255);
    CopyPascalStringToC(p, c);
    EXPECT_EQ(std::strlen(c), 255u);

    CopyCStringToPascal("", p);
    EXPECT_EQ(p[0], 0);
    // A null pointer counts as an empty string. The length byte must be written, or p would keep
    // its former text.
    CopyCStringToPascal(nullptr, p);
    EXPECT_EQ(p[0], 0);
}

TEST(ParamText, SubstitutesCaretDigitsAndKeepsTextsPassedAsNil) {
    Str255 zero = {5, 'w', 'o', 'r', 'l', 'd'}, one = {1, '!'}, empty = {0};
    ParamText(zero, one, empty, empty);
    // ^0 and ^1 become "world" and "!", and ^2 and ^3 vanish because their texts are empty. ^4 is
    // outside the four texts and stays, as does a caret with no digit after it.
    EXPECT_EQ(dialogs::substituteParamText("Hello ^0^1 ^2^3^4 ^ ^"), "Hello world! ^4 ^ ^");
    Str255 other = {1, '?'};
    // The nil for ^0 keeps "world" from the call before, while ^1 is replaced.
    ParamText(nil, other, nil, nil);
    EXPECT_EQ(dialogs::substituteParamText("^0^1"), "world?");
    EXPECT_EQ(dialogs::paramText(4), "");
    // A text that holds ^0 is not expanded again.
    Str255 caret = {2, '^', '1'};
    ParamText(caret, nil, nil, nil);
    // ^1 still stands for "?", so a second pass over the result would give "?" instead of "^1".
    EXPECT_EQ(dialogs::substituteParamText("^0"), "^1");
}
