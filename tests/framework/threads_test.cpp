// Cooperative threads: who runs when, sleeping, ending and deleting.
#include <LThread.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Shared by the test threads and the test body: the order of entries is the order in which they
// got control. SetUp empties it, so a test compares only its own entries.
std::vector<std::string> gLog;

struct MainThread {
    MainThread() {
        // Each test's fixture holds one of these, so the null check keeps later tests from
        // creating a second main thread.
        if (LThread::GetMainThread() == nullptr)
            new UMainThread; // as programs do; lives until the process ends
    }
};

// Logs its name, yields, and repeats `turns` times; flags its deletion.
class Worker : public LThread {
public:
    // `deleted` points at a flag in the test, which must outlive the thread; null means the
    // deletion goes unreported. The false leaves the thread suspended until Resume.
    Worker(std::string name, int turns, bool* deleted = nullptr)
        : LThread(false), mName(std::move(name)), mTurns(turns), mDeleted(deleted) {}
    ~Worker() override {
        if (mDeleted)
            *mDeleted = true;
    }

protected:
    void* Run() override {
        for (int i = 0; i < mTurns; ++i) {
            gLog.push_back(mName + std::to_string(i));
            // The last entry is followed by a yield too, so Run returns only on one more turn:
            // with 2 turns, the third one ends the thread.
            Yield();
        }
        return nullptr;
    }

private:
    std::string mName;
    int mTurns;
    bool* mDeleted;
};

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override { gLog.clear(); }
    // Lets every other thread run until none is ready or asleep.
    static void Drain() {
        // A negative delay means no other thread is ready or asleep. The cap stops a thread that
        // never finishes from hanging the test.
        for (int i = 0; i < 10000 && LThread::NextWakeDelay() >= 0; ++i)
            LThread::Yield();
    }
    MainThread mMain;
};

TEST_F(ThreadTest, ResumeRunsTheThreadToItsFirstYieldBeforeReturning) {
    bool deleted = false;
    auto* t = new Worker("a", 2, &deleted);
    gLog.push_back("resume");
    t->Resume();
    gLog.push_back("back");
    Drain();
    // Resume switches at once, so a0 comes before "back"; a1 has to wait until Drain yields.
    EXPECT_EQ(gLog, (std::vector<std::string>{"resume", "a0", "back", "a1"}));
    EXPECT_TRUE(deleted) << "a thread whose Run returns is deleted";
}

TEST_F(ThreadTest, ThreadsCreatedSuspendedDoNotRunUntilResumed) {
    bool deleted = false;
    auto* t = new Worker("s", 1, &deleted);
    LThread::Yield();
    EXPECT_TRUE(gLog.empty());
    EXPECT_TRUE(t->IsSuspended());
    t->DeleteThread();
    // No Drain is needed: the destructor has run by the time DeleteThread returns, even for a
    // thread that never started.
    EXPECT_TRUE(deleted);
}

TEST_F(ThreadTest, YieldPassesControlRoundRobin) {
    auto* a = new Worker("a", 3);
    auto* b = new Worker("b", 3);
    a->Resume(); // a0, then back to main
    b->Resume(); // b0
    Drain();
    // The first round happens inside the two Resume calls; Drain supplies the others, in which a
    // and b alternate.
    EXPECT_EQ(gLog, (std::vector<std::string>{"a0", "b0", "a1", "b1", "a2", "b2"}));
}

class Sleeper : public LThread {
public:
    explicit Sleeper(SInt32 ms) : LThread(false), mMs(ms) {}
    std::chrono::milliseconds slept{};

protected:
    void* Run() override {
        // A steady clock, so that setting the system time during the sleep cannot distort the
        // measurement.
        auto start = std::chrono::steady_clock::now();
        Sleep(mMs);
        auto took = std::chrono::steady_clock::now() - start;
        // The cast truncates: 59.9 ms counts as 59 and would fail a check for at least 60.
        gSlept = std::chrono::duration_cast<std::chrono::milliseconds>(took);
        gLog.push_back("woke");
        return nullptr;
    }
    SInt32 mMs;

public:
    // Static because the thread is deleted once Run returns, before the test reads the value.
    static std::chrono::milliseconds gSlept;
};
std::chrono::milliseconds Sleeper::gSlept{};

TEST_F(ThreadTest, SleepWakesNoEarlierThanAskedWhileOthersRun) {
    auto* s = new Sleeper(60);
    s->Resume();
    EXPECT_TRUE(gLog.empty()) << "the sleeper must give up control at once";
    int mainTurns = 0;
    // Bounds the wait: if the sleeper never wakes, the loop ends after five seconds and the log
    // comparison fails.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (gLog.empty() && std::chrono::steady_clock::now() < deadline) {
        ++mainTurns;
        LThread::Yield();
    }
    ASSERT_EQ(gLog, std::vector<std::string>{"woke"});
    EXPECT_GE(Sleeper::gSlept.count(), 60);
    EXPECT_GT(mainTurns, 1) << "the main thread runs while the other sleeps";
}

TEST_F(ThreadTest, NextWakeDelayTellsWhenASleeperWantsToRun) {
    // Holds only if the tests before this one left no thread ready or asleep.
    EXPECT_EQ(LThread::NextWakeDelay(), -1);
    auto* s = new Sleeper(200);
    s->Resume();
    SInt32 d = LThread::NextWakeDelay();
    EXPECT_GT(d, 0);
    EXPECT_LE(d, 201);
    // Deleting a sleeper must also cancel its wake-up, or the delay below would still count down
    // to it.
    s->DeleteThread();
    EXPECT_EQ(LThread::NextWakeDelay(), -1);
}

class Thrower : public LThread {
public:
    // `deleted` must not be null, as the destructor writes through it unchecked.
    Thrower(bool* deleted, bool throwStd) : LThread(false), mDeleted(deleted), mStd(throwStd) {}
    ~Thrower() override { *mDeleted = true; }

protected:
    void* Run() override {
        gLog.push_back("before");
        // Puts the throw in a later turn, when Drain and not Resume has given this thread control.
        Yield();
        // The int thrown otherwise does not derive from std::exception, so a handler for that type
        // alone would miss it.
        if (mStd)
            throw std::runtime_error("worker failed");
        throw 42; // any type at all
    }
    bool* mDeleted;
    bool mStd;
};

TEST_F(ThreadTest, AnExceptionEndsAndDeletesOnlyItsThread) {
    for (bool std : {true, false}) {
        gLog.clear();
        bool deleted = false;
        auto* bystander = new Worker("w", 3);
        auto* t = new Thrower(&deleted, std);
        bystander->Resume();
        t->Resume();
        Drain();
        EXPECT_TRUE(deleted);
        // The object is gone by now; the test passes the pointer only to be looked up and does not
        // dereference it.
        EXPECT_FALSE(LThread::IsLiveThread(t));
        // The exception falls between w1 and w2, so w2 shows that the bystander still gets its
        // turns.
        EXPECT_EQ(gLog, (std::vector<std::string>{"w0", "before", "w1", "w2"}));
    }
}

class SelfDeleter : public LThread {
public:
    explicit SelfDeleter(bool* deleted) : LThread(false), mDeleted(deleted) {}
    ~SelfDeleter() override { *mDeleted = true; }

protected:
    void* Run() override {
        gLog.push_back("run");
        DeleteThread();
        gLog.push_back("after delete"); // never reached
        return nullptr;
    }
    bool* mDeleted;
};

TEST_F(ThreadTest, DeleteThreadOnTheRunningThreadEndsIt) {
    bool deleted = false;
    auto* t = new SelfDeleter(&deleted);
    t->Resume();
    // Run never yields, so the whole life of the thread fits inside Resume.
    EXPECT_TRUE(deleted);
    EXPECT_EQ(gLog, std::vector<std::string>{"run"});
}

TEST_F(ThreadTest, DeletingASuspendedThreadMidRunDropsItsStack) {
    bool deleted = false;
    auto* t = new Worker("x", 1000, &deleted);
    t->Resume();
    EXPECT_TRUE(LThread::IsLiveThread(t));
    t->DeleteThread(); // suspended mid-run: its stack is dropped
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(LThread::IsLiveThread(t));
    if (LThread::IsLiveThread(t)) // how a holder of a possibly ended thread deletes it
        t->DeleteThread();
    // Gives a wrongly surviving thread the chance to log x1.
    Drain();
    EXPECT_EQ(gLog, std::vector<std::string>{"x0"});
}

// The programs keep two 4 KB message buffers on a thread's stack, a few calls deep.
class DeepStack : public LThread {
public:
    DeepStack() : LThread(false, 0) {}
    // Each call keeps 8 KB of buffers, so the 21 calls from depth 20 down to 0 hold 168 KB at
    // once.
    static int Fill(int depth) {
        unsigned char request[4096];
        unsigned char reply[4096];
        std::memset(request, depth, sizeof request);
        std::memset(reply, depth + 1, sizeof reply);
        // Every byte of a buffer has the same value, so any index gives depth + (depth + 1): 41 at
        // depth 20.
        int sum = request[depth % 4096] + reply[(depth * 7) % 4096];
        if (depth > 0)
            sum += Fill(depth - 1);
        // Comes after the recursion, so the deepest call yields first, with all the frames live
        // across the switch.
        Yield();
        return sum;
    }
    static int gResult;

protected:
    void* Run() override {
        gResult = Fill(20);
        return nullptr;
    }
};
int DeepStack::gResult = 0;

TEST_F(ThreadTest, DefaultStackHoldsMessageBuffersAndCallDepth) {
    auto* t = new DeepStack;
    t->Resume();
    Drain();
    EXPECT_EQ(DeepStack::gResult, 21 * 21); // the sum of 2d + 1 for d = 0 to 20
}

// inArg is the address of an LThread pointer that must stay valid until the procedure has run.
void SimpleProc(LThread& inThread, void* inArg) {
    *static_cast<LThread**>(inArg) = LThread::GetCurrentThread();
    EXPECT_EQ(&inThread, LThread::GetCurrentThread());
}

TEST_F(ThreadTest, SimpleThreadRunsItsProcWithItsArgument) {
    LThread* seen = nullptr;
    auto* t = new LSimpleThread(SimpleProc, &seen, false, 0, kCreateIfNeeded);
    t->Resume();
    EXPECT_EQ(seen, t);
    EXPECT_EQ(LThread::GetCurrentThread(), LThread::GetMainThread());
}

} // namespace

namespace {

// Yields while handling an exception; the other thread throws and catches its own.
class CatchAndYield : public LThread {
public:
    explicit CatchAndYield(std::string name) : LThread(false), mName(std::move(name)) {}

protected:
    void* Run() override {
        try {
            throw std::runtime_error(mName);
        } catch (const std::exception& e) {
            Yield(); // the other thread throws, catches and rethrows meanwhile
            try {
                // Rethrows whatever exception the C++ runtime holds as current. If the threads
                // shared that state, a could get the exception b threw during the yield.
                throw;
            } catch (const std::exception& again) {
                gLog.push_back(again.what());
            }
        }
        return nullptr;
    }
    std::string mName;
};

TEST_F(ThreadTest, EachThreadKeepsTheExceptionItIsHandling) {
    auto* a = new CatchAndYield("a");
    auto* b = new CatchAndYield("b");
    a->Resume();
    b->Resume();
    Drain();
    // Both threads are inside their handlers before Drain lets a, then b, rethrow.
    EXPECT_EQ(gLog, (std::vector<std::string>{"a", "b"}));
}

} // namespace
