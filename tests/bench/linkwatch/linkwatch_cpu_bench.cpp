// linkwatch's cost while it watches a line: the share of one core it uses and its peak
// resident memory, with the ATM statistics page shown and the line up (cells moving, so
// every poll redraws), against the same program on a page that is not polled.
#include "LinkwatchProcess.h"
#include "ModemFake.h"

#include <LinkwatchIds.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using lwtest::json;

// A line in showtime whose cell counters move at every poll.
class MovingModem : public lwtest::ModemFake {
public:
    MovingModem() {
        setByte(4, 2);
        setLineStatus(256, 32, 2);
        setCounters({{10, 3}});
    }
    iokit::MethodOutcome callMethod(const iokit::CallFrame& call,
                                    iokit::ReplyFrame& reply) override {
        const auto& in = call.structureInput;
        if (call.selector == 2 && in.size() >= 8 && ((in[4] << 8) | in[5]) == 769)
            setLong(769, ++mCells);
        return ModemFake::callMethod(call, reply);
    }

private:
    uint32_t mCells = 0;
};

// CPU seconds (user and system) that a process has used.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoul(field);
        if (i == 15) {
            stime = std::stoul(field);
            break;
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Peak resident memory in MiB.
double peakRssMiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return -1;
}

struct Figures {
    double cpuShare;
    double rssMiB;
    size_t polls;
};

Figures watch(int tab, int seconds) {
    lwtest::TempDir registry("lw-bench");
    MovingModem modem;
    if (!modem.start(registry.path())) {
        std::fprintf(stderr, "cannot register the modem\n");
        std::exit(1);
    }
    lwtest::LinkwatchProcess app(registry.path());
    if (!app.connect()) {
        std::fprintf(stderr, "linkwatch did not start\n");
        std::exit(1);
    }
    app.request(lwtest::controlOne());
    app.request({{"cmd", "click"}, {"pane", LinkwatchIds::kPaneTabs}, {"tab", tab}});

    // Start measuring once the page is built and settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    size_t firstQueries = modem.queryCount();
    double cpu0 = cpuSeconds(app.pid());
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double cpu1 = cpuSeconds(app.pid());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    Figures f{(cpu1 - cpu0) / wall, peakRssMiB(app.pid()),
              (modem.queryCount() - firstQueries) / 10};
    app.request({{"cmd", "menu"}, {"command", 10}});
    app.waitExit();
    return f;
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, std::atoi(argv[i + 1]));

    Figures atm = watch(4, seconds);
    Figures idle = watch(2, seconds);

    std::printf("linkwatch over %d s, ATM statistics page, line up, %zu polls:\n", seconds,
                atm.polls);
    std::printf("  CPU %.3f%% of one core (target under 1%%: %.2f of the target)\n",
                100 * atm.cpuShare, 100 * atm.cpuShare / 1.0);
    std::printf("  peak RSS %.1f MiB (target under 40 MB: %.2f of the target)\n", atm.rssMiB,
                atm.rssMiB * 1.048576 / 40.0);
    std::printf("same program on a page that is not polled: CPU %.3f%%, peak RSS %.1f MiB\n",
                100 * idle.cpuShare, idle.rssMiB);
    if (idle.cpuShare > 0)
        std::printf("  polling costs %.2fx the CPU of the idle program\n",
                    atm.cpuShare / idle.cpuShare);
    return 0;
}
