// Where the framework catches what handlers throw: the open-application event, the
// event loop and the thread entry each drop the exception and go on.
#include <LApplication.h>
#include <LException.h>
#include <LPanes.h>
#include <LThread.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

struct Headless {
    Headless() { setenv("PP_DISPLAY", "headless", 1); }
} gHeadless;

class StartUpThrows : public LApplication {
public:
    explicit StartUpThrows(int inKind) : mKind(inKind) { SetSleepTime(1); }
    bool mRanAfter = false;

protected:
    void StartUp() override {
        SendAEQuit(); // the loop ends after the event being handled
        if (mKind == 0)
            LException::Throw(err_NilPointer);
        throw std::runtime_error("not a framework exception");
    }
    int mKind;
};

TEST(CatchPoints, OpenApplicationEventTakesTheCodeAsItsError) {
    for (int kind : {0, 1}) {
        StartUpThrows app(kind);
        app.Run();
        EXPECT_EQ(app.GetOpenAppError(), kind == 0 ? SInt32(err_NilPointer) : -1);
        EXPECT_EQ(app.GetState(), programState_Quitting);
    }
}

// Throws at the first event it sees and quits at the third.
class ThrowingAttachment : public LAttachment {
public:
    ThrowingAttachment() : LAttachment(msg_Event, true) {}
    int events = 0;

protected:
    void ExecuteSelf(MessageT, void*) override {
        ++events;
        if (events == 1)
            throw std::runtime_error("handler failed");
        if (events == 3)
            static_cast<LApplication*>(LCommander::GetTopCommander())->SendAEQuit();
    }
};

TEST(CatchPoints, EventLoopDropsTheExceptionAndTakesTheNextEvent) {
    if (LThread::GetMainThread() == nullptr)
        new UMainThread;
    LApplication app;
    app.SetSleepTime(1);
    auto* attachment = new ThrowingAttachment;
    app.AddAttachment(attachment, nullptr, true);
    // The loop turns only when something is due: a thread that wakes now and then.
    auto* ticker = new LSimpleThread(
        [](LThread& inThread, void*) {
            for (;;)
                inThread.Sleep(5);
        },
        nullptr);
    ticker->Resume();
    app.Run();
    ticker->DeleteThread();
    EXPECT_GE(attachment->events, 3);
}

class FailingWorker : public LThread {
public:
    explicit FailingWorker(bool* deleted) : LThread(false), mDeleted(deleted) {}
    ~FailingWorker() override { *mDeleted = true; }

protected:
    void* Run() override {
        Sleep(20);
        LException::Throw(err_NilPointer);
    }
    bool* mDeleted;
};

class Quitter : public LThread {
public:
    Quitter() : LThread(false) {}

protected:
    void* Run() override {
        Sleep(80);
        static_cast<LApplication*>(LCommander::GetTopCommander())->SendAEQuit();
        return nullptr;
    }
};

TEST(CatchPoints, ThreadEntryEndsTheThreadWhileTheProgramRunsOn) {
    if (LThread::GetMainThread() == nullptr)
        new UMainThread;
    LApplication app;
    app.SetSleepTime(1);
    app.AddAttachment(new LYieldAttachment(-1), nullptr, true);
    bool deleted = false;
    auto* failing = new FailingWorker(&deleted);
    failing->Resume();
    (new Quitter)->Resume();
    app.Run(); // ends only through the second thread
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(LThread::IsLiveThread(failing));
}

} // namespace
