// An idle framework program: one window, the event loop waiting one tick at most,
// yielding at every event, and a thread that wakes every 2000 ms. Reports the CPU time
// it takes over its wall time, as a share of one core (target: under 1%).
#include <LApplication.h>
#include <LPanes.h>
#include <LThread.h>
#include <LWindow.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int gTurns = 0;

void Poller(LThread& inThread, void*) {
    for (;;) {
        ++gTurns;
        inThread.Sleep(2000);
    }
}

class Stopper : public LThread {
public:
    explicit Stopper(int inMs) : LThread(false), mMs(inMs) {}

protected:
    void* Run() override {
        Sleep(mMs);
        LApplication::GetApplication()->SendAEQuit();
        return nullptr;
    }
    int mMs;
};

void BM_IdleProgram(benchmark::State& state) {
    setenv("PP_DISPLAY", "headless", 0);
    const char* seconds = std::getenv("IDLE_BENCH_SECONDS");
    int ms = (seconds ? std::atoi(seconds) : 10) * 1000;
    for (auto _ : state) {
        if (LThread::GetMainThread() == nullptr)
            new UMainThread;
        LApplication app;
        app.SetSleepTime(1);
        app.AddAttachment(new LYieldAttachment(-1), nullptr, true);
        auto* window = new LWindow;
        window->Show();
        LThread* poller = new LSimpleThread(Poller, nullptr);
        poller->Resume();
        (new Stopper(ms))->Resume();
        double cpu0 = CpuSeconds();
        auto wall0 = std::chrono::steady_clock::now();
        app.Run();
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        double cpu = CpuSeconds() - cpu0;
        state.SetIterationTime(wall);
        state.counters["cpu_share_of_one_core_pct"] = 100.0 * cpu / wall;
        state.counters["wall_s"] = wall;
        state.counters["cpu_ms"] = cpu * 1000.0;
        state.counters["thread_turns"] = gTurns;
        if (LThread::IsLiveThread(poller))
            poller->DeleteThread();
        delete window;
    }
}
BENCHMARK(BM_IdleProgram)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
