#include <DriverService.h>
#include <IORegistry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace iokit {

namespace {

// Workers wait in accept; each serves one connection at a time, so this many clients
// can be connected at once before the next waits.
constexpr int kWorkers = 4;
// How long a whole frame may take to arrive or be taken, and how long a connection
// may stay silent.
constexpr int kFrameTimeoutMs = 2000;
constexpr int kIdleTimeoutMs = 30000;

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
    if (!mWorkers.empty()) {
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
    mListenFd = fd;
    mRegistered = true;
    for (int i = 0; i < kWorkers; ++i)
        mWorkers.emplace_back([this] { work(); });
    return true;
}

void DriverService::stop() {
    if (mWorkers.empty())
        return;
    withdraw();
    for (auto& w : mWorkers)
        w.join();
    mWorkers.clear();
    ::close(mListenFd);
    mListenFd = -1;
}

// Leaves the registry: removes the socket (unless another service has taken its name
// meanwhile), stops accepting and ends every connection.
void DriverService::withdraw() {
    std::lock_guard<std::mutex> guard(mLock);
    if (!mRegistered)
        return;
    mRegistered = false;
    struct stat st;
    if (::lstat(mPath.c_str(), &st) == 0 && st.st_dev == mDev && st.st_ino == mIno)
        ::unlink(mPath.c_str());
    ::shutdown(mListenFd, SHUT_RDWR);
    for (int fd : mConnections)
        ::shutdown(fd, SHUT_RDWR);
}

void DriverService::work() {
    for (;;) {
        int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (!mRegistered)
                return;
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors or the like: give the system a moment.
            ::usleep(10000);
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (!mRegistered) {
                ::close(fd);
                return;
            }
            mConnections.insert(fd);
        }
        serveConnection(fd);
    }
}

void DriverService::serveConnection(int fd) {
    SocketChannel channel(fd, kFrameTimeoutMs, kIdleTimeoutMs);
    // Unlisted before the channel closes it, so that withdraw() never touches a
    // descriptor number that has been given out again.
    struct Unlist {
        DriverService& service;
        int fd;
        ~Unlist() {
            std::lock_guard<std::mutex> guard(service.mLock);
            service.mConnections.erase(fd);
        }
    } unlist{*this, fd};
    std::vector<uint8_t> out;
    OpenFrame open;
    if (readOpen(channel, open) != FrameStatus::ok)
        return;
    kern_return_t answer;
    {
        std::lock_guard<std::mutex> guard(mHandlerLock);
        answer = mHandler.openUserClient(open);
    }
    encodeOpenAnswer(out, answer);
    if (!channel.write(out.data(), out.size()) || answer != KERN_SUCCESS)
        return;
    // Kept across calls so that their buffers are made once per connection.
    CallFrame call;
    ReplyFrame reply;
    for (;;) {
        if (readCall(channel, call) != FrameStatus::ok)
            return;
        reply.result = KERN_SUCCESS;
        reply.scalarOutput.clear();
        reply.structureOutput.clear();
        MethodOutcome outcome;
        {
            std::lock_guard<std::mutex> guard(mHandlerLock);
            outcome = mHandler.callMethod(call, reply);
        }
        if (outcome == MethodOutcome::vanish) {
            // Gone from the registry before any caller learns of it.
            withdraw();
            return;
        }
        if (outcome == MethodOutcome::drop)
            return;
        if (reply.scalarOutput.size() > call.scalarOutputCapacity)
            reply.scalarOutput.resize(call.scalarOutputCapacity);
        if (reply.structureOutput.size() > call.structureOutputCapacity)
            reply.structureOutput.resize(call.structureOutputCapacity);
        if (!writeReply(channel, reply))
            return;
    }
}

} // namespace iokit
