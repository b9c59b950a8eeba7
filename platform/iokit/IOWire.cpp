#include <IOWire.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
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
    out.reserve(out.size() + 20 + 8 * scalarCount + structureSize);
    putU32(out, selector);
    putU32(out, scalarCount);
    for (uint32_t i = 0; i < scalarCount; ++i)
        putU64(out, scalars[i]);
    putU32(out, structureSize);
    auto* bytes = static_cast<const uint8_t*>(structure);
    if (structureSize)
        out.insert(out.end(), bytes, bytes + structureSize);
    putU32(out, scalarOutputCapacity);
    putU32(out, structureOutputCapacity);
}

void encodeReply(std::vector<uint8_t>& out, const ReplyFrame& frame) {
    out.reserve(out.size() + 12 + 8 * frame.scalarOutput.size() + frame.structureOutput.size());
    putU32(out, uint32_t(frame.result));
    putU32(out, uint32_t(frame.scalarOutput.size()));
    for (uint64_t v : frame.scalarOutput)
        putU64(out, v);
    putU32(out, uint32_t(frame.structureOutput.size()));
    out.insert(out.end(), frame.structureOutput.begin(), frame.structureOutput.end());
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

SocketChannel::SocketChannel(int fd, int timeoutMs, int readTimeoutMs)
    : mFd(fd), mTimeoutMs(timeoutMs) {
    int wait = readTimeoutMs > 0 ? readTimeoutMs : timeoutMs;
    timeval tv{wait / 1000, (wait % 1000) * 1000};
    ::setsockopt(mFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

SocketChannel::~SocketChannel() {
    close();
}

void SocketChannel::close() {
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
}

bool SocketChannel::read(void* dest, size_t n) {
    auto* out = static_cast<uint8_t*>(dest);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(mTimeoutMs);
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
        if (std::chrono::steady_clock::now() > deadline) {
            mTimedOut = true; // a peer that trickles bytes
            return false;
        }
        mStart = mEnd = 0;
        ssize_t got = ::recv(mFd, mBuffer, sizeof mBuffer, 0);
        if (got > 0) {
            mEnd = size_t(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            mTimedOut = true;
        return false;
    }
    return true;
}

bool SocketChannel::write(const void* data, size_t n) {
    auto* p = static_cast<const uint8_t*>(data);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(mTimeoutMs);
    while (n > 0) {
        if (mFd < 0)
            return false;
        // Small frames fit the socket buffer at once; only a full buffer waits.
        ssize_t put = ::send(mFd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put > 0) {
            p += put;
            n -= size_t(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) {
                mTimedOut = true;
                return false;
            }
            pollfd w{mFd, POLLOUT, 0};
            if (::poll(&w, 1, int(left)) < 0 && errno != EINTR)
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
    return 10000;
}

} // namespace iokit
