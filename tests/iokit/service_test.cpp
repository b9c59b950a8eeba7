/*
 * Exercises a driver service that runs inside the test process, from two sides: raw bytes written
 * to its Unix socket, and the client calls of IOKitLib. The helpers build frames with
 * iokit::putU32, send them and report how the service ended the connection. The tests make a
 * TempRegistry before they start a driver, because the socket paths are checked inside that
 * folder. IOKIT_TIMEOUT_MS and IOKIT_REGISTRY_DIR are process-wide, so they are set before the
 * calls that should see them.
 */
#include <FakeDriver.h>
#include <IOKitLib.h>
#include <IOWire.h>

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace testing_iokit;

namespace {

// Looks at the name itself without following a link; an error of whatever kind counts as absent.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The caller owns the descriptor and closes it. A failed connect is recorded but does not end the
// test, and the path has to fit sun_path together with its terminating zero.
int connectTo(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

// Sends raw bytes, then waits for the service to close: how many bytes it answered, or
// -1 when it did not close.
long answeredBeforeClose(const std::string& path, const std::vector<uint8_t>& bytes,
                         bool halfClose) {
    int fd = connectTo(path);
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // Ends the input in the middle of a frame while the answer can still be read.
    if (halfClose)
        ::shutdown(fd, SHUT_WR);
    // The limit holds for each recv anew; without it a service that keeps the connection open
    // would hang the test.
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    uint8_t buf[64];
    ssize_t got;
    size_t total = 0;
    while ((got = ::recv(fd, buf, sizeof buf, 0)) > 0)
        total += size_t(got);
    ::close(fd);
    // Zero is an orderly end of the stream; a timeout or a reset leaves -1 in got.
    return got == 0 ? long(total) : -1;
}

// The defaults make an open that the service answers with four bytes; a test spoils one field or
// appends a call. Four characters are read from magic, so a shorter string must not be passed.
std::vector<uint8_t> openFrame(const char* magic = "IOUC", uint32_t version = 1) {
    std::vector<uint8_t> out(magic, magic + 4);
    iokit::putU32(out, version);
    iokit::putU32(out, 0);
    iokit::putU32(out, 1);
    return out;
}

// Whether the service closes the connection within a few seconds; what it still sends
// before is read and dropped.
bool closedByService(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A receive timeout has no effect on a non-blocking socket, which is why the flag is cleared
    // first.
    timeval tv{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    uint8_t buf[65536];
    ssize_t got;
    while ((got = ::recv(fd, buf, sizeof buf, 0)) > 0) {
    }
    // A peer that closes with input still unread can show up as a reset, so that counts as closed
    // too. A timeout leaves another errno and gives false.
    return got == 0 || (got < 0 && errno == ECONNRESET);
}

} // namespace

TEST(DriverService, RegistersInOrderAndRemovesItsSocket) {
    TempRegistry registry;
    FakeDriver a("com_svc"), b("com_svc");
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    EXPECT_EQ(a.service.socketPath(), registry.path("com_svc-1.sock"));
    EXPECT_EQ(b.service.socketPath(), registry.path("com_svc-2.sock"));
    struct stat st;
    ASSERT_EQ(::stat(a.service.socketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    a.service.stop();
    EXPECT_FALSE(exists(registry.path("com_svc-1.sock")));
    // Number 1 is free again while b still holds 2, yet the newcomer gets 3: the gap is not
    // filled.
    FakeDriver c("com_svc");
    ASSERT_TRUE(c.start());
    EXPECT_EQ(c.service.socketPath(), registry.path("com_svc-3.sock"));

    FakeDriver bad("bad/name");
    EXPECT_FALSE(bad.start());
}

TEST(DriverService, MakesAMissingRegistryFolder) {
    TempRegistry registry;
    // The folder is only named here, not made, so the start has to create it before it can place
    // its socket.
    std::string dir = registry.path("sub");
    ::setenv("IOKIT_REGISTRY_DIR", dir.c_str(), 1);
    FakeDriver a("com_svc");
    ASSERT_TRUE(a.start());
    EXPECT_EQ(a.service.socketPath(), dir + "/com_svc-1.sock");
}

TEST(DriverService, DropsMalformedFramesAndKeepsServing) {
    TempRegistry registry;
    FakeDriver driver("com_svc");
    ASSERT_TRUE(driver.start());
    const std::string& path = driver.service.socketPath();

    // After a good open comes a call whose count of 17 is over the limit.
    std::vector<uint8_t> tooManyScalars = openFrame();
    iokit::putU32(tooManyScalars, 2);
    iokit::putU32(tooManyScalars, 17);
    // Here the count is in order, but the size is one byte more than kMaxStructureSize.
    std::vector<uint8_t> tooLarge = openFrame();
    iokit::putU32(tooLarge, 2);
    iokit::putU32(tooLarge, 0);
    iokit::putU32(tooLarge, iokit::kMaxStructureSize + 1);

    // A wrong magic, a wrong version and a frame cut off after two bytes are closed without a
    // single byte in answer.
    EXPECT_EQ(answeredBeforeClose(path, openFrame("XXXX"), false), 0);
    EXPECT_EQ(answeredBeforeClose(path, openFrame("IOUC", 2), false), 0);
    EXPECT_EQ(answeredBeforeClose(path, {'I', 'O'}, true), 0);
    // The open is answered, the bad call ends the connection.
    EXPECT_EQ(answeredBeforeClose(path, tooManyScalars, false), 4);
    EXPECT_EQ(answeredBeforeClose(path, tooLarge, false), 4);
    EXPECT_TRUE(driver.calls.empty());
    // The two good opens are counted, while neither of the bad calls reached the handler.
    EXPECT_EQ(driver.openCount(), 2u);

    ::setenv("IOKIT_TIMEOUT_MS", "2000", 1);
    io_connect_t connect = 0;
    ASSERT_EQ(openService("com_svc", connect), KERN_SUCCESS);
    EXPECT_EQ(IOConnectMethodScalarIScalarO(connect, 0, 0, 0), KERN_SUCCESS);
    IOServiceClose(connect);
    ::unsetenv("IOKIT_TIMEOUT_MS");
}

TEST(DriverService, VanishingUnregistersAndDropsTheCall) {
    TempRegistry registry;
    FakeDriver driver("com_svc");
    // Selector 2 makes the driver vanish; the others get an ordinary reply, so the call before it
    // shows that the connection worked.
    driver.onMethod = [](const iokit::CallFrame& call, iokit::ReplyFrame&) {
        return call.selector == 2 ? iokit::MethodOutcome::vanish : iokit::MethodOutcome::reply;
    };
    ASSERT_TRUE(driver.start());
    // A copy, so that the check after the vanishing does not lean on what the service reports by
    // then.
    std::string path = driver.service.socketPath();
    io_connect_t connect = 0;
    ASSERT_EQ(openService("com_svc", connect), KERN_SUCCESS);
    EXPECT_EQ(IOConnectMethodScalarIScalarO(connect, 0, 0, 0), KERN_SUCCESS);
    EXPECT_NE(IOConnectMethodScalarIScalarO(connect, 2, 0, 0), KERN_SUCCESS);
    // Closing still succeeds for the client although its service is gone.
    EXPECT_EQ(IOServiceClose(connect), KERN_SUCCESS);
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(driver.service.registered());
}

// Any local user may connect. Peers that hold connections without finishing their
// frames, more of them than the service keeps, do not keep it from serving a client at
// once, and each is dropped within a few seconds.
TEST(DriverService, HostilePeersCannotStarveIt) {
    TempRegistry registry;
    ::setenv("IOKIT_TIMEOUT_MS", "2000", 1);
    Watchdog watchdog(60);
    FakeDriver driver("com_svc");
    driver.onMethod = [](const iokit::CallFrame& call, iokit::ReplyFrame& reply) {
        if (call.selector == 9)
            reply.structureOutput.assign(iokit::kMaxStructureSize, 1);
        return iokit::MethodOutcome::reply;
    };
    ASSERT_TRUE(driver.start());
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, driver.service.socketPath().c_str());

    // Stops after the first field of the call, so the service is left waiting for the rest.
    std::vector<uint8_t> halfCall = openFrame();
    iokit::putU32(halfCall, 2);
    // Asks selector 9 for the largest answer, which onMethod fills; the peer then reads nothing
    // until closedByService.
    std::vector<uint8_t> bigAnswer = openFrame();
    iokit::encodeCall(bigAnswer, 9, nullptr, 0, nullptr, 0, 0, iokit::kMaxStructureSize);
    struct Group {
        const char* name;
        int count;
        std::vector<uint8_t> bytes;
        std::vector<int> fds;
    } groups[] = {
        {"silent, never opens", 300, {}, {}},
        {"half an open frame", 20, {'I', 'O', 'U', 'C', 0, 0}, {}},
        {"half a call", 20, halfCall, {}},
        {"never takes its answer", 8, bigAnswer, {}},
    };
    for (Group& g : groups) {
        for (int i = 0; i < g.count; ++i) {
            // Never waits: a full queue fails at once.
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // The attempt is used up and not repeated, so a group can end with fewer
                // connections than its count. That is why the size is checked below before the
                // drops are compared.
                continue;
            }
            ::send(fd, g.bytes.data(), g.bytes.size(), MSG_NOSIGNAL);
            g.fds.push_back(fd);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    auto start = std::chrono::steady_clock::now();
    io_connect_t connect = 0;
    EXPECT_EQ(openService("com_svc", connect), KERN_SUCCESS);
    EXPECT_EQ(IOConnectMethodScalarIScalarO(connect, 0, 0, 0), KERN_SUCCESS);
    IOServiceClose(connect);
    EXPECT_LT(secondsSince(start), 1.0) << "served at once";

    // With the pause above, at least 2.7 seconds have passed since the last peer connected;
    // closedByService then allows up to 3 more for each recv.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    for (Group& g : groups) {
        SCOPED_TRACE(g.name);
        EXPECT_GT(g.fds.size(), 4u);
        size_t dropped = 0;
        for (int fd : g.fds) {
            // Adds one for true and nothing for false.
            dropped += closedByService(fd);
            ::close(fd);
        }
        EXPECT_EQ(dropped, g.fds.size());
    }
    ::unsetenv("IOKIT_TIMEOUT_MS");
}
