/*
 * Pins down how String stores, grows, compares and converts text, and that XMox keeps a formatted
 * message. The growth tests set getCapacity against the text length, since a buffer starts at 256
 * and grows in steps of 256. An object goes straight into EXPECT_STREQ through its conversion to
 * const char*, and into EXPECT_EQ through its own comparison. The two types meet in the index
 * test, where String reports a bad index by throwing XMox.
 */
#include <String.h>
#include <XMox.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(String, FreshObjectIsEmpty) {
    String s;
    EXPECT_EQ(s.getLength(), 0);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.getCapacity(), 256);
    EXPECT_STREQ(s, "");
    String fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.isEmpty());
}

TEST(String, GrowsInWholeStepsAndNeverShrinks) {
    struct Case {
        int length;
        int capacity;
    };
    // The grown rows fit 256 * ((length + 1) / 256 + 1) in whole division: 510 gives 512, while
    // 511 gives 768. A length of 255 stays in the 256 the object starts with.
    const Case cases[] = {{0, 256},   {255, 256}, {256, 512},  {510, 512},
                          {511, 768}, {766, 768}, {767, 1024}, {5000, 5120}};
    for (const Case& c : cases) {
        String s;
        std::string text(size_t(c.length), 'x');
        s.assign(text.c_str());
        EXPECT_EQ(s.getCapacity(), c.capacity) << c.length;
        EXPECT_EQ(s.getLength(), c.length);
        s = "short";
        EXPECT_EQ(s.getCapacity(), c.capacity) << "shrank after " << c.length;
        EXPECT_EQ(s, "short");
    }
}

TEST(String, AppendKeepsTextAcrossGrowth) {
    String s("abc");
    std::string tail(300, 'y');
    s += tail.c_str();
    EXPECT_EQ(s.getLength(), 303);
    EXPECT_EQ(s.getCapacity(), 512);
    EXPECT_EQ(std::string(s), "abc" + tail);

    // Appending an object to itself, with and without growth.
    String twice("ab");
    twice += twice;
    EXPECT_EQ(twice, "abab");
    String big(std::string(200, 'z').c_str());
    // Source and destination are one object, so growing must not lose the old text before it has
    // been appended: 200 characters become 400 and need 512.
    big += big;
    EXPECT_EQ(std::string(big), std::string(400, 'z'));
    EXPECT_EQ(big.getCapacity(), 512);
}

TEST(String, PlusLeavesLeftOperandAlone) {
    String left("LAN");
    String sum = left + ".app";
    EXPECT_EQ(left, "LAN");
    EXPECT_EQ(sum, "LAN.app");
}

TEST(String, ComparisonIsCaseSensitive) {
    String s("LAN");
    EXPECT_FALSE(s == "lan");
    EXPECT_TRUE(s != "lan");
    EXPECT_TRUE(s == "LAN");
    EXPECT_FALSE(s != "LAN");
}

TEST(String, CopiesAreDeep) {
    String a("one");
    String b(a);
    b += " two";
    String c;
    c = a;
    c.assign("three");
    EXPECT_EQ(a, "one");
    EXPECT_EQ(b, "one two");
    String& same = a;
    a = same; // self-assignment keeps the text
    EXPECT_EQ(a, "one");
}

TEST(String, IndexOutsideTextRaises) {
    String s("WAN");
    EXPECT_EQ(s[0], 'W');
    EXPECT_EQ(s[2], 'N');
    // 3 is the length itself, so the terminating zero cannot be read through the index; 1000 lies
    // beyond the buffer of 256 too.
    for (int bad : {3, -1, 1000}) {
        try {
            (void)s[bad];
            ADD_FAILURE() << "no exception at " << bad;
        } catch (const XMox& x) {
            EXPECT_STREQ(x.getMessage(), "Invalid string index");
        }
    }
    EXPECT_THROW((void)String()[0], XMox);
}

TEST(String, Trim) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Only the ends are cut, inner runs of spaces stay. Vertical tab, form feed and the bytes A0
    // and CA do not count as white space.
    const Case cases[] = {
        {"  \t value  with inner \r\n", "value  with inner"},
        {" \t \t ", ""},
        {"", ""},
        {"\vkeep\f", "\vkeep\f"},
        {"\n\rx\t", "x"},
        {"\xA0 x \xCA", "\xA0 x \xCA"},
        {"a", "a"},
    };
    for (const Case& c : cases) {
        String s(c.in);
        s.trim();
        EXPECT_STREQ(s, c.out) << "from \"" << c.in << "\"";
    }
}

TEST(String, WhiteSpaceIsOnlyTabLineBreaksAndSpace) {
    for (int c = 0; c < 256; ++c) {
        bool expected = c == 9 || c == 10 || c == 13 || c == 32;
        // Values from 128 up may be negative as char, and must not match either.
        EXPECT_EQ(String::isWhiteSpace(char(c)), expected) << c;
    }
}

TEST(String, PascalCopyIsMadeOnceAndFollowsOnlyLaterCalls) {
    struct Case {
        const char* text;
        int length;
    };
    const Case cases[] = {{"", 0}, {"abc", 3}, {"Modem Scripts", 13}};
    for (const Case& c : cases) {
        String s(c.text);
        StringPtr p = s.getPascalStr();
        ASSERT_EQ(p[0], c.length);
        EXPECT_EQ(std::memcmp(p + 1, c.text, size_t(c.length)), 0);
    }

    String s("abc");
    StringPtr first = s.getPascalStr();
    // Changing the text leaves the Pascal copy alone until the next getPascalStr, which refills
    // the same buffer; the old pointer then shows the new text as well.
    s.assign("xy");
    EXPECT_EQ(first[0], 3);
    EXPECT_EQ(std::memcmp(first + 1, "abc", 3), 0);
    StringPtr second = s.getPascalStr();
    EXPECT_EQ(second, first);
    EXPECT_EQ(second[0], 2);
    EXPECT_EQ(std::memcmp(second + 1, "xy", 2), 0);

    // A text longer than a Str255 is cut, never written past the buffer.
    String longText(std::string(400, 'q').c_str());
    EXPECT_EQ(longText.getPascalStr()[0], 255);
}

TEST(String, FromPascalString) {
    Str255 p = {5, 'h', 'e', 'l', 'l', 'o'};
    String s(p);
    EXPECT_EQ(s, "hello");
    Str255 empty = {0};
    EXPECT_TRUE(String(empty).isEmpty());
}

TEST(String, Format) {
    String s("old text");
    s.format("%d", -5);
    EXPECT_EQ(s, "-5");
    s.format("Can't copy directory (%d)", -48);
    EXPECT_EQ(s, "Can't copy directory (-48)");
    // Results are held to 511 characters.
    s.format("%s", std::string(600, 'w').c_str());
    EXPECT_EQ(s.getLength(), 511);
}

TEST(String, MakeLowerFollowsTheSystemScript) {
    // In Mac Roman 80 and 81 are capital letters with 8A and 8C as their small forms, so letters
    // outside ASCII are converted too.
    String s("LAN Wan \x80\x81 1-9");
    s.makeLower();
    EXPECT_STREQ(s, "lan wan \x8A\x8C 1-9");
}

TEST(XMox, CarriesItsFormattedMessage) {
    try {
        throw XMox("Can't open %s", "Strings.ini");
    } catch (const XMox& x) {
        EXPECT_STREQ(x.getMessage(), "Can't open Strings.ini");
    }
    XMox longOne("%s", std::string(700, 'm').c_str());
    EXPECT_EQ(std::strlen(longOne.getMessage()), 511u);
}
