/*
 * Carries Apple events between processes as length-prefixed big-endian frames over Unix stream
 * sockets. encode and decode mirror each other field by field, so a change to one needs the same
 * change in the other. A Receiver listens at a path built from a process id or a signature; next
 * polls the listening socket and its connections, gathers bytes in a buffer per connection, and
 * returns an event once takeFrame finds a whole frame. A connection that ends, fails or sends a
 * bad frame is dropped while the others go on.
 */
#include <AEWire.h>

#include <BigEndian.h>
#include <Files.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace aewire {

namespace {

const UInt32 kMagic = FOUR_CHAR_CODE("AEVT");
const UInt32 kVersion = 1;
const size_t kParamHeader = 12;
// Senders beyond this wait in the listening socket's backlog.
const size_t kMaxConnections = 64;

void closeFd(int fd) {
    if (fd >= 0)
        ::close(fd);
}

bool makeAddress(const std::string& path, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    // Equality is refused too, since the terminating NUL needs a byte: with a 108-byte sun_path
    // the longest path is 107 characters.
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The shared folder, made sticky and open to all when it is missing.
bool ensureDir(const std::string& dir, std::string& why) {
    if (::mkdir(dir.c_str(), 0700) == 0) {
        // A separate chmod, because the mode given to mkdir is cut down by the umask.
        if (::chmod(dir.c_str(), 01777) != 0) {
            why = "cannot open " + dir + " to all: " + std::strerror(errno);
            return false;
        }
        return true;
    }
    struct stat st;
    // lstat does not follow a symbolic link, so a link standing at dir is turned away below even
    // when it leads to a folder.
    if (errno != EEXIST || ::lstat(dir.c_str(), &st) != 0) {
        why = "cannot make " + dir + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = dir + " is not a folder";
        return false;
    }
    return true;
}

} // namespace

std::string socketDir() {
    const char* dir = std::getenv("APPLE_EVENTS_DIR");
    return dir && *dir ? dir : "/tmp/.apple-events";
}

std::string processSocketPath(pid_t pid) {
    return socketDir() + "/" + std::to_string(pid) + ".sock";
}

std::string signatureSocketPath(OSType signature) {
    char name[32];
    // Hex digits keep the file name valid whatever bytes the signature holds: 0x612F6220, which
    // contains a slash byte, gives /sign-612F6220.sock.
    std::snprintf(name, sizeof name, "/sign-%08X.sock", unsigned(signature));
    return socketDir() + name;
}

std::vector<UInt8> encode(const Event& event) {
    support::BigEndianWriter out;
    out.u32(0); // filled in below
    out.u32(kMagic);
    out.u32(kVersion);
    out.u32(event.eventClass);
    out.u32(event.eventID);
    out.i32(event.returnID);
    out.i32(event.transactionID);
    out.i32(event.sendMode);
    out.i16(event.priority);
    out.i32(event.timeout);
    out.u32(event.senderPid);
    out.u32(UInt32(event.params.size()));
    for (const Parameter& p : event.params) {
        out.u32(p.keyword);
        out.u32(p.type);
        out.u32(UInt32(p.data.size()));
        out.append(p.data);
    }
    // The prefix does not count itself. An event without parameters takes 46 bytes and says 42;
    // one parameter with 5 data bytes adds 12 + 5, making 63 and 59.
    out.patchU32(0, UInt32(out.size() - 4));
    return out.take();
}

// Accepts exactly one frame, prefix included, and assigns event only at the end, so a refused
// frame leaves it as it was.
OSErr decode(const UInt8* data, size_t size, Event& event) {
    support::BigEndianReader r(data, size);
    UInt32 length = r.u32();
    if (!r.ok() || length != r.left() || size > kMaxFrame || size < kHeaderSize)
        return errAECorruptData;
    if (r.u32() != kMagic)
        return errAECorruptData;
    if (r.u32() != kVersion)
        return errAENewerVersion;
    Event e;
    e.eventClass = r.u32();
    e.eventID = r.u32();
    e.returnID = r.i32();
    e.transactionID = r.i32();
    e.sendMode = r.i32();
    e.priority = r.i16();
    e.timeout = r.i32();
    e.senderPid = r.u32();
    UInt32 count = r.u32();
    // Each parameter takes at least its header: a count that cannot fit is a lie.
    if (!r.ok() || count > r.left() / kParamHeader)
        return errAECorruptData;
    e.params.reserve(count);
    for (UInt32 i = 0; i < count; ++i) {
        Parameter p;
        p.keyword = r.u32();
        p.type = r.u32();
        std::span<const UInt8> bytes = r.take(r.u32());
        if (!r.ok())
            return errAECorruptData;
        p.data.assign(bytes.begin(), bytes.end());
        e.params.push_back(std::move(p));
    }
    if (r.left() != 0)
        return errAECorruptData;
    event = std::move(e);
    return noErr;
}

Receiver::Receiver(int fd, std::string path, dev_t dev, ino_t ino)
    : mListenFd(fd), mPath(std::move(path)), mDev(dev), mIno(ino) {}

Receiver::~Receiver() {
    for (Connection& c : mConnections)
        closeFd(c.fd);
    closeFd(mListenFd);
    // Another receiver may have renamed its own socket onto this path since; device and inode tell
    // whether the file is still the one bound here.
    struct stat st;
    if (::lstat(mPath.c_str(), &st) == 0 && st.st_dev == mDev && st.st_ino == mIno)
        ::unlink(mPath.c_str());
}

std::unique_ptr<Receiver> Receiver::forProcess(std::string* error) {
    return listenAt(processSocketPath(::getpid()), error);
}

std::unique_ptr<Receiver> Receiver::forSignature(OSType signature, std::string* error) {
    return listenAt(signatureSocketPath(signature), error);
}

std::unique_ptr<Receiver> Receiver::listenAt(const std::string& path, std::string* error) {
    std::string why;
    auto fail = [&](const std::string& text) -> std::unique_ptr<Receiver> {
        if (error)
            *error = text;
        return nullptr;
    };
    if (!ensureDir(socketDir(), why))
        return fail(why);
    // Bound under a hidden name and renamed into place, so that a sender that sees the
    // socket can connect at once.
    size_t slash = path.rfind('/');
    std::string temp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".tmp";
    sockaddr_un addr;
    // temp is five characters longer than path, so when it fits, path fits a sockaddr_un as well.
    if (!makeAddress(temp, addr))
        return fail("socket path too long: " + path);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(std::string("cannot make a socket: ") + std::strerror(errno));
    ::unlink(temp.c_str());
    // bind creates the socket file with mode 0777 less the umask, here 0600, so of the other users
    // only root can connect. The umask belongs to the whole process and is put back right after.
    mode_t old = ::umask(0177);
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    struct stat st {};
    // lstat reads the inode under the temporary name; rename keeps it, so the destructor can
    // compare it with what stands at path later.
    if (rc != 0 || ::listen(fd, 16) != 0 || ::lstat(temp.c_str(), &st) != 0 ||
        ::rename(temp.c_str(), path.c_str()) != 0) {
        // Composed before the clean-up calls, which may overwrite errno.
        why = "cannot listen on " + path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        ::close(fd);
        return fail(why);
    }
    return std::unique_ptr<Receiver>(new Receiver(fd, path, st.st_dev, st.st_ino));
}

void Receiver::drop(size_t index) {
    closeFd(mConnections[index].fd);
    mConnections.erase(mConnections.begin() + long(index));
}

// A whole frame at the front of the buffer, decoded and taken off it.
std::optional<Event> Receiver::takeFrame(Connection& c, bool& dropIt) {
    // An empty result with dropIt false means that more bytes are needed; with dropIt true the
    // caller must drop the connection.
    dropIt = false;
    if (c.buffer.size() < 4)
        return std::nullopt;
    size_t length = support::BigEndianReader(c.buffer.data(), c.buffer.size()).u32();
    // Judged from the prefix alone, before the body is gathered. kMaxFrame includes the four
    // prefix bytes, hence the subtraction.
    if (length > kMaxFrame - 4) {
        std::fprintf(stderr, "Apple events: a frame of %zu bytes on %s refused\n", length,
                     mPath.c_str());
        dropIt = true;
        return std::nullopt;
    }
    if (c.buffer.size() < length + 4)
        return std::nullopt;
    Event event;
    OSErr err = decode(c.buffer.data(), length + 4, event);
    c.buffer.erase(c.buffer.begin(), c.buffer.begin() + long(length + 4));
    if (err) {
        std::fprintf(stderr, "Apple events: a malformed event on %s dropped (%d)\n", mPath.c_str(),
                     err);
        dropIt = true;
        return std::nullopt;
    }
    return event;
}

std::optional<Event> Receiver::next(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        // Frames already read come first.
        for (size_t i = 0; i < mConnections.size(); ++i) {
            bool dropIt;
            if (auto event = takeFrame(mConnections[i], dropIt))
                return event;
            // The connection after the dropped one moves into slot i, so i steps back; at 0 it
            // wraps, and the loop's ++i brings it to 0 again.
            if (dropIt)
                drop(i--);
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        std::vector<pollfd> fds;
        // At the limit the listening socket is polled for no events, so senders in the backlog do
        // not wake the loop.
        short listenFor = mConnections.size() < kMaxConnections ? POLLIN : 0;
        fds.push_back({mListenFd, listenFor, 0});
        for (const Connection& c : mConnections)
            fds.push_back({c.fd, POLLIN, 0});
        int n = ::poll(fds.data(), fds.size(), int(std::max<long>(left.count(), 0)));
        if (n < 0 && errno != EINTR)
            return std::nullopt;
        if (n <= 0) {
            if (Clock::now() >= deadline)
                return std::nullopt;
            continue;
        }
        // Backwards, so that dropping one leaves the indices of the rest.
        for (size_t i = fds.size() - 1; i >= 1; --i) {
            if (!fds[i].revents)
                continue;
            Connection& c = mConnections[i - 1];
            UInt8 chunk[4096];
            ssize_t got = ::read(c.fd, chunk, sizeof chunk);
            if (got > 0) {
                c.buffer.insert(c.buffer.end(), chunk, chunk + got);
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                // takeFrame has already been over this buffer and found no whole frame, so
                // anything left is the start of one that will not be completed.
                if (!c.buffer.empty())
                    std::fprintf(stderr, "Apple events: a truncated event on %s dropped\n",
                                 mPath.c_str());
                drop(i - 1);
            }
        }
        if (fds[0].revents & POLLIN) {
            int conn = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (conn >= 0)
                mConnections.push_back({conn, {}});
        }
    }
}

} // namespace aewire
