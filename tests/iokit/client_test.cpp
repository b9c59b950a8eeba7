/*
 * Runs the IOKit client calls against two kinds of peer and checks results, timing and open
 * descriptors. Well-behaved traffic goes to a FakeDriver, whose handler runs inside the test
 * process. Broken or slow traffic goes to a RawPeer, whose script reads and writes raw bytes on
 * one accepted connection. Both put a socket file into the temporary registry folder of the
 * fixture, and openService finds it there by class name. Tests that shorten IOKIT_TIMEOUT_MS do so
 * before the first open and unset it at the end. Descriptor counts are taken before the sockets
 * under test exist and compared after they are gone.
 */
#include <FakeDriver.h>
#include <IOKitLib.h>
#include <IOWire.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <csignal>
#include <thread>
#include <unistd.h>

using namespace testing_iokit;
using iokit::CallFrame;
using iokit::MethodOutcome;
using iokit::ReplyFrame;

namespace {

// Binds a listening socket at the path, which creates the socket file there. The checks are EXPECT
// because gtest's ASSERT macros need a function that returns void. Closing the descriptor does not
// remove the file, so a caller that reuses the path has to unlink it first.
int listenAt(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
}

// Loops because a stream read may return fewer bytes than asked for. End of stream or an error
// ends it early without telling the caller, so a script simply goes on to its next step.
void readExactly(int fd, size_t n) {
    std::vector<uint8_t> buf(n);
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, buf.data() + got, n - got);
        if (r <= 0)
            return;
        got += size_t(r);
    }
}

void writeAll(int fd, const std::vector<uint8_t>& bytes) {
    // MSG_NOSIGNAL matters because the client may already have hung up: a plain write would then
    // raise SIGPIPE and end the whole test program.
    ssize_t r = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    (void)r;
}

// A peer that is not a well-behaved service: it accepts one connection and follows its
// script, then closes.
class RawPeer {
public:
    RawPeer(const std::string& path, std::function<void(int)> script) {
        // Listening starts before the thread does, so a client can connect as soon as the
        // constructor returns, even if accept has not been reached yet. The thread also reads
        // mListen, which therefore has to be set first.
        mListen = listenAt(path);
        // The script is captured by copy, since the thread outlives the constructor's parameter.
        mThread = std::thread([this, script] {
            int c = ::accept(mListen, nullptr, nullptr);
            if (c >= 0) {
                script(c);
                ::close(c);
            }
        });
    }
    // The shutdown wakes a thread still blocked in accept when no client ever came; without it the
    // join would wait forever. The descriptor is closed only after the join, so the thread cannot
    // be using it at that moment.
    ~RawPeer() {
        ::shutdown(mListen, SHUT_RDWR);
        // Waits for the script to finish, so a script that sleeps also delays the end of the
        // scope.
        mThread.join();
        ::close(mListen);
    }

private:
    int mListen;
    std::thread mThread;
};

// Answers the open, then reads one call frame of the given size.
void acceptOpen(int fd) {
    // The open frame is 16 bytes and its answer is a four-byte result, here zero for KERN_SUCCESS.
    // Scripts that want the call that follows read it themselves.
    readExactly(fd, 16);
    writeAll(fd, {0, 0, 0, 0});
}

// Size in bytes of a call frame with no scalars and no structure: five 32-bit words, 20 bytes.
constexpr size_t kEmptyScalarCall = 4 * 5;

// Sends one byte at a time, `everyMs` apart, until the client goes.
void dribble(int fd, const std::vector<uint8_t>& bytes, int everyMs) {
    for (uint8_t b : bytes) {
        // The pause comes before each byte, so n bytes take at least n times everyMs: 4 bytes at
        // 200 ms need 800 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
        if (::send(fd, &b, 1, MSG_NOSIGNAL) != 1)
            return;
    }
}

// A valid reply that carries a structure of `size` bytes.
std::vector<uint8_t> replyWithStructure(uint32_t size) {
    std::vector<uint8_t> out;
    iokit::encodeReply(out, {KERN_SUCCESS, {}, std::vector<uint8_t>(size, 7)});
    return out;
}

} // namespace

// gtest builds a new fixture for each test, so every test starts with an empty registry folder.
// Drivers and peers are locals of the test body and go before the fixture does, while the folder
// still exists.
class ClientTest : public ::testing::Test {
protected:
    TempRegistry registry;
};

TEST_F(ClientTest, OpenSendsTypeAndPidAndCallsCarryScalarsAndStructures) {
    FakeDriver driver("com_test");
    // Selector 5 doubles its scalars and any other selector reverses its structure, so an answer
    // that merely echoed the input would not pass.
    driver.onMethod = [](const CallFrame& call, ReplyFrame& reply) {
        if (call.selector == 5) {
            for (uint64_t v : call.scalarInput)
                reply.scalarOutput.push_back(v * 2);
        } else {
            reply.structureOutput = call.structureInput;
            std::reverse(reply.structureOutput.begin(), reply.structureOutput.end());
        }
        return MethodOutcome::reply;
    };
    ASSERT_TRUE(driver.start());
    io_connect_t connect = 0;
    ASSERT_EQ(openService("com_test", connect, 7), KERN_SUCCESS);
    ASSERT_EQ(driver.openCount(), 1u);
    // opens is read here without the lock: the driver records the open before it answers, and
    // openService has already returned with that answer.
    EXPECT_EQ(driver.opens[0].type, 7u);
    EXPECT_EQ(driver.opens[0].pid, uint32_t(::getpid()));

    int a = 0, b = 0;
    // Two inputs by value, then two output pointers. The driver doubles -3 as a 64-bit number, and
    // the low 32 bits of the result are -6 however the value was widened.
    EXPECT_EQ(IOConnectMethodScalarIScalarO(connect, 5, 2, 2, 21, -3, &a, &b), KERN_SUCCESS);
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, -6);

    uint8_t in[4] = {1, 2, 3, 4}, out[8] = {};
    // size goes in as the room in out, 8 bytes, and comes back as the number of bytes received, 4.
    // The driver sees the 8 as structureOutputCapacity.
    IOByteCount size = sizeof out;
    EXPECT_EQ(IOConnectMethodStructureIStructureO(connect, 6, 4, &size, in, out), KERN_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(driver.calls.back().structureOutputCapacity, 8u);
    EXPECT_EQ(IOServiceClose(connect), KERN_SUCCESS);
    // The first close gave up the handle, so a second close of it has to fail.
    EXPECT_NE(IOServiceClose(connect), KERN_SUCCESS);
}

TEST_F(ClientTest, ServiceResultsReachTheCallerUnchanged) {
    FakeDriver driver("com_test");
    driver.onMethod = [](const CallFrame& call, ReplyFrame& reply) {
        // The top bit is set, so the value is negative as a kern_return_t. It has to arrive bit
        // for bit: selector 1 gives 0xe0001235.
        reply.result = kern_return_t(0xe0001234u + call.selector);
        return MethodOutcome::reply;
    };
    driver.openResult = KERN_SUCCESS;
    ASSERT_TRUE(driver.start());
    io_connect_t connect = 0;
    ASSERT_EQ(openService("com_test", connect), KERN_SUCCESS);
    EXPECT_EQ(IOConnectMethodScalarIScalarO(connect, 1, 0, 0), kern_return_t(0xe0001235u));
    IOServiceClose(connect);

    // A refusal by the driver is handed on as it is too, and openService returns the result of
    // IOServiceOpen.
    driver.openResult = 77;
    EXPECT_EQ(openService("com_test", connect), 77);
}

TEST_F(ClientTest, ReplyLargerThanCapacityIsCutToIt) {
    FakeDriver driver("com_test");
    ASSERT_TRUE(driver.start());
    io_connect_t connect = 0;
    ASSERT_EQ(openService("com_test", connect), KERN_SUCCESS);
    // Two bytes longer than the capacity passed below, so that a write past the capacity shows up
    // in out[4].
    uint8_t out[6] = {};
    // The second round checks that the stream is still in step. If any of the 96 surplus bytes
    // were left unread on the connection, they would be taken for the start of the next reply.
    for (int round = 0; round < 2; ++round) {
        IOByteCount size = 4;
        // onMethod has no lock of its own, so it is replaced between calls, while none is in
        // flight.
        driver.onMethod = [](const CallFrame&, ReplyFrame& reply) {
            reply.structureOutput.assign(100, 0xAB);
            return MethodOutcome::reply;
        };
        EXPECT_EQ(IOConnectMethodStructureIStructureO(connect, 2, 0, &size, nullptr, out),
                  KERN_SUCCESS);
        EXPECT_EQ(size, 4u);
        EXPECT_EQ(out[3], 0xAB);
        EXPECT_EQ(out[4], 0); // never past the capacity
    }
    IOServiceClose(connect);
}

TEST_F(ClientTest, RefusesOversizedRequestsBeforeSending) {
    FakeDriver driver("com_test");
    ASSERT_TRUE(driver.start());
    io_connect_t connect = 0;
    ASSERT_EQ(openService("com_test", connect), KERN_SUCCESS);
    // One byte over the largest structure allowed.
    std::vector<uint8_t> big(iokit::kMaxStructureSize + 1);
    IOByteCount size = 0;
    EXPECT_NE(IOConnectMethodStructureIStructureO(connect, 2, IOItemCount(big.size()), &size,
                                                  big.data(), nullptr),
              KERN_SUCCESS);
    // The count says 17 but no scalars are passed, so the refusal has to come before the variable
    // arguments are read.
    EXPECT_NE(IOConnectMethodScalarIScalarO(connect, 2, 17, 0), KERN_SUCCESS);
    // Eight bytes of input are announced with a null pointer.
    EXPECT_NE(IOConnectMethodStructureIStructureO(connect, 2, 8, &size, nullptr, nullptr),
              KERN_SUCCESS);
    // The connection is still good.
    EXPECT_EQ(IOConnectMethodScalarIScalarO(connect, 0, 0, 0), KERN_SUCCESS);
    IOServiceClose(connect);
    // Only the last call, selector 0, reached the driver. The three refused ones used selector 2,
    // which would be in the list had they been sent.
    EXPECT_TRUE(driver.selectors() == std::vector<uint32_t>{0});
}

// Peers that break the protocol: every one gives a non-zero result quickly and leaves
// no descriptor behind.
TEST_F(ClientTest, MisbehavingPeersGiveErrorsNotHangs) {
    ::setenv("IOKIT_TIMEOUT_MS", "300", 1);
    // failsAtOpen says where the error must appear: in openService itself, or only in the first
    // call after an open that succeeds.
    struct Case {
        const char* name;
        bool failsAtOpen;
        std::function<void(int)> script;
    } cases[] = {
        {"closes before answering the open", true, [](int fd) { readExactly(fd, 16); }},
        {"never answers the open", true,
         [](int fd) {
             readExactly(fd, 16);
             // Twice the 300 ms limit, so the client has to give up by itself and is not rescued
             // by the peer closing.
             std::this_thread::sleep_for(std::chrono::milliseconds(600));
         }},
        {"half an open answer", true,
         [](int fd) {
             readExactly(fd, 16);
             // Two of the four bytes of the answer, then the connection closes.
             writeAll(fd, {0, 0});
         }},
        {"closes mid-call", false,
         [](int fd) {
             acceptOpen(fd);
             readExactly(fd, kEmptyScalarCall);
         }},
        {"truncated reply", false,
         [](int fd) {
             acceptOpen(fd);
             readExactly(fd, kEmptyScalarCall);
             // Six bytes, then the close: the stream ends before the reply's fixed fields are
             // complete.
             writeAll(fd, {0, 0, 0, 0, 0, 0});
         }},
        {"too many scalars", false,
         [](int fd) {
             acceptOpen(fd);
             readExactly(fd, kEmptyScalarCall);
             writeAll(fd, {0, 0, 0, 0, 0, 0, 0, 17});
         }},
        {"structure over 1 MiB", false,
         [](int fd) {
             acceptOpen(fd);
             readExactly(fd, kEmptyScalarCall);
             // The last four bytes are a big-endian size of 0x00100001, or 1,048,577: one byte
             // over 1 MiB.
             writeAll(fd, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 1});
         }},
        {"stalls inside the reply", false,
         [](int fd) {
             acceptOpen(fd);
             readExactly(fd, kEmptyScalarCall);
             // Announces a structure of 8 bytes, sends 2 and then stays silent past the time
             // limit.
             writeAll(fd, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 1, 2});
             std::this_thread::sleep_for(std::chrono::milliseconds(600));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int fdsBefore = openFdCount();
        {
            // The name follows the class-number.sock pattern, so a lookup of com_raw finds it. The
            // file is unlinked after the inner scope, or the next case could not bind the same
            // path.
            RawPeer peer(registry.path("com_raw-1.sock"), c.script);
            auto start = std::chrono::steady_clock::now();
            io_connect_t connect = 0;
            kern_return_t r = openService("com_raw", connect);
            if (c.failsAtOpen) {
                EXPECT_NE(r, KERN_SUCCESS);
            } else {
                ASSERT_EQ(r, KERN_SUCCESS);
                EXPECT_NE(IOConnectMethodScalarIScalarO(connect, 0, 0, 0), KERN_SUCCESS);
                // A broken connection stays broken and still closes.
                EXPECT_NE(IOConnectMethodScalarIScalarO(connect, 1, 0, 0), KERN_SUCCESS);
                EXPECT_EQ(IOServiceClose(connect), KERN_SUCCESS);
            }
            // Well above the 300 ms limit to allow for a slow machine, yet low enough to catch a
            // call that hangs.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        }
        ::unlink(registry.path("com_raw-1.sock").c_str());
        // Counted after the inner scope, when the peer has closed its own two sockets and only a
        // leak on the client's side could remain.
        EXPECT_TRUE(testing_iokit::fdCountReturnsTo(fdsBefore));
    }
    ::unsetenv("IOKIT_TIMEOUT_MS");
}

TEST_F(ClientTest, RefusesSocketsOfAnotherUserAndStaleOrForeignFiles) {
    int fdsBefore = openFdCount();
    FakeDriver foreign("com_foreign");
    ASSERT_TRUE(foreign.start());
    // Giving a file to another user needs root, so the test has to run with that right.
    ASSERT_EQ(::chown(foreign.service.socketPath().c_str(), 12345, 12345), 0);
    io_connect_t connect = 0;
    EXPECT_EQ(openService("com_foreign", connect), kIOReturnNotPrivileged);
    // The refusal comes before anything reaches the driver: it records no open.
    EXPECT_EQ(foreign.openCount(), 0u);

    // A socket file whose driver has gone.
    int stale = listenAt(registry.path("com_stale-1.sock"));
    ::close(stale);
    // The file still exists but nobody listens behind it, so connecting fails.
    EXPECT_NE(openService("com_stale", connect), KERN_SUCCESS);

    // A plain file or a link in the registry is not a service.
    std::ofstream(registry.path("com_plain-1.sock")) << "x";
    EXPECT_NE(openService("com_plain", connect), KERN_SUCCESS);
    FakeDriver target("com_target");
    ASSERT_TRUE(target.start());
    ASSERT_EQ(
        ::symlink(target.service.socketPath().c_str(), registry.path("com_link-1.sock").c_str()),
        0);
    // The link leads to a live socket of the right user and is still not followed. Either outcome
    // passes: no service matched, where openService returns 2, or an open that fails.
    EXPECT_NE(openService("com_link", connect), KERN_SUCCESS);
    EXPECT_EQ(target.openCount(), 0u);
    // Both drivers started after the first count, so their listening sockets must close before the
    // second.
    foreign.service.stop();
    target.service.stop();
    EXPECT_TRUE(testing_iokit::fdCountReturnsTo(fdsBefore));
}

TEST_F(ClientTest, OpenAndCloseLeaveNoDescriptors) {
    FakeDriver driver("com_test");
    ASSERT_TRUE(driver.start());
    // Taken after start, so the driver's listening socket is part of both counts.
    int fdsBefore = openFdCount();
    for (int i = 0; i < 20; ++i) {
        io_connect_t connect = 0;
        ASSERT_EQ(openService("com_test", connect), KERN_SUCCESS);
        EXPECT_EQ(IOConnectMethodScalarIScalarO(connect, 0, 0, 0), KERN_SUCCESS);
        EXPECT_EQ(IOServiceClose(connect), KERN_SUCCESS);
    }
    // A refused open has a connection too, which the client must close although the caller gets no
    // handle to do it with.
    driver.openResult = 3;
    io_connect_t connect = 0;
    EXPECT_EQ(openService("com_test", connect), 3);
    EXPECT_TRUE(testing_iokit::fdCountReturnsTo(fdsBefore));
}

TEST_F(ClientTest, RefusesAPeerRunningAsAnotherUser) {
    std::string path = registry.path("com_peer-1.sock");
    // The child writes one byte here once it listens, so the parent cannot try to connect too
    // early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit or a signal, so it never runs the fixture's destructors,
    // which belong to the parent.
    if (child == 0) {
        // Bound as root, so the file passes; listening as another user, so the peer fails.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, path.c_str());
        // The order matters. The bind comes first so that root owns the file, the group changes
        // before the user because that right goes with root, and listen comes last because on
        // Linux it fixes the credentials a connecting client sees.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::setgid(12345) != 0 ||
            ::setuid(12345) != 0 || ::listen(fd, 4) != 0)
            ::_exit(1);
        char c = 1;
        if (::write(ready[1], &c, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    // The parent has closed its own write end, so if the child exits early this read returns 0 and
    // the test fails instead of blocking.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    int fdsBefore = openFdCount();
    io_connect_t connect = 0;
    EXPECT_EQ(openService("com_peer", connect), kIOReturnNotPrivileged);
    EXPECT_TRUE(testing_iokit::fdCountReturnsTo(fdsBefore));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// One time limit covers a whole exchange however the peer spreads its bytes: the call
// fails within about that limit, and for a while the service's next opens fail at once.
TEST_F(ClientTest, OneTimeLimitPerExchangeAndThenNotResponding) {
    ::setenv("IOKIT_TIMEOUT_MS", "500", 1);
    // The limits under test are what should end these exchanges; if they do not, the alarm ends
    // the program after 60 seconds.
    Watchdog watchdog(60);
    struct Case {
        const char* name;
        bool failsAtOpen;
        uint32_t callSize; // the structure the call sends
        std::function<void(int)> script;
    } cases[] = {
        {"dribbles the open answer", true, 0,
         [](int fd) {
             readExactly(fd, 16);
             // Four bytes at 200 ms take 800 ms. Each gap is shorter than the 500 ms limit, so
             // only a limit on the whole exchange catches it.
             dribble(fd, {0, 0, 0, 0}, 200);
         }},
        {"dribbles a reply", false, 0,
         [](int fd) {
             acceptOpen(fd);
             readExactly(fd, kEmptyScalarCall);
             // The 128 structure bytes alone would take 12.8 seconds, with a gap of only 100 ms
             // between them.
             dribble(fd, replyWithStructure(128), 100);
         }},
        {"never takes a large call", false, iokit::kMaxStructureSize,
         [](int fd) {
             acceptOpen(fd);
             // Reads the open and nothing after it, so the call's structure is never taken from
             // the socket.
             std::this_thread::sleep_for(std::chrono::milliseconds(1500));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = registry.path("com_raw-1.sock");
        // Each case binds a new socket at the same path, so the not-responding mark left by the
        // case before must not carry over to it.
        RawPeer peer(path, c.script); // takes one connection only
        std::vector<uint8_t> in(c.callSize), out(128);
        auto start = std::chrono::steady_clock::now();
        io_connect_t connect = 0;
        kern_return_t r = openService("com_raw", connect);
        if (c.failsAtOpen) {
            EXPECT_EQ(r, kIOReturnTimeout);
        } else {
            ASSERT_EQ(r, KERN_SUCCESS);
            IOByteCount size = IOByteCount(out.size());
            EXPECT_EQ(IOConnectMethodStructureIStructureO(connect, 2, c.callSize, &size, in.data(),
                                                          out.data()),
                      kIOReturnTimeout);
            // A connection that timed out can still be closed by its handle.
            EXPECT_EQ(IOServiceClose(connect), KERN_SUCCESS);
        }
        EXPECT_LT(secondsSince(start), 2.0);
        // Not tried again: a second connection would wait unanswered.
        EXPECT_EQ(openService("com_raw", connect), kIOReturnNotResponding);
        ::unlink(path.c_str());
    }
    ::unsetenv("IOKIT_TIMEOUT_MS");
}

// A listener that never accepts, its queue full: connecting is bounded by the same time
// limit. The mark lasts three time limits and does not pass to a new socket of that name.
TEST_F(ClientTest, AListenerThatNeverAcceptsTimesOut) {
    ::setenv("IOKIT_TIMEOUT_MS", "500", 1);
    Watchdog watchdog(60);
    std::string path = registry.path("com_full-1.sock");
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> queued;
    for (;;) {
        // Non-blocking, so that the connect which finds the queue full fails at once and ends the
        // loop instead of waiting.
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            break;
        }
        // Kept open until the end of the timing checks, so that the queue stays full.
        queued.push_back(fd);
    }
    ASSERT_FALSE(queued.empty());

    io_connect_t connect = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(openService("com_full", connect), kIOReturnTimeout);
    EXPECT_LT(secondsSince(start), 2.0);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(openService("com_full", connect), kIOReturnNotResponding);
    // Below the 500 ms limit, which shows that this open did not wait for the socket again.
    EXPECT_LT(secondsSince(start), 0.4) << "failed at once";
    // The mark lasts 3 x 500 = 1500 ms, so after 1600 ms the next open really tries and times out
    // anew.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    EXPECT_EQ(openService("com_full", connect), kIOReturnTimeout) << "tried again";

    for (int fd : queued)
        ::close(fd);
    ::close(listener);
    ::unlink(path.c_str());
    {
        RawPeer peer(path, acceptOpen);
        // The timeout just above renewed the mark on the old socket. Success here, with no pause,
        // shows that the mark does not hold for a new socket at the same path.
        EXPECT_EQ(openService("com_full", connect), KERN_SUCCESS);
        EXPECT_EQ(IOServiceClose(connect), KERN_SUCCESS);
    }
    ::unsetenv("IOKIT_TIMEOUT_MS");
}
