// Test helpers: a private registry folder, and an in-process driver whose answers a test
// sets with plain functions.
#pragma once

#include "TempDir.h"

#include <DriverService.h>
#include <IOKitLib.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace testing_iokit {

// A fresh registry folder named by IOKIT_REGISTRY_DIR for the object's life.
class TempRegistry {
public:
    TempRegistry() { ::setenv("IOKIT_REGISTRY_DIR", mDir.c_str(), 1); }
    ~TempRegistry() { ::unsetenv("IOKIT_REGISTRY_DIR"); }
    const std::string& dir() const { return mDir; }
    std::string path(const std::string& file) const { return mDir + "/" + file; }

private:
    testsupport::TempDir mFolder{"iokit-test"};
    std::string mDir = mFolder.str();
};

class FakeDriver : public iokit::ServiceHandler {
public:
    using MethodFn =
        std::function<iokit::MethodOutcome(const iokit::CallFrame&, iokit::ReplyFrame&)>;

    explicit FakeDriver(std::string className) : service(std::move(className), *this) {}
    ~FakeDriver() override { service.stop(); }

    // Registers in the current registry folder; false when that fails.
    bool start() {
        std::string error;
        return service.start(error);
    }

    kern_return_t openUserClient(const iokit::OpenFrame& open) override {
        std::lock_guard<std::mutex> guard(lock);
        opens.push_back(open);
        return openResult;
    }

    iokit::MethodOutcome callMethod(const iokit::CallFrame& call,
                                    iokit::ReplyFrame& reply) override {
        {
            std::lock_guard<std::mutex> guard(lock);
            calls.push_back(call);
        }
        if (onMethod)
            return onMethod(call, reply);
        return iokit::MethodOutcome::reply;
    }

    std::vector<uint32_t> selectors() {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<uint32_t> s;
        for (auto& c : calls)
            s.push_back(c.selector);
        return s;
    }

    size_t openCount() {
        std::lock_guard<std::mutex> guard(lock);
        return opens.size();
    }

    iokit::DriverService service;
    kern_return_t openResult = KERN_SUCCESS;
    MethodFn onMethod;
    std::mutex lock;
    std::vector<iokit::OpenFrame> opens;
    std::vector<iokit::CallFrame> calls;
};

// Ends the test program when something hangs past its time, so that a hang fails at
// once rather than at the test runner's limit.
class Watchdog {
public:
    explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
    ~Watchdog() { ::alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
};

// Opens the first service of the class, as a program does.
inline kern_return_t openService(const char* className, io_connect_t& connect, uint32_t type = 0) {
    mach_port_t master = 0;
    kern_return_t r = IOMasterPort(MACH_PORT_NULL, &master);
    if (r != KERN_SUCCESS)
        return r;
    io_iterator_t iterator = 0;
    r = IOServiceGetMatchingServices(master, IOServiceMatching(className), &iterator);
    if (r != KERN_SUCCESS)
        return r;
    io_service_t service = IOIteratorNext(iterator);
    IOObjectRelease(iterator);
    if (!service)
        return 2;
    r = IOServiceOpen(service, mach_task_self(), type, &connect);
    IOObjectRelease(service);
    return r;
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How many file descriptors the process has open.
inline int openFdCount() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++n;
        ::closedir(d);
    }
    return n;
}

// Whether the count comes back to `expected` within a second: in-process services close
// their side of a connection on their own thread, a moment after the client.
inline bool fdCountReturnsTo(int expected) {
    for (int i = 0; i < 100; ++i) {
        if (openFdCount() == expected)
            return true;
        ::usleep(10000);
    }
    return false;
}

} // namespace testing_iokit
