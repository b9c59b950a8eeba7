/*
 * Checks the whole-transfer calls against real sockets, pipes and a file, in the conditions that
 * make a single read or write stop early: full buffers, signals, a closed peer, an expired limit.
 * Each test opens its own descriptors, mostly through a pair that closes them at the end, and
 * looks at the result code together with the byte count, errno or data. Where both ends must be
 * active at once, a second thread plays the peer and is joined before the data is compared.
 */
#include <PosixIO.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using support::IoResult;

namespace {

struct Pair {
    int fd[2] = {-1, -1};
    // A pipe reads at fd[0] and writes at fd[1]. A socket pair works both ways, so the tests keep
    // to the pipe's direction and the same code serves both.
    explicit Pair(bool socket) {
        int rc = socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd)
                        : ::pipe2(fd, O_CLOEXEC);
        EXPECT_EQ(rc, 0);
    }
    ~Pair() {
        for (int f : fd)
            if (f >= 0)
                ::close(f);
    }
    void close(int i) {
        ::close(fd[i]);
        // Marks the end as closed, so the destructor does not close a number the system may have
        // given out again.
        fd[i] = -1;
    }
};

void nonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// i * 7 alone repeats every 256 bytes; the i / 251 term shifts the later rounds, so a lost or
// swapped piece shows. Index 0 gives 0, but index 256 gives 1.
std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 7 + i / 251);
    return v;
}

// A large write into a socket and into a pipe, read back by a slow reader in small
// pieces: the writer meets a full buffer (non-blocking: EAGAIN and short writes) and
// must still deliver every byte in order.
TEST(PosixIO, WholeTransfersSurviveShortWritesOnSocketsAndPipes) {
    for (bool socket : {true, false}) {
        for (bool blocking : {true, false}) {
            SCOPED_TRACE(std::string(socket ? "socket" : "pipe") +
                         (blocking ? " blocking" : " non-blocking"));
            Pair p(socket);
            if (!blocking)
                nonBlocking(p.fd[1]);
            const std::vector<uint8_t> sent = pattern(1 << 20);
            std::vector<uint8_t> got(sent.size());
            // Must run before the write starts: the data is larger than the buffer between the
            // ends, so the writer cannot finish until someone reads.
            std::thread reader([&] {
                size_t at = 0;
                while (at < got.size()) {
                    size_t piece = std::min<size_t>(got.size() - at, 100000);
                    ASSERT_EQ(support::readAll(p.fd[0], got.data() + at, piece), IoResult::ok);
                    at += piece;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
            EXPECT_EQ(support::writeAll(p.fd[1], sent.data(), sent.size(), 10000), IoResult::ok);
            // got belongs to the reader thread until this join.
            reader.join();
            EXPECT_EQ(got, sent);
        }
    }
}

TEST(PosixIO, EndsTimeLimitsAndErrorsAreTold) {
    uint8_t buf[8] = {1, 2, 3};
    {
        // The stream ends before the bytes asked for.
        Pair p(true);
        ASSERT_EQ(support::writeAll(p.fd[1], buf, 3), IoResult::ok);
        // Closing the writing end turns the missing fourth byte into an end of stream; with it
        // open, the read would wait for more.
        p.close(1);
        // A value the call cannot give, so the 3 below must have been stored by it.
        size_t got = 99;
        EXPECT_EQ(support::readAll(p.fd[0], buf, 4, -1, &got), IoResult::ended);
        EXPECT_EQ(got, 3u);
    }
    {
        // A peer that has gone: EPIPE, and no SIGPIPE ending the test.
        Pair p(true);
        p.close(0);
        errno = 0;
        EXPECT_EQ(support::writeAll(p.fd[1], buf, 3), IoResult::failed);
        EXPECT_EQ(errno, EPIPE);
    }
    {
        // Nobody reads, nobody writes: a non-blocking descriptor gives up in time.
        Pair p(true);
        nonBlocking(p.fd[0]);
        nonBlocking(p.fd[1]);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(support::readAll(p.fd[0], buf, 1, 50), IoResult::timedOut);
        // 16 MiB, meant to be far more than the socket holds, so the write takes a part and then
        // stalls.
        std::vector<uint8_t> big(16 << 20);
        size_t sent = 0;
        EXPECT_EQ(support::writeAll(p.fd[1], big.data(), big.size(), 50, &sent),
                  IoResult::timedOut);
        EXPECT_GT(sent, 0u) << "the socket buffer takes a first part";
        EXPECT_LT(sent, big.size());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    {
        errno = 0;
        EXPECT_EQ(support::writeAll(-1, buf, 1), IoResult::failed);
        EXPECT_EQ(errno, EBADF);
        EXPECT_EQ(support::readAll(-1, buf, 1), IoResult::failed);
    }
}

// Atomic because a signal handler changes it while the test code also uses it.
std::atomic<int> sInterrupts{0};
void countInterrupt(int) {
    ++sInterrupts;
}

// A signal that interrupts a blocking read (no SA_RESTART) makes it fail with EINTR;
// the whole read must go on and still get its bytes.
TEST(PosixIO, ASignalDoesNotCutAReadShort) {
    struct sigaction act {
    }, old{};
    act.sa_handler = countInterrupt;
    sigemptyset(&act.sa_mask);
    act.sa_flags = 0;
    ASSERT_EQ(::sigaction(SIGUSR1, &act, &old), 0);
    Pair p(false);
    // The signal is aimed at this thread, the one in readAll; sent to the process, it could land
    // on the other thread.
    const pthread_t self = ::pthread_self();
    sInterrupts = 0;
    std::thread other([&] {
        uint8_t head = 'a';
        ASSERT_EQ(support::writeAll(p.fd[1], &head, 1), IoResult::ok);
        // Gives the reader time to take the first byte and block for the other three, so that the
        // signal meets a read in progress.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::pthread_kill(self, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const uint8_t rest[3] = {'b', 'c', 'd'};
        ASSERT_EQ(support::writeAll(p.fd[1], rest, 3), IoResult::ok);
    });
    char got[4] = {};
    EXPECT_EQ(support::readAll(p.fd[0], got, 4), IoResult::ok);
    // Joined before the old handler comes back, as a late SIGUSR1 under the default action would
    // end the process.
    other.join();
    ::sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(std::string(got, 4), "abcd");
    EXPECT_EQ(sInterrupts.load(), 1);
}

TEST(PosixIO, PositionedReadsTakeTheirOffsetAndTellAShortFile) {
    // An array, since mkstemp writes the chosen name over the X's.
    char path[] = "/tmp/posixio-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::unlink(path);
    const std::vector<uint8_t> bytes = pattern(1000);
    ASSERT_EQ(support::writeAll(fd, bytes.data(), bytes.size()), IoResult::ok);
    std::vector<uint8_t> got(100);
    EXPECT_EQ(support::preadAll(fd, got.data(), got.size(), 900), IoResult::ok);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + 900));
    // From 901 only 99 of the 100 bytes exist, while the read at 900 ended exactly at the file's
    // end.
    EXPECT_EQ(support::preadAll(fd, got.data(), got.size(), 901), IoResult::ended);
    // The offset still stands where writeAll left it, after the 1000 bytes.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 1000) << "preadAll moved the file offset";
    ::close(fd);
}

} // namespace
