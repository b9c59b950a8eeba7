// One management request to a driver registered under the fourth class name (four
// registry lookups, open, methods 0, 2 and 1, close) against a bare baseline measured in
// the same run: connect, three small round trips and close on a Unix socket.
#include "TempDir.h"

#include <DriverService.h>
#include <LineRecords.h>
#include <ManagementRequests.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

class MinimalModem : public iokit::ServiceHandler {
public:
    iokit::MethodOutcome callMethod(const iokit::CallFrame& call,
                                    iokit::ReplyFrame& reply) override {
        if (call.selector == 2) {
            reply.structureOutput.assign(4096, 0);
            reply.structureOutput[7] = 1; // dataLength 1: state 2
            reply.structureOutput[8] = 2;
        }
        return iokit::MethodOutcome::reply;
    }
};

std::string gDir;

// Standard output goes to /dev/null while requests print their connection lines.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        mSaved = ::dup(1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        ::dup2(mSaved, 1);
        ::close(mSaved);
    }

private:
    int mSaved;
};

void BM_RequestToFourthClassName(benchmark::State& state) {
    MinimalModem modem;
    iokit::DriverService service("com_brellwick_kemuusb", modem);
    std::string error;
    if (!service.start(gDir, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    QuietStdout quiet;
    tDSL_STATUS status{};
    for (auto _ : state) {
        if (GetDslStatusParam1(&status, 1, 2, 4) != 1) {
            state.SkipWithError("request failed");
            break;
        }
    }
    service.stop();
}
BENCHMARK(BM_RequestToFourthClassName)->UseRealTime()->MinTime(1.0);

// A bare echo server on a Unix socket: answers every message with `answer` bytes.
class BareServer {
public:
    explicit BareServer(const std::string& path) : mPath(path) {
        mListener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        ::unlink(path.c_str());
        ok = ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(mListener, 64) == 0;
        mThread = std::thread([this] { serve(); });
    }
    ~BareServer() {
        ::shutdown(mListener, SHUT_RDWR);
        mThread.join();
        ::close(mListener);
        ::unlink(mPath.c_str());
    }
    // Message sizes of one connection, in order: what the client sends, what comes back.
    std::vector<std::pair<size_t, size_t>> exchanges;
    sockaddr_un address{};
    bool ok = false;

private:
    void serve() {
        std::vector<char> buf(8192);
        for (;;) {
            int c = ::accept(mListener, nullptr, nullptr);
            if (c < 0)
                return;
            for (auto [in, out] : exchanges) {
                if (!readAll(c, buf.data(), in) || ::write(c, buf.data(), out) != ssize_t(out))
                    break;
            }
            readAll(c, buf.data(), 1); // the client's close
            ::close(c);
        }
    }
    static bool readAll(int fd, char* p, size_t n) {
        while (n > 0) {
            ssize_t got = ::read(fd, p, n);
            if (got <= 0)
                return false;
            p += got;
            n -= size_t(got);
        }
        return true;
    }

    std::string mPath;
    int mListener;
    std::thread mThread;
};

// One connection to the bare server: connect, the exchanges in order, close.
bool bareOnce(const BareServer& server, const std::vector<std::pair<size_t, size_t>>& exchanges,
              std::vector<char>& message, std::vector<char>& answer) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&server.address), sizeof server.address) !=
        0) {
        ::close(fd);
        return false;
    }
    for (auto [in, out] : exchanges) {
        if (::write(fd, message.data(), in) != ssize_t(in)) {
            ::close(fd);
            return false;
        }
        size_t got = 0;
        while (got < out) {
            ssize_t n = ::read(fd, answer.data() + got, out - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
    }
    ::close(fd);
    return true;
}

void runBare(benchmark::State& state, const std::vector<std::pair<size_t, size_t>>& exchanges) {
    BareServer server(gDir + "/baseline.sock");
    server.exchanges = exchanges;
    if (!server.ok) {
        state.SkipWithError("cannot listen");
        return;
    }
    std::vector<char> message(8192), answer(8192);
    for (auto _ : state) {
        if (!bareOnce(server, exchanges, message, answer)) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
}

// The baseline: connect, three small round trips, close; and the request's own traffic:
// the open, method 0, the two 4096-byte messages of method 2 and method 1.
const std::vector<std::pair<size_t, size_t>> kBaseline = {{16, 4}, {16, 4}, {16, 4}};
const std::vector<std::pair<size_t, size_t>> kSameTraffic = {
    {16, 4}, {20, 12}, {4116, 4108}, {20, 12}};

// The baseline.
void BM_BareSocketBaseline(benchmark::State& state) {
    runBare(state, kBaseline);
}
BENCHMARK(BM_BareSocketBaseline)->UseRealTime()->MinTime(1.0);

// For comparison, the request's own traffic on a bare socket.
void BM_BareSocketSameTraffic(benchmark::State& state) {
    runBare(state, kSameTraffic);
}
BENCHMARK(BM_BareSocketSameTraffic)->UseRealTime()->MinTime(1.0);

struct Ratios {
    double request = 0;     // the request over the baseline
    double sameTraffic = 0; // the request's own traffic on a bare socket over the baseline
};

// The request, the baseline and the request's traffic on a bare socket in alternating
// short batches, so that a change of load on the machine falls on all alike: the medians
// of the batch ratios. Threads started here inherit the caller's CPU affinity.
Ratios interleavedRatios(int rounds, int batch) {
    MinimalModem modem;
    iokit::DriverService service("com_brellwick_kemuusb", modem);
    std::string error;
    BareServer baseline(gDir + "/baseline.sock");
    BareServer same(gDir + "/same.sock");
    baseline.exchanges = kBaseline;
    same.exchanges = kSameTraffic;
    if (!baseline.ok || !same.ok || !service.start(gDir, error))
        return {};
    std::vector<char> message(8192), answer(8192);
    std::vector<double> requestRatios, sameRatios;
    bool ok = true;
    {
        QuietStdout quiet;
        tDSL_STATUS status{};
        auto batchTime = [&](auto&& once) {
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < batch; ++i)
                ok = once() && ok;
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        auto request = [&] { return GetDslStatusParam1(&status, 1, 2, 4) == 1; };
        auto bare = [&] { return bareOnce(baseline, kBaseline, message, answer); };
        auto sameTraffic = [&] { return bareOnce(same, kSameTraffic, message, answer); };
        batchTime(request); // warm every path up
        batchTime(bare);
        batchTime(sameTraffic);
        for (int r = 0; r < rounds && ok; ++r) {
            double t = batchTime(request);
            double b = batchTime(bare);
            requestRatios.push_back(t / b);
            sameRatios.push_back(batchTime(sameTraffic) / b);
        }
    }
    service.stop();
    if (!ok || requestRatios.empty())
        return {};
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {median(requestRatios), median(sameRatios)};
}

// The same on one CPU: no wake-up crosses processors, so the figures count the work of
// both sides and not how the host schedules a virtual machine's processors.
Ratios pinnedRatios(int rounds, int batch) {
    cpu_set_t saved;
    if (::sched_getaffinity(0, sizeof saved, &saved) != 0)
        return {};
    cpu_set_t one;
    CPU_ZERO(&one);
    int cpu = ::sched_getcpu();
    CPU_SET(cpu < 0 ? 0 : cpu, &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0)
        return {};
    Ratios r = interleavedRatios(rounds, batch);
    ::sched_setaffinity(0, sizeof saved, &saved);
    return r;
}

// Keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (!r.error_occurred && r.iterations > 0)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    testsupport::TempDir sandbox("iokit-bench");
    gDir = sandbox.str();
    ::setenv("IOKIT_REGISTRY_DIR", gDir.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Ratios interleaved = interleavedRatios(200, 20);
    Ratios pinned = pinnedRatios(200, 20);

    auto time = [&](const char* name) {
        auto it = reporter.times.find(std::string(name) + "/min_time:1.000/real_time");
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    double request = time("BM_RequestToFourthClassName");
    double baseline = time("BM_BareSocketBaseline");
    double sameTraffic = time("BM_BareSocketSameTraffic");
    if (request > 0 && baseline > 0)
        std::printf("ratio request / bare socket baseline: %.2f (target at most 1.50)\n",
                    request / baseline);
    if (request > 0 && sameTraffic > 0)
        std::printf("ratio request / its own traffic on a bare socket: %.2f\n",
                    request / sameTraffic);
    auto report = [](const char* how, const Ratios& r) {
        if (r.request > 0)
            std::printf("%s: request / baseline %.2f (target at most 1.50), its own traffic on a "
                        "bare socket / baseline %.2f\n",
                        how, r.request, r.sameTraffic);
    };
    report("interleaved batches (medians)", interleaved);
    report("interleaved batches on one CPU (medians)", pinned);
    return 0;
}
