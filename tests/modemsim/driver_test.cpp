// The simulated driver answered through linkwatch's own driver client.
#include <FakeDriver.h>
#include <ModemDriver.h>

#include <DriverConnection.h>
#include <ManagementMessage.h>
#include <ManagementRequests.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace modemsim;

namespace {

// lstat looks at the name itself and does not follow a link. Any failure of the call, not just a
// missing name, reads as false.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

// There is no SetUp, so each test calls start() itself, with its own scenario, before it sends a
// request. The member order matters: members are destroyed in reverse, so the service goes before
// the driver it was given by reference, and the registry goes last.
class SimulatedDriverTest : public ::testing::Test {
protected:
    void start(const std::string& json = "{}", const char* className = "com_brellwick_kemuusb") {
        std::string error;
        // A failed ASSERT leaves only start(), not the test that called it, so driver and service
        // may still be null afterwards.
        ASSERT_TRUE(parseScenario(json, scenario, error)) << error;
        // No training unless a test asks for it: the line is up at once.
        if (json.find("\"line\"") == std::string::npos)
            scenario.line.idleMs = scenario.line.handshakeMs = scenario.line.trainingMs = 0;
        // Built only after the timings above are settled. The service below gets a reference to
        // this object, so the driver must exist first and outlive it.
        driver = std::make_unique<ModemDriver>(scenario);
        service = std::make_unique<iokit::DriverService>(className, *driver);
        ASSERT_TRUE(service->start(error)) << error;
    }
    void TearDown() override {
        // The service is null when the scenario failed to parse or the test never called start().
        if (service)
            service->stop();
    }
    // Runs a request with its connection lines out of the way; returns what it printed.
    template <class F> std::string quietly(F f) {
        ::testing::internal::CaptureStdout();
        // GoogleTest allows one stdout capture at a time, so calls to quietly() must not be
        // nested. Expectations inside f still count, and the returned text can be compared as
        // well.
        f();
        return ::testing::internal::GetCapturedStdout();
    }

    testing_iokit::TempRegistry registry;
    Scenario scenario;
    std::unique_ptr<ModemDriver> driver;
    std::unique_ptr<iokit::DriverService> service;
};

TEST_F(SimulatedDriverTest, AnswersEveryParameterWithAPlausibleLine) {
    start();
    tDSL_STATUS status{};
    tDSL_CONFIG config{};
    tSYSTEM_INFO info{};
    tADVANCED_STATUS advanced{};
    quietly([&] {
        EXPECT_EQ(GetDslStatusParam1(&status, 1, 2, kParamOpState), 1);
        EXPECT_EQ(GetDslStatusParam1(&status, 1, 2, kParamDslStatus), 1);
        // Each request fills in its own part of the same config struct, so the checks below need
        // all seven to have succeeded. A result of 1 means success throughout this client.
        for (UInt16 id : {518, 1025, 1026, 1030, 1028, 1027, 1029})
            EXPECT_EQ(GetConfigParam(&config, 1, 2, id), 1);
        EXPECT_EQ(GetSystemInfoParam1(&info, 1, 2, kParamSystemInfo1), 1);
        EXPECT_EQ(GetSystemInfoParam1(&info, 1, 2, kParamSystemInfo2), 1);
        for (UInt16 id : {4, 495, 491, 492})
            EXPECT_EQ(GetAdvancedStatus(&advanced, 1, 2, id), 1);
    });
    EXPECT_EQ(status.opState, 2);
    // The line values are rates divided by 32: 8128 / 32 = 254 downstream and 832 / 32 = 26
    // upstream. The tolerance of 1 leaves room for rounding or a small variation.
    EXPECT_NEAR(status.lineStatus.lineValue1, 8128 / 32, 1);
    EXPECT_NEAR(status.lineStatus.lineValue2, 832 / 32, 1);
    EXPECT_EQ(status.lineStatus.lineStandard, 2);
    EXPECT_EQ(status.lineStatus.totalSelector, 0) << "the interleaved path";
    EXPECT_EQ(config.standard, 4);
    EXPECT_EQ(config.vpi, 8);
    EXPECT_EQ(config.vci, 35);
    EXPECT_EQ(config.pppEncapsulation, kNotAvailable); // Ethernet over ATM
    EXPECT_EQ(config.ethernetEncapsulation, 0);
    EXPECT_STREQ(info.systemInfo1, scenario.systemInfo1.c_str());
    EXPECT_STREQ(info.systemInfo2, scenario.systemInfo2.c_str());
    EXPECT_EQ(advanced.opState, 2);
    EXPECT_GT(advanced.snrMargin, 0);
    EXPECT_GT(advanced.attenuation >> 8, 0);
}

TEST_F(SimulatedDriverTest, CommandsMoveTheLine) {
    // Naming "line" in the JSON switches off the shortcut in start(), so the zero timings are
    // spelled out here. They also let the retrain at the end finish at once.
    start(R"({"line": {"idleMs": 0, "handshakeMs": 0, "trainingMs": 0}})");
    auto atm = [&] {
        // A zeroed struct for each reading keeps an earlier count from passing as a new one if the
        // request fails.
        tADVANCED_STATUS a{};
        quietly([&] { GetAdvancedStatus(&a, 1, 2, kParamAtm769); });
        return a.atmStatistics.word[0];
    };
    auto state = [&] {
        tDSL_STATUS s{};
        quietly([&] { GetDslStatusParam1(&s, 1, 2, kParamOpState); });
        return s.opState;
    };
    UInt32 first = atm();
    // The driver's counts follow the real clock, so some time has to pass before the second
    // reading can be larger.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GT(atm(), first);
    quietly([] { EXPECT_EQ(ClearATmStatistics(), 1); });
    // The line keeps running between the clear and this reading, so the count is only bounded and
    // not expected to be zero.
    EXPECT_LT(atm(), 2000u);
    quietly([] { EXPECT_EQ(ClearCounters(), 1); });

    quietly([] { EXPECT_EQ(DslDisconnect(), 1); });
    EXPECT_EQ(state(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // With zero training times a line that came back by itself would already be up, so a second 0
    // shows that the disconnect holds.
    EXPECT_EQ(state(), 0);
    quietly([] { EXPECT_EQ(DslRetrain(), 1); });
    EXPECT_EQ(state(), 2);
}

TEST_F(SimulatedDriverTest, PppConfiguration) {
    start(R"({"config": {"mode": "ppp", "encapsulation": 1, "vpi": 255, "vci": 65535}})");
    tDSL_CONFIG config{};
    quietly([&] {
        for (UInt16 id : {1025, 1026, 1027, 1028})
            GetConfigParam(&config, 1, 2, id);
    });
    EXPECT_EQ(config.pppEncapsulation, 1);
    // The encapsulation field of the mode not in use reads kNotAvailable. The Ethernet default in
    // the first test shows the mirror image, with pppEncapsulation unavailable.
    EXPECT_EQ(config.ethernetEncapsulation, kNotAvailable);
    EXPECT_EQ(config.vpi, 255);
    EXPECT_EQ(config.vci, 65535);
}

TEST_F(SimulatedDriverTest, ScriptedRepliesAndRefusals) {
    start(R"({
        "params": {"1": {"data": "0123456789012345678901234567890123456789012345678901234567890123"},
                   "484": {"data": "short", "dataLength": 2},
                   "518": {"data": [0, 9], "status": 5},
                   "1028": {"status": 0, "data": [1]},
                   "490": {"refuse": 99}},
        "commands": {"0x8102": {"refuse": 42}},
        "methods": {"1": {"refuse": 7}}
    })");
    tSYSTEM_INFO info{};
    tDSL_CONFIG config{};
    tDSL_STATUS status{};
    // The scenario refuses method 1 with 7, so each connection below ends with this line, whether
    // or not its request succeeded.
    std::string closeRefused = "MyUserClientCloseExample returned 7\n\n";
    std::string openLine = "kMyUserClientOpen was successful.\n\n";
    EXPECT_EQ(quietly([&] { EXPECT_EQ(GetSystemInfoParam1(&info, 1, 2, 1), 0); }),
              openLine + closeRefused); // 64 bytes fail
    quietly([&] { EXPECT_EQ(GetSystemInfoParam1(&info, 1, 2, 484), 1); });
    // dataLength overrides the natural length of the data: "short" with a length of 2 arrives as
    // "sh".
    EXPECT_STREQ(info.systemInfo2, "sh");
    quietly([&] {
        GetConfigParam(&config, 1, 2, 518);
        GetConfigParam(&config, 1, 2, 1028);
    });
    EXPECT_EQ(config.standard, 9); // status only counts for 1027 to 1030
    EXPECT_EQ(config.pppEncapsulation, 1);
    status.opState = 2;
    quietly([&] { EXPECT_EQ(GetDslStatusParam1(&status, 1, 2, 490), 0); });
    // The refusal code 42 scripted for command 0x8102 shows up in the retrain's output. The close
    // line after it shows that the client closes the connection even when the command was refused.
    EXPECT_EQ(quietly([] { DslRetrain(); }),
              openLine + "IOConnectMethodStructureIStructureO returned 42\n\n" + closeRefused);
}

TEST_F(SimulatedDriverTest, RefusedOpenMethodTriesTheOtherNames) {
    start(R"({"methods": {"0": {"refuse": "0xe00002c1"}}})", "com_brellwick_kelusb");
    io_connect_t connect = 0;
    // The result is checked inside the capture and the silence outside it. The refused open must
    // print nothing, and the call returns 2, not the 1 that other successful calls return.
    EXPECT_EQ(quietly([&] { EXPECT_EQ(KwOpenUserClient(connect), 2); }), "");
}

TEST_F(SimulatedDriverTest, VanishesAfterTheScriptedNumberOfRequests) {
    start(R"({"vanishAfter": 2})");
    // Taken while the service is still up, so that the path can be looked up after the driver has
    // vanished.
    std::string path = service->socketPath();
    tDSL_STATUS status{};
    quietly([&] {
        EXPECT_EQ(GetDslStatusParam1(&status, 1, 2, 4), 1);
        EXPECT_EQ(GetDslStatusParam1(&status, 1, 2, 4), 1);
        EXPECT_EQ(GetDslStatusParam1(&status, 1, 2, 4), 0);
    });
    EXPECT_FALSE(exists(path));
    // With the socket gone there is nothing to open, so not even the line for a successful open is
    // printed.
    EXPECT_EQ(quietly([&] { EXPECT_EQ(GetDslStatusParam1(&status, 1, 2, 4), 0); }), "");
}

TEST_F(SimulatedDriverTest, SlowAnswersRunIntoTheClientsTimeLimit) {
    ::setenv("IOKIT_TIMEOUT_MS", "100", 1);
    start(R"({"params": {"4": {"delayMs": 400}, "518": {"delayMs": 20}}})");
    tDSL_STATUS status{};
    tDSL_CONFIG config{};
    quietly([&] {
        // The limit is 100 ms: an answer delayed by 20 ms gets through, while the one delayed by
        // 400 ms below fails with 0.
        EXPECT_EQ(GetConfigParam(&config, 1, 2, 518), 1);
        EXPECT_EQ(GetDslStatusParam1(&status, 1, 2, 4), 0);
    });
    ::unsetenv("IOKIT_TIMEOUT_MS");
}
