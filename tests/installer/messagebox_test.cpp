// The alert's text as messageBox hands it over. No alert resource is open here, so the
// alert itself cannot show and returns at once.
#include <XMox.h>
#include <messageBox.h>

#include <Dialogs.h>

#include <gtest/gtest.h>

#include <string>

TEST(MessageBox, SetsTheFirstParameterTextCutTo255) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {std::string(300, 'a') + "tail", std::string(255, 'a')},
        {std::string(255, 'b'), std::string(255, 'b')},
        {"", ""},
        {"Could not copy uninstaller to tmp folder", "Could not copy uninstaller to tmp folder"},
    };
    for (const Case& c : cases) {
        Str255 stale = {3, 'o', 'l', 'd'};
        ParamText(stale, stale, stale, stale);
        messageBox("%s", c.text.c_str());
        EXPECT_EQ(dialogs::paramText(0), c.shown);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(dialogs::paramText(i), "") << i;
    }
}

TEST(MessageBox, ShowsACaughtExceptionsMessage) {
    try {
        throw XMox("Can't open %s", "Installer.ini");
    } catch (const XMox& x) {
        messageBox("%s", x.getMessage());
    }
    EXPECT_EQ(dialogs::paramText(0), "Can't open Installer.ini");
    messageBox("%d items", -5);
    EXPECT_EQ(dialogs::paramText(0), "-5 items");
}
