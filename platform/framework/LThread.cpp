/*
 * Runs cooperative threads on a single OS thread, each with its own mapped stack and ucontext. A
 * new thread joins sThreads suspended; Resume makes it ready and yields to it, and from then on
 * control moves only when the running thread yields, sleeps, suspends itself or ends. Those calls
 * set the caller's state, let PickNext choose a successor and pass both to SwitchTo. An ended
 * thread cannot free the stack it stands on, so it goes into sZombies and the next thread to run
 * deletes it. The lists and sCurrent have no locks, so all calls must come from that one OS
 * thread.
 */
#include "LThread.h"

#include "LException.h"

#include <sys/mman.h>
#include <ucontext.h>

#include <cxxabi.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define PP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PP_ASAN 1
#endif
#endif

#ifdef PP_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace PP {

// The C++ runtime keeps the exceptions being handled (and the count of those in flight)
// per OS thread; each of our threads needs its own, or a thread that yields inside a
// catch block would see another's.
struct ExceptionGlobals {
    void* caughtExceptions = nullptr;
    unsigned int uncaughtExceptions = 0;
};
// RuntimeExceptionGlobals lays this struct over the C++ runtime's own record, so the fields must
// keep that order and size.
static_assert(sizeof(ExceptionGlobals) == 2 * sizeof(void*));

ExceptionGlobals* RuntimeExceptionGlobals() {
    return reinterpret_cast<ExceptionGlobals*>(abi::__cxa_get_globals());
}

// PickNext takes a Ready thread, or a Sleeping one whose wake time has come. A Suspended thread is
// passed over until its state is changed, and Done is final.
enum class ThreadState { Suspended, Ready, Running, Sleeping, Done };

struct ThreadContext {
    ucontext_t context{};
    void* stackBase = nullptr; // the mapping, guard page included
    size_t mapSize = 0;
    // The lowest usable address, just above the guard page. For the main thread it stays null
    // until the sanitizer code in Entry learns it.
    const void* stackBottom = nullptr; // what the sanitizer calls the stack's bottom
    size_t stackSize = 0;
    void* fakeStack = nullptr;
    ThreadState state = ThreadState::Suspended;
    std::chrono::steady_clock::time_point wake{};
    bool isMain = false;
    bool started = false;
    ExceptionGlobals exceptions;

    static void Entry();
    static void SwitchTo(LThread* from, LThread* to, bool fromEnds);
    static LThread* PickNext(LThread* self, bool selfRunnable);
    static void ReapZombies();
    static LThread* EnsureMain();
};

namespace {
std::vector<LThread*> sThreads; // scheduling order; the main thread first
std::vector<LThread*> sZombies; // ended threads, deleted by the next thread to run
LThread* sCurrent = nullptr;
LThread* sMain = nullptr;

size_t PageSize() {
    static size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}
} // namespace

LThread* ThreadContext::EnsureMain() {
    if (sMain == nullptr)
        new UMainThread; // lives until the process ends
    return sMain;
}

// Must run on a stack that belongs to none of the zombies, because deleting a thread unmaps its
// stack. The entry is popped first, since ~LThread also erases from sZombies.
void ThreadContext::ReapZombies() {
    while (!sZombies.empty()) {
        LThread* t = sZombies.back();
        sZombies.pop_back();
        delete t;
    }
}

// Searches round robin, starting behind self, so that ready threads take turns. selfRunnable says
// that self may simply carry on if no other thread can run; without it, self is returned only when
// it is asleep and its time has come.
LThread* ThreadContext::PickNext(LThread* self, bool selfRunnable) {
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        size_t n = sThreads.size();
        // A thread that has ended is no longer in the list, so at equals n. With n = 3 the search
        // then visits indices 1, 2 and 0, trying the front of the list last.
        size_t at = std::find(sThreads.begin(), sThreads.end(), self) - sThreads.begin();
        for (size_t i = 1; i <= n; ++i) {
            LThread* t = sThreads[(at + i) % n];
            if (t == self)
                continue;
            ThreadContext& c = *t->mContext;
            if (c.state == ThreadState::Ready)
                return t;
            if (c.state == ThreadState::Sleeping && c.wake <= now)
                return t;
        }
        ThreadContext& own = *self->mContext;
        if (selfRunnable)
            return self;
        if (own.state == ThreadState::Sleeping && own.wake <= now)
            return self;
        // Nothing can run yet: wait in the OS for the earliest sleeper.
        auto earliest = std::chrono::steady_clock::time_point::max();
        for (LThread* t : sThreads)
            if (t->mContext->state == ThreadState::Sleeping)
                earliest = std::min(earliest, t->mContext->wake);
        // With no sleeper either, nothing could ever make a thread ready again, as only a running
        // thread can do that. Suspending the last runnable thread ends here.
        if (earliest == std::chrono::steady_clock::time_point::max()) {
            std::fprintf(stderr, "framework: no thread left to run\n");
            std::abort();
        }
        // This blocks the whole OS thread, which is harmless as no thread can run. The loop then
        // reads the clock anew and searches again.
        std::this_thread::sleep_until(earliest);
    }
}

// The caller must have set the state of `from` already, because only `to` is marked here. fromEnds
// tells the sanitizer that the old stack will not be used again.
void ThreadContext::SwitchTo(LThread* from, LThread* to, bool fromEnds) {
    if (from == to)
        return;
    ThreadContext& f = *from->mContext;
    ThreadContext& t = *to->mContext;
    t.state = ThreadState::Running;
    sCurrent = to;
    ExceptionGlobals* runtime = RuntimeExceptionGlobals();
    // The exception records are swapped right before the stacks, with nothing in between that
    // could throw and mix up the two threads.
    f.exceptions = *runtime;
    *runtime = t.exceptions;
#ifdef PP_ASAN
    __sanitizer_start_switch_fiber(fromEnds ? nullptr : &f.fakeStack, t.stackBottom, t.stackSize);
#else
    (void)fromEnds;
#endif
    // For `from` this call returns only when some later SwitchTo picks it again, by which time
    // other threads may have changed any shared state.
    swapcontext(&f.context, &t.context);
    // Back on `from`'s stack.
#ifdef PP_ASAN
    const void* oldBottom = nullptr;
    size_t oldSize = 0;
    __sanitizer_finish_switch_fiber(f.fakeStack, &oldBottom, &oldSize);
#endif
    ReapZombies();
}

void ThreadContext::Entry() {
    // makecontext passes no arguments here; SwitchTo has set sCurrent to the new thread before
    // jumping to its stack.
    LThread* self = sCurrent;
#ifdef PP_ASAN
    const void* oldBottom = nullptr;
    size_t oldSize = 0;
    __sanitizer_finish_switch_fiber(nullptr, &oldBottom, &oldSize);
    // The main thread's stack bounds are learnt on the first switch away from it.
    if (sMain && sMain->mContext->stackBottom == nullptr) {
        sMain->mContext->stackBottom = oldBottom;
        sMain->mContext->stackSize = oldSize;
    }
#endif
    // A first run starts here and not behind swapcontext in SwitchTo, so the thread that ended
    // just before has to be reaped here as well.
    ReapZombies();
    void* result = nullptr;
    // No caller frame lies below Entry to catch an exception, so it must stop here. The result
    // then stays null.
    try {
        result = self->Run();
    } catch (...) {
        ReportDroppedException("thread ended by an exception", std::current_exception());
    }
    if (self->mResultPtr)
        *self->mResultPtr = result;
    // The thread ends; it is deleted by whichever thread runs next.
    self->mContext->state = ThreadState::Done;
    // Leaving sThreads before PickNext keeps the ended thread from being found again, by the
    // search or by IsLiveThread.
    sThreads.erase(std::remove(sThreads.begin(), sThreads.end(), self), sThreads.end());
    sZombies.push_back(self);
    LThread* next = PickNext(self, false);
    SwitchTo(self, next, true);
    std::abort(); // never resumed
}

} // namespace PP

using PP::ThreadContext;
using PP::ThreadState;

LThread::LThread(Boolean, UInt32 inStackSize, EThreadOption, void** outResult)
    : mContext(std::make_unique<ThreadContext>()), mResultPtr(outResult) {
    // The main thread has to be registered first so that it takes the front of sThreads and there
    // is a current thread to switch away from.
    ThreadContext::EnsureMain();
    size_t size = inStackSize ? inStackSize : kDefaultStackSize;
#ifdef PP_ASAN
    size *= 2; // instrumented frames are larger
#endif
    size_t page = PP::PageSize();
    // Rounds up to whole pages: with pages of 4096 bytes, a request of 10000 becomes 12288, and
    // the guard page makes the mapping 16384.
    size = (size + page - 1) / page * page;
    ThreadContext& c = *mContext;
    c.mapSize = size + page;
    c.stackBase =
        mmap(nullptr, c.mapSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (c.stackBase == MAP_FAILED)
        LException::Throw(err_NilPointer, "thread stack could not be allocated");
    // The stack grows downwards, so an overflow runs into this page and faults instead of
    // overwriting other memory.
    mprotect(c.stackBase, page, PROT_NONE); // guard page below the stack
    c.stackBottom = static_cast<char*>(c.stackBase) + page;
    c.stackSize = size;
    // makecontext only alters a context that getcontext has filled in, so this call must come
    // first.
    getcontext(&c.context);
    c.context.uc_stack.ss_sp = const_cast<void*>(c.stackBottom);
    c.context.uc_stack.ss_size = c.stackSize; // not `size`: getcontext may clobber it
    // No context follows when Entry returns, which is why Entry ends by switching away and never
    // returns.
    c.context.uc_link = nullptr;
    makecontext(&c.context, &ThreadContext::Entry, 0);
    c.state = ThreadState::Suspended;
    PP::sThreads.push_back(this);
}

LThread::LThread(MainThreadTag) : mContext(std::make_unique<ThreadContext>()) {
    ThreadContext& c = *mContext;
    c.isMain = true;
    c.started = true;
    c.state = ThreadState::Running;
    if (LThread* implicit = PP::sMain) {
        // A main thread made on demand before the program made its own: take its place.
        c.stackBottom = implicit->mContext->stackBottom;
        c.stackSize = implicit->mContext->stackSize;
        // The new object takes over the same slot, which keeps the main thread first in the
        // scheduling order.
        std::replace(PP::sThreads.begin(), PP::sThreads.end(), implicit,
                     static_cast<LThread*>(this));
        if (PP::sCurrent == implicit)
            PP::sCurrent = this;
        // Done, together with sCurrent already moved on, lets the destructor pass its check
        // against deleting the running thread.
        implicit->mContext->state = ThreadState::Done;
        PP::sMain = nullptr;
        delete implicit;
    } else {
        PP::sThreads.insert(PP::sThreads.begin(), this);
    }
    PP::sMain = this;
    if (PP::sCurrent == nullptr)
        PP::sCurrent = this;
}

// Takes the thread out of both lists, so no stale pointer stays behind for the scheduler. The
// stack is unmapped without being unwound: destructors of objects still on it do not run.
LThread::~LThread() {
    if (PP::sCurrent == this && mContext->state != ThreadState::Done) {
        std::fprintf(stderr, "framework: a thread cannot delete itself with delete\n");
        std::abort();
    }
    PP::sThreads.erase(std::remove(PP::sThreads.begin(), PP::sThreads.end(), this),
                       PP::sThreads.end());
    PP::sZombies.erase(std::remove(PP::sZombies.begin(), PP::sZombies.end(), this),
                       PP::sZombies.end());
    ThreadContext& c = *mContext;
    // Null for a main thread, which runs on the stack the process gave it.
    if (c.stackBase) {
#ifdef PP_ASAN
        // Frames left on a discarded stack keep their poisoning; clear it so that a
        // later mapping at the same place starts clean.
        ASAN_UNPOISON_MEMORY_REGION(const_cast<void*>(c.stackBottom), c.stackSize);
#endif
        munmap(c.stackBase, c.mapSize);
    }
    if (PP::sMain == this)
        PP::sMain = nullptr;
}

Boolean LThread::IsSuspended() const {
    return mContext->state == ThreadState::Suspended;
}
Boolean LThread::IsMainThread() const {
    return mContext->isMain;
}

// Does nothing unless the thread is suspended. Otherwise control passes to it at once, and the
// caller, now Ready, continues when it is next picked.
void LThread::Resume() {
    if (mContext->state != ThreadState::Suspended)
        return;
    mContext->state = ThreadState::Ready;
    Yield(this);
}

// Suspending a sleeping thread discards its wake time; it then waits for Resume. When the running
// thread suspends itself, the call returns only after it has been resumed.
void LThread::Suspend() {
    if (mContext->state == ThreadState::Done)
        return;
    mContext->state = ThreadState::Suspended;
    if (PP::sCurrent == this) {
        LThread* next = ThreadContext::PickNext(this, false);
        ThreadContext::SwitchTo(this, next, false);
    }
}

void LThread::Sleep(SInt32 inMilliseconds) {
    ThreadContext& c = *mContext;
    // A negative time counts as 0. Even then other ready threads go first, because PickNext looks
    // at the sleeper itself last.
    c.wake =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, inMilliseconds));
    c.state = ThreadState::Sleeping;
    if (PP::sCurrent != this)
        return; // a thread not running now simply wakes later
    LThread* next = ThreadContext::PickNext(this, false);
    // No other thread became ready before the time was up, so there is no switch and the state
    // must be put back by hand.
    if (next == this)
        c.state = ThreadState::Running;
    else
        ThreadContext::SwitchTo(this, next, false);
}

// Ends a thread from outside or from within; the main thread is refused. Called by the thread on
// itself, it does not return.
void LThread::DeleteThread(void* inResult) {
    // The list is searched by address alone, so this test comes before mContext is touched.
    if (!IsLiveThread(this) || mContext->isMain)
        return;
    if (mResultPtr)
        *mResultPtr = inResult;
    if (PP::sCurrent == this) {
        mContext->state = ThreadState::Done;
        PP::sThreads.erase(std::remove(PP::sThreads.begin(), PP::sThreads.end(), this),
                           PP::sThreads.end());
        PP::sZombies.push_back(this);
        LThread* next = ThreadContext::PickNext(this, false);
        ThreadContext::SwitchTo(this, next, true);
        std::abort(); // never resumed
    }
    delete this;
}

// inYieldTo is a wish: it is followed only if that thread is live and can run now, otherwise the
// usual search decides. If no other thread can run, the caller simply goes on.
void LThread::Yield(const LThread* inYieldTo) {
    LThread* self = PP::sCurrent;
    if (self == nullptr || PP::sThreads.size() < 2)
        return;
    LThread* next = nullptr;
    if (inYieldTo && inYieldTo != self && IsLiveThread(inYieldTo)) {
        auto* to = const_cast<LThread*>(inYieldTo);
        ThreadState s = to->mContext->state;
        if (s == ThreadState::Ready ||
            (s == ThreadState::Sleeping && to->mContext->wake <= std::chrono::steady_clock::now()))
            next = to;
    }
    if (next == nullptr)
        next = ThreadContext::PickNext(self, true);
    if (next == self)
        return;
    // The state changes only once another thread has been chosen, so a caller that keeps control
    // stays Running.
    self->mContext->state = ThreadState::Ready;
    ThreadContext::SwitchTo(self, next, false);
}

LThread* LThread::GetCurrentThread() {
    return PP::sCurrent;
}

LThread* LThread::GetMainThread() {
    return PP::sMain;
}

Boolean LThread::IsLiveThread(const LThread* inThread) {
    return inThread &&
           std::find(PP::sThreads.begin(), PP::sThreads.end(), inThread) != PP::sThreads.end();
}

// Gives the milliseconds until another thread can run: 0 if one is ready or due, -1 if none is
// ready or asleep.
SInt32 LThread::NextWakeDelay() {
    auto now = std::chrono::steady_clock::now();
    SInt32 best = -1;
    for (LThread* t : PP::sThreads) {
        if (t == PP::sCurrent)
            continue;
        ThreadContext& c = *t->mContext;
        if (c.state == ThreadState::Ready)
            return 0;
        if (c.state == ThreadState::Sleeping) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(c.wake - now).count();
            // The cast drops fractions, so 1 is added to avoid waking early: 2.4 ms left becomes
            // 2, then 3. Less than a whole millisecond counts as due and gives 0.
            SInt32 d = ms <= 0 ? 0 : SInt32(std::min<long long>(ms + 1, 0x7FFFFFFF));
            if (best < 0 || d < best)
                best = d;
        }
    }
    return best;
}

LSimpleThread::LSimpleThread(ThreadProc inProc, void* inArg, Boolean inPreemptive,
                             UInt32 inStackSize, EThreadOption inFlags, void** outResult)
    : LThread(inPreemptive, inStackSize, inFlags, outResult), mProc(inProc), mArg(inArg) {}

// The procedure has no return value, so the creator's outResult receives null when it finishes
// normally.
void* LSimpleThread::Run() {
    if (mProc)
        mProc(*this, mArg);
    return nullptr;
}

UMainThread::UMainThread() : LThread(MainThreadTag{}) {}
