/*
 * Checks the exchange around a request: which messages reach the driver, what is printed, and what
 * the caller gets back. A query or command opens a connection of its own, sends at most one
 * message with method 2 and closes again, so the selectors read 0, 2, 1. Queries report a refusal
 * by returning 0, while commands return 1 and only print it. The last tests take the driver away,
 * first from the start and then in the middle of a request.
 */
#include <ModemFixture.h>

#include <DriverConnection.h>
#include <ManagementRequests.h>

using namespace testing_modem;

class RequestsTest : public ModemTest {};

TEST_F(RequestsTest, QuerySendsOneMessageOnItsOwnConnection) {
    FakeModem& modem = addDriver("com_brellwick_kemuusb");
    // In order: result, status, dataLength and data.
    modem.replies[4] = {KERN_SUCCESS, 0, 1, {2}};
    tADVANCED_STATUS record{};
    capture();
    EXPECT_EQ(GetAdvancedStatus(&record, 1, 2, kParamOpState), 1);
    EXPECT_EQ(captured(), std::string(kOpenLine) + kCloseLine);
    EXPECT_EQ(record.opState, 2);
    EXPECT_EQ(modem.selectors(), (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(modem.openCount(), 1u);

    // calls[0] is the open and calls[2] the close; the message lies between them.
    const iokit::CallFrame& call = modem.calls[1];
    EXPECT_EQ(call.structureInput.size(), 4096u);
    EXPECT_EQ(call.structureOutputCapacity, 4096u);
    EXPECT_TRUE(call.scalarInput.empty());
    // The two-byte fields go out with the high byte first, so the status 1 sits in byte 3 and the
    // paramId 4 in byte 5. The rest of the 4096 bytes must be 0.
    std::vector<UInt8> expected(4096, 0);
    expected[0] = 1; // marker
    expected[1] = 2; // kind: query
    expected[3] = 1; // status
    expected[5] = 4; // paramId
    EXPECT_EQ(call.structureInput, expected);
}

// With the state at 3 the query returns 1 and still opens and closes a connection, but sends no
// message, as the selectors 0 and 1 show.
TEST_F(RequestsTest, StatusBlockIsOnlyAskedForWhileTheLineIsUp) {
    FakeModem& modem = addDriver("com_brellwick_kelusb");
    modem.replies[490] = {KERN_SUCCESS, 0, 38, std::vector<UInt8>(38, 0x77)};
    tDSL_STATUS status;
    std::memset(&status, 0, sizeof status);
    status.opState = 3;
    // A value unlike the reply's 0x7777, so that a stored block would show.
    status.lineStatus.lineValue1 = 0x1234;
    capture();
    EXPECT_EQ(GetDslStatusParam1(&status, 1, 2, kParamDslStatus), 1);
    EXPECT_EQ(captured(), std::string(kOpenLine) + kCloseLine);
    EXPECT_EQ(status.lineStatus.lineValue1, 0x1234);
    EXPECT_EQ(modem.selectors(), (std::vector<uint32_t>{0, 1}));
}

// The 0 returned is the only sign of the refusal; no line is printed for it, unlike for a refused
// command.
TEST_F(RequestsTest, RefusedQueryStoresNothingAndPrintsOnlyTheConnectionLines) {
    FakeModem& modem = addDriver("com_brellwick_kelusb");
    modem.replies[518] = {0x99, 0, 2, {0, 5}};
    tDSL_CONFIG config{};
    capture();
    EXPECT_EQ(GetConfigParam(&config, 1, 2, kParamStandard), 0);
    EXPECT_EQ(captured(), std::string(kOpenLine) + kCloseLine);
    EXPECT_EQ(config.standard, 0);
}

// A command returns 1 once it has a connection, even when the driver refuses the message. A caller
// can't tell a refusal from the result, only from the printed line.
TEST_F(RequestsTest, CommandsSendTheirCodeAndReportRefusals) {
    struct Case {
        const char* name;
        Boolean (*command)();
        UInt16 code;
    } cases[] = {
        {"disconnect", DslDisconnect, 0x8101},
        {"retrain", DslRetrain, 0x8102},
        {"clear ATM statistics", ClearATmStatistics, 0xC300},
        {"clear counters", ClearCounters, 0xC1EC},
    };
    FakeModem& modem = addDriver("com_brellwick_keluusb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modem.replies.clear();
        // Forgets the calls of the previous command, so that messages() holds just the one sent
        // next.
        modem.calls.clear();
        capture();
        EXPECT_EQ(c.command(), 1);
        EXPECT_EQ(captured(), std::string(kOpenLine) + kCloseLine);
        auto messages = modem.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].marker, 1);
        // Kind 1 marks a command, where queries send 2.
        EXPECT_EQ(messages[0].kind, 1);
        EXPECT_EQ(UInt16(messages[0].status), 1);
        EXPECT_EQ(UInt16(messages[0].paramId), c.code);
        EXPECT_EQ(UInt16(messages[0].dataLength), 0);

        // Only the result changes, so the second run differs from the first by the refusal alone.
        modem.replies[c.code].result = 0x2E2;
        capture();
        EXPECT_EQ(c.command(), 1);
        EXPECT_EQ(captured(),
                  std::string(kOpenLine) +
                      format("IOConnectMethodStructureIStructureO returned %d\n\n", 0x2E2) +
                      kCloseLine);
    }
}

// Here a command does return 0, because there was no connection to send it on. The record is
// filled with 0x41 beforehand to show that a failed query leaves it untouched.
TEST_F(RequestsTest, WithoutADriverNothingIsSentOrPrinted) {
    tSYSTEM_INFO info;
    std::memset(&info, 0x41, sizeof info);
    tSYSTEM_INFO before = info;
    capture();
    EXPECT_EQ(GetSystemInfoParam1(&info, 1, 2, kParamSystemInfo1), 0);
    EXPECT_EQ(DslRetrain(), 0);
    EXPECT_EQ(ClearCounters(), 0);
    EXPECT_EQ(captured(), "");
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
}

TEST_F(RequestsTest, DriverThatVanishesMidRequest) {
    FakeModem& modem = addDriver("com_brellwick_kelusb");
    // Replaces the fixture's handler: methods 0 and 1 are answered with the reply as it comes, and
    // the driver disappears on method 2.
    modem.onMethod = [](const iokit::CallFrame& call, iokit::ReplyFrame&) {
        return call.selector == 2 ? iokit::MethodOutcome::vanish : iokit::MethodOutcome::reply;
    };
    tDSL_CONFIG config{};
    int fdsBefore = testing_iokit::openFdCount();
    capture();
    EXPECT_EQ(GetConfigParam(&config, 1, 2, kParamVci), 0);
    // Method 1 fails because the driver is gone, but no IOServiceClose line follows, so that
    // second step of the close still succeeds.
    EXPECT_EQ(captured(), std::string(kOpenLine) +
                              format("MyUserClientCloseExample returned %d\n\n", kIOReturnNotOpen));
    EXPECT_TRUE(testing_iokit::fdCountReturnsTo(fdsBefore));
    // The driver has left the registry, so the next query finds none and prints nothing.
    EXPECT_FALSE(modem.service.registered());
    capture();
    EXPECT_EQ(GetConfigParam(&config, 1, 2, kParamVci), 0);
    EXPECT_EQ(captured(), "");
}
