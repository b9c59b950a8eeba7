#include "PosixIO.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace support {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the descriptor to become ready for `events`. The clock starts at the first
// wait, so a call that never waits never reads it.
class Waiter {
public:
    explicit Waiter(int timeoutMs) : timeoutMs_(timeoutMs) {}

    IoResult wait(int fd, short events) {
        int ms = -1;
        if (timeoutMs_ >= 0) {
            auto now = Clock::now();
            if (!started_) {
                deadline_ = now + std::chrono::milliseconds(timeoutMs_);
                started_ = true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now);
            if (left.count() <= 0)
                return IoResult::timedOut;
            ms = int(left.count());
        }
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, ms);
        if (n < 0 && errno != EINTR)
            return IoResult::failed;
        // Readiness, a hang-up or an error: the next call says which.
        return IoResult::ok;
    }

private:
    int timeoutMs_;
    bool started_ = false;
    Clock::time_point deadline_;
};

// Tells the caller, on every way out, how far a transfer came.
class Progress {
public:
    Progress(const void* start, size_t* done)
        : start_(static_cast<const char*>(start)), done_(done) {}
    ~Progress() {
        if (done_)
            *done_ = size_t(at_ - start_);
    }
    void at(const char* p) { at_ = p; }

private:
    const char* start_;
    const char* at_ = start_;
    size_t* done_;
};

bool wouldBlock(int e) {
    return e == EAGAIN || e == EWOULDBLOCK;
}

} // namespace

namespace {
// The loop both directions share: `step` moves bytes once, as read or write would; short
// transfers go on, EINTR retries, and a descriptor that would block is waited for.
template <class Byte, class Step>
IoResult transferAll(int fd, Byte* p, size_t size, int timeoutMs, size_t* done, short events,
                     Step step) {
    Progress progress(p, done);
    Waiter waiter(timeoutMs);
    while (size > 0) {
        ssize_t n = step(p, size);
        if (n > 0) {
            p += n;
            size -= size_t(n);
            progress.at(p);
            continue;
        }
        if (n == 0)
            return IoResult::ended;
        if (errno == EINTR)
            continue;
        if (!wouldBlock(errno))
            return IoResult::failed;
        if (IoResult r = waiter.wait(fd, events); r != IoResult::ok)
            return r;
    }
    return IoResult::ok;
}
} // namespace

IoResult writeAll(int fd, const void* data, size_t size, int timeoutMs, size_t* done) {
    bool socket = true; // until send() says otherwise
    return transferAll(fd, static_cast<const char*>(data), size, timeoutMs, done, POLLOUT,
                       [&](const char* p, size_t n) {
                           if (socket) {
                               ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
                               if (sent >= 0 || errno != ENOTSOCK)
                                   return sent;
                               socket = false;
                           }
                           return ::write(fd, p, n);
                       });
}

IoResult readAll(int fd, void* data, size_t size, int timeoutMs, size_t* done) {
    return transferAll(fd, static_cast<char*>(data), size, timeoutMs, done, POLLIN,
                       [&](char* p, size_t n) { return ::read(fd, p, n); });
}

IoResult preadAll(int fd, void* data, size_t size, uint64_t offset) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::pread(fd, p, size, off_t(offset));
        if (n > 0) {
            p += n;
            size -= size_t(n);
            offset += uint64_t(n);
            continue;
        }
        if (n == 0)
            return IoResult::ended;
        if (errno != EINTR)
            return IoResult::failed;
    }
    return IoResult::ok;
}

} // namespace support
