#include <IOWire.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <iterator>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

namespace iokit {

namespace {

bool readU32(ByteSource& in, uint32_t& v) {
    uint8_t b[4];
    if (!in.read(b, 4))
        return false;
    v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    return true;
}

bool readU64(ByteSource& in, uint64_t& v) {
    uint32_t hi, lo;
    if (!readU32(in, hi) || !readU32(in, lo))
        return false;
    v = (uint64_t(hi) << 32) | lo;
    return true;
}

void store32(uint8_t*& p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
    p += 4;
}

void store64(uint8_t*& p, uint64_t v) {
    store32(p, uint32_t(v >> 32));
    store32(p, uint32_t(v));
}

// The bytes of a call or reply before its structure: the selector or result, the scalar
// count, the scalars and the structure size; 12 + 8 * scalarCount of them.
constexpr size_t kMaxFrameHead = 12 + 8 * kMaxScalarCount;

size_t frameHead(uint8_t* head, uint32_t first, const uint64_t* scalars, uint32_t scalarCount,
                 uint32_t structureSize) {
    uint8_t* p = head;
    store32(p, first);
    store32(p, scalarCount);
    for (uint32_t i = 0; i < scalarCount; ++i)
        store64(p, scalars[i]);
    store32(p, structureSize);
    return size_t(p - head);
}

} // namespace

bool ByteSource::skip(size_t n) {
    uint8_t scratch[4096];
    while (n > 0) {
        size_t chunk = n < sizeof scratch ? n : sizeof scratch;
        if (!read(scratch, chunk))
            return false;
        n -= chunk;
    }
    return true;
}

bool MemorySource::read(void* dest, size_t n) {
    if (n > mSize - mPos)
        return false;
    if (n)
        std::memcpy(dest, mData + mPos, n);
    mPos += n;
    return true;
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

void putU64(std::vector<uint8_t>& out, uint64_t v) {
    putU32(out, uint32_t(v >> 32));
    putU32(out, uint32_t(v));
}

void encodeOpen(std::vector<uint8_t>& out, const OpenFrame& frame) {
    const char magic[4] = {'I', 'O', 'U', 'C'};
    out.insert(out.end(), magic, magic + 4);
    putU32(out, frame.version);
    putU32(out, frame.type);
    putU32(out, frame.pid);
}

void encodeOpenAnswer(std::vector<uint8_t>& out, kern_return_t result) {
    putU32(out, uint32_t(result));
}

void encodeCall(std::vector<uint8_t>& out, uint32_t selector, const uint64_t* scalars,
                uint32_t scalarCount, const void* structure, uint32_t structureSize,
                uint32_t scalarOutputCapacity, uint32_t structureOutputCapacity) {
    size_t at = out.size();
    out.reserve(at + 20 + 8 * size_t(scalarCount) + structureSize);
    out.resize(at + 12 + 8 * size_t(scalarCount));
    frameHead(out.data() + at, selector, scalars, scalarCount, structureSize);
    auto* bytes = static_cast<const uint8_t*>(structure);
    if (structureSize)
        out.insert(out.end(), bytes, bytes + structureSize);
    putU32(out, scalarOutputCapacity);
    putU32(out, structureOutputCapacity);
}

void encodeReply(std::vector<uint8_t>& out, const ReplyFrame& frame) {
    size_t at = out.size();
    size_t count = frame.scalarOutput.size();
    out.reserve(at + 12 + 8 * count + frame.structureOutput.size());
    out.resize(at + 12 + 8 * count);
    frameHead(out.data() + at, uint32_t(frame.result), frame.scalarOutput.data(), uint32_t(count),
              uint32_t(frame.structureOutput.size()));
    out.insert(out.end(), frame.structureOutput.begin(), frame.structureOutput.end());
}

bool writeCall(SocketChannel& channel, uint32_t selector, const uint64_t* scalars,
               uint32_t scalarCount, const void* structure, uint32_t structureSize,
               uint32_t scalarOutputCapacity, uint32_t structureOutputCapacity) {
    if (scalarCount > kMaxScalarCount || (structureSize && !structure))
        return false;
    uint8_t head[kMaxFrameHead];
    uint8_t tail[8];
    uint8_t* p = tail;
    store32(p, scalarOutputCapacity);
    store32(p, structureOutputCapacity);
    iovec parts[3] = {{head, frameHead(head, selector, scalars, scalarCount, structureSize)},
                      {const_cast<void*>(structure), structureSize},
                      {tail, sizeof tail}};
    return channel.write(parts, 3);
}

FrameStatus readOpen(ByteSource& in, OpenFrame& frame) {
    char magic[4];
    if (!in.read(magic, 4))
        return FrameStatus::broken;
    if (std::memcmp(magic, "IOUC", 4) != 0)
        return FrameStatus::malformed;
    if (!readU32(in, frame.version))
        return FrameStatus::broken;
    if (frame.version != kProtocolVersion)
        return FrameStatus::malformed;
    if (!readU32(in, frame.type) || !readU32(in, frame.pid))
        return FrameStatus::broken;
    return FrameStatus::ok;
}

FrameStatus readOpenAnswer(ByteSource& in, kern_return_t& result) {
    uint32_t v;
    if (!readU32(in, v))
        return FrameStatus::broken;
    result = kern_return_t(v);
    return FrameStatus::ok;
}

FrameStatus readCall(ByteSource& in, CallFrame& frame) {
    uint32_t count, size;
    if (!readU32(in, frame.selector) || !readU32(in, count))
        return FrameStatus::broken;
    if (count > kMaxScalarCount)
        return FrameStatus::malformed;
    frame.scalarInput.resize(count);
    for (auto& v : frame.scalarInput)
        if (!readU64(in, v))
            return FrameStatus::broken;
    if (!readU32(in, size))
        return FrameStatus::broken;
    if (size > kMaxStructureSize)
        return FrameStatus::malformed;
    frame.structureInput.resize(size);
    if (size && !in.read(frame.structureInput.data(), size))
        return FrameStatus::broken;
    if (!readU32(in, frame.scalarOutputCapacity) || !readU32(in, frame.structureOutputCapacity))
        return FrameStatus::broken;
    if (frame.scalarOutputCapacity > kMaxScalarCount ||
        frame.structureOutputCapacity > kMaxStructureSize)
        return FrameStatus::malformed;
    return FrameStatus::ok;
}

FrameStatus readReply(ByteSource& in, kern_return_t& result, ReplyTarget& target) {
    uint32_t v, count, size;
    target.scalarCount = 0;
    target.structureSize = 0;
    if (!readU32(in, v) || !readU32(in, count))
        return FrameStatus::broken;
    result = kern_return_t(v);
    if (count > kMaxScalarCount)
        return FrameStatus::malformed;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t s;
        if (!readU64(in, s))
            return FrameStatus::broken;
        if (i < target.scalarCapacity && target.scalars)
            target.scalars[target.scalarCount++] = s;
    }
    if (!readU32(in, size))
        return FrameStatus::broken;
    if (size > kMaxStructureSize)
        return FrameStatus::malformed;
    uint32_t kept = target.structure ? std::min(size, target.structureCapacity) : 0;
    if (kept && !in.read(target.structure, kept))
        return FrameStatus::broken;
    if (!in.skip(size - kept))
        return FrameStatus::broken;
    target.structureSize = kept;
    return FrameStatus::ok;
}

namespace {

int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

SocketChannel::SocketChannel(int fd, int timeoutMs) : mFd(fd), mTimeoutMs(timeoutMs) {
    startExchange();
}

SocketChannel::~SocketChannel() {
    close();
}

void SocketChannel::close() {
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
}

void SocketChannel::startExchange() {
    mDeadlineUs = nowUs() + int64_t(mTimeoutMs) * 1000;
    mTimedOut = false;
}

int64_t SocketChannel::remainingUs() {
    int64_t left = mDeadlineUs - nowUs();
    if (left > 0)
        return left;
    mTimedOut = true;
    return 0;
}

// A blocking call waits until its socket time-out at most; it is set again only when it
// is off by more than a little, so that a reply that comes at once costs no extra call.
void SocketChannel::limitWait(int option, int64_t& current, int64_t us) {
    constexpr int64_t kSlackUs = 2000;
    if (current != 0 && current - us <= kSlackUs && us - current <= kSlackUs)
        return;
    timeval tv{time_t(us / 1000000), suseconds_t(us % 1000000)};
    if (::setsockopt(mFd, SOL_SOCKET, option, &tv, sizeof tv) == 0)
        current = us;
}

int SocketChannel::connect(const void* address, unsigned length) {
    for (;;) {
        int64_t left = remainingUs();
        if (left == 0)
            return ETIMEDOUT;
        // A Unix socket's connect waits for room in the listener's queue as a send
        // waits for room, so the send time-out bounds it.
        limitWait(SO_SNDTIMEO, mSendWaitUs, left);
        if (::connect(mFd, static_cast<const sockaddr*>(address), socklen_t(length)) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            mTimedOut = true;
            return ETIMEDOUT;
        }
        return errno;
    }
}

bool SocketChannel::read(void* dest, size_t n) {
    auto* out = static_cast<uint8_t*>(dest);
    while (n > 0) {
        if (mStart < mEnd) {
            size_t take = std::min(n, mEnd - mStart);
            std::memcpy(out, mBuffer + mStart, take);
            mStart += take;
            out += take;
            n -= take;
            continue;
        }
        if (mFd < 0)
            return false;
        int64_t left = remainingUs();
        if (left == 0)
            return false;
        limitWait(SO_RCVTIMEO, mRecvWaitUs, left);
        mStart = mEnd = 0;
        ssize_t got = ::recv(mFd, mBuffer, sizeof mBuffer, 0);
        if (got > 0) {
            mEnd = size_t(got);
            continue;
        }
        // A time-out of the socket's own is looked at against the deadline again.
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return false;
    }
    return true;
}

bool SocketChannel::write(const void* data, size_t n) {
    iovec part{const_cast<void*>(data), n};
    return write(&part, 1);
}

bool SocketChannel::write(const iovec* parts, int count) {
    iovec rest[4];
    if (count < 0 || count > int(std::size(rest)))
        return false;
    std::copy(parts, parts + count, rest);
    iovec* next = rest;
    auto skipSent = [&] {
        while (count > 0 && next->iov_len == 0) {
            ++next;
            --count;
        }
    };
    for (skipSent(); count > 0; skipSent()) {
        if (mFd < 0)
            return false;
        // A frame goes in one send; small ones fit the socket buffer at once.
        msghdr message{};
        message.msg_iov = next;
        message.msg_iovlen = size_t(count);
        ssize_t put = ::sendmsg(mFd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put > 0) {
            for (size_t left = size_t(put); left > 0;) {
                size_t take = std::min(left, next->iov_len);
                next->iov_base = static_cast<uint8_t*>(next->iov_base) + take;
                next->iov_len -= take;
                left -= take;
                if (next->iov_len == 0) {
                    ++next;
                    --count;
                }
            }
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int64_t left = remainingUs();
            if (left == 0)
                return false;
            pollfd w{mFd, POLLOUT, 0};
            if (::poll(&w, 1, int((left + 999) / 1000)) < 0 && errno != EINTR)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

int clientTimeoutMs() {
    if (const char* s = std::getenv("IOKIT_TIMEOUT_MS")) {
        char* end = nullptr;
        long v = std::strtol(s, &end, 10);
        if (end != s && *end == '\0' && v > 0 && v <= 3600000)
            return int(v);
    }
    return 1000;
}

int notRespondingMs() {
    return 3 * clientTimeoutMs();
}

} // namespace iokit
