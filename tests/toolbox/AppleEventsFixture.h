// A private Apple-events folder per test, and listeners in child processes that can carry
// another command name or run as another user.
#pragma once

#include "TempDir.h"

#include <AEWire.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fixture {

// The folder itself is left for the first receiver to make, as a real one would.
class EventsDir : public ::testing::Test {
protected:
    void SetUp() override {
        root = sandbox.str();
        dir = root + "/events";
        setenv("APPLE_EVENTS_DIR", dir.c_str(), 1);
    }
    void TearDown() override { unsetenv("APPLE_EVENTS_DIR"); }
    // Listeners may run as another user: it must reach the folder.
    testsupport::TempDir sandbox{"aevt-test", 0755, testsupport::TempDir::Reach::everyone};
    std::string root;
    std::string dir;
};

// What a child took off its socket: class, ID, return ID and send mode of each event.
struct Taken {
    UInt32 eventClass, eventID, returnID, sendMode;
};

inline bool readFor(int fd, void* data, size_t size, int timeoutMs) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) <= 0)
            return false;
        ssize_t n = read(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

class ListenerChild {
public:
    struct Options {
        const char* name = nullptr; // the command name to take
        uid_t uid = 0;              // 0: stay as we are
        OSType signature = 0;       // 0: listen on the pid's socket
    };

    explicit ListenerChild(const Options& options) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0)
            return;
        mPid = fork();
        if (mPid == 0) {
            close(up[0]);
            close(down[1]);
            run(options, up[1], down[0]);
        }
        close(up[1]);
        close(down[0]);
        mFromChild = up[0];
        mToChild = down[1];
        char ready = 0;
        mListening = readFor(mFromChild, &ready, 1, 10000) && ready == 1;
    }

    ListenerChild(const ListenerChild&) = delete;
    ListenerChild& operator=(const ListenerChild&) = delete;

    ~ListenerChild() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        close(mFromChild);
        close(mToChild);
    }

    bool listening() const { return mListening; }
    pid_t pid() const { return mPid; }
    ProcessSerialNumber psn() const { return {0, UInt32(mPid)}; }

    // Everything that has arrived by now (the events sent are already in the socket).
    std::vector<Taken> collect() {
        std::vector<Taken> taken;
        char go = 1;
        UInt32 count = 0;
        if (write(mToChild, &go, 1) != 1 || !readFor(mFromChild, &count, sizeof count, 10000)) {
            ADD_FAILURE() << "listener " << mPid << " did not answer";
            return taken;
        }
        taken.resize(count);
        if (count && !readFor(mFromChild, taken.data(), count * sizeof(Taken), 10000))
            ADD_FAILURE() << "listener " << mPid << " answered in part";
        return taken;
    }

private:
    [[noreturn]] static void run(const Options& o, int up, int down) {
        if (o.name)
            prctl(PR_SET_NAME, o.name);
        if (o.uid && (setgid(o.uid) != 0 || setuid(o.uid) != 0))
            _exit(1);
        auto receiver = o.signature ? aewire::Receiver::forSignature(o.signature)
                                    : aewire::Receiver::forProcess();
        char ready = receiver ? 1 : 0;
        if (write(up, &ready, 1) != 1 || !receiver)
            _exit(1);
        char go;
        if (!readFor(down, &go, 1, 60000))
            _exit(1);
        std::vector<Taken> taken;
        while (auto e = receiver->next(200))
            taken.push_back({e->eventClass, e->eventID, UInt32(e->returnID), UInt32(e->sendMode)});
        UInt32 count = UInt32(taken.size());
        if (write(up, &count, sizeof count) != sizeof count)
            _exit(1);
        if (count && write(up, taken.data(), count * sizeof(Taken)) < 0)
            _exit(1);
        _exit(0);
    }

    pid_t mPid = -1;
    int mFromChild = -1;
    int mToChild = -1;
    bool mListening = false;
};

} // namespace fixture
