/*
 * Checks that Gestalt takes the system version from GESTALT_SYSV on each call, and that it rejects
 * malformed settings and unknown selectors.
 */
#include <Gestalt.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

TEST(Gestalt, SystemVersionFromTheSetting) {
    struct Case {
        const char* setting;           // nullptr: unset
        std::optional<UInt32> version; // nullopt: the call fails
    };
    // Digits are hexadecimal with or without the prefix, so "1049" is 0x1049. An empty setting
    // counts as unset, and nine digits are too many for 32 bits.
    const Case cases[] = {
        {nullptr, 0x1049},       {"", 0x1049},
        {"0x1000", 0x1000},      {"0X0922", 0x0922},
        {"1049", 0x1049},        {"abcDEF", 0xABCDEF},
        {"0xffffffff", ~0u},     {"fail", std::nullopt},
        {"FAIL", std::nullopt},  {"10.4", std::nullopt},
        {"0x", std::nullopt},    {" 1049", std::nullopt},
        {"1049 ", std::nullopt}, {"123456789", std::nullopt},
        {"-1", std::nullopt},    {"0x0x10", std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.setting)
            setenv("GESTALT_SYSV", c.setting, 1);
        else
            unsetenv("GESTALT_SYSV");
        // A marker that shows whether a failed call wrote to the answer.
        SInt32 v = 0x5A5A;
        OSErr err = Gestalt(gestaltSystemVersion, &v);
        if (c.version) {
            EXPECT_EQ(err, noErr) << (c.setting ? c.setting : "(unset)");
            // Compared unsigned, because 0xffffffff comes back as -1 in an SInt32.
            EXPECT_EQ(UInt32(v), *c.version) << (c.setting ? c.setting : "(unset)");
        } else {
            EXPECT_NE(err, noErr) << c.setting;
            EXPECT_EQ(v, 0x5A5A) << c.setting << ": a failed call leaves the answer";
        }
    }
    unsetenv("GESTALT_SYSV");
    SInt32 v;
    EXPECT_EQ(Gestalt(FOUR_CHAR_CODE("cpuf"), &v), gestaltUndefSelectorErr);
}
