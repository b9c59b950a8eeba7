#include <DriverService.h>
#include <IORegistry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace iokit {

namespace {

// How long a started frame may take to arrive whole, and a reply to be taken.
constexpr int kFrameTimeoutMs = 2000;

struct Peer {
    explicit Peer(int fd) : channel(fd, kFrameTimeoutMs) {}
    SocketChannel channel;
    bool opened = false;
};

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
    if (mThread.joinable()) {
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

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    mDev = st.st_dev;
    mIno = st.st_ino;
    mWakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (mWakeFd < 0) {
        error = std::string("eventfd: ") + std::strerror(errno);
        ::unlink(mPath.c_str());
        ::close(fd);
        return false;
    }
    mListenFd = fd;
    mRegistered = true;
    mThread = std::thread([this] { serve(); });
    return true;
}

void DriverService::stop() {
    if (!mThread.joinable())
        return;
    uint64_t one = 1;
    ssize_t ignored = ::write(mWakeFd, &one, sizeof one);
    (void)ignored;
    mThread.join();
    withdraw();
    ::close(mWakeFd);
    mWakeFd = -1;
}

// Removes the socket, unless another service has taken its name meanwhile.
void DriverService::withdraw() {
    if (mListenFd >= 0) {
        struct stat st;
        if (::lstat(mPath.c_str(), &st) == 0 && st.st_dev == mDev && st.st_ino == mIno)
            ::unlink(mPath.c_str());
        ::close(mListenFd);
        mListenFd = -1;
    }
    mRegistered = false;
}

void DriverService::serve() {
    std::list<Peer> peers;
    std::vector<pollfd> fds;
    std::vector<Peer*> order;
    std::vector<uint8_t> out;
    for (;;) {
        fds.clear();
        order.clear();
        fds.push_back({mWakeFd, POLLIN, 0});
        if (mListenFd >= 0)
            fds.push_back({mListenFd, POLLIN, 0});
        for (auto& p : peers) {
            fds.push_back({p.channel.fd(), POLLIN, 0});
            order.push_back(&p);
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents)
            break;
        size_t first = 1;
        if (mListenFd >= 0) {
            first = 2;
            if (fds[1].revents & POLLIN) {
                int c = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0)
                    peers.emplace_back(c);
            }
        }
        bool vanished = false;
        for (size_t i = first; i < fds.size() && !vanished; ++i) {
            if (!fds[i].revents)
                continue;
            Peer& peer = *order[i - first];
            bool keep = true;
            // Serve every frame that has arrived, also those already buffered.
            do {
                out.clear();
                if (!peer.opened) {
                    OpenFrame open;
                    if (readOpen(peer.channel, open) != FrameStatus::ok) {
                        keep = false;
                        break;
                    }
                    kern_return_t answer = mHandler.openUserClient(open);
                    encodeOpenAnswer(out, answer);
                    keep = peer.channel.write(out.data(), out.size()) && answer == KERN_SUCCESS;
                    peer.opened = true;
                    continue;
                }
                CallFrame call;
                if (readCall(peer.channel, call) != FrameStatus::ok) {
                    keep = false;
                    break;
                }
                ReplyFrame reply;
                MethodOutcome outcome = mHandler.callMethod(call, reply);
                if (outcome == MethodOutcome::vanish) {
                    vanished = true;
                    break;
                }
                if (outcome == MethodOutcome::drop) {
                    keep = false;
                    break;
                }
                if (reply.scalarOutput.size() > call.scalarOutputCapacity)
                    reply.scalarOutput.resize(call.scalarOutputCapacity);
                if (reply.structureOutput.size() > call.structureOutputCapacity)
                    reply.structureOutput.resize(call.structureOutputCapacity);
                encodeReply(out, reply);
                keep = peer.channel.write(out.data(), out.size());
            } while (keep && peer.channel.hasBuffered());
            if (!keep)
                peer.channel.close();
        }
        if (vanished) {
            // Gone from the registry before any caller learns of it.
            withdraw();
            peers.clear();
            continue;
        }
        peers.remove_if([](const Peer& p) { return p.channel.fd() < 0; });
    }
}

} // namespace iokit
