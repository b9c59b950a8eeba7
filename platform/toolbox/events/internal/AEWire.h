// Apple events between processes: where a receiver listens, the frame an event travels
// in, and the receiving side that a program or a test uses to take events off its socket.
//
// Sockets live in $APPLE_EVENTS_DIR (default /tmp/.apple-events, made sticky and open to
// all like /tmp/.X11-unix): <pid>.sock for a process, sign-<8 upper-case hex
// digits>.sock for an application signature. A frame, big-endian: u32 length of what
// follows, "AEVT", u32 version 1, class, ID, i32 return ID, i32 transaction ID, i32 send
// mode, i16 priority, i32 time-out, u32 sender pid, u32 parameter count, then per
// parameter keyword, type, u32 length and the bytes.
#pragma once

#include <AppleEvents.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace aewire {

// Larger frames are refused unread.
constexpr size_t kMaxFrame = 1 << 20;
constexpr size_t kHeaderSize = 46; // the length field and the fixed fields

struct Parameter {
    AEKeyword keyword = 0;
    DescType type = 0;
    std::vector<UInt8> data;
};

struct Event {
    AEEventClass eventClass = 0;
    AEEventID eventID = 0;
    SInt32 returnID = 0;
    SInt32 transactionID = 0;
    SInt32 sendMode = 0;
    SInt16 priority = 0;
    SInt32 timeout = 0;
    UInt32 senderPid = 0;
    std::vector<Parameter> params;
};

std::string socketDir();
std::string processSocketPath(pid_t pid);
std::string signatureSocketPath(OSType signature);

// The whole frame, length field included.
std::vector<UInt8> encode(const Event& event);
// One whole frame, length field included, and nothing after it. errAECorruptData for a
// frame whose lengths disagree with its bytes, errAENewerVersion for another version.
OSErr decode(const UInt8* data, size_t size, Event& event);

// Listens on a socket (mode 0600: the same user and root may send) from construction to
// destruction, and removes it at the end unless another receiver has taken its name.
class Receiver {
public:
    // This process's <pid>.sock; nullptr with a reason in *error when it cannot listen.
    static std::unique_ptr<Receiver> forProcess(std::string* error = nullptr);
    static std::unique_ptr<Receiver> forSignature(OSType signature, std::string* error = nullptr);
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    const std::string& path() const { return mPath; }
    // The listening socket, readable when a sender connects: for a caller's own poll.
    int fd() const { return mListenFd; }
    // The next well-formed event, waiting at most timeoutMs (0: only what has arrived).
    // A malformed frame or an oversized one drops its connection, with a line on
    // standard error; any number of senders may be connected at once.
    std::optional<Event> next(int timeoutMs);

private:
    struct Connection {
        int fd;
        std::vector<UInt8> buffer;
    };
    Receiver(int fd, std::string path, dev_t dev, ino_t ino);
    static std::unique_ptr<Receiver> listenAt(const std::string& path, std::string* error);
    std::optional<Event> takeFrame(Connection& c, bool& drop);
    void drop(size_t index);

    int mListenFd;
    std::string mPath;
    dev_t mDev;
    ino_t mIno;
    std::vector<Connection> mConnections;
};

} // namespace aewire
