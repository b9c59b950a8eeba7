// One management request to a driver registered under the fourth class name (four
// registry lookups, open, methods 0, 2 and 1, close) against a bare baseline measured in
// the same run: connect, three small round trips and close on a Unix socket.
#include <DriverService.h>
#include <LineRecords.h>
#include <ManagementRequests.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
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

void BM_BareSocketBaseline(benchmark::State& state) {
    std::string path = gDir + "/baseline.sock";
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ::unlink(path.c_str());
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0) {
        state.SkipWithError("cannot listen");
        return;
    }
    std::thread server([listener] {
        for (;;) {
            int c = ::accept(listener, nullptr, nullptr);
            if (c < 0)
                return;
            char buf[64];
            ssize_t n;
            while ((n = ::read(c, buf, sizeof buf)) > 0)
                if (::write(c, buf, 4) != 4)
                    break;
            ::close(c);
        }
    });
    char message[16] = {}, answer[4];
    for (auto _ : state) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            state.SkipWithError("cannot connect");
            ::close(fd);
            break;
        }
        for (int i = 0; i < 3; ++i) {
            if (::write(fd, message, sizeof message) != sizeof message ||
                ::read(fd, answer, sizeof answer) != sizeof answer) {
                state.SkipWithError("round trip failed");
                break;
            }
        }
        ::close(fd);
    }
    ::shutdown(listener, SHUT_RDWR);
    server.join();
    ::close(listener);
    ::unlink(path.c_str());
}
BENCHMARK(BM_BareSocketBaseline)->UseRealTime()->MinTime(1.0);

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
    char dir[] = "/tmp/iokit-bench-XXXXXX";
    if (!::mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    gDir = dir;
    ::setenv("IOKIT_REGISTRY_DIR", dir, 1);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(gDir);

    auto request = reporter.times.find("BM_RequestToFourthClassName/min_time:1.000/real_time");
    auto baseline = reporter.times.find("BM_BareSocketBaseline/min_time:1.000/real_time");
    if (request != reporter.times.end() && baseline != reporter.times.end())
        std::printf("ratio request / bare socket baseline: %.2f (target at most 1.50)\n",
                    request->second / baseline->second);
    return 0;
}
