#include <DriverService.h>
#include <IORegistry.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace iokit {

namespace {

// Any local user may connect, as to a kernel driver's user client, so no peer may hold
// the service up: a connection must send its open frame soon after connecting, a frame
// that has begun must be whole, and an answer taken, within a short limit; an open
// connection may stay silent longer between calls. When this many are connected, the
// one silent longest makes room for a new one.
constexpr int kOpenLimitMs = 2000;
constexpr int kFrameLimitMs = 2000;
constexpr int kIdleLimitMs = 30000;
constexpr size_t kMaxConnections = 256;

using Clock = std::chrono::steady_clock;

enum class Phase {
    opening,   // connected, the open frame not yet whole
    idle,      // open, between calls
    receiving, // part of a call has come
    answering  // an answer waits to be taken
};

struct Peer {
    int fd = -1;
    bool opened = false;
    bool closeWhenAnswered = false; // a refused open
    std::vector<uint8_t> in;        // received, not yet a whole frame
    std::vector<uint8_t> out;       // the answer, from `outAt` on not yet sent
    size_t outAt = 0;
    Phase phase = Phase::opening;
    Clock::time_point phaseStart;
    Clock::time_point lastHeard;

    Phase currentPhase() const {
        if (!opened)
            return Phase::opening;
        if (outAt < out.size())
            return Phase::answering;
        return in.empty() ? Phase::idle : Phase::receiving;
    }
    Clock::time_point deadline() const {
        int ms = phase == Phase::opening ? kOpenLimitMs
                 : phase == Phase::idle  ? kIdleLimitMs
                                         : kFrameLimitMs;
        return phaseStart + std::chrono::milliseconds(ms);
    }
    // A new phase, or a new frame in the same phase, starts its limit afresh.
    void settle(Clock::time_point now, bool newFrame) {
        Phase p = currentPhase();
        if (p != phase || newFrame)
            phaseStart = now;
        phase = p;
    }
};

std::list<Peer>::iterator silentLongest(std::list<Peer>& peers) {
    return std::min_element(peers.begin(), peers.end(),
                            [](const Peer& a, const Peer& b) { return a.lastHeard < b.lastHeard; });
}

// Sends what the socket takes now; false when the peer has gone.
bool flush(Peer& peer) {
    while (peer.outAt < peer.out.size()) {
        ssize_t put = ::send(peer.fd, peer.out.data() + peer.outAt, peer.out.size() - peer.outAt,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put > 0) {
            peer.outAt += size_t(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        return put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    peer.out.clear();
    peer.outAt = 0;
    return true;
}

// Takes what has come; false when the peer has gone or broke the connection.
bool receive(Peer& peer) {
    uint8_t chunk[65536];
    // Bounded per turn, so that one busy peer cannot keep the loop from the others.
    for (int turn = 0; turn < 16; ++turn) {
        ssize_t got = ::recv(peer.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            peer.in.insert(peer.in.end(), chunk, chunk + got);
            if (size_t(got) < sizeof chunk)
                return true; // all there was; no need to ask again
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

} // namespace

DriverService::DriverService(std::string className, ServiceHandler& handler)
    : mClassName(std::move(className)), mHandler(handler) {}

DriverService::~DriverService() {
    stop();
}

bool DriverService::start(std::string& error) {
    return start(registryDirectory(), error);
}

bool DriverService::start(const std::string& dir, std::string& error) {
    if (mLoop.joinable()) {
        error = "already started";
        return false;
    }
    std::string_view cls;
    uint64_t n0;
    if (mClassName.empty() || mClassName.find('/') != std::string::npos ||
        !parseServiceName(serviceFileName(mClassName, 1), cls, n0) || cls != mClassName) {
        error = "bad class name \"" + mClassName + "\"";
        return false;
    }
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        error = "cannot make registry folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    std::vector<RegisteredService> existing;
    if (listServices(dir, mClassName, existing) != ListResult::ok) {
        error = "cannot read registry folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    uint64_t number = existing.empty() ? 1 : existing.back().number + 1;

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // Another driver may take the same number at the same moment: bind decides.
    for (int attempt = 0;; ++attempt, ++number) {
        std::string path = dir + "/" + serviceFileName(mClassName, number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) {
            ::close(fd);
            error = "socket path too long: " + path;
            return false;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            mPath = path;
            break;
        }
        if (errno != EADDRINUSE || attempt >= 100) {
            error = "cannot bind " + path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
    }
    // Any user's program may talk to the driver, as with a kernel driver's user client.
    ::chmod(mPath.c_str(), 0666);
    struct stat st;
    if (::listen(fd, 64) != 0 || ::lstat(mPath.c_str(), &st) != 0) {
        error = "cannot listen on " + mPath + ": " + std::strerror(errno);
        ::unlink(mPath.c_str());
        ::close(fd);
        return false;
    }
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        ::unlink(mPath.c_str());
        ::close(fd);
        return false;
    }
    mWakeRead = wake[0];
    mWakeWrite = wake[1];
    mDev = st.st_dev;
    mIno = st.st_ino;
    mListenFd = fd;
    mRegistered = true;
    mLoop = std::thread([this] { serve(); });
    return true;
}

void DriverService::stop() {
    if (!mLoop.joinable())
        return;
    withdraw();
    mLoop.join();
    for (int* fd : {&mListenFd, &mWakeRead, &mWakeWrite}) {
        ::close(*fd);
        *fd = -1;
    }
}

// Leaves the registry: removes the socket (unless another service has taken its name
// meanwhile); the loop then ends every connection and stops.
void DriverService::withdraw() {
    std::lock_guard<std::mutex> guard(mLock);
    if (!mRegistered)
        return;
    mRegistered = false;
    struct stat st;
    if (::lstat(mPath.c_str(), &st) == 0 && st.st_dev == mDev && st.st_ino == mIno)
        ::unlink(mPath.c_str());
    char c = 1;
    ssize_t r = ::write(mWakeWrite, &c, 1);
    (void)r; // a full pipe wakes the loop just as well
}

void DriverService::serve() {
    std::list<Peer> peers;
    std::vector<pollfd> fds;
    std::vector<Peer*> polled;
    OpenFrame open;
    CallFrame call; // kept across calls so that their buffers are made once
    ReplyFrame reply;

    // Whole frames in the order they came, while no answer waits; false when the peer
    // is to be dropped.
    auto answer = [&](Peer& peer, Clock::time_point now) {
        while (peer.currentPhase() != Phase::answering && !peer.in.empty()) {
            MemorySource source(peer.in.data(), peer.in.size());
            FrameStatus status = peer.opened ? readCall(source, call) : readOpen(source, open);
            if (status == FrameStatus::broken)
                break; // the rest is still on its way
            if (status == FrameStatus::malformed)
                return false;
            peer.in.erase(peer.in.begin(), peer.in.end() - ptrdiff_t(source.remaining()));
            if (!peer.opened) {
                kern_return_t result = mHandler.openUserClient(open);
                encodeOpenAnswer(peer.out, result);
                peer.opened = true;
                peer.closeWhenAnswered = result != KERN_SUCCESS;
            } else {
                reply.result = KERN_SUCCESS;
                reply.scalarOutput.clear();
                reply.structureOutput.clear();
                MethodOutcome outcome = mHandler.callMethod(call, reply);
                if (outcome == MethodOutcome::vanish) {
                    // Gone from the registry before any caller learns of it.
                    withdraw();
                    return false;
                }
                if (outcome == MethodOutcome::drop)
                    return false;
                if (reply.scalarOutput.size() > call.scalarOutputCapacity)
                    reply.scalarOutput.resize(call.scalarOutputCapacity);
                if (reply.structureOutput.size() > call.structureOutputCapacity)
                    reply.structureOutput.resize(call.structureOutputCapacity);
                encodeReply(peer.out, reply);
            }
            if (!flush(peer))
                return false;
            if (peer.closeWhenAnswered && peer.out.empty())
                return false;
            now = Clock::now(); // a handler may have taken its time
            peer.settle(now, true);
        }
        peer.settle(now, false);
        return true;
    };

    auto drop = [&](std::list<Peer>::iterator it) {
        ::close(it->fd);
        return peers.erase(it);
    };

    while (mRegistered) {
        auto now = Clock::now();
        fds.clear();
        polled.clear();
        fds.push_back({mWakeRead, POLLIN, 0});
        fds.push_back({mListenFd, POLLIN, 0});
        auto wake = Clock::time_point::max();
        for (Peer& peer : peers) {
            short events = peer.phase == Phase::answering ? POLLOUT : POLLIN;
            fds.push_back({peer.fd, events, 0});
            polled.push_back(&peer);
            wake = std::min(wake, peer.deadline());
        }
        int timeout = -1;
        if (wake != Clock::time_point::max())
            timeout = int(std::max<int64_t>(
                0, std::chrono::ceil<std::chrono::milliseconds>(wake - now).count()));
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            ::usleep(10000);
            continue;
        }
        if (!mRegistered)
            break;
        now = Clock::now();
        if (fds[0].revents) {
            char drain[64];
            while (::read(mWakeRead, drain, sizeof drain) > 0) {
            }
        }

        // Peers first, so that a peer that makes room for a new one is not one that
        // just spoke.
        for (size_t i = 0; i < polled.size(); ++i) {
            short revents = fds[i + 2].revents;
            if (!revents)
                continue;
            Peer& peer = *polled[i];
            bool keep = true;
            if (peer.phase == Phase::answering) {
                keep = flush(peer) && !(peer.closeWhenAnswered && peer.out.empty());
            } else {
                size_t before = peer.in.size();
                keep = receive(peer);
                if (peer.in.size() > before)
                    peer.lastHeard = now;
            }
            if (keep)
                keep = answer(peer, now);
            if (!mRegistered)
                break;
            if (!keep) {
                ::close(peer.fd);
                peer.fd = -1;
            }
        }
        if (!mRegistered)
            break;
        std::erase_if(peers, [](const Peer& p) { return p.fd < 0; });

        // One a turn: while more wait, the next poll says so at once.
        if (fds[1].revents) {
            for (int attempt = 0; attempt < 64; ++attempt) {
                int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0) {
                    if (errno == EINTR || errno == ECONNABORTED)
                        continue;
                    // Out of descriptors: the peer silent longest gives its own up.
                    if (errno == EMFILE || errno == ENFILE) {
                        if (peers.empty()) {
                            ::usleep(10000);
                            break;
                        }
                        drop(silentLongest(peers));
                        continue;
                    }
                    break;
                }
                if (peers.size() >= kMaxConnections)
                    drop(silentLongest(peers));
                Peer& peer = peers.emplace_back();
                peer.fd = fd;
                peer.phaseStart = peer.lastHeard = Clock::now();
                break;
            }
        }

        // Against the time of the poll: a peer that spoke while a handler took its time
        // is heard at the next turn before it could be dropped.
        for (auto it = peers.begin(); it != peers.end();)
            it = it->deadline() <= now ? drop(it) : std::next(it);
    }
    for (Peer& peer : peers)
        ::close(peer.fd);
    // Whoever still waits in the queue learns that the service has gone.
    ::shutdown(mListenFd, SHUT_RDWR);
}

} // namespace iokit
