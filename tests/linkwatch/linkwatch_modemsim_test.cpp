// linkwatch against the simulated modem driver: a line that trains, is retrained,
// disconnected and counts cells, and a driver that vanishes.
#include "LinkwatchProcess.h"
#include "ModemsimProcess.h"

#include <LinkwatchIds.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using lwtest::json;
using lwtest::Modemsim;
using namespace LinkwatchIds;
using namespace std::chrono_literals;

// Both tests run the simulator and linkwatch as a pair that meets in one registry directory. Each
// declares the simulator first and waits for ready() before starting the program; since locals are
// destroyed in reverse order, the program also ends first.
class LinkwatchWithModemsim : public ::testing::Test {
protected:
    lwtest::TempDir root{"lw-sim"};
    // Must stay declared after root, whose path its initializer reads.
    std::string registry = root.path() + "/registry";

    // An answer without an "ok" field counts as a failure.
    bool ok(const json& answer) { return answer.value("ok", false); }
};

TEST_F(LinkwatchWithModemsim, ALineTrainsRetrainsAndDisconnects) {
    // The three delays add up to 300 + 700 + 2500 = 3500 ms, well inside the 8 s waits for
    // Showtime.
    Modemsim sim(root.path(), registry,
                 R"({"line": {"idleMs": 300, "handshakeMs": 700, "trainingMs": 2500}})");
    ASSERT_TRUE(sim.ready());
    lwtest::LinkwatchProcess app(registry);
    ASSERT_TRUE(app.connect());

    EXPECT_TRUE(app.waitFor([&] { return app.text(kPaneLineState) == "Showtime"; }, 8s));
    EXPECT_EQ(app.text(kPaneStandard), "G.DMT");
    // The rates drift a little in showtime; they stay whole units of 32 kbit/s.
    for (int pane : {kPaneLineValue1, kPaneLineValue2}) {
        // Text that doesn't start with a number, such as "Not available", makes stoi throw and so
        // fails the test.
        int rate = std::stoi(app.text(pane));
        // Needed beside the check below, which a rate of 0 would pass, as 0 % 32 is 0.
        EXPECT_GT(rate, 0) << pane;
        EXPECT_EQ(rate % 32, 0) << pane;
    }

    ASSERT_TRUE(ok(app.request(lwtest::controlOne())));
    ASSERT_TRUE(ok(app.request({{"cmd", "click"}, {"pane", kPaneRetrain}})));
    // Seeing the old state go comes first; otherwise the next wait could succeed at once on the
    // Showtime from before the click.
    EXPECT_TRUE(app.waitFor([&] { return app.text(kPaneLineState) != "Showtime"; }, 5s));
    EXPECT_TRUE(app.waitFor([&] { return app.text(kPaneLineState) == "Showtime"; }, 8s));

    ASSERT_TRUE(ok(app.request({{"cmd", "click"}, {"pane", kPaneDisconnect}})));
    EXPECT_TRUE(app.waitFor([&] { return app.text(kPaneLineState) == "Idle"; }, 5s))
        << app.text(kPaneLineState);
    EXPECT_EQ(app.text(kPaneLineValue1), "0");
    EXPECT_EQ(app.text(kPaneStandard), "Multimode")
        << "the configured standard while the line is down";

    // Nothing moves while the line is down: the ATM page's total stays from visit to visit.
    auto tab = [&](int n) {
        return ok(app.request({{"cmd", "click"}, {"pane", kPaneTabs}, {"tab", n}}));
    };
    ASSERT_TRUE(tab(4));
    // Read straight after the click, with no wait, so the page must already be filled when the
    // click is answered.
    std::string total = app.text(kPaneAtmTotal);
    for (int visit = 0; visit < 3; ++visit) {
        ASSERT_TRUE(tab(1));
        ASSERT_TRUE(tab(4));
        EXPECT_EQ(app.text(kPaneAtmTotal), total) << visit;
    }
    // The retrain button and the line state are on this page, not on the ATM page.
    ASSERT_TRUE(tab(1));

    // Back up, the ATM page counts cells.
    ASSERT_TRUE(ok(app.request({{"cmd", "click"}, {"pane", kPaneRetrain}})));
    EXPECT_TRUE(app.waitFor([&] { return app.text(kPaneLineState) == "Showtime"; }, 8s));
    ASSERT_TRUE(tab(4));
    std::string first = app.text(kPaneAtmWord0);
    EXPECT_TRUE(app.waitFor([&] { return app.text(kPaneAtmWord0) != first; }, 6s));
}

TEST_F(LinkwatchWithModemsim, ADriverThatVanishesLeavesTheFallbackTexts) {
    Modemsim sim(root.path(), registry,
                 R"({"line": {"idleMs": 0, "handshakeMs": 0, "trainingMs": 0},
                              "vanishAfter": 4})");
    ASSERT_TRUE(sim.ready());
    lwtest::LinkwatchProcess app(registry);
    ASSERT_TRUE(app.connect());
    // Only the state is waited for; the value below must already show its fallback by then.
    EXPECT_TRUE(app.waitFor([&] { return app.text(kPaneLineState) == "Not available"; }, 8s));
    EXPECT_EQ(app.text(kPaneLineValue1), "Not available");
    EXPECT_TRUE(app.running());
}

} // namespace
