/*
 * Starts the program with a rebuilt environment and talks to it over a Unix socket, one JSON
 * object per line in each direction. The socket lies in the private automation folder and is named
 * after the child's pid, so connect() has to succeed before request() and what builds on it:
 * dump(), pane() and text(). The end of the child is noticed in running(), which reaps it and
 * keeps the status for waitExit() and the destructor.
 */
#include "LinkwatchProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace lwtest {

LinkwatchProcess::LinkwatchProcess(const std::string& registryDir,
                                   const std::vector<std::string>& extraEnv,
                                   const std::string& exePath)
    : mAutomation("lw-auto") {
    mOutputPath = mAutomation.path() + "/stdout.txt";

    std::vector<std::string> env;
    // Settings inherited from the test's own environment are dropped, so they can't compete with
    // the entries added below.
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        for (const char* drop : {"IOKIT_REGISTRY_DIR=", "PP_DISPLAY=", "PP_AUTOMATION_DIR="})
            if (entry.rfind(drop, 0) == 0)
                entry.clear();
        if (!entry.empty())
            env.push_back(entry);
    }
    env.push_back("IOKIT_REGISTRY_DIR=" + registryDir);
    env.push_back("PP_AUTOMATION_DIR=" + mAutomation.path());
    // An extra entry may choose the display; otherwise the program runs headless.
    bool displayGiven = false;
    for (const std::string& e : extraEnv)
        displayGiven |= e.rfind("PP_DISPLAY=", 0) == 0;
    if (!displayGiven)
        env.push_back("PP_DISPLAY=headless");
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());

    // These pointers lead into the strings of env, which must not change from here on. The array
    // is made before the fork, so the child has little left to do but exec.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string exe = exePath.empty() ? std::string(LINKWATCH_EXE) : exePath;
    mPid = ::fork();
    // The child sends its standard output to the file that output() reads. The _exit is reached
    // just when execve fails, and it skips the exit handlers inherited from the test.
    if (mPid == 0) {
        int out = ::open(mOutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::close(out);
        }
        char* argv[] = {exe.data(), nullptr};
        ::execve(exe.c_str(), argv, envp.data());
        ::_exit(127);
    }
}

// A child that was already reaped is left alone, since its pid may belong to another process by
// now. This body runs before mAutomation is destroyed, so the child is gone when its folder is
// removed.
LinkwatchProcess::~LinkwatchProcess() {
    if (mFd >= 0)
        ::close(mFd);
    if (mPid > 0 && !mExited) {
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
    }
}

bool LinkwatchProcess::connect(std::chrono::milliseconds timeout) {
    std::string path = mAutomation.path() + "/" + std::to_string(mPid) + ".sock";
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            mFd = fd;
            return true;
        }
        ::close(fd);
        // A program that has already ended will not listen any more, so the rest of the timeout is
        // not waited out.
        if (!running())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void LinkwatchProcess::answerWithin(std::chrono::milliseconds limit) {
    // 2500 ms becomes 2 s and 500000 µs. A limit of zero would mean waiting without end.
    timeval tv{time_t(limit.count() / 1000), suseconds_t(limit.count() % 1000 * 1000)};
    ::setsockopt(mFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

json LinkwatchProcess::request(const json& req) {
    if (mFd < 0)
        throw std::runtime_error("not connected");
    std::string line = req.dump() + "\n";
    if (::send(mFd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
        return json{{"ok", false}, {"error", "send failed"}};
    for (;;) {
        // The buffer is searched before reading, because an earlier recv may have brought bytes
        // beyond its own line.
        size_t nl = mBuffer.find('\n');
        if (nl != std::string::npos) {
            std::string answer = mBuffer.substr(0, nl);
            mBuffer.erase(0, nl + 1);
            return json::parse(answer);
        }
        char chunk[65536];
        ssize_t n = ::recv(mFd, chunk, sizeof chunk, 0);
        // A timeout set by answerWithin() ends here too, with the same error text as a closed
        // connection.
        if (n <= 0)
            return json{{"ok", false}, {"error", "connection closed"}};
        mBuffer.append(chunk, size_t(n));
    }
}

namespace {
// Searches depth first and gives null when no pane matches; a pane without an ID counts as 0.
json findPane(const json& panes, int64_t id) {
    for (const json& p : panes) {
        if (p.value("id", int64_t(0)) == id)
            return p;
        if (p.contains("children")) {
            json found = findPane(p["children"], id);
            if (!found.is_null())
                return found;
        }
    }
    return nullptr;
}

// Takes a number as it is, or packs four characters with the first one highest: "abcd" gives
// 0x61626364. A string must have at least four characters.
int64_t paneNumber(const json& id) {
    if (id.is_number())
        return id.get<int64_t>();
    std::string s = id.get<std::string>();
    return (int64_t(uint8_t(s[0])) << 24) | (uint8_t(s[1]) << 16) | (uint8_t(s[2]) << 8) |
           uint8_t(s[3]);
}
} // namespace

json LinkwatchProcess::pane(const json& paneId) {
    json d = dump();
    if (!d.value("ok", false) || d["windows"].empty())
        return nullptr;
    return findPane(d["windows"][0]["panes"], paneNumber(paneId));
}

std::string LinkwatchProcess::text(const json& paneId) {
    json p = pane(paneId);
    return p.is_null() ? std::string("<no pane>") : p.value("text", std::string());
}

bool LinkwatchProcess::waitFor(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Asked before the clock is looked at, so the condition is tested at least once even with
        // a zero timeout.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool LinkwatchProcess::running() {
    if (mExited)
        return false;
    // Succeeds once per child; mExited keeps later calls from waiting on a pid that is already
    // reaped.
    if (::waitpid(mPid, &mStatus, WNOHANG) == mPid)
        mExited = true;
    return !mExited;
}

int LinkwatchProcess::waitExit(std::chrono::milliseconds timeout) {
    if (!waitFor([&] { return !running(); }, timeout))
        return -1;
    // An exit code is passed on as it is; death by signal 9 gives 128 + 9 = 137.
    return WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : 128 + WTERMSIG(mStatus);
}

std::string LinkwatchProcess::output() const {
    std::ifstream in(mOutputPath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

json controlOne(bool repeat) {
    return {{"cmd", "key"}, {"char", "1"}, {"modifiers", {"control"}}, {"repeat", repeat}};
}

} // namespace lwtest
