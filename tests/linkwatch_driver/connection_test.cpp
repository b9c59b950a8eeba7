/*
 * Opens and closes connections to fake drivers and checks the return code, the printed lines and
 * the methods each driver received. An open walks through four class names in a fixed order and
 * stops at the first that works; method 0 completes the open and method 1 starts the close. The
 * table test sets up its drivers anew for each case, and the other tests cover a broken registry,
 * an unknown handle and a handle used after its close.
 */
#include <ModemFixture.h>

#include <DriverConnection.h>

#include <fstream>

using namespace testing_modem;

namespace {

// One fake driver of a case. serviceOpen refuses the connection itself, before a method can be
// called, while openMethod and closeMethod are the answers to methods 0 and 1.
struct DriverSpec {
    const char* className;
    kern_return_t openMethod = KERN_SUCCESS;
    kern_return_t closeMethod = KERN_SUCCESS;
    kern_return_t serviceOpen = KERN_SUCCESS;
};

struct ConnectionCase {
    const char* name;
    std::vector<DriverSpec> drivers;
    kern_return_t expectedOpen;
    std::string expectedOutput; // of the open, then the close when it opened
    // An empty inner list means that the driver must not have been called at all.
    std::vector<std::vector<uint32_t>> expectedSelectors; // per driver
};

} // namespace

class ConnectionTest : public ModemTest {};

// The result is that of the last name tried. With 0x1234 from the first name and no other driver,
// the later names fail to match and the result is 2; a refusal by the fourth name has nothing
// after it, so its 0x77 comes through. The order in which drivers were added doesn't matter: the
// third name is added first in one case and still loses to the first name.
TEST_F(ConnectionTest, OpensTheFirstServiceThatOpensInClassOrder) {
    const std::string open = kOpenLine, close = kCloseLine;
    const ConnectionCase cases[] = {
        {"no driver", {}, 2, "", {}},
        {"only the fourth name", {{"com_brellwick_kemuusb"}}, 0, open + close, {{0, 1}}},
        {"first name wins over the third",
         {{"com_brellwick_kemusb"}, {"com_brellwick_kelusb"}},
         0,
         open + close,
         {{}, {0, 1}}},
        {"first refuses method 0, none other: the last attempt's result",
         {{"com_brellwick_kelusb", 0x1234}},
         2,
         "",
         {{0}}},
        {"first refuses method 0, second name opens",
         {{"com_brellwick_kelusb", 0x1234}, {"com_brellwick_keluusb"}},
         0,
         open + close,
         {{0}, {0, 1}}},
        {"fourth refuses method 0: its code", {{"com_brellwick_kemuusb", 0x77}}, 0x77, "", {{0}}},
        {"service refuses the open", {{"com_brellwick_kemuusb", 0, 0, 0x55}}, 0x55, "", {{}}},
        {"two under the first name: the second is never tried",
         {{"com_brellwick_kelusb", 0x1234}, {"com_brellwick_kelusb"}},
         2,
         "",
         {{0}, {}}},
        {"method 1 refused",
         {{"com_brellwick_kelusb", 0, 0x4321}},
         0,
         open + format("MyUserClientCloseExample returned %d\n\n", 0x4321),
         {{0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the drivers of the previous case, which would otherwise be found as well.
        drivers.clear();
        for (const auto& d : c.drivers) {
            FakeModem& m = addDriver(d.className);
            m.openMethodResult = d.openMethod;
            m.closeMethodResult = d.closeMethod;
            m.openResult = d.serviceOpen;
        }
        // Counted after the drivers have started, so that their own descriptors don't look like a
        // leak.
        int fdsBefore = testing_iokit::openFdCount();
        capture();
        io_connect_t connect = 0;
        kern_return_t r = KwOpenUserClient(connect);
        if (r == KERN_SUCCESS) {
            // The close returns 1 even in the case where method 1 is refused; the refusal shows
            // only in the printed line.
            EXPECT_EQ(KwCloseUserClient(connect), 1);
        }
        EXPECT_EQ(captured(), c.expectedOutput);
        EXPECT_EQ(r, c.expectedOpen);
        for (size_t i = 0; i < c.expectedSelectors.size(); ++i)
            EXPECT_EQ(drivers[i]->selectors(), c.expectedSelectors[i]) << "driver " << i;
        // Holds for failed opens too: an attempt that was refused must give back what it had
        // opened.
        EXPECT_TRUE(testing_iokit::fdCountReturnsTo(fdsBefore));
    }
}

// The registry path leads to a plain file instead of a folder, so the master port can't be had.
// The line appears four times because each of the four class names makes its own attempt.
TEST_F(ConnectionTest, FailingMasterPortIsPrintedOncePerAttempt) {
    std::string file = registry.path("not-a-folder");
    std::ofstream(file) << "";
    ::setenv("IOKIT_REGISTRY_DIR", file.c_str(), 1);
    capture();
    io_connect_t connect = 0;
    kern_return_t r = KwOpenUserClient(connect);
    std::string line = format("IOMasterPort returned %d\n", kIOReturnNotReady);
    EXPECT_EQ(captured(), line + line + line + line);
    EXPECT_EQ(r, kIOReturnNotReady);
}

// Both steps of the close fail and each prints its line, so a failing method 1 does not keep the
// service from being closed.
TEST_F(ConnectionTest, CloseOfAConnectionThatIsNotThereStillReturnsOne) {
    capture();
    EXPECT_EQ(KwCloseUserClient(0x7777), 1);
    EXPECT_EQ(captured(), format("MyUserClientCloseExample returned %d\n\n", kIOReturnBadArgument) +
                              format("IOServiceClose returned %d\n\n", kIOReturnBadArgument));
}

TEST_F(ConnectionTest, NoConnectionOutlivesARequest) {
    FakeModem& modem = addDriver("com_brellwick_kelusb");
    capture();
    io_connect_t connect = 0;
    // This form names the class itself instead of going through the list.
    ASSERT_EQ(KwOpenUserClient(connect, "com_brellwick_kelusb"), KERN_SUCCESS);
    KwCloseUserClient(connect);
    captured();
    // Closed for good: the handle no longer works.
    EXPECT_NE(IOConnectMethodScalarIScalarO(connect, 0, 0, 0), KERN_SUCCESS);
    // Still 1: the call on the closed handle failed without opening a new connection.
    EXPECT_EQ(modem.openCount(), 1u);
    EXPECT_EQ(KwOpenUserClient(connect, nullptr), kNoMatchingDictionary);
}
