#include <IOKitLib.h>
#include <IORegistry.h>
#include <IOWire.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <pthread.h>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <unordered_map>
#include <variant>

struct __CFDictionary {
    std::string className;
};

namespace {

constexpr mach_port_t kTaskSelf = 0x103;
// The master port names the registry folder, which is looked up afresh at every call,
// so it holds nothing and needs no release.
constexpr mach_port_t kMasterPort = 0xb03;

struct Iterator {
    std::vector<std::string> paths;
    size_t next = 0;
};

struct Service {
    std::string path;
};

// Which socket file a service is: a driver that registers again under the same name is
// another service.
struct ServiceFile {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t changed = 0; // ns; tells a new file apart that was given a freed inode number
    bool operator==(const ServiceFile&) const = default;
};

struct Connection {
    std::mutex lock;
    ServiceFile service;
    std::unique_ptr<iokit::SocketChannel> channel; // null once the connection broke
};

using Object = std::variant<Iterator, Service, std::shared_ptr<Connection>>;

class ObjectTable {
public:
    io_object_t add(Object object) {
        std::lock_guard<std::mutex> guard(mLock);
        do {
            mNext += 4;
        } while (mNext == 0 || mObjects.count(mNext));
        mObjects.emplace(mNext, std::move(object));
        return mNext;
    }

    template <class T, class F> kern_return_t with(io_object_t handle, F&& f) {
        std::lock_guard<std::mutex> guard(mLock);
        auto it = mObjects.find(handle);
        if (it == mObjects.end())
            return kIOReturnBadArgument;
        T* object = std::get_if<T>(&it->second);
        if (!object)
            return kIOReturnBadArgument;
        return f(*object);
    }

    // Removes and hands back the object, when it is a T.
    template <class T> bool take(io_object_t handle, T& out) {
        std::lock_guard<std::mutex> guard(mLock);
        auto it = mObjects.find(handle);
        if (it == mObjects.end() || !std::holds_alternative<T>(it->second))
            return false;
        out = std::move(std::get<T>(it->second));
        mObjects.erase(it);
        return true;
    }

    bool erase(io_object_t handle) {
        std::lock_guard<std::mutex> guard(mLock);
        auto it = mObjects.find(handle);
        if (it == mObjects.end() || std::holds_alternative<std::shared_ptr<Connection>>(it->second))
            return false;
        mObjects.erase(it);
        return true;
    }

private:
    std::mutex mLock;
    std::unordered_map<io_object_t, Object> mObjects;
    io_object_t mNext = 0x1003;
};

ObjectTable& objects() {
    static ObjectTable* table = new ObjectTable; // outlives every static destructor
    return *table;
}

// Asked of the system once per process; a forked child asks again.
uint32_t processId() {
    static std::atomic<pid_t> cached{0};
    static std::once_flag hooked;
    std::call_once(hooked, [] { ::pthread_atfork(nullptr, nullptr, [] { cached = 0; }); });
    pid_t pid = cached.load();
    if (pid == 0) {
        pid = ::getpid();
        cached = pid;
    }
    return uint32_t(pid);
}

bool acceptableOwner(uid_t uid) {
    return uid == 0 || uid == ::geteuid();
}

kern_return_t connectErrno(int err) {
    switch (err) {
    case ENOENT:
    case ECONNREFUSED:
        return kIOReturnNoDevice; // gone, or a socket file left by a driver that died
    case EACCES:
    case EPERM:
        return kIOReturnNotPrivileged;
    case ETIMEDOUT:
        return kIOReturnTimeout;
    default:
        return kIOReturnError;
    }
}

// Services that ran out of time lately. The programs open a connection for every
// request, and each would wait out the whole time limit again; a hung kernel driver
// fails those opens at once instead, and so do these for a short while.
class Unresponsive {
public:
    void mark(const ServiceFile& file) {
        auto until = Clock::now() + std::chrono::milliseconds(iokit::notRespondingMs());
        std::lock_guard<std::mutex> guard(mLock);
        prune();
        for (auto& e : mEntries)
            if (e.file == file) {
                e.until = until;
                return;
            }
        mEntries.push_back({file, until});
    }

    bool marked(const ServiceFile& file) {
        std::lock_guard<std::mutex> guard(mLock);
        prune();
        for (auto& e : mEntries)
            if (e.file == file)
                return true;
        return false;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        ServiceFile file;
        Clock::time_point until;
    };
    void prune() {
        auto now = Clock::now();
        std::erase_if(mEntries, [&](const Entry& e) { return e.until <= now; });
    }
    std::mutex mLock;
    std::vector<Entry> mEntries;
};

Unresponsive& unresponsive() {
    static Unresponsive* services = new Unresponsive; // outlives every static destructor
    return *services;
}

// The result of an exchange that did not finish; one that ran out of time marks its
// service.
kern_return_t exchangeFailed(const iokit::SocketChannel& channel, const ServiceFile& service,
                             kern_return_t otherwise) {
    if (!channel.timedOut())
        return otherwise;
    unresponsive().mark(service);
    return kIOReturnTimeout;
}

std::shared_ptr<Connection> findConnection(io_connect_t connect) {
    std::shared_ptr<Connection> found;
    objects().with<std::shared_ptr<Connection>>(connect, [&](std::shared_ptr<Connection>& c) {
        found = c;
        return KERN_SUCCESS;
    });
    return found;
}

// One method call on an open connection. A broken or malformed exchange closes the
// socket, since the stream can no longer be trusted to be in step.
kern_return_t callMethod(io_connect_t connect, uint32_t selector, const uint64_t* scalars,
                         uint32_t scalarCount, const void* structure, uint32_t structureSize,
                         iokit::ReplyTarget& target) {
    if (scalarCount > iokit::kMaxScalarCount || target.scalarCapacity > iokit::kMaxScalarCount)
        return kIOReturnBadArgument;
    if (structureSize > iokit::kMaxStructureSize)
        return kIOReturnMessageTooLarge;
    // No service may send more, so a larger buffer only needs the limit.
    target.structureCapacity = std::min(target.structureCapacity, iokit::kMaxStructureSize);
    if (structureSize && !structure)
        return kIOReturnBadArgument;
    auto connection = findConnection(connect);
    if (!connection)
        return kIOReturnBadArgument;
    std::lock_guard<std::mutex> guard(connection->lock);
    if (!connection->channel)
        return kIOReturnNotOpen;
    iokit::SocketChannel& channel = *connection->channel;
    channel.startExchange();
    kern_return_t result = kIOReturnError;
    iokit::FrameStatus status = iokit::FrameStatus::broken;
    if (iokit::writeCall(channel, selector, scalars, scalarCount, structure, structureSize,
                         target.scalarCapacity, target.structureCapacity))
        status = iokit::readReply(channel, result, target);
    if (status == iokit::FrameStatus::ok)
        return result;
    kern_return_t failure =
        status == iokit::FrameStatus::malformed
            ? kIOReturnIPCError
            : exchangeFailed(channel, connection->service, kIOReturnNotResponding);
    connection->channel.reset();
    return failure;
}

} // namespace

mach_port_t mach_task_self() {
    return kTaskSelf;
}

kern_return_t IOMasterPort(mach_port_t bootstrapPort, mach_port_t* masterPort) {
    if (!masterPort || bootstrapPort != MACH_PORT_NULL)
        return KERN_INVALID_ARGUMENT;
    // A missing folder is an empty registry; something else in its place is an error.
    // Every lookup looks at the folder again, so one that lately read as a folder
    // needs no look here.
    std::string dir = iokit::registryDirectory();
    struct stat st;
    if (!iokit::recentlyListed(dir) && ::stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return kIOReturnNotReady;
    *masterPort = kMasterPort;
    return KERN_SUCCESS;
}

CFMutableDictionaryRef IOServiceMatching(const char* name) {
    if (!name || !*name)
        return nullptr;
    return new __CFDictionary{name};
}

kern_return_t IOServiceGetMatchingServices(mach_port_t masterPort, CFDictionaryRef matching,
                                           io_iterator_t* existing) {
    std::unique_ptr<const __CFDictionary> dictionary(matching);
    if (!existing || !dictionary ||
        (masterPort != kMasterPort && masterPort != kIOMasterPortDefault))
        return kIOReturnBadArgument;
    std::vector<iokit::RegisteredService> found;
    if (iokit::listServices(iokit::registryDirectory(), dictionary->className, found) !=
        iokit::ListResult::ok)
        return kIOReturnNotReady;
    Iterator iterator;
    for (auto& s : found)
        iterator.paths.push_back(std::move(s.path));
    *existing = objects().add(std::move(iterator));
    return KERN_SUCCESS;
}

io_object_t IOIteratorNext(io_iterator_t iterator) {
    std::string path;
    kern_return_t r = objects().with<Iterator>(iterator, [&](Iterator& it) {
        if (it.next >= it.paths.size())
            return KERN_FAILURE;
        path = it.paths[it.next++];
        return KERN_SUCCESS;
    });
    if (r != KERN_SUCCESS)
        return IO_OBJECT_NULL;
    return objects().add(Service{std::move(path)});
}

kern_return_t IOObjectRelease(io_object_t object) {
    return objects().erase(object) ? KERN_SUCCESS : kIOReturnBadArgument;
}

kern_return_t IOServiceOpen(io_service_t service, task_port_t owningTask, uint32_t type,
                            io_connect_t* connect) {
    if (!connect || owningTask != kTaskSelf)
        return kIOReturnBadArgument;
    std::string path;
    kern_return_t r = objects().with<Service>(service, [&](Service& s) {
        path = s.path;
        return KERN_SUCCESS;
    });
    if (r != KERN_SUCCESS)
        return r;

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return kIOReturnBadArgument;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // The file and the peer behind it must both be root's or our own, so that another
    // user cannot pose as the driver.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return kIOReturnNoDevice;
    if (!S_ISSOCK(st.st_mode) || !acceptableOwner(st.st_uid))
        return kIOReturnNotPrivileged;
    ServiceFile file{path, st.st_dev, st.st_ino,
                     int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
    if (unresponsive().marked(file))
        return kIOReturnNotResponding;

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return kIOReturnNoResources;
    // Connecting, the open and its answer share one time limit.
    auto channel = std::make_unique<iokit::SocketChannel>(fd, iokit::clientTimeoutMs());
    if (int err = channel->connect(&address, sizeof address)) {
        if (channel->timedOut())
            unresponsive().mark(file);
        return connectErrno(err);
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        !acceptableOwner(peer.uid))
        return kIOReturnNotPrivileged;

    std::vector<uint8_t> frame;
    iokit::encodeOpen(frame, {iokit::kProtocolVersion, type, processId()});
    kern_return_t answer = kIOReturnError;
    if (!channel->write(frame.data(), frame.size()) ||
        iokit::readOpenAnswer(*channel, answer) != iokit::FrameStatus::ok)
        return exchangeFailed(*channel, file, kIOReturnNotResponding);
    if (answer != KERN_SUCCESS)
        return answer;

    auto connection = std::make_shared<Connection>();
    connection->service = std::move(file);
    connection->channel = std::move(channel);
    *connect = objects().add(std::move(connection));
    return KERN_SUCCESS;
}

kern_return_t IOServiceClose(io_connect_t connect) {
    std::shared_ptr<Connection> connection;
    if (!objects().take(connect, connection))
        return kIOReturnBadArgument;
    std::lock_guard<std::mutex> guard(connection->lock);
    connection->channel.reset();
    return KERN_SUCCESS;
}

kern_return_t IOConnectMethodScalarIScalarO(io_connect_t connect, uint32_t selector,
                                            IOItemCount scalarInputCount,
                                            IOItemCount scalarOutputCount, ...) {
    if (scalarInputCount > iokit::kMaxScalarCount || scalarOutputCount > iokit::kMaxScalarCount)
        return kIOReturnBadArgument;
    uint64_t inputs[iokit::kMaxScalarCount];
    int* outputs[iokit::kMaxScalarCount];
    va_list args;
    va_start(args, scalarOutputCount);
    for (IOItemCount i = 0; i < scalarInputCount; ++i)
        inputs[i] = uint64_t(int64_t(va_arg(args, int)));
    for (IOItemCount i = 0; i < scalarOutputCount; ++i)
        outputs[i] = va_arg(args, int*);
    va_end(args);

    uint64_t results[iokit::kMaxScalarCount];
    iokit::ReplyTarget target;
    target.scalars = results;
    target.scalarCapacity = scalarOutputCount;
    kern_return_t r = callMethod(connect, selector, inputs, scalarInputCount, nullptr, 0, target);
    for (uint32_t i = 0; i < target.scalarCount; ++i)
        if (outputs[i])
            *outputs[i] = int(uint32_t(results[i]));
    return r;
}

kern_return_t IOConnectMethodStructureIStructureO(io_connect_t connect, uint32_t selector,
                                                  IOItemCount structureInputSize,
                                                  IOByteCount* structureOutputSize,
                                                  void* inputStructure, void* outputStructure) {
    iokit::ReplyTarget target;
    target.structure = static_cast<uint8_t*>(outputStructure);
    target.structureCapacity = outputStructure && structureOutputSize ? *structureOutputSize : 0;
    kern_return_t r =
        callMethod(connect, selector, nullptr, 0, inputStructure, structureInputSize, target);
    if (structureOutputSize)
        *structureOutputSize = target.structureSize;
    return r;
}
