// Runs linkwatch as a child process against a private registry and drives it through
// its automation socket.
#pragma once

#include "TempDir.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

namespace lwtest {

using nlohmann::json;

// A private folder, removed with everything in it at the end; its path as a string.
class TempDir : public testsupport::TempDir {
public:
    explicit TempDir(const char* prefix) : testsupport::TempDir(prefix), mPath(str()) {}
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

class LinkwatchProcess {
public:
    // Starts the program with the given registry folder; extra environment as NAME=value;
    // another copy of the program when `exe` is given.
    explicit LinkwatchProcess(const std::string& registryDir,
                              const std::vector<std::string>& extraEnv = {},
                              const std::string& exe = {});
    ~LinkwatchProcess();

    // Connects once the program listens; false when it never does.
    bool connect(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    json request(const json& req);
    // From now on a request that is not answered within `limit` fails.
    void answerWithin(std::chrono::milliseconds limit);
    json dump() { return request({{"cmd", "dump"}}); }

    // The pane of the front window with this ID, or null.
    json pane(const json& paneId);
    std::string text(const json& paneId);

    // Waits until `done` holds or the time is up; returns its last answer.
    bool waitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(6));

    // Waits for the program to end; its exit status, or -1 when it did not end in time.
    int waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool running();

    // What the program wrote to standard output so far.
    std::string output() const;
    const std::string& automationDir() const { return mAutomation.path(); }
    pid_t pid() const { return mPid; }

private:
    TempDir mAutomation;
    std::string mOutputPath;
    pid_t mPid = -1;
    int mFd = -1;
    std::string mBuffer;
    bool mExited = false;
    int mStatus = 0;
};

// 0x31 with Control, as a person presses Control-1.
json controlOne(bool repeat = false);

} // namespace lwtest
