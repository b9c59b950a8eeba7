/*
 * Checks how raw modem values become page texts, and which of those texts a redraw sets again. The
 * first tests run tables of inputs through conversion functions that depend on their arguments
 * alone. The AdvancedDrawing tests use variables that live outside the fixture and hold the values
 * last drawn: a draw compares new values with them and then updates them. They outlast a single
 * test, so SetUp has to zero them before each one.
 */
#include <ChangeDetection.h>
#include <LinkwatchIds.h>
#include <ModulationStandards.h>
#include <PageTexts.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace LinkwatchIds;

// FindStandard gives an index into kStandardTexts, or -1 when no entry equals the code. Codes 8
// and 10 lie next to listed ones and still find nothing, so the nearest entry is not taken.
TEST(ModulationStandards, LookupTakesFirstEqualEntry) {
    struct Case {
        UInt16 code;
        const char* text; // nullptr: no entry
    };
    const Case cases[] = {{0, "T1.413"},    {2, "G.DMT"},       {7, "UAWG"},
                          {8, nullptr},     {9, "T1.413 Auto"}, {0x80, "Still ALCTL14"},
                          {0xF0, "CAP"},    {0xFF, "Unknown"},  {10, nullptr},
                          {0x100, nullptr}, {0xFFFF, nullptr}};
    for (const Case& c : cases) {
        SInt16 index = FindStandard(c.code);
        if (!c.text) {
            EXPECT_EQ(index, -1) << c.code;
        } else {
            // This must stop the test on failure, since the next line uses the index on the array
            // and -1 would read outside it.
            ASSERT_GE(index, 0) << c.code;
            EXPECT_STREQ(kStandardTexts[index], c.text) << c.code;
        }
    }
}

// The product is cut to 16 bits and read as signed. 1024 * 32 = 32768 is 0x8000, shown as -32768;
// 2047 * 32 = 65504 shows as -32; 2048 * 32 = 65536 wraps to 0.
TEST(PageTexts, LineValuesAreTimes32InSigned16Bits) {
    const std::pair<UInt16, SInt16> cases[] = {
        {0, 0}, {1, 32}, {1023, 32736}, {1024, -32768}, {2047, -32}, {2048, 0}, {0xFFFF, -32}};
    for (auto [value, shown] : cases)
        EXPECT_EQ(LineValueShown(value), shown) << value;
}

// State n uses item n + 1, so states 0 to 9 give items 1 to 10. From 10 upwards the fallback item
// is used, up to the largest byte value.
TEST(PageTexts, StateItemsNameTenStatesThenFallBack) {
    EXPECT_EQ(StateTextItem(0), 1);
    EXPECT_EQ(StateTextItem(2), 3);
    EXPECT_EQ(StateTextItem(9), 10);
    EXPECT_EQ(StateTextItem(10), kFallbackItem);
    EXPECT_EQ(StateTextItem(255), kFallbackItem);
}

// When the ppp field is not kNotAvailable it decides both texts and the ethernet field is ignored,
// as the row with ethernet 9 and ppp 1 shows. Otherwise the ethernet field picks the
// encapsulation. A value outside the list gives a null encapsulation, while the mode still has its
// text.
TEST(PageTexts, ModeAndEncapsulationFollowThePppField) {
    struct Case {
        UInt8 ethernet, ppp;
        const char* mode;
        const char* encapsulation; // nullptr: outside the list
    };
    const Case cases[] = {
        {2, kNotAvailable, "Ethernet Over ATM", "RFC1483 Routed IP LLC"},
        {0, kNotAvailable, "Ethernet Over ATM", "RFC1483 Bridged Ethernet LLC"},
        {5, kNotAvailable, "Ethernet Over ATM", "RFC2364 VC Multiplexed PPP"},
        {6, kNotAvailable, "Ethernet Over ATM", "RFC2364 LLC Encapsulated PPP"},
        {7, kNotAvailable, "Ethernet Over ATM", nullptr},
        {kNotAvailable, kNotAvailable, "Ethernet Over ATM", nullptr},
        {0, 0, "PPP Over ATM", "RFC2364 VC Multiplexed PPP"},
        {9, 1, "PPP Over ATM", "RFC2364 LLC Encapsulated PPP"},
        {0, 2, "PPP Over ATM", nullptr},
        {0, 255, "PPP Over ATM", nullptr},
    };
    for (const Case& c : cases) {
        // Zeroing the rest of the record leaves only the two fields under test to decide the
        // texts.
        tDSL_CONFIG config = {};
        config.ethernetEncapsulation = c.ethernet;
        config.pppEncapsulation = c.ppp;
        EXPECT_STREQ(ModeText(config), c.mode);
        const char* text = EncapsulationText(config);
        if (c.encapsulation)
            EXPECT_STREQ(text, c.encapsulation) << int(c.ethernet) << "/" << int(c.ppp);
        else
            EXPECT_EQ(text, nullptr) << int(c.ethernet) << "/" << int(c.ppp);
    }
}

TEST(PageTexts, AdvancedFormats) {
    // Attenuation: the low byte first, then the high byte, each in 0.5 dB.
    EXPECT_EQ(AttenuationText(SInt16(0x102A)), "21.0 / 8.0 dB");
    // Each byte is signed: the low byte 0x80 is -128, or -64.0 dB, and the high byte 0xFF is -1,
    // or -0.5 dB.
    EXPECT_EQ(AttenuationText(SInt16(0xFF80)), "-64.0 / -0.5 dB");
    EXPECT_EQ(AttenuationText(SInt16(0xFA04)), "2.0 / -3.0 dB");
    EXPECT_EQ(AttenuationText(0), "0.0 / 0.0 dB");
    EXPECT_EQ(SnrMarginText(SInt8(-10)), "-5.0 dB");
    // 127 is the largest signed byte, so 63.5 dB is the highest margin that can be shown.
    EXPECT_EQ(SnrMarginText(127), "63.5 dB");
    // Counters are unsigned, unlike the line values: 0xFFFF is 65535 here and not -1.
    EXPECT_EQ(CounterText(0xFFFF), "65535");
    EXPECT_EQ(CounterText(0), "0");
}

TEST(PageTexts, AtmWordsAreSigned) {
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus sign is applied.
    EXPECT_EQ(AtmWordShown(0x80000000u), -2147483647 - 1);
    EXPECT_EQ(AtmWordShown(0xFFFFFFFFu), -1);
    EXPECT_EQ(AtmWordShown(123), 123);
}

// AtmTotalIncrement returns how far the counter picked by the selector moved since the previous
// call. When the counter is lower than before, it returns the whole new value: word 11 going from
// 25 to 4 adds 4.
TEST(PageTexts, TotalTakesInHowFarTheSelectedCounterMoved) {
    // One drawing after the other, from counters never taken in.
    struct Step {
        UInt16 selector, word10, word11;
        UInt16 added;
    };
    const Step steps[] = {
        {0, 7, 9, 7},         // all a counter holds is new at first
        {0, 7, 9, 0},         // nothing moved
        {0, 10, 20, 3},       // word 10 moved by 3; word 11 is taken in all the same
        {1, 30, 25, 5},       // the fast path: word 11 moved by 5 since the last drawing
        {0xFFFF, 30, 25, 0},  // any selector but 0 picks word 11
        {1, 0, 4, 4},         // a counter that went down was cleared
        {0, 65535, 4, 65535}, // word 10 went from 0 to its top
        {0, 65535, 4, 0},
    };
    // The remembered counters carry over from step to step, so the rows depend on their order and
    // can't be moved or removed singly.
    TotalCounters seen = {0, 0};
    for (const Step& s : steps) {
        tDSL_COUNTERS block = {};
        block.word[10] = s.word10;
        block.word[11] = s.word11;
        EXPECT_EQ(AtmTotalIncrement(s.selector, block, seen), s.added)
            << s.selector << " " << s.word10 << " " << s.word11;
        // Both words are remembered whichever one was picked. In the fourth step word 11 therefore
        // adds 25 - 20 = 5; had the third step left the 9 in place, switching over would have
        // added 16.
        EXPECT_EQ(seen.interleaved, s.word10);
        EXPECT_EQ(seen.fast, s.word11);
    }
}

// Records the texts set, pane by pane; can be told to fail at one pane as a missing pane would.
class AdvancedDrawing : public ::testing::Test {
protected:
    // Values left by an earlier test would make an incremental draw skip a pane that this test
    // expects to see set.
    void SetUp() override {
        oldAtmCnt = {};
        counters = {};
        oldSnrMargin = 0;
        oldAttenuation = 0;
    }

    // Returns only the panes whose text was set. On a throw the map is lost, so a test of a
    // failing pane has to look at the remembered variables instead. The default of 0 relies on no
    // drawn pane having id 0.
    std::map<SInt32, std::string> Draw(const tADVANCED_STATUS& status, bool incremental,
                                       SInt32 missingPane = 0) {
        std::map<SInt32, std::string> set;
        DrawAdvancedValues(status, incremental, [&](SInt32 pane, const std::string& text) {
            if (pane == missingPane)
                throw std::runtime_error("missing pane");
            set[pane] = text;
        });
        return set;
    }

    static tADVANCED_STATUS Sample() {
        tADVANCED_STATUS s = {};
        s.opState = 2;
        s.snrMargin = SInt8(-10);
        s.attenuation = SInt16(0x102A);
        // Each word holds 100 plus its index, so a shown text tells which word it came from: "113"
        // is word 13.
        for (int k = 0; k < 22; ++k)
            s.lineCounters.word[k] = UInt16(100 + k);
        return s;
    }
};

// Ten panes are drawn: attenuation, margin and eight counters, taken from words 0 to 3 and 12 to
// 15.
TEST_F(AdvancedDrawing, FullDrawSetsEveryValueAndRemembersIt) {
    tADVANCED_STATUS s = Sample();
    auto set = Draw(s, false);
    const std::map<SInt32, std::string> expected = {{kPaneAttenuation, "21.0 / 8.0 dB"},
                                                    {kPaneSnrMargin, "-5.0 dB"},
                                                    {kPaneCrcLocal, "100"},
                                                    {kPaneFecLocal, "101"},
                                                    {kPaneCrcRemote, "113"},
                                                    {kPaneFecRemote, "115"},
                                                    {kPaneHecLocal, "102"},
                                                    {kPaneErroredSecondsLocal, "103"},
                                                    {kPaneHecRemote, "112"},
                                                    {kPaneErroredSecondsRemote, "114"}};
    EXPECT_EQ(set, expected);
    // The raw value is remembered, not its text; the next incremental draw compares against it.
    EXPECT_EQ(oldSnrMargin, -10);
    EXPECT_EQ(oldAttenuation, SInt16(0x102A));
    EXPECT_EQ(counters.word[13], 113);
    EXPECT_EQ(counters.word[10], 0) << "words not shown stay 0";
    // A full draw sets texts even when nothing changed.
    EXPECT_EQ(Draw(s, false).size(), 10u);
}

// An incremental draw compares value by value, so a change in one counter leaves the other panes
// alone.
TEST_F(AdvancedDrawing, IncrementalDrawSetsOnlyChangedValues) {
    tADVANCED_STATUS s = Sample();
    Draw(s, false);
    EXPECT_TRUE(Draw(s, true).empty());

    s.lineCounters.word[2] = 0;     // a cleared counter
    s.lineCounters.word[10] = 1;    // not shown: no redraw
    s.attenuation = SInt16(0x1029); // only the low byte changes
    auto set = Draw(s, true);
    // Both halves of the attenuation share one pane, so a change in one byte redraws the whole
    // text: 0x29 is 41, or 20.5 dB, beside the unchanged 0x10, or 8.0 dB.
    const std::map<SInt32, std::string> expected = {{kPaneAttenuation, "20.5 / 8.0 dB"},
                                                    {kPaneHecLocal, "0"}};
    EXPECT_EQ(set, expected);
    EXPECT_TRUE(Draw(s, true).empty());
}

// Zeros equal the cleared variables, so an incremental draw sets nothing for them. Putting the
// starting zeros on the page takes a full draw.
TEST_F(AdvancedDrawing, ZeroValuesMatchTheStartingVariables) {
    tADVANCED_STATUS s = {};
    s.opState = 2;
    EXPECT_TRUE(Draw(s, true).empty());
    s.snrMargin = 1;
    EXPECT_EQ(Draw(s, true), (std::map<SInt32, std::string>{{kPaneSnrMargin, "0.5 dB"}}));
}

// A value is remembered only after its text was set, which is what lets a later incremental draw
// try it again. Remembering it first would make that draw take the pane as up to date.
TEST_F(AdvancedDrawing, MissingPaneKeepsItsValueAndTheRestUndrawn) {
    tADVANCED_STATUS s = Sample();
    EXPECT_THROW(Draw(s, false, kPaneFecLocal), std::runtime_error);
    EXPECT_EQ(oldAttenuation, SInt16(0x102A));
    EXPECT_EQ(counters.word[0], 100);
    EXPECT_EQ(counters.word[1], 0) << "the failing value is not remembered";
    EXPECT_EQ(counters.word[13], 0);
    // The next incremental draw picks up from the failing value on.
    auto set = Draw(s, true);
    // Of the ten values, attenuation, margin and local CRC were drawn before the throw, which
    // leaves seven.
    EXPECT_EQ(set.size(), 7u);
    EXPECT_EQ(set.count(kPaneAttenuation) + set.count(kPaneSnrMargin) + set.count(kPaneCrcLocal),
              0u);
    EXPECT_EQ(set.count(kPaneFecLocal), 1u);
}

TEST_F(AdvancedDrawing, AtmChangeComparesAllEightWords) {
    tATM_STATISTICS s = {};
    EXPECT_FALSE(AtmStatisticsChanged(s));
    // Each round changes a single word against zeroed old statistics, so a word left out of the
    // comparison fails under its own index.
    for (int w = 0; w < 8; ++w) {
        tATM_STATISTICS changed = {};
        changed.word[w] = 1;
        EXPECT_TRUE(AtmStatisticsChanged(changed)) << w;
    }
    // The test stores the old statistics itself here, to show that equal values count as unchanged
    // even when they are not zero.
    s.word[7] = 0xFFFFFFFF;
    oldAtmCnt = s;
    EXPECT_FALSE(AtmStatisticsChanged(s));
}

} // namespace
