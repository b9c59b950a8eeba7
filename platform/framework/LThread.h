// Cooperative threads with stacks of their own. One thread runs at a time; control
// passes only at Yield, Sleep, Suspend, Resume and when a thread ends. Threads are
// created suspended; Resume makes one ready and yields to it at once.
#pragma once

#include <MacTypes.h>

#include <cstddef>
#include <memory>

namespace PP {
struct ThreadContext;
}

// Thread Manager creation options (accepted; every thread is cooperative and suspended).
enum : UInt32 {
    kNewSuspend = 1,
    kUsePremadeThread = 2,
    kCreateIfNeeded = 4,
    kFPUNotNeeded = 8,
    kExactMatchThread = 16
};

class LThread {
public:
    typedef UInt32 EThreadOption;
    enum : EThreadOption { threadOption_Default = 0 };
    enum : UInt32 { thread_DefaultStack = 0 };

    // inStackSize 0 takes the default size (large enough for the programs' message
    // buffers and call depth).
    explicit LThread(Boolean inPreemptive, UInt32 inStackSize = thread_DefaultStack,
                     EThreadOption inFlags = threadOption_Default, void** outResult = nullptr);
    LThread(const LThread&) = delete;
    LThread& operator=(const LThread&) = delete;
    virtual ~LThread();

    // The thread's body; its result is the thread's result.
    virtual void* Run() = 0;

    void Resume();
    void Suspend();
    // Sleeps the current thread at least inMilliseconds; other threads run meanwhile.
    void Sleep(SInt32 inMilliseconds);
    // Ends and deletes the thread (the running one included: then it does not return).
    // A thread that has already ended is left alone (so this is not virtual: the
    // check must not touch the object).
    void DeleteThread(void* inResult = nullptr);

    Boolean IsCurrent() const { return GetCurrentThread() == this; }
    Boolean IsSuspended() const;
    Boolean IsMainThread() const;

    // Lets another ready thread run (inYieldTo first, when it is ready).
    static void Yield(const LThread* inYieldTo = nullptr);
    static LThread* GetCurrentThread();
    static LThread* GetMainThread();
    // Whether a pointer names a thread that still exists.
    static Boolean IsLiveThread(const LThread* inThread);
    // Milliseconds until another thread wants to run: 0 when one is ready, -1 when
    // none is ready or asleep.
    static SInt32 NextWakeDelay();

    static constexpr size_t kDefaultStackSize = 512 * 1024;

protected:
    struct MainThreadTag {};
    explicit LThread(MainThreadTag);

private:
    friend struct PP::ThreadContext;
    std::unique_ptr<PP::ThreadContext> mContext;
    void** mResultPtr = nullptr;
};

class LSimpleThread : public LThread {
public:
    typedef void (*ThreadProc)(LThread& inThread, void* inArg);

    LSimpleThread(ThreadProc inProc, void* inArg, Boolean inPreemptive = false,
                  UInt32 inStackSize = thread_DefaultStack,
                  EThreadOption inFlags = threadOption_Default, void** outResult = nullptr);

protected:
    void* Run() override;

private:
    ThreadProc mProc;
    void* mArg;
};

// The thread that runs main(); creating it lets the other threads run.
class UMainThread : public LThread {
public:
    UMainThread();

protected:
    void* Run() override { return nullptr; }
};
