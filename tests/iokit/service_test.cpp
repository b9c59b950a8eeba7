#include <FakeDriver.h>
#include <IOKitLib.h>
#include <IOWire.h>

#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace testing_iokit;

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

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
    if (halfClose)
        ::shutdown(fd, SHUT_WR);
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    uint8_t buf[64];
    ssize_t got;
    size_t total = 0;
    while ((got = ::recv(fd, buf, sizeof buf, 0)) > 0)
        total += size_t(got);
    ::close(fd);
    return got == 0 ? long(total) : -1;
}

std::vector<uint8_t> openFrame(const char* magic = "IOUC", uint32_t version = 1) {
    std::vector<uint8_t> out(magic, magic + 4);
    iokit::putU32(out, version);
    iokit::putU32(out, 0);
    iokit::putU32(out, 1);
    return out;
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
    FakeDriver c("com_svc");
    ASSERT_TRUE(c.start());
    EXPECT_EQ(c.service.socketPath(), registry.path("com_svc-3.sock"));

    FakeDriver bad("bad/name");
    EXPECT_FALSE(bad.start());
}

TEST(DriverService, MakesAMissingRegistryFolder) {
    TempRegistry registry;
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

    std::vector<uint8_t> tooManyScalars = openFrame();
    iokit::putU32(tooManyScalars, 2);
    iokit::putU32(tooManyScalars, 17);
    std::vector<uint8_t> tooLarge = openFrame();
    iokit::putU32(tooLarge, 2);
    iokit::putU32(tooLarge, 0);
    iokit::putU32(tooLarge, iokit::kMaxStructureSize + 1);

    EXPECT_EQ(answeredBeforeClose(path, openFrame("XXXX"), false), 0);
    EXPECT_EQ(answeredBeforeClose(path, openFrame("IOUC", 2), false), 0);
    EXPECT_EQ(answeredBeforeClose(path, {'I', 'O'}, true), 0);
    // The open is answered, the bad call ends the connection.
    EXPECT_EQ(answeredBeforeClose(path, tooManyScalars, false), 4);
    EXPECT_EQ(answeredBeforeClose(path, tooLarge, false), 4);
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_EQ(driver.openCount(), 2u);

    ::setenv("IOKIT_TIMEOUT_MS", "2000", 1);
    io_connect_t connect = 0;
    mach_port_t master = 0;
    IOMasterPort(MACH_PORT_NULL, &master);
    io_iterator_t it = 0;
    ASSERT_EQ(IOServiceGetMatchingServices(master, IOServiceMatching("com_svc"), &it),
              KERN_SUCCESS);
    io_service_t s = IOIteratorNext(it);
    IOObjectRelease(it);
    ASSERT_EQ(IOServiceOpen(s, mach_task_self(), 0, &connect), KERN_SUCCESS);
    IOObjectRelease(s);
    EXPECT_EQ(IOConnectMethodScalarIScalarO(connect, 0, 0, 0), KERN_SUCCESS);
    IOServiceClose(connect);
    ::unsetenv("IOKIT_TIMEOUT_MS");
}

TEST(DriverService, VanishingUnregistersAndDropsTheCall) {
    TempRegistry registry;
    FakeDriver driver("com_svc");
    driver.onMethod = [](const iokit::CallFrame& call, iokit::ReplyFrame&) {
        return call.selector == 2 ? iokit::MethodOutcome::vanish : iokit::MethodOutcome::reply;
    };
    ASSERT_TRUE(driver.start());
    std::string path = driver.service.socketPath();
    mach_port_t master = 0;
    IOMasterPort(MACH_PORT_NULL, &master);
    io_iterator_t it = 0;
    IOServiceGetMatchingServices(master, IOServiceMatching("com_svc"), &it);
    io_service_t s = IOIteratorNext(it);
    IOObjectRelease(it);
    io_connect_t connect = 0;
    ASSERT_EQ(IOServiceOpen(s, mach_task_self(), 0, &connect), KERN_SUCCESS);
    IOObjectRelease(s);
    EXPECT_EQ(IOConnectMethodScalarIScalarO(connect, 0, 0, 0), KERN_SUCCESS);
    EXPECT_NE(IOConnectMethodScalarIScalarO(connect, 2, 0, 0), KERN_SUCCESS);
    EXPECT_EQ(IOServiceClose(connect), KERN_SUCCESS);
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(driver.service.registered());
}
