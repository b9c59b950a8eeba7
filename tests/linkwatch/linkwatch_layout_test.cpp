// linkwatch with page layouts that lack a pane the code writes: a copy of the bundle
// whose resources are compiled from the layouts with that pane taken out.
#include "LinkwatchProcess.h"
#include "ModemFake.h"

#include <LinkwatchIds.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>

namespace {

using lwtest::json;
using namespace LinkwatchIds;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool removePane(json& pane, int id) {
    if (!pane.contains("children"))
        return false;
    json& kids = pane["children"];
    for (size_t i = 0; i < kids.size(); ++i) {
        if (kids[i].value("id", json(0)) == json(id)) {
            kids.erase(i);
            return true;
        }
        if (removePane(kids[i], id))
            return true;
    }
    return false;
}

// A copy of linkwatch.app in `dir` whose layout `layoutId` lacks pane `paneId`; the
// path of its program.
std::string bundleWithout(const std::string& dir, int layoutId, int paneId) {
    fs::path bundle = fs::path(LINKWATCH_EXE).parent_path().parent_path().parent_path();
    fs::path copy = fs::path(dir) / "linkwatch.app";
    fs::copy(bundle, copy, fs::copy_options::recursive);

    std::ifstream in(LINKWATCH_LAYOUTS);
    json layouts = json::parse(in);
    bool removed = false;
    for (json& r : layouts["resources"])
        if (r["id"] == layoutId)
            removed = removePane(r["layout"], paneId);
    EXPECT_TRUE(removed);
    fs::path source = fs::path(dir) / "layouts.json";
    std::ofstream(source) << layouts.dump();

    std::string command = std::string(RESCOMP_EXE) + " -o '" +
                          (copy / "Contents/Resources/linkwatch.rsrc").string() + "' '" +
                          source.string() + "' '" + LINKWATCH_STRINGS + "'";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return (copy / "Contents/MacOS/linkwatch").string();
}

class LinkwatchLayouts : public ::testing::Test {
protected:
    lwtest::TempDir registry{"lw-reg"};
    lwtest::TempDir bundles{"lw-bundle"};
    lwtest::ModemFake modem;

    void SetUp() override {
        ASSERT_TRUE(modem.start(registry.path()));
        modem.setByte(4, 2);
        modem.setLineStatus(100, 200, 2);
        modem.setLong(769, 1);
    }
};

TEST_F(LinkwatchLayouts, AStatusPageWithoutItsRetrainButtonLeavesNoWindow) {
    std::string exe = bundleWithout(bundles.path(), kLayoutDslStatus, kPaneRetrain);
    lwtest::LinkwatchProcess app(registry.path(), {}, exe);
    ASSERT_TRUE(app.connect());
    EXPECT_TRUE(app.dump()["windows"].empty());
    EXPECT_EQ(modem.queryCount(), 0u) << "the build failed before it asked";
    EXPECT_TRUE(app.request({{"cmd", "status"}, {"command", 2}}).value("enabled", false));

    // New tries again, and fails the same way; the program goes on.
    EXPECT_TRUE(app.request({{"cmd", "menu"}, {"command", 2}}).value("ok", false));
    EXPECT_TRUE(app.dump()["windows"].empty());
    EXPECT_TRUE(app.running());
}

TEST_F(LinkwatchLayouts, APollThatFailsEndsItsThreadAndTheNextPageGetsAnother) {
    std::string exe = bundleWithout(bundles.path(), kLayoutAtm, kPaneAtmWord5);
    lwtest::LinkwatchProcess app(registry.path(), {}, exe);
    ASSERT_TRUE(app.connect());
    app.request(lwtest::controlOne());

    // The build writes up to the missing pane; the event loop drops the failure.
    ASSERT_TRUE(
        app.request({{"cmd", "click"}, {"pane", kPaneTabs}, {"tab", 4}}).value("ok", false));
    EXPECT_EQ(app.text(kPaneAtmWord0), "1");
    EXPECT_EQ(app.text(kPaneAtmWord4), "0");

    // The first poll fails the same way and ends the polling thread: no more requests.
    size_t start = modem.queryCount();
    ASSERT_TRUE(app.waitFor([&] { return modem.queryCount() >= start + 10; }, 5s));
    std::this_thread::sleep_for(2500ms);
    size_t afterFailure = modem.queryCount();
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(modem.queryCount(), afterFailure);

    // Another page starts polling again.
    ASSERT_TRUE(
        app.request({{"cmd", "click"}, {"pane", kPaneTabs}, {"tab", 1}}).value("ok", false));
    modem.setByte(4, 3);
    EXPECT_TRUE(app.waitFor([&] { return app.text(kPaneLineState) == "Training"; }, 5s));
    EXPECT_TRUE(app.running());
}

TEST_F(LinkwatchLayouts, AdvancedPollsDrawOnlyWhatChanged) {
    // Without the pane of counters word 14, which stays 0 as it was last drawn: a drawing
    // in full stops there, one of changed values never reaches it.
    std::string exe = bundleWithout(bundles.path(), kLayoutAdvanced, kPaneErroredSecondsRemote);
    modem.setCounters({{0, 1}, {12, 12}});
    lwtest::LinkwatchProcess app(registry.path(), {}, exe);
    ASSERT_TRUE(app.connect());
    app.request(lwtest::controlOne());

    // The build draws in full, up to the missing pane.
    app.request({{"cmd", "click"}, {"pane", kPaneTabs}, {"tab", 5}});
    EXPECT_EQ(app.text(kPaneCrcLocal), "1");
    EXPECT_EQ(app.text(kPaneHecRemote), "12");

    // The polls go on and draw a counter that moves.
    for (uint16_t value : {2, 3}) {
        modem.setCounters({{0, value}, {12, 12}});
        EXPECT_TRUE(
            app.waitFor([&] { return app.text(kPaneCrcLocal) == std::to_string(value); }, 5s))
            << value;
    }
}

} // namespace
