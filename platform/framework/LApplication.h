// The application: the top commander and the event loop. Run handles the
// open-application event (StartUp), then takes events until the application quits,
// waiting in the operating system between them.
#pragma once

#include <LCommander.h>
#include <LEventDispatcher.h>
#include <LModelObject.h>

enum EProgramState {
    programState_StartingUp,
    programState_ProcessingEvents,
    programState_Quitting
};

class LApplication : public LCommander, public LEventDispatcher, public LModelObject {
public:
    LApplication();
    ~LApplication() override;

    virtual void Run();
    // Kept as the programs set it, but the loop no longer turns every inSleepTime ticks
    // (1/60 s): it waits until an event, an automation request or a thread is due, and
    // passes a null event on each turn that brings no event, so that the yield
    // attachment lets a due thread run at once.
    void SetSleepTime(UInt32 inSleepTime) { mSleepTime = inSleepTime; }
    UInt32 GetSleepTime() const { return mSleepTime; }
    // Asks the application to quit, as the quit Apple event does: the loop ends after
    // the event being handled.
    virtual void SendAEQuit();
    virtual void DoQuit(SInt32 inSaveOption = 0);
    EProgramState GetState() const { return mState; }
    // Quitting, or asked to quit.
    Boolean IsQuitting() const { return mQuitRequested || mState == programState_Quitting; }
    // The error code that the open-application event ended with (0: none).
    SInt32 GetOpenAppError() const { return mOpenAppError; }

    Boolean ObeyCommand(CommandT inCommand, void* ioParam) override;
    void FindCommandStatus(CommandT inCommand, Boolean& outEnabled, Boolean& outUsesMark,
                           UInt16& outMark, Str255 outName) override;
    virtual void ShowAboutBox();

    // One turn of the loop; public for modal loops and tests.
    void ProcessNextEvent();
    static LApplication* GetApplication() { return sApplication; }
    // Whether the menu item of a command is enabled: asks the target commander, or the
    // application when there is no target.
    static bool IsMenuCommandEnabled(CommandT inCommand);

protected:
    virtual void StartUp() {}
    virtual void Initialize() {}
    void HandleOpenApplication();

    UInt32 mSleepTime = 6;
    EProgramState mState = programState_StartingUp;
    SInt32 mOpenAppError = 0;
    bool mStarted = false;
    bool mQuitRequested = false;

private:
    static LApplication* sApplication;
};
