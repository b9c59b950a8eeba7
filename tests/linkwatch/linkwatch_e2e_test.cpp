// linkwatch end to end: the real program, headless, against an in-process driver.
#include "LinkwatchProcess.h"
#include "ModemFake.h"

#include <LinkwatchIds.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace {

using lwtest::json;
using lwtest::LinkwatchProcess;
using lwtest::ModemFake;
using namespace LinkwatchIds;
using namespace std::chrono_literals;

const char* const kDash = "\u2014"; // what a value pane holds before it is written
const char* const kFallback = "Not available";
// The blank line belongs to the text, as the output is compared character by character.
const char* const kOpened = "kMyUserClientOpen was successful.\n\n";
const char* const kClosed = "kMyUserClientClose was successful.\n\n";

// A modem whose line is up, with a value for every parameter the pages ask for.
void lineUp(ModemFake& m) {
    // State 2 is the one the status page calls "Showtime"; the tests change parameter 4 to take
    // the line down.
    m.setByte(4, 2);
    // The page shows both values times 32 as signed 16-bit numbers: 100 gives 3200, and 1024 gives
    // 32768, which wraps to -32768.
    m.setLineStatus(100, 1024, 2);
    // The configured standard differs from the 2 in the status block on purpose, so a test can
    // tell which of the two a page shows.
    m.setWord(518, 9);
    // One text comes without a closing zero and the next one with it; both must show cleanly.
    m.set(1, {'K', 'e', 'l', 'U', 'S', 'B', ' ', '3', '.', '1'});
    m.set(484, {'F', 'W', ' ', '2', '.', '0', '7', 0});
    m.setByte(1025, 255);
    m.setWord(1026, 35);
    m.set(1028, {0}, 1); // not available: Ethernet over ATM
    m.setByte(1027, 2);
    m.setByte(1029, 0);
    m.setByte(1030, 0);
    // Listed in the order of kPaneAtmWord0 to kPaneAtmWord7. The 0x80000000 shows that the pages
    // treat these as signed.
    const std::pair<uint16_t, uint32_t> atm[] = {{769, 1000},        {897, 2000}, {898, 3},
                                                 {903, 4},           {1023, 5},   {899, 6},
                                                 {773, 0x80000000u}, {901, 7}};
    for (auto [id, v] : atm)
        m.setLong(id, v);
    // A signed byte in half decibels: 0xF6 is -10 and shows as -5.0 dB.
    m.setByte(495, 0xF6);
    // Half decibels again, with the second byte shown first: 0x2A is 42 and gives 21.0, 0x10 is 16
    // and gives 8.0.
    m.set(491, {0x10, 0x2A});
    // The key is the index of a 16-bit word in the block. The values differ from each other, so
    // two mixed-up fields would show.
    m.setCounters({{0, 0xFFFF},
                   {1, 1},
                   {2, 2},
                   {3, 3},
                   {10, 5},
                   {11, 9},
                   {12, 12},
                   {13, 13},
                   {14, 14},
                   {15, 15}});
}

size_t count(const std::vector<uint16_t>& v, uint16_t x) {
    return size_t(std::count(v.begin(), v.end(), x));
}

// Gives each test a private registry, in which a fake driver and the real program meet. A test
// that needs the driver from the start calls startModem() before launch(), because the first page
// is built from what the driver answers then. Tests that loop reset both members at the end of a
// round.
class Linkwatch : public ::testing::Test {
protected:
    // Members are destroyed in reverse order: first the program is killed, then the driver stops,
    // and the folder goes last.
    lwtest::TempDir registry{"lw-reg"};
    std::unique_ptr<ModemFake> modem;
    std::unique_ptr<LinkwatchProcess> app;

    // A failed start is recorded but does not stop the test. The reference is good until modem is
    // reset or replaced.
    ModemFake& startModem(const char* className = "com_brellwick_kelusb") {
        modem = std::make_unique<ModemFake>(className);
        EXPECT_TRUE(modem->start(registry.path()));
        return *modem;
    }

    LinkwatchProcess& launch() {
        // Uses the headless default, as no extra environment is given.
        app = std::make_unique<LinkwatchProcess>(registry.path());
        EXPECT_TRUE(app->connect()) << "linkwatch did not open its automation socket";
        return *app;
    }

    // Its "tabs" are the titles and its "value" is the marked tab, counted from 1.
    json tabs() { return app->pane(kPaneTabs); }
    bool ok(const json& answer) { return answer.value("ok", false); }
    json click(const json& pane) { return app->request({{"cmd", "click"}, {"pane", pane}}); }
    json tab(int n) { return app->request({{"cmd", "click"}, {"pane", kPaneTabs}, {"tab", n}}); }
    bool enabled(int command) {
        return app->request({{"cmd", "status"}, {"command", command}}).value("enabled", false);
    }

    // Waits until `n` more polls (each starts with the state query) reached the driver.
    bool waitPolls(size_t n, size_t perPoll) {
        // Counts queries of every kind, so perPoll has to fit the page and the line: the tests use
        // 2 for the status page with the line up, 1 with it down, and 4 for the advanced page.
        size_t start = modem->queryCount();
        return app->waitFor([&] { return modem->queryCount() >= start + n * perPoll; }, 7s);
    }
};

TEST_F(Linkwatch, LaunchShowsTwoTabsAndTheLineStatus) {
    lineUp(startModem());
    launch();

    json t = tabs();
    ASSERT_FALSE(t.is_null());
    EXPECT_EQ(t["tabs"], json({"DSL Status", "System Info"}));
    EXPECT_EQ(t["value"], 1);
    // The state and the standard come from different queries, the standard from the status block
    // while the line is up.
    EXPECT_EQ(app->text(kPaneLineState), "Showtime");
    EXPECT_EQ(app->text(kPaneStandard), "G.DMT");
    EXPECT_EQ(app->text(kPaneLineValue1), "3200");
    EXPECT_EQ(app->text(kPaneLineValue2), "-32768");
    // The two buttons exist from the start but stay hidden until Control-1.
    EXPECT_FALSE(app->pane(kPaneRetrain)["visible"].get<bool>());
    EXPECT_FALSE(app->pane(kPaneDisconnect)["visible"].get<bool>());

    json d = app->dump();
    ASSERT_EQ(d["windows"].size(), 1u);
    EXPECT_EQ(d["windows"][0]["title"], "BrellwickOravel ADSL Setup");
    EXPECT_FALSE(enabled(2)) << "New while the window is open";
    EXPECT_TRUE(enabled(1));
    EXPECT_TRUE(enabled(10));
    // Choosing a disabled command is refused, not silently accepted.
    EXPECT_FALSE(ok(app->request({{"cmd", "menu"}, {"command", 2}})));

    // The build fetched the state and the status block, and the first poll follows.
    EXPECT_TRUE(waitPolls(1, 2));
}

TEST_F(Linkwatch, StatusPageOfALineThatIsNotUp) {
    struct Case {
        uint8_t state;
        uint16_t configured;
        const char* stateText;
        const char* standardText;
    };
    // With the line down the standard comes from the configured value in 518, not from the block,
    // which says G.DMT in all the cases.
    const Case cases[] = {
        {3, 9, "Training", "T1.413 Auto"}, {0, 255, "Idle", "Unknown"},
        {9, 0, "Disconnected", "T1.413"},  {10, 2, kFallback, "G.DMT"}, // a state without a name
        {3, 8, "Training", kDash}, // no table entry: the layout's text stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        startModem();
        // Has to come before the two changes below, since it would overwrite them.
        lineUp(*modem);
        modem->setByte(4, c.state);
        modem->setWord(518, c.configured);
        launch();
        EXPECT_EQ(app->text(kPaneLineState), c.stateText);
        EXPECT_EQ(app->text(kPaneStandard), c.standardText);
        EXPECT_EQ(app->text(kPaneLineValue1), "0") << "line values count only while the line is up";
        EXPECT_EQ(app->text(kPaneLineValue2), "0");
        EXPECT_EQ(count(modem->queries(), 490), 0u) << "no status block while the line is down";
        // The program goes first, so it is not left polling a driver that has disappeared.
        app.reset();
        modem.reset();
    }
}

TEST_F(Linkwatch, LineStandardsWhileUp) {
    const std::pair<uint16_t, const char*> cases[] = {
        {9, "T1.413 Auto"}, {255, "Unknown"}, {0x80, "Still ALCTL14"}, {8, kDash}};
    for (auto [code, text] : cases) {
        SCOPED_TRACE(code);
        startModem();
        lineUp(*modem);
        // 1023 times 32 is 32736 and just fits; 2048 times 32 is 65536, of which 16 bits leave 0.
        // The configured standard stays 9, so the other texts can come just from the block.
        modem->setLineStatus(1023, 2048, code);
        launch();
        EXPECT_EQ(app->text(kPaneStandard), text);
        EXPECT_EQ(app->text(kPaneLineValue1), "32736");
        EXPECT_EQ(app->text(kPaneLineValue2), "0");
        app.reset();
        modem.reset();
    }
}

TEST_F(Linkwatch, ControlOneAddsTheAdvancedTabsOnce) {
    lineUp(startModem());
    launch();

    // Not Control-1: neither handled nor passed on.
    for (const json& key : {json{{"cmd", "key"}, {"char", "1"}},
                            json{{"cmd", "key"}, {"char", "2"}, {"modifiers", {"control"}}},
                            lwtest::controlOne(true)}) {
        // The key is accepted as a request even where it has no effect, so the number of tabs is
        // what tells. The last of the three keys is Control-1 as an auto-repeat.
        ASSERT_TRUE(ok(app->request(key)));
        EXPECT_EQ(tabs()["tabs"].size(), 2u) << key.dump();
    }

    // Only Control counts of the modifiers: Shift held too is still Control-1.
    json controlShiftOne = lwtest::controlOne();
    controlShiftOne["modifiers"] = {"control", "shift"};
    ASSERT_TRUE(ok(app->request(controlShiftOne)));
    // The three new tabs are added behind the two that were there, and the hidden buttons appear
    // with them.
    EXPECT_EQ(tabs()["tabs"],
              json({"DSL Status", "System Info", "Configuration", "ATM Statistics", "Advanced"}));
    EXPECT_TRUE(app->pane(kPaneRetrain)["visible"].get<bool>());
    EXPECT_TRUE(app->pane(kPaneDisconnect)["visible"].get<bool>());

    // Again, from tab 2: page 1 comes back, no tab is added, the tab stays marked.
    const std::vector<std::string> modifiers[] = {
        {"control"}, {"control", "option"}, {"control", "shift", "option"}};
    for (const auto& held : modifiers) {
        json key = lwtest::controlOne();
        key["modifiers"] = held;
        SCOPED_TRACE(key.dump());
        // The round before leaves page 1 showing under a marked tab 2. Moving the mark to tab 1
        // first makes the next click a real change of tab.
        ASSERT_TRUE(ok(tab(1)));
        ASSERT_TRUE(ok(tab(2)));
        EXPECT_EQ(app->text(kPaneVersion), "1.2.2");
        ASSERT_TRUE(ok(app->request(key)));
        EXPECT_EQ(tabs()["tabs"].size(), 5u);
        // The mark and the page disagree here on purpose: tab 2 stays marked while the panes of
        // page 1 are shown.
        EXPECT_EQ(tabs()["value"], 2);
        EXPECT_EQ(app->text(kPaneLineState), "Showtime");
        EXPECT_TRUE(app->pane(kPaneRetrain)["visible"].get<bool>());
        EXPECT_TRUE(app->pane(kPaneVersion).is_null()) << "the page shown before is gone";
    }
}

TEST_F(Linkwatch, EachPageShowsWhatTheDriverSays) {
    lineUp(startModem());
    launch();
    // Tabs 3 to 5 don't exist before this key.
    ASSERT_TRUE(ok(app->request(lwtest::controlOne())));

    ASSERT_TRUE(ok(tab(2)));
    EXPECT_EQ(app->text(kPaneSysInfo1), "KelUSB 3.1");
    EXPECT_EQ(app->text(kPaneSysInfo2), "FW 2.07");
    EXPECT_EQ(app->text(kPaneVersion), "1.2.2");

    ASSERT_TRUE(ok(tab(3)));
    EXPECT_EQ(app->text(kPaneConfigStandard), "T1.413 Auto");
    // This byte is shown unsigned, unlike the signed margin byte on the advanced page.
    EXPECT_EQ(app->text(kPaneVpi), "255");
    EXPECT_EQ(app->text(kPaneVci), "35");
    // Parameter 1028 answers with status 1, so the mode is Ethernet and the encapsulation is taken
    // from 1027.
    EXPECT_EQ(app->text(kPaneMode), "Ethernet Over ATM");
    EXPECT_EQ(app->text(kPaneEncapsulation), "RFC1483 Routed IP LLC");

    ASSERT_TRUE(ok(tab(4)));
    // The panes stand in another order than their numbers; 5 and 6 belong to words 4 and 5, the
    // large negative number to word 6.
    const std::pair<int, const char*> atm[] = {{kPaneAtmWord0, "1000"},
                                               {kPaneAtmWord1, "2000"},
                                               {kPaneAtmWord2, "3"},
                                               {kPaneAtmWord3, "4"},
                                               {kPaneAtmWord6, "-2147483648"},
                                               {kPaneAtmWord7, "7"},
                                               {kPaneAtmWord4, "5"},
                                               {kPaneAtmWord5, "6"},
                                               {kPaneAtmTotal, "5"}}; // total: counters word 10
    for (auto [pane, text] : atm)
        EXPECT_EQ(app->text(pane), text) << pane;

    ASSERT_TRUE(ok(tab(5)));
    // Words 0 to 3 are the local counters and 12 to 15 the remote ones, but in different orders:
    // CRC is word 0 locally and word 13 remotely. 65535 shows that counters are unsigned.
    const std::pair<int, const char*> adv[] = {{kPaneAttenuation, "21.0 / 8.0 dB"},
                                               {kPaneSnrMargin, "-5.0 dB"},
                                               {kPaneCrcLocal, "65535"},
                                               {kPaneFecLocal, "1"},
                                               {kPaneCrcRemote, "13"},
                                               {kPaneFecRemote, "15"},
                                               {kPaneHecLocal, "2"},
                                               {kPaneErroredSecondsLocal, "3"},
                                               {kPaneHecRemote, "12"},
                                               {kPaneErroredSecondsRemote, "14"}};
    for (auto [pane, text] : adv)
        EXPECT_EQ(app->text(pane), text) << pane;

    // The two static pages ask in the given order; nothing else is asked by the polls.
    const std::vector<uint16_t> q = modem->queries();
    std::vector<uint16_t> configOrder = {518, 1025, 1026, 1030, 1028, 1027, 1029};
    // Looks for one unbroken run, so a query slipped in between would fail the test as well as a
    // changed order.
    EXPECT_NE(std::search(q.begin(), q.end(), configOrder.begin(), configOrder.end()), q.end());
}

TEST_F(Linkwatch, SystemInformationShowsBothTextsOrNeither) {
    const std::string text63(63, 'a'), text64(64, 'b');
    struct Case {
        std::string first, second;
        std::string shown1, shown2;
        // How many queries for the second text, parameter 484, a visit may make.
        size_t secondAsked;
    };
    const Case cases[] = {
        {"FW", "Dr", "FW", "Dr", 1},
        {text63, "Dr", text63, "Dr", 1},         // 63 bytes fit their field
        {"FW", text64, kFallback, kFallback, 1}, // the second fails: neither shows
        {text64, "Dr", kFallback, kFallback, 0}, // the first fails: no second query
    };
    lineUp(startModem());
    launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + "/" + c.second);
        modem->set(1, std::vector<uint8_t>(c.first.begin(), c.first.end()));
        modem->set(484, std::vector<uint8_t>(c.second.begin(), c.second.end()));
        // The driver's record grows over the whole test, so the visit is measured by the
        // difference.
        size_t asked = count(modem->queries(), 484);
        ASSERT_TRUE(ok(tab(2)));
        EXPECT_EQ(app->text(kPaneSysInfo1), c.shown1);
        EXPECT_EQ(app->text(kPaneSysInfo2), c.shown2);
        // The version does not depend on the two texts and shows even when they fail.
        EXPECT_EQ(app->text(kPaneVersion), "1.2.2");
        EXPECT_EQ(count(modem->queries(), 484) - asked, c.secondAsked);
        ASSERT_TRUE(ok(tab(1)));
    }
}

TEST_F(Linkwatch, ConfigurationModesAndNumbers) {
    struct Case {
        std::vector<uint8_t> ppp;
        uint16_t pppStatus;
        uint8_t ethernet;
        std::vector<uint8_t> vci;
        const char* mode;
        const char* encapsulation;
        const char* vciText;
    };
    // Status 0 for 1028 means PPP, and its value picks the encapsulation; status 1 means Ethernet,
    // and 1027 picks it. A VCI is signed, so FF FF gives -1. A reply of one byte fills the high
    // half: 01 gives 0x0100, which is 256.
    const Case cases[] = {
        {{2}, 1, 2, {0, 35}, "Ethernet Over ATM", "RFC1483 Routed IP LLC", "35"},
        {{1}, 0, 2, {0xFF, 0xFF}, "PPP Over ATM", "RFC2364 LLC Encapsulated PPP", "-1"},
        {{0}, 1, 5, {1}, "Ethernet Over ATM", "RFC2364 VC Multiplexed PPP", "256"},
        {{0}, 1, 1, {0, 1}, "Ethernet Over ATM", "RFC1483 Bridged Ethernet VC Multiplexing", "1"},
        {{2}, 0, 0, {0x80, 0}, "PPP Over ATM", kFallback, "-32768"}, // outside the list
        {{0}, 1, 200, {0, 0}, "Ethernet Over ATM", kFallback, "0"},  // outside the list
    };
    lineUp(startModem());
    launch();
    ASSERT_TRUE(ok(app->request(lwtest::controlOne())));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encapsulation);
        modem->set(1028, c.ppp, c.pppStatus);
        modem->setByte(1027, c.ethernet);
        // Raw bytes instead of setWord(), as one case answers with a single byte.
        modem->set(1026, c.vci);
        ASSERT_TRUE(ok(tab(3))); // every visit builds and fetches afresh
        EXPECT_EQ(app->text(kPaneMode), c.mode);
        EXPECT_EQ(app->text(kPaneEncapsulation), c.encapsulation);
        EXPECT_EQ(app->text(kPaneVci), c.vciText);
        // Leaves the page, so the next round's click on tab 3 builds it again.
        ASSERT_TRUE(ok(tab(1)));
    }
}

TEST_F(Linkwatch, NoDriverAtAll) {
    launch();
    // Unlike a state without a driver behind it, a line that is merely down would show 0 for the
    // two values.
    for (int pane : {kPaneLineState, kPaneLineValue1, kPaneLineValue2, kPaneStandard})
        EXPECT_EQ(app->text(pane), kFallback) << pane;

    ASSERT_TRUE(ok(tab(2)));
    EXPECT_EQ(app->text(kPaneSysInfo1), kFallback);
    EXPECT_EQ(app->text(kPaneSysInfo2), kFallback);
    EXPECT_EQ(app->text(kPaneVersion), "1.2.2");

    ASSERT_TRUE(ok(app->request(lwtest::controlOne())));
    ASSERT_TRUE(ok(tab(3)));
    // These fields do not fall back to "Not available": they read as zeros, and zero stands for
    // T1.413, PPP and the first PPP encapsulation.
    const std::pair<int, const char*> config[] = {
        {kPaneConfigStandard, "T1.413"},
        {kPaneVpi, "0"},
        {kPaneVci, "0"},
        {kPaneMode, "PPP Over ATM"},
        {kPaneEncapsulation, "RFC2364 VC Multiplexed PPP"}};
    for (auto [pane, text] : config)
        EXPECT_EQ(app->text(pane), text) << pane;

    ASSERT_TRUE(ok(tab(4)));
    for (int pane : {kPaneAtmWord0, kPaneAtmWord1, kPaneAtmWord2, kPaneAtmTotal, kPaneAtmWord3,
                     kPaneAtmWord6, kPaneAtmWord7, kPaneAtmWord4, kPaneAtmWord5})
        EXPECT_EQ(app->text(pane), "0") << pane;
    // The click itself succeeds even though there is nobody to send the command to.
    EXPECT_TRUE(ok(click(kPaneClearAtm)));

    ASSERT_TRUE(ok(tab(5)));
    for (int pane : {kPaneAttenuation, kPaneSnrMargin, kPaneCrcLocal, kPaneErroredSecondsRemote})
        EXPECT_EQ(app->text(pane), kDash) << "nothing drawn while the state reads 0";
    EXPECT_TRUE(ok(click(kPaneClearCounters)));

    std::this_thread::sleep_for(2500ms); // a poll or two with nobody to ask
    EXPECT_TRUE(app->running());
    EXPECT_EQ(app->text(kPaneAttenuation), kDash);
    // No connection was opened, so neither the open line nor an error was printed.
    EXPECT_EQ(app->output(), "");
}

TEST_F(Linkwatch, ADriverThatRefuses) {
    struct Case {
        uint32_t selector;
        kern_return_t code;
        const char* pageState; // kPaneLineState
        std::string printed;   // what one command leaves on standard output
    };
    // The codes are printed in decimal: 0x2c7 is 711 and 0x2c1 is 705. A refused call still closes
    // its connection, a refused open prints nothing, and a refused close comes after the data has
    // arrived, so the page is filled as usual.
    const Case cases[] = {
        {2, 0x2c7, kFallback,
         std::string(kOpened) + "IOConnectMethodStructureIStructureO returned 711\n\n" + kClosed},
        {0, 0x2c2, kFallback, ""},
        {1, 0x2c1, "Showtime", std::string(kOpened) + "MyUserClientCloseExample returned 705\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        lineUp(startModem());
        // Set before the launch, so the first page is already built against the refusal.
        modem->refuseMethod(c.selector, c.code);
        launch();
        EXPECT_EQ(app->text(kPaneLineState), c.pageState);
        ASSERT_TRUE(ok(app->request(lwtest::controlOne())));
        // The build and the polls have printed by now; cutting this part off leaves what came
        // after the click.
        std::string before = app->output();
        ASSERT_TRUE(ok(click(kPaneRetrain)));
        // Polls print their own lines, but never in the middle of the command's.
        std::string printed = app->output().substr(before.size());
        if (c.printed.empty()) {
            // Compares the whole output, not just the part after the click, since no open ever
            // succeeded.
            EXPECT_EQ(app->output(), "");
        } else {
            EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        }
        if (c.selector == 2) {
            // ModemFake records a command before it refuses it, so one entry means that the
            // program sent it once and did not try again.
            EXPECT_EQ(modem->commands(), std::vector<uint16_t>{0x8102});
        }
        app.reset();
        modem.reset();
    }
}

TEST_F(Linkwatch, LineCommandsSendTheirCodes) {
    lineUp(startModem());
    launch();
    ASSERT_TRUE(ok(app->request(lwtest::controlOne())));

    struct Case {
        int tab;
        int button;
        uint16_t code;
    };
    // Each button is on the page of its tab, so the tab has to be opened before the click.
    const Case cases[] = {
        {1, kPaneRetrain, 0x8102},
        {1, kPaneDisconnect, 0x8101},
        {4, kPaneClearAtm, 0xC300},
        {5, kPaneClearCounters, 0xC1EC},
    };
    std::vector<uint16_t> expected;
    for (const Case& c : cases) {
        ASSERT_TRUE(ok(tab(c.tab)));
        ASSERT_TRUE(ok(click(c.button))) << c.button;
        expected.push_back(c.code);
        // The full list is compared after each click, which also catches a command sent twice.
        // Polls don't disturb it, as queries are recorded separately.
        EXPECT_EQ(modem->commands(), expected);
    }
}

TEST_F(Linkwatch, RequestsPrintTheirOpenAndClose) {
    // Registered only under the last class name: the first three are tried silently.
    lineUp(startModem("com_brellwick_kemuusb"));
    launch();
    EXPECT_EQ(app->text(kPaneLineState), "Showtime");
    ASSERT_TRUE(ok(app->request(lwtest::controlOne())));
    ASSERT_TRUE(ok(tab(2))); // not polled: nothing is printed but what a build asks
    // Taken on a page without polls, so the text that follows can be compared exactly.
    std::string start = app->output();
    ASSERT_TRUE(ok(tab(3)));
    std::string pairs;
    // One pair for each of the seven parameters of the configuration page: 518, 1025, 1026, 1030,
    // 1028, 1027 and 1029.
    for (int i = 0; i < 7; ++i)
        pairs += std::string(kOpened) + kClosed;
    EXPECT_EQ(app->output().substr(start.size()), pairs) << "seven queries, seven pairs";
}

TEST_F(Linkwatch, PollsRedrawTheStatusPageButNotTheStaticPages) {
    lineUp(startModem());
    launch();

    modem->setByte(4, 3);
    // With the line down a poll asks for the state alone, hence one query. The query arriving does
    // not mean that the page is redrawn, so the text is waited for separately.
    ASSERT_TRUE(waitPolls(1, 1));
    EXPECT_TRUE(app->waitFor([&] { return app->text(kPaneLineState) == "Training"; }));

    // Polls come 2000 ms apart at the least: never more than two in 3 s.
    size_t polled = count(modem->queries(), 4);
    std::this_thread::sleep_for(3s);
    // With 2000 ms between them, two polls can fall into the 3 s, say at 0.5 and 2.5 s, but a
    // third cannot.
    EXPECT_LE(count(modem->queries(), 4) - polled, 2u);

    ASSERT_TRUE(ok(app->request(lwtest::controlOne())));
    for (int t : {2, 3}) {
        ASSERT_TRUE(ok(tab(t)));
        size_t asked = modem->queryCount();
        // Longer than the 2000 ms between polls, so a poll of this page would have been noticed.
        std::this_thread::sleep_for(2300ms);
        EXPECT_EQ(modem->queryCount(), asked) << "tab " << t;
    }
}

TEST_F(Linkwatch, AtmPagePollsRedrawOnlyOnChange) {
    lineUp(startModem());
    launch();
    ASSERT_TRUE(ok(app->request(lwtest::controlOne())));
    ASSERT_TRUE(ok(tab(4)));
    EXPECT_EQ(app->text(kPaneAtmTotal), "5");

    // A fetch of the ATM page ends with the counters; the build made the first.
    auto fetches = [&] { return count(modem->queries(), 492); };
    // Takes a total since the driver started, not a number of further fetches; callers add
    // fetches() for that.
    auto waitFetches = [&](size_t n) { return app->waitFor([&] { return fetches() >= n; }, 7s); };
    ASSERT_TRUE(waitFetches(2)); // the first poll after the build draws in full

    // The counter behind the total moves while no statistic does: no redraw.
    modem->setCounters({{10, 6}});
    // The first of the two may have been under way when the counter changed; the second lies fully
    // after it.
    ASSERT_TRUE(waitFetches(fetches() + 2));
    EXPECT_EQ(app->text(kPaneAtmTotal), "5");

    // Clearing zeroes the total at once but draws nothing; a changed statistic redraws.
    ASSERT_TRUE(ok(click(kPaneClearAtm)));
    EXPECT_EQ(app->text(kPaneAtmTotal), "5");
    // Set before the statistic. A fetch asks for the counters last, so one that sees 1001 also
    // sees the 8.
    modem->setCounters({{10, 8}});
    modem->setLong(769, 1001);
    EXPECT_TRUE(app->waitFor([&] { return app->text(kPaneAtmWord0) == "1001"; }, 7s));
    // 8 less the 5 of the last drawing gives 3; the 6 fetched in between was not drawn and does
    // not count as a base.
    EXPECT_EQ(app->text(kPaneAtmTotal), "3") << "what the counter moved since it was last drawn";

    // The line goes down: statistics that change are not drawn.
    modem->setByte(4, 0);
    modem->setLong(769, 1002);
    // The page goes on fetching while the line is down, and just the drawing stops.
    ASSERT_TRUE(waitFetches(fetches() + 2));
    EXPECT_EQ(app->text(kPaneAtmWord0), "1001");
}

TEST_F(Linkwatch, RunningTotalCountsUncorrectableBlocks) {
    lineUp(startModem());
    // Word 10 feeds the total at first; word 11 starts at 9 and matters once the path changes.
    modem->setCounters({{10, 5}, {11, 9}});
    launch();
    ASSERT_TRUE(ok(app->request(lwtest::controlOne())));

    // Each step, then a fresh visit of the ATM page, which always draws.
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* total;
    };
    // The total grows by what the counter gained. Word 10 going from 5 to 8 makes it 8; on the
    // fast path word 11 going from 9 to 12 adds 3 more and makes 11. After Clear, a counter that
    // fell from 12 to 2 counts in full as 2. A failed query leaves the 2, and going from 2 to 6
    // then adds 4.
    const Step steps[] = {
        {"first visit: all the counter holds", [] {}, "5"},
        {"a visit with nothing new", [] {}, "5"},
        {"the line goes down", [&] { modem->setByte(4, 0); }, "5"},
        {"the counter moves",
         [&] {
             modem->setCounters({{10, 8}, {11, 9}});
         },
         "8"},
        {"the line runs on the fast path: word 11",
         [&] {
             modem->setByte(4, 2);
             // The last argument is the selector that switches the total to word 11. The block is
             // asked for just while the line is up, so the state is raised first.
             modem->setLineStatus(100, 1024, 2, 1);
             modem->setCounters({{10, 30}, {11, 12}});
         },
         "11"},
        {"Clear", [&] { ASSERT_TRUE(ok(click(kPaneClearAtm))); }, "0"},
        {"the counters were cleared",
         [&] {
             modem->setCounters({{11, 2}});
         },
         "2"},
        {"the counters query fails",
         [&] {
             // Zeros behind the refusal: the total would be wrong if the program took a failed
             // query for an answer.
             modem->setCounters({});
             modem->refuseParam(492, 0x2c7);
         },
         "2"},
        {"it answers again",
         [&] {
             modem->refuseParam(492, 0);
             modem->setCounters({{11, 6}});
         },
         "6"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The change runs with the ATM page open, because the Clear button is there.
        ASSERT_TRUE(ok(tab(4)));
        step.change();
        ASSERT_TRUE(ok(tab(1))); // the status page brings the path selector
        ASSERT_TRUE(ok(tab(4)));
        EXPECT_EQ(app->text(kPaneAtmTotal), step.total);
    }
}

TEST_F(Linkwatch, AdvancedPagePollsRedrawChangedValues) {
    lineUp(startModem());
    modem->setByte(4, 3); // built while the line is down: nothing drawn
    launch();
    ASSERT_TRUE(ok(app->request(lwtest::controlOne())));
    ASSERT_TRUE(ok(tab(5)));
    EXPECT_EQ(app->text(kPaneCrcLocal), kDash);

    // The line comes up: the first drawing is in full.
    modem->setByte(4, 2);
    // On this page a poll makes four queries.
    ASSERT_TRUE(waitPolls(1, 4));
    EXPECT_EQ(app->text(kPaneAttenuation), "21.0 / 8.0 dB");
    EXPECT_EQ(app->text(kPaneHecRemote), "12");

    // Counters cleared by the driver: the next poll shows them.
    ASSERT_TRUE(ok(click(kPaneClearCounters)));
    // ModemFake merely records the clear command, so the test zeroes the counters itself.
    modem->setCounters({});
    // 0x14 is 20 half decibels, shown as 10.0 dB.
    modem->setByte(495, 0x14);
    ASSERT_TRUE(waitPolls(1, 4));
    EXPECT_EQ(app->text(kPaneCrcLocal), "0");
    EXPECT_EQ(app->text(kPaneHecRemote), "0");
    EXPECT_EQ(app->text(kPaneSnrMargin), "10.0 dB");
    // Its parameter did not change, so the earlier text must still stand.
    EXPECT_EQ(app->text(kPaneAttenuation), "21.0 / 8.0 dB");

    // A fresh page built with the line up draws everything at once.
    ASSERT_TRUE(ok(tab(1)));
    ASSERT_TRUE(ok(tab(5)));
    EXPECT_EQ(app->text(kPaneCrcLocal), "0");
    EXPECT_EQ(app->text(kPaneAttenuation), "21.0 / 8.0 dB");
}

TEST_F(Linkwatch, AboutShowsItsAlert) {
    launch();
    ASSERT_TRUE(ok(app->request({{"cmd", "menu"}, {"command", 1}})));
    json alert = app->dump()["alert"];
    ASSERT_FALSE(alert.is_null());
    // No driver is started here; the alert does not need one, and the status page behind it shows
    // the fallback.
    EXPECT_EQ(alert["id"], kAlertAbout);
    EXPECT_EQ(alert["buttons"], json({"OK"}));
    EXPECT_NE(alert["text"].get<std::string>().find("1.2.2"), std::string::npos);
    // Item 1 is the OK button; the alert must then be gone from the dump.
    ASSERT_TRUE(ok(app->request({{"cmd", "alert"}, {"item", 1}})));
    EXPECT_TRUE(app->dump()["alert"].is_null());
    EXPECT_EQ(app->text(kPaneLineState), kFallback) << "the window goes on";
}

TEST_F(Linkwatch, CloseAndQuitEndTheProgram) {
    const json requests[] = {json{{"cmd", "close"}}, json{{"cmd", "menu"}, {"command", 4}},
                             json{{"cmd", "menu"}, {"command", 10}}};
    // A new process for each request, since each of them ends the program.
    for (const json& req : requests) {
        SCOPED_TRACE(req.dump());
        launch();
        // If the program ends first, request() returns an error object instead of throwing, so its
        // answer is ignored.
        app->request(req); // may go unanswered
        EXPECT_EQ(app->waitExit(), 0);
        // The same path that connect() builds. The folder stays until app is reset, so a missing
        // socket means that the program removed it itself.
        std::string sock = app->automationDir() + "/" + std::to_string(app->pid()) + ".sock";
        EXPECT_FALSE(std::filesystem::exists(sock));
        app.reset();
    }
}

} // namespace
