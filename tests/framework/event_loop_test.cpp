// The event loop waits in the operating system until something is due, and then a due
// or ready thread gets its turn at once, as it did when the loop turned every tick.
#include <LApplication.h>
#include <LPanes.h>
#include <LThread.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTickMs = 1000.0 / 60;

struct Headless {
    Headless() { setenv("PP_DISPLAY", "headless", 1); }
} gHeadless;

// Counts the events that the loop passes, null events included.
class EventCounter : public LAttachment {
public:
    EventCounter() : LAttachment(msg_Event, true) {}
    int events = 0;

protected:
    void ExecuteSelf(MessageT, void*) override { ++events; }
};

// The programs' set-up: threads on, a yield at every event, a sleep time of one tick.
class EventLoop : public ::testing::Test {
protected:
    EventLoop() {
        if (LThread::GetMainThread() == nullptr)
            new UMainThread;
        mApp.SetSleepTime(1);
        mApp.AddAttachment(new LYieldAttachment(-1), nullptr, true);
        mApp.AddAttachment(mCounter, nullptr, true);
    }
    static void Quit() { LApplication::GetApplication()->SendAEQuit(); }

    LApplication mApp;
    EventCounter* mCounter = new EventCounter; // owned by the application
};

// Sleeps `naps` times, noting how much later than asked each sleep ended, then quits.
struct Naps {
    int count;
    SInt32 ms;
    std::vector<double> lateMs;
};

void Napper(LThread& inThread, void* inNaps) {
    auto& naps = *static_cast<Naps*>(inNaps);
    for (int i = 0; i < naps.count; ++i) {
        auto start = Clock::now();
        inThread.Sleep(naps.ms);
        std::chrono::duration<double, std::milli> slept = Clock::now() - start;
        naps.lateMs.push_back(slept.count() - naps.ms);
    }
    LApplication::GetApplication()->SendAEQuit();
}

TEST_F(EventLoop, SleepsUntilAThreadIsDueAndThenRunsItWithinATick) {
    Naps naps{6, 150, {}};
    (new LSimpleThread(Napper, &naps))->Resume();
    mApp.Run();

    ASSERT_EQ(naps.lateMs.size(), 6u);
    for (double late : naps.lateMs)
        EXPECT_GE(late, 0) << "a sleep never ends early";
    std::sort(naps.lateMs.begin(), naps.lateMs.end());
    EXPECT_LE(naps.lateMs[3], kTickMs) << "a woken thread runs within a tick";
    // Turning every tick would pass over fifty null events in these 900 ms.
    EXPECT_LE(mCounter->events, 3 * 6 + 3) << "the loop turns only when the thread is due";
}

// Yields `turns` times, then quits.
void Yielder(LThread&, void* inTurns) {
    for (int i = 0; i < *static_cast<int*>(inTurns); ++i)
        LThread::Yield();
    LApplication::GetApplication()->SendAEQuit();
}

TEST_F(EventLoop, AReadyThreadGetsATurnAtEveryPassWithoutWaiting) {
    int turns = 300;
    (new LSimpleThread(Yielder, &turns))->Resume();
    auto start = Clock::now();
    mApp.Run();
    // A loop that waited a tick between passes would take five seconds.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_GE(mCounter->events, turns) << "one pass, one event and one yield per turn";
}

} // namespace
