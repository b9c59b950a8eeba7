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

IoResult writeAll(int fd, const void* data, size_t size, int timeoutMs, size_t* done) {
    const char* p = static_cast<const char*>(data);
    Progress progress(data, done);
    bool socket = true; // until send() says otherwise
    Waiter waiter(timeoutMs);
    while (size > 0) {
        ssize_t n = socket ? ::send(fd, p, size, MSG_NOSIGNAL) : ::write(fd, p, size);
        if (n < 0 && socket && errno == ENOTSOCK) {
            socket = false;
            continue;
        }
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
        if (IoResult r = waiter.wait(fd, POLLOUT); r != IoResult::ok)
            return r;
    }
    return IoResult::ok;
}

IoResult readAll(int fd, void* data, size_t size, int timeoutMs, size_t* done) {
    char* p = static_cast<char*>(data);
    Progress progress(data, done);
    Waiter waiter(timeoutMs);
    while (size > 0) {
        ssize_t n = ::read(fd, p, size);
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
        if (IoResult r = waiter.wait(fd, POLLIN); r != IoResult::ok)
            return r;
    }
    return IoResult::ok;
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
