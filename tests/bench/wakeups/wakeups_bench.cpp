// How often the programs wake up while they only wait, and what that costs. linkwatch
// runs headless against modemsim with the line up and shows each of its five pages in
// turn; the Installer shows its welcome panel. Over an interval per page, with nobody
// talking to the automation socket, it reads from /proc:
//   wake-ups: the voluntary context switches of all the process's threads;
//   CPU:      utime + stime of the process (and the on-CPU time that schedstat counts
//             in nanoseconds, which resolves what a clock tick cannot);
//   memory:   VmRSS at the end of the interval.
// A polled page must wake no more than its poll needs (four blocking round trips per
// driver request, counted from linkwatch's own output) plus once a second; a page that
// is not polled, and the Installer, at most once a second.
#include "AppDriver.h"
#include "LinkwatchProcess.h"
#include "ModemsimProcess.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lwtest::json;
using Clock = std::chrono::steady_clock;

constexpr double kRoundTripsPerRequest = 4; // open, then methods 0, 2 and 1
constexpr double kSpareWakeupsPerSecond = 1;
constexpr double kCpuTargetPercent = 0.1;
constexpr double kRssTargetMiB = 10.0 / 1.048576; // 10 MB

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The number after `key` in a /proc status text, or -1.
long long statusField(const std::string& text, const char* key) {
    size_t at = text.find(std::string("\n") + key);
    if (at == std::string::npos)
        return -1;
    return std::strtoll(text.c_str() + at + 1 + std::strlen(key), nullptr, 10);
}

struct Sample {
    Clock::time_point when;
    long long switches = 0; // voluntary, all threads
    double cpuSeconds = 0;  // utime + stime
    double runNs = 0;       // schedstat, all threads
    double rssMiB = 0;
};

Sample sample(pid_t pid) {
    Sample s;
    s.when = Clock::now();
    std::string dir = "/proc/" + std::to_string(pid);
    if (DIR* d = ::opendir((dir + "/task").c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            std::string task = dir + "/task/" + e->d_name;
            long long v = statusField(readAll(task + "/status"), "voluntary_ctxt_switches:");
            if (v > 0)
                s.switches += v;
            s.runNs += std::strtod(readAll(task + "/schedstat").c_str(), nullptr);
        }
        ::closedir(d);
    }
    std::string stat = readAll(dir + "/stat");
    size_t close = stat.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        unsigned long long ticks = 0;
        for (int i = 3; fields >> field && i <= 15; ++i)
            if (i == 14 || i == 15)
                ticks += std::stoull(field);
        s.cpuSeconds = double(ticks) / double(::sysconf(_SC_CLK_TCK));
    }
    s.rssMiB = double(statusField(readAll(dir + "/status"), "VmRSS:")) / 1024.0;
    return s;
}

struct Figures {
    std::string what;
    double seconds = 0;
    double wakeupsPerSecond = 0;
    double cpuPercent = 0;    // from utime + stime
    double runCpuPercent = 0; // from schedstat
    double rssMiB = 0;
    double requestsPerSecond = 0;
    bool polled = false;
    bool cpuTarget = false; // whether the CPU target applies to this page
};

Figures measure(const std::string& what, pid_t pid, int seconds,
                const std::function<size_t()>& requests = {}) {
    size_t r0 = requests ? requests() : 0;
    Sample a = sample(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    Sample b = sample(pid);
    size_t r1 = requests ? requests() : 0;
    Figures f;
    f.what = what;
    f.seconds = std::chrono::duration<double>(b.when - a.when).count();
    f.wakeupsPerSecond = double(b.switches - a.switches) / f.seconds;
    f.cpuPercent = 100 * (b.cpuSeconds - a.cpuSeconds) / f.seconds;
    f.runCpuPercent = 100 * (b.runNs - a.runNs) / 1e9 / f.seconds;
    f.rssMiB = b.rssMiB;
    f.requestsPerSecond = double(r1 - r0) / f.seconds;
    return f;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "wakeups_bench: %s\n", what);
    std::exit(1);
}

std::vector<Figures> linkwatchPages(int seconds) {
    lwtest::TempDir root("lw-wakeups");
    std::string registry = root.path() + "/registry";
    fs::create_directories(registry);
    // A line in showtime from the start.
    lwtest::Modemsim sim(root.path(), registry,
                         R"({"line": {"idleMs": 0, "handshakeMs": 0, "trainingMs": 0}})");
    if (!sim.ready())
        fail("modemsim did not start");
    lwtest::LinkwatchProcess app(registry);
    if (!app.connect())
        fail("linkwatch did not start");
    if (!app.waitFor([&] { return app.text(1006) == "Showtime"; }))
        fail("the line did not come up");
    app.request(lwtest::controlOne());

    struct Page {
        int tab;
        const char* name;
        bool polled;
    };
    const Page pages[] = {{1, "DSL status", true},
                          {2, "System Info", false},
                          {3, "Configuration", false},
                          {4, "ATM statistics", true},
                          {5, "advanced DSL", true}};
    auto requests = [&] { return countOf(app.output(), "kMyUserClientOpen was successful."); };
    std::vector<Figures> all;
    for (const Page& p : pages) {
        if (!app.request({{"cmd", "click"}, {"pane", "SMPT"}, {"tab", p.tab}}).value("ok", false))
            fail("the tab could not be clicked");
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the build settles
        Figures f = measure(std::string("linkwatch, ") + p.name, app.pid(), seconds, requests);
        f.polled = p.polled;
        f.cpuTarget = p.tab == 4;
        all.push_back(f);
    }
    app.request({{"cmd", "menu"}, {"command", 10}});
    app.waitExit();
    return all;
}

Figures installerWelcome(int seconds) {
    lwtest::TempDir root("inst-wakeups");
    fs::path sysroot = fs::path(root.path()) / "root";
    fs::create_directories(sysroot / "tmp");
    fs::create_directories(sysroot / "System/Library/Extensions");
    fs::create_directories(sysroot / "Library/Modem Scripts");
    fs::create_directories(fs::path(root.path()) / "events");
    fs::create_directories(fs::path(root.path()) / "Desktop");
    ::setenv("TOOLBOX_ROOT", sysroot.c_str(), 1);
    ::setenv("APPLE_EVENTS_DIR", (fs::path(root.path()) / "events").c_str(), 1);
    ::setenv("XDG_DESKTOP_DIR", (fs::path(root.path()) / "Desktop").c_str(), 1);
    testapp::App app(std::string(INSTALLER_BUNDLE) + "/Contents/MacOS/Installer");
    testapp::Connection conn(app.SocketPath());
    auto end = Clock::now() + std::chrono::seconds(20);
    while (conn.Ask({{"cmd", "dump"}})["windows"].empty()) {
        if (Clock::now() > end)
            fail("the Installer showed no window");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Figures f = measure("Installer, welcome panel", app.Pid(), seconds);
    f.cpuTarget = true;
    conn.Send({{"cmd", "menu"}, {"command", 10}});
    app.WaitExit();
    return f;
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, std::atoi(argv[i + 1]));

    std::vector<Figures> all = linkwatchPages(seconds);
    all.push_back(installerWelcome(seconds));

    std::printf("Wake-ups (voluntary context switches of all threads), CPU and resident memory\n"
                "while waiting, %d s per page; each target's ratio in brackets (at most 1.00):\n",
                seconds);
    for (const Figures& f : all) {
        double wakeTarget = kSpareWakeupsPerSecond;
        if (f.polled)
            wakeTarget += f.requestsPerSecond * kRoundTripsPerRequest;
        std::printf("%s:\n", f.what.c_str());
        if (f.polled)
            std::printf("  %.2f driver requests/s, the poll's own wake-ups %.2f/s\n",
                        f.requestsPerSecond, f.requestsPerSecond * kRoundTripsPerRequest);
        std::printf("  wake-ups %.2f/s (target %.2f/s: [%.2f])\n", f.wakeupsPerSecond, wakeTarget,
                    f.wakeupsPerSecond / wakeTarget);
        std::printf("  CPU %.3f%% of one core by utime+stime, %.4f%% on-CPU by schedstat",
                    f.cpuPercent, f.runCpuPercent);
        if (f.cpuTarget)
            std::printf(" (target %.1f%%: [%.2f])", kCpuTargetPercent,
                        f.cpuPercent / kCpuTargetPercent);
        std::printf("\n  RSS %.1f MiB (target under 10 MB: [%.2f])\n", f.rssMiB,
                    f.rssMiB / kRssTargetMiB);
    }
    return 0;
}
