// The user-client wire format, shared by the client calls and the service side: frame
// encoders, frame readers over any byte source, and the client's socket I/O with its
// time limits.
#pragma once

#include <BigEndian.h>
#include <IOKitLib.h>

#include <cstddef>
#include <cstdint>
#include <sys/uio.h>
#include <vector>

namespace iokit {

constexpr uint32_t kProtocolVersion = 1;
constexpr uint32_t kMaxStructureSize = 1u << 20;
constexpr uint32_t kMaxScalarCount = 16;

struct OpenFrame {
    uint32_t version = 0;
    uint32_t type = 0;
    uint32_t pid = 0;
};

struct CallFrame {
    uint32_t selector = 0;
    std::vector<uint64_t> scalarInput;
    std::vector<uint8_t> structureInput;
    uint32_t scalarOutputCapacity = 0;
    uint32_t structureOutputCapacity = 0;
};

struct ReplyFrame {
    kern_return_t result = KERN_SUCCESS;
    std::vector<uint64_t> scalarOutput;
    std::vector<uint8_t> structureOutput;
};

enum class FrameStatus {
    ok,
    broken,   // the stream ended or failed before the frame was whole
    malformed // a frame that breaks the format or its limits
};

// Where frames are read from. read() fills exactly n bytes or returns false.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual bool read(void* dest, size_t n) = 0;
    bool skip(size_t n);
};

// A byte source over a memory block.
class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size) : mReader(data, size) {}
    bool read(void* dest, size_t n) override;
    // What is left after the frames read so far; meaningful while every read succeeded.
    size_t remaining() const { return mReader.left(); }

private:
    support::BigEndianReader mReader;
};

void putU32(std::vector<uint8_t>& out, uint32_t v);
void putU64(std::vector<uint8_t>& out, uint64_t v);

void encodeOpen(std::vector<uint8_t>& out, const OpenFrame& frame);
void encodeOpenAnswer(std::vector<uint8_t>& out, kern_return_t result);
void encodeCall(std::vector<uint8_t>& out, uint32_t selector, const uint64_t* scalars,
                uint32_t scalarCount, const void* structure, uint32_t structureSize,
                uint32_t scalarOutputCapacity, uint32_t structureOutputCapacity);
void encodeReply(std::vector<uint8_t>& out, const ReplyFrame& frame);

// An open frame with the wrong magic or version is malformed.
FrameStatus readOpen(ByteSource& in, OpenFrame& frame);
FrameStatus readOpenAnswer(ByteSource& in, kern_return_t& result);
FrameStatus readCall(ByteSource& in, CallFrame& frame);

// Where a reply lands: at most the capacities are copied, the rest is read and dropped.
struct ReplyTarget {
    uint64_t* scalars = nullptr;
    uint32_t scalarCapacity = 0;
    uint32_t scalarCount = 0; // delivered
    uint8_t* structure = nullptr;
    uint32_t structureCapacity = 0;
    uint32_t structureSize = 0; // delivered
};
FrameStatus readReply(ByteSource& in, kern_return_t& result, ReplyTarget& target);

// The client's end of a connection, with buffered reads. Each exchange (connecting and
// the open, or one method call and its reply) has one deadline for all of its sends and
// receives, so a peer that stays silent, never accepts or sends a byte at a time cannot
// keep the caller longer than the time limit.
class SocketChannel : public ByteSource {
public:
    SocketChannel(int fd, int timeoutMs);
    ~SocketChannel() override;
    SocketChannel(const SocketChannel&) = delete;
    SocketChannel& operator=(const SocketChannel&) = delete;

    // The next exchange starts: it must be done within the time limit from now.
    void startExchange();
    // Connects within the exchange's time limit: 0, or the errno of the failure
    // (ETIMEDOUT when the listener had no room in time).
    int connect(const void* address, unsigned length);
    bool read(void* dest, size_t n) override;
    bool write(const void* data, size_t n);
    // The parts (at most four) in order, as one send when the socket buffer has room.
    bool write(const iovec* parts, int count);
    // Whether the exchange failed because its time ran out.
    bool timedOut() const { return mTimedOut; }
    void close();

private:
    // Microseconds left of the exchange; 0 once it is over.
    int64_t remainingUs();
    // Lets a blocking call wait at most `us`.
    void limitWait(int option, int64_t& current, int64_t us);

    int mFd;
    int mTimeoutMs;
    int64_t mDeadlineUs = 0;
    int64_t mRecvWaitUs = 0; // what SO_RCVTIMEO is set to
    int64_t mSendWaitUs = 0; // what SO_SNDTIMEO is set to
    bool mTimedOut = false;
    uint8_t mBuffer[8192];
    size_t mStart = 0;
    size_t mEnd = 0;
};

// A call sent straight from the caller's structure, without a copy; false when the
// frame breaks the limits or the channel fails.
bool writeCall(SocketChannel& channel, uint32_t selector, const uint64_t* scalars,
               uint32_t scalarCount, const void* structure, uint32_t structureSize,
               uint32_t scalarOutputCapacity, uint32_t structureOutputCapacity);

// The client's time limit for one exchange: IOKIT_TIMEOUT_MS, else one second.
int clientTimeoutMs();

// How long a service that ran out of time counts as not responding: three time limits.
int notRespondingMs();

} // namespace iokit
