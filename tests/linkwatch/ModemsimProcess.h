// modemsim (MODEMSIM_EXE) as a child process for the tests and benchmarks that run
// linkwatch against it.
#pragma once

#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace lwtest {

// modemsim as a child process, registered in `registry`, until the object goes.
class Modemsim {
public:
    Modemsim(const std::string& dir, const std::string& registry, const std::string& scenario) {
        std::string file = dir + "/scenario.json";
        std::ofstream(file) << scenario;
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        mPid = ::fork();
        if (mPid == 0) {
            ::dup2(ready[1], STDOUT_FILENO);
            ::close(ready[0]);
            ::setenv("IOKIT_REGISTRY_DIR", registry.c_str(), 1);
            ::execl(MODEMSIM_EXE, MODEMSIM_EXE, "--scenario", file.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(ready[1]);
        char buffer[512];
        ssize_t n = ::read(ready[0], buffer, sizeof buffer - 1);
        mReady = n > 0 && std::string(buffer, size_t(n)).rfind("modemsim ready: ", 0) == 0;
        ::close(ready[0]);
    }
    ~Modemsim() {
        if (mPid > 0) {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    bool ready() const { return mReady; }

private:
    pid_t mPid = -1;
    bool mReady = false;
};

} // namespace lwtest
