// linkwatch in a real X window (run under Xvfb by tests/display/run-xvfb.sh).
#include "LinkwatchProcess.h"
#include "ModemFake.h"

#include <LinkwatchIds.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using lwtest::json;
using namespace LinkwatchIds;

TEST(LinkwatchWindow, OpensDrawsAndQuitsInARealWindow) {
    // A machine with no display skips this test instead of failing it.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    lwtest::TempDir registry("lw-reg");
    lwtest::ModemFake modem;
    ASSERT_TRUE(modem.start(registry.path()));
    // The line values are set before the program is launched, so its first poll already finds the
    // line up in state 2.
    modem.setByte(4, 2);
    modem.setLineStatus(256, 32, 2);

    lwtest::LinkwatchProcess app(registry.path(), {"PP_DISPLAY=sdl"});
    ASSERT_TRUE(app.connect());
    json d = app.dump();
    ASSERT_EQ(d["windows"].size(), 1u);
    EXPECT_TRUE(d["windows"][0]["visible"].get<bool>());
    EXPECT_EQ(app.text(kPaneLineState), "Showtime");
    // The page shows the raw line value times 32: 256 * 32 = 8192.
    EXPECT_EQ(app.text(kPaneLineValue1), "8192");

    ASSERT_TRUE(
        app.request({{"cmd", "click"}, {"pane", kPaneTabs}, {"tab", 2}}).value("ok", false));
    EXPECT_EQ(app.text(kPaneVersion), "1.2.2");
    std::string png = app.automationDir() + "/window.png";
    ASSERT_TRUE(app.request({{"cmd", "snapshot"}, {"path", png}}).value("ok", false));
    // file_size throws when the file is missing, so this also proves that the snapshot was
    // written.
    EXPECT_GT(std::filesystem::file_size(png), 100u);

    // The reply is left unchecked; what counts is that the process then ends with status 0.
    app.request({{"cmd", "menu"}, {"command", 10}});
    EXPECT_EQ(app.waitExit(), 0);
}

} // namespace
