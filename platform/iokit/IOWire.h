// The user-client wire format, shared by the client calls and the service side: frame
// encoders, frame readers over any byte source, and buffered socket I/O with time limits.
#pragma once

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
    MemorySource(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool read(void* dest, size_t n) override;
    size_t remaining() const { return mSize - mPos; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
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

// A connected socket with buffered reads; every read and write gives up after the
// time limit, so a silent or stuck peer cannot hang the caller.
class SocketChannel : public ByteSource {
public:
    // `readTimeoutMs` bounds each wait for bytes; `timeoutMs` how long the rest of a read
    // may trickle in once a first piece came, and how long a write may wait for room.
    SocketChannel(int fd, int timeoutMs, int readTimeoutMs = 0);
    ~SocketChannel() override;
    SocketChannel(const SocketChannel&) = delete;
    SocketChannel& operator=(const SocketChannel&) = delete;

    bool read(void* dest, size_t n) override;
    bool write(const void* data, size_t n);
    // The parts (at most four) in order, as one send when the socket buffer has room.
    bool write(const iovec* parts, int count);
    // True when a whole buffered byte is waiting, without touching the socket.
    bool hasBuffered() const { return mStart < mEnd; }
    bool timedOut() const { return mTimedOut; }
    int fd() const { return mFd; }
    void close();

private:
    int mFd;
    int mTimeoutMs;
    bool mTimedOut = false;
    uint8_t mBuffer[8192];
    size_t mStart = 0;
    size_t mEnd = 0;
};

// Frames sent straight from the caller's structure, without a copy; false when the
// frame breaks the limits or the channel fails.
bool writeCall(SocketChannel& channel, uint32_t selector, const uint64_t* scalars,
               uint32_t scalarCount, const void* structure, uint32_t structureSize,
               uint32_t scalarOutputCapacity, uint32_t structureOutputCapacity);
bool writeReply(SocketChannel& channel, const ReplyFrame& frame);

// The client's time limit for one frame: IOKIT_TIMEOUT_MS, else 10 seconds.
int clientTimeoutMs();

} // namespace iokit
