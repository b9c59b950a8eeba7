// Starts a framework program headless with automation on, and talks to its socket.
#pragma once

#include "TempDir.h"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testapp {

class Connection {
public:
    explicit Connection(const std::string& inPath) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", inPath.c_str());
        // A program under a sanitizer may take a while to start listening.
        for (int attempt = 0;; ++attempt) {
            mFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
                break;
            ::close(mFd);
            if (attempt == 1000)
                throw std::runtime_error("cannot connect to " + inPath);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        timeval tv{10, 0}; // no test waits this long for an answer
        ::setsockopt(mFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Connection() { ::close(mFd); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Send(const nlohmann::json& inRequest) { SendText(inRequest.dump() + "\n"); }
    // Writes the whole text, waiting for room as long as it takes.
    void SendText(const std::string& inText) {
        for (size_t done = 0; done < inText.size();) {
            ssize_t n = ::send(mFd, inText.data() + done, inText.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                throw std::runtime_error("send failed");
            done += size_t(n);
        }
    }
    int Fd() const { return mFd; }
    nlohmann::json Receive() {
        for (;;) {
            size_t nl = mBuffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = mBuffer.substr(0, nl);
                mBuffer.erase(0, nl + 1);
                return nlohmann::json::parse(line);
            }
            char buf[65536];
            ssize_t n = ::recv(mFd, buf, sizeof buf, 0);
            if (n <= 0)
                throw std::runtime_error("no answer");
            mBuffer.append(buf, size_t(n));
        }
    }
    nlohmann::json Ask(const nlohmann::json& inRequest) {
        Send(inRequest);
        return Receive();
    }

private:
    int mFd = -1;
    std::string mBuffer;
};

class App {
public:
    // `inArg0` is the program's argument 0 when it is not the path started.
    explicit App(const std::string& inExe, std::vector<std::string> inArgs = {},
                 const std::string& inArg0 = {}) {
        mPid = ::fork();
        if (mPid == 0) {
            ::setenv("PP_AUTOMATION_DIR", mDir.c_str(), 1);
            ::setenv("PP_DISPLAY", "headless", 1);
            std::vector<char*> argv{
                const_cast<char*>(inArg0.empty() ? inExe.c_str() : inArg0.c_str())};
            for (auto& a : inArgs)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(inExe.c_str(), argv.data());
            ::_exit(127);
        }
        mSocket = mDir + "/" + std::to_string(mPid) + ".sock";
        for (int i = 0; i < 1000 && !std::filesystem::exists(mSocket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~App() {
        if (mPid > 0 && !mExited) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    const std::string& SocketPath() const { return mSocket; }
    pid_t Pid() const { return mPid; }
    // Waits for the program to end; its exit status, or -1 on time-out.
    int WaitExit(int inMs = 5000) {
        for (int i = 0; i < inMs / 10; ++i) {
            int status = 0;
            if (::waitpid(mPid, &status, WNOHANG) == mPid) {
                mExited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    testsupport::TempDir mFolder{"pp-automation"};
    std::string mDir = mFolder.str();
    std::string mSocket;
    pid_t mPid = -1;
    bool mExited = false;
};

// The pane with an ID (a number) in a dump's pane tree, or null.
inline const nlohmann::json* FindPane(const nlohmann::json& inPanes, long long inID) {
    for (const auto& p : inPanes) {
        if (p["id"].get<long long>() == inID)
            return &p;
        if (const nlohmann::json* found = FindPane(p["children"], inID))
            return found;
    }
    return nullptr;
}

// The text of pane `id` in a dumped window, or a marker naming the missing pane.
inline std::string PaneText(const nlohmann::json& inWindow, long long inID) {
    const nlohmann::json* p = FindPane(inWindow["panes"], inID);
    return p ? (*p)["text"].get<std::string>() : "<no pane " + std::to_string(inID) + ">";
}

// Asks `done` every 20 ms until it holds or `inMs` have passed; whether it held.
inline bool WaitUntil(const std::function<bool()>& done, int inMs = 20000) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(inMs);;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline long long Code(const char (&s)[5]) {
    return (long long)((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
                       (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}

} // namespace testapp
