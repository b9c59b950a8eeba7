/*
 * Turns calls, replies and opens into big-endian frames and back, and moves them over a client
 * socket under a deadline. The encoders append to a byte vector, while the readers pull field by
 * field from a ByteSource, so the same parsing serves a memory block and a socket. Each count and
 * size is checked before it sizes a buffer or a copy. On the client side startExchange() sets the
 * deadline that connect, read and write then share, so it must run again before each later call.
 */
#include <IOWire.h>

#include <BigEndian.h>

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

// Fixed fields come off the stream into a small buffer, one field at a time so that a
// frame is judged as far as it has come, and are parsed there.
bool readU32(ByteSource& in, uint32_t& v) {
    uint8_t b[4];
    if (!in.read(b, sizeof b))
        return false;
    // Assigned only once all four bytes are in, so a failed read leaves the caller's value as it
    // was.
    v = support::BigEndianReader(b, sizeof b).u32();
    return true;
}

bool readU64(ByteSource& in, uint64_t& v) {
    uint8_t b[8];
    if (!in.read(b, sizeof b))
        return false;
    v = support::BigEndianReader(b, sizeof b).u64();
    return true;
}

// The bytes of a call or reply before its structure: the selector or result, the scalar
// count, the scalars and the structure size; 12 + 8 * scalarCount of them.
constexpr size_t kMaxFrameHead = 12 + 8 * kMaxScalarCount;

// Calls and replies share this head, so both encoders and writeCall stay in step with the readers.
// Two scalars give 4 + 4 + 16 + 4 = 28 bytes, which is 12 + 8 * 2.
void frameHead(support::BigEndianWriter& w, uint32_t first, const uint64_t* scalars,
               uint32_t scalarCount, uint32_t structureSize) {
    w.u32(first);
    w.u32(scalarCount);
    for (uint32_t i = 0; i < scalarCount; ++i)
        w.u64(scalars[i]);
    w.u32(structureSize);
}

} // namespace

bool ByteSource::skip(size_t n) {
    uint8_t scratch[4096];
    while (n > 0) {
        // Skipping 10000 bytes reads 4096, 4096 and then 1808; skipping none succeeds without
        // touching the source.
        size_t chunk = n < sizeof scratch ? n : sizeof scratch;
        if (!read(scratch, chunk))
            return false;
        n -= chunk;
    }
    return true;
}

// A block that runs out gives false, which the frame readers report as broken. The service takes
// that as a frame still on its way.
bool MemorySource::read(void* dest, size_t n) {
    return mReader.read(dest, n);
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    support::BigEndianWriter(out).u32(v);
}

void putU64(std::vector<uint8_t>& out, uint64_t v) {
    support::BigEndianWriter(out).u64(v);
}

void encodeOpen(std::vector<uint8_t>& out, const OpenFrame& frame) {
    support::BigEndianWriter w(out);
    w.append("IOUC");
    w.u32(frame.version);
    w.u32(frame.type);
    w.u32(frame.pid);
}

// The result travels as its 32-bit pattern and readOpenAnswer casts it back, so negative codes
// survive.
void encodeOpenAnswer(std::vector<uint8_t>& out, kern_return_t result) {
    putU32(out, uint32_t(result));
}

void encodeCall(std::vector<uint8_t>& out, uint32_t selector, const uint64_t* scalars,
                uint32_t scalarCount, const void* structure, uint32_t structureSize,
                uint32_t scalarOutputCapacity, uint32_t structureOutputCapacity) {
    // 20 is the 12 fixed bytes of the head plus the two capacities at the end: 2 scalars and 100
    // structure bytes make 20 + 16 + 100 = 136.
    out.reserve(out.size() + 20 + 8 * size_t(scalarCount) + structureSize);
    support::BigEndianWriter w(out);
    frameHead(w, selector, scalars, scalarCount, structureSize);
    if (structureSize)
        w.append(structure, structureSize);
    w.u32(scalarOutputCapacity);
    w.u32(structureOutputCapacity);
}

// Checks no limits itself. The service first cuts the output to the call's capacities, which
// readCall has already bounded.
void encodeReply(std::vector<uint8_t>& out, const ReplyFrame& frame) {
    size_t count = frame.scalarOutput.size();
    out.reserve(out.size() + 12 + 8 * count + frame.structureOutput.size());
    support::BigEndianWriter w(out);
    frameHead(w, uint32_t(frame.result), frame.scalarOutput.data(), uint32_t(count),
              uint32_t(frame.structureOutput.size()));
    w.append(frame.structureOutput);
}

bool writeCall(SocketChannel& channel, uint32_t selector, const uint64_t* scalars,
               uint32_t scalarCount, const void* structure, uint32_t structureSize,
               uint32_t scalarOutputCapacity, uint32_t structureOutputCapacity) {
    // Refused before a byte is sent, so the stream isn't left with half a frame.
    if (scalarCount > kMaxScalarCount || (structureSize && !structure))
        return false;
    std::vector<uint8_t> head, tail;
    head.reserve(kMaxFrameHead);
    tail.reserve(8);
    support::BigEndianWriter headWriter(head), tailWriter(tail);
    frameHead(headWriter, selector, scalars, scalarCount, structureSize);
    tailWriter.u32(scalarOutputCapacity);
    tailWriter.u32(structureOutputCapacity);
    // The same byte order as encodeCall. iovec has no const pointer, hence the cast, but sending
    // only reads the structure; with size 0 its part is skipped by write().
    iovec parts[3] = {{head.data(), head.size()},
                      {const_cast<void*>(structure), structureSize},
                      {tail.data(), tail.size()}};
    return channel.write(parts, 3);
}

FrameStatus readOpen(ByteSource& in, OpenFrame& frame) {
    char magic[4];
    if (!in.read(magic, 4))
        return FrameStatus::broken;
    // Judged before more is read, so a peer speaking something else is turned away after four
    // bytes instead of being waited on for twelve more.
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

// A broken result can leave the frame partly overwritten. The service then parses again from the
// frame's first byte once more has come.
FrameStatus readCall(ByteSource& in, CallFrame& frame) {
    uint32_t count, size;
    if (!readU32(in, frame.selector) || !readU32(in, count))
        return FrameStatus::broken;
    // Must come before the resize, so that a count off the wire can't ask for more than 16
    // scalars.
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
    // Cleared first, so that a failed reply doesn't show the sizes of an earlier one.
    target.scalarCount = 0;
    target.structureSize = 0;
    if (!readU32(in, v) || !readU32(in, count))
        return FrameStatus::broken;
    result = kern_return_t(v);
    if (count > kMaxScalarCount)
        return FrameStatus::malformed;
    // Scalars beyond the capacity must still be read, because the structure size follows them.
    // With 3 sent and room for 2, the third is read and dropped.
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
    // A structure of 100 bytes with room for 64 keeps 64 and skips 36, which leaves the stream at
    // the start of the next frame. A null target keeps nothing.
    uint32_t kept = target.structure ? std::min(size, target.structureCapacity) : 0;
    if (kept && !in.read(target.structure, kept))
        return FrameStatus::broken;
    if (!in.skip(size - kept))
        return FrameStatus::broken;
    target.structureSize = kept;
    return FrameStatus::ok;
}

namespace {

// The steady clock, so setting the system time doesn't move a deadline.
int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Takes ownership of the descriptor, and the first exchange begins here, so connecting and the
// open share one limit.
SocketChannel::SocketChannel(int fd, int timeoutMs) : mFd(fd), mTimeoutMs(timeoutMs) {
    startExchange();
}

SocketChannel::~SocketChannel() {
    close();
}

void SocketChannel::close() {
    if (mFd >= 0)
        ::close(mFd);
    // Makes a second close harmless and lets read and write see that the socket is gone.
    mFd = -1;
}

void SocketChannel::startExchange() {
    // Widened before multiplying: an hour is 3600000 ms, or 3.6 billion microseconds, too many for
    // a 32-bit int.
    mDeadlineUs = nowUs() + int64_t(mTimeoutMs) * 1000;
    mTimedOut = false;
}

int64_t SocketChannel::remainingUs() {
    int64_t left = mDeadlineUs - nowUs();
    if (left > 0)
        return left;
    // Stays set until the next startExchange(), so timedOut() can be asked after the failed call
    // has returned.
    mTimedOut = true;
    return 0;
}

// A blocking call waits until its socket time-out at most; it is set again only when it
// is off by more than a little, so that a reply that comes at once costs no extra call.
void SocketChannel::limitWait(int option, int64_t& current, int64_t us) {
    constexpr int64_t kSlackUs = 2000;
    // Zero means not set yet. With 1000000 set, 999000 left changes nothing, but 997000 sets it
    // again; a wait may thus overrun the deadline by up to 2 ms.
    if (current != 0 && current - us <= kSlackUs && us - current <= kSlackUs)
        return;
    // Callers pass at least 1 microsecond, which matters because a zero time-out would mean
    // waiting without limit.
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
        // The send time-out ran out, so it is reported like a passed deadline and timedOut()
        // agrees.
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
        // Bytes already buffered are handed out without looking at the deadline or the descriptor.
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
        // Asks for a full buffer, not just n bytes, so a small reply usually takes one system call
        // and later fields come from memory.
        ssize_t got = ::recv(mFd, mBuffer, sizeof mBuffer, 0);
        if (got > 0) {
            mEnd = size_t(got);
            continue;
        }
        // A time-out of the socket's own is looked at against the deadline again.
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // End of stream or a real error; dest may already hold the first part of the data.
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
    // Worked on as a copy, since partial sends move the pointers and lengths forward.
    std::copy(parts, parts + count, rest);
    iovec* next = rest;
    // Empty parts have to go first: a send of nothing but empty parts returns 0, which the loop
    // takes as failure.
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
        // MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE. MSG_DONTWAIT leaves
        // the waiting to the poll below, which keeps to the deadline.
        ssize_t put = ::sendmsg(mFd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put > 0) {
            // With parts of 20, 100 and 8 bytes and 50 sent, the first is finished and the second
            // goes on with 70 left.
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
            // Rounded up, so 300 microseconds left waits 1 ms instead of spinning on 0. When the
            // poll times out, the next turn finds the deadline passed.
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
        // The whole string must be a number from 1 to 3600000: "500" counts, while "500ms", "0"
        // and an overflowing value fall back to 1000.
        if (end != s && *end == '\0' && v > 0 && v <= 3600000)
            return int(v);
    }
    return 1000;
}

int notRespondingMs() {
    // Follows the environment setting; even the longest limit gives 10800000, which fits an int.
    return 3 * clientTimeoutMs();
}

} // namespace iokit
