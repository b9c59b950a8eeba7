// The driver side of a user client: registers a service in the registry folder and
// serves all of its connections from one thread of its own, an event loop that never
// waits for any one peer. Handlers are called one at a time, on that thread.
#pragma once

#include <IOWire.h>

#include <atomic>
#include <string>
#include <sys/types.h>
#include <mutex>
#include <thread>

namespace iokit {

enum class MethodOutcome {
    reply, // send the reply
    drop,  // close this connection without a reply
    vanish // drop every connection and remove the service from the registry
};

class ServiceHandler {
public:
    virtual ~ServiceHandler() = default;
    // The open's result; anything but KERN_SUCCESS refuses it and ends the connection.
    virtual kern_return_t openUserClient(const OpenFrame&) { return KERN_SUCCESS; }
    // Output beyond the call's capacities is cut off before it is sent.
    virtual MethodOutcome callMethod(const CallFrame& call, ReplyFrame& reply) = 0;
};

class DriverService {
public:
    DriverService(std::string className, ServiceHandler& handler);
    ~DriverService();
    DriverService(const DriverService&) = delete;
    DriverService& operator=(const DriverService&) = delete;

    // Registers as the next <ClassName>-<N>.sock in `dir` (made when missing) and starts
    // serving. False with a message when it cannot.
    bool start(std::string& error);
    bool start(const std::string& dir, std::string& error);
    // Unregisters and closes every connection; waits for a handler that is running.
    // Not to be called from a handler (a handler vanishes instead).
    void stop();

    const std::string& socketPath() const { return mPath; }
    // False once stopped or vanished.
    bool registered() const { return mRegistered.load(); }

private:
    void serve();
    void withdraw();

    std::string mClassName;
    ServiceHandler& mHandler;
    std::string mPath;
    int mListenFd = -1;
    dev_t mDev = 0;
    ino_t mIno = 0;
    int mWakeRead = -1; // stop() wakes the loop through this pipe
    int mWakeWrite = -1;
    std::atomic<bool> mRegistered{false};
    std::mutex mLock; // the registration
    std::thread mLoop;
};

} // namespace iokit
