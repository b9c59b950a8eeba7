/*
 * Runs the application: it starts up once, then turns display input, automation requests and
 * thread wake-ups into one event per pass until the program quits. Collect puts input into a
 * queue, and ProcessNextEvent takes the oldest entry, offers it to the attachments and sends it on
 * to a window or to the current command target. Handlers may delete windows or run loops of their
 * own, so queued events carry a token that tells whether their window still exists. Quitting is
 * only requested by commands and is carried out between events.
 */
#include "LApplication.h"

#include "Automation.h"
#include "LException.h"
#include "LMenuBar.h"
#include "LThread.h"
#include "LWindow.h"
#include "MouseTracking.h"
#include "UEnvironment.h"

#include <Dialogs.h>
#include <Resources.h>
#include <UModalAlerts.h>
#include <Display.h>
#include <PP_Messages.h>

#include <algorithm>
#include <deque>

LApplication* LApplication::sApplication = nullptr;

namespace {
// Made with the first application and read by EventKeyDown to find command-key equivalents.
LMenuBar* sMenuBar = nullptr;

// An event may wait while earlier ones are handled, and one of those can delete the window. The
// token is checked before the pointer is used.
struct PendingEvent {
    EventRecord event;
    LWindow* window;
    std::shared_ptr<bool> windowAlive;
    bool closeBox = false; // a click in the window's close box
};
std::deque<PendingEvent> sPending;

// Keeps the order of arrival. Close box clicks are queued with the rest, so clicks made before
// them are handled first, but activation takes effect at once.
void Collect(const std::vector<display::InputEvent>& inInputs) {
    for (const display::InputEvent& in : inInputs) {
        LWindow* w = LWindow::FindDisplayWindow(in.window);
        EventRecord ev{nullEvent, 0, TickCount(), in.where, in.modifiers};
        // With a menu bar strip 20 high, a click at v 50 on the display is at v 30 in the content.
        if (w) // the display counts from the menu bar strip, the panes from the content
            ev.where.v = SInt16(ev.where.v - w->GetMenuBarHeight());
        switch (in.kind) {
        case display::InputKind::MouseDown:
            ev.what = mouseDown;
            break;
        case display::InputKind::MouseUp:
            ev.what = mouseUp;
            break;
        case display::InputKind::KeyDown:
            ev.what = keyDown;
            break;
        case display::InputKind::KeyUp:
            ev.what = keyUp;
            break;
        case display::InputKind::AutoKey:
            ev.what = autoKey;
            break;
        case display::InputKind::CloseBox:
            if (w)
                sPending.push_back(
                    {EventRecord{nullEvent, 0, ev.when, {0, 0}, 0}, w, w->AliveToken(), true});
            continue;
        case display::InputKind::Activate:
            if (w && w->IsVisibleSelf())
                w->Select();
            continue;
        case display::InputKind::Deactivate:
            continue;
        }
        // The character goes into the low byte and the key code into the next: character 0x41 with
        // key code 5 gives 0x0541.
        if (ev.what == keyDown || ev.what == keyUp || ev.what == autoKey)
            ev.message = UInt32(in.charCode) | (UInt32(in.keyCode) << 8);
        sPending.push_back({ev, w, w ? w->AliveToken() : nullptr});
    }
}

} // namespace

// The pointer must be to a vector of display::InputEvent, as the cast cannot check it.
void PP::QueueDisplayInput(const void* inInputs) {
    Collect(*static_cast<const std::vector<display::InputEvent>*>(inInputs));
}

namespace {

void UpdateWindows() {
    // A copy, so that drawing code which opens or closes windows does not disturb the loop.
    std::vector<LWindow*> list = LWindow::GetWindowList();
    for (LWindow* w : list) {
        auto alive = w->AliveToken();
        if (*alive && w->HasUpdate())
            w->UpdatePort();
    }
    // With no window shown, the menu bar stays within reach until the program quits.
    LApplication* app = LApplication::GetApplication();
    LWindow::KeepMenuBarReachable(app != nullptr && !app->IsQuitting());
}
} // namespace

// The application becomes both the top commander and the target, so commands have a receiver
// before any window exists. The resource file is opened before the menu bar is made.
LApplication::LApplication() {
    sApplication = this;
    SetTopCommander(this);
    SwitchTarget(this);
    UQDGlobals::InitializeToolbox();
    if (sMenuBar == nullptr)
        sMenuBar = new LMenuBar(128); // lives until the process ends
}

LApplication::~LApplication() {
    // A newer application object may have taken the place; it must not be cleared by the end of an
    // older one.
    if (sApplication == this)
        sApplication = nullptr;
}

void LApplication::Run() {
    // A second call to Run goes back to the loop without starting up again.
    if (!mStarted) {
        mStarted = true;
        Initialize();
        HandleOpenApplication();
    }
    // Start-up may already have asked to quit through DoQuit; that state is kept and the loop
    // below does not run.
    if (mState != programState_Quitting)
        mState = programState_ProcessingEvents;
    while (mState != programState_Quitting)
        ProcessNextEvent();
    LWindow::KeepMenuBarReachable(false);
}

void LApplication::HandleOpenApplication() {
    // The open-application event: an exception becomes the event's error; nothing is
    // shown and the program runs on.
    try {
        StartUp();
    } catch (...) {
        mOpenAppError =
            PP::ReportDroppedException("open-application event failed", std::current_exception());
        // A start-up that failed must not look like success, so an exception without an error code
        // is recorded as -1.
        if (mOpenAppError == 0)
            mOpenAppError = -1;
    }
    UpdateWindows();
}

void LApplication::ProcessNextEvent() {
    // The handler of the last pass has returned by now, so answers held for it can go out.
    PP::Automation::Serve();
    // Done here, outside any handler, and before the wait, so a requested quit does not first need
    // more input.
    if (mQuitRequested) {
        mQuitRequested = false;
        DoQuit();
        return;
    }
    UpdateWindows();
    // Sleep until the earliest thing to do: a queued event, an automation request or
    // answer, or a thread that is ready or whose sleep ends. Input and requests wake
    // the wait themselves; nothing else needs a turn, so no null event is made up
    // while nothing is due.
    SInt32 timeout = LThread::NextWakeDelay(); // -1: no thread wants to run
    // With work at hand the wait only picks up new input and returns; sleeping would delay what is
    // already queued.
    if (!sPending.empty() || PP::Automation::HasWork())
        timeout = 0;
    // Asked for after Serve, which may have accepted or closed connections.
    std::vector<int> fds = PP::Automation::Fds();
    std::vector<int> writeFds = PP::Automation::WriteFds();
    Collect(display::backend().wait(timeout, fds, writeFds));
    // Serves the requests that ended the wait, without leaving them until after the next event.
    PP::Automation::Serve();

    // Stays a null event when nothing is queued, so attachments and EventNull get a turn after a
    // wake-up.
    PendingEvent next{EventRecord{nullEvent, 0, TickCount(), {0, 0}, 0}, nullptr, nullptr};
    if (!sPending.empty()) {
        // Copied and removed before it is handled: a nested loop may use the queue, and an event
        // that throws is not tried again.
        next = sPending.front();
        sPending.pop_front();
    }
    EventRecord event = next.event;
    try {
        if (ExecuteAttachments(msg_Event, &event)) {
            // Checked after the attachments, as they may have closed the window too. An event that
            // never had a window goes on, as key events need none.
            if (next.window && (!next.windowAlive || !*next.windowAlive))
                return; // its window is gone
            if (next.closeBox && next.window)
                next.window->ClickInGoAway();
            else
                DispatchEvent(event, next.window);
        }
    } catch (...) {
        // The event loop drops what a handler threw and goes on with the next event.
        PP::ReportDroppedException("exception while handling an event", std::current_exception());
    }
    UpdateWindows();
}

void LApplication::SendAEQuit() {
    // Only sets a flag, so the handler that asked can finish before ProcessNextEvent calls DoQuit.
    mQuitRequested = true;
}

void LApplication::DoQuit(SInt32) {
    mState = programState_Quitting;
}

Boolean LApplication::ObeyCommand(CommandT inCommand, void* ioParam) {
    switch (inCommand) {
    case cmd_About:
        ShowAboutBox();
        return true;
    case cmd_Quit:
        SendAEQuit();
        return true;
    default:
        return LCommander::ObeyCommand(inCommand, ioParam);
    }
}

// The commands obeyed above have to be enabled here as well, because menu keys and automation ask
// for the status before they send a command.
void LApplication::FindCommandStatus(CommandT inCommand, Boolean& outEnabled, Boolean& outUsesMark,
                                     UInt16& outMark, Str255 outName) {
    switch (inCommand) {
    case cmd_About:
    case cmd_Quit:
        outEnabled = true;
        break;
    default:
        LCommander::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
        break;
    }
}

void LApplication::ShowAboutBox() {
    NoteAlert(128, nullptr);
}

// ---- dispatching ----

void LEventDispatcher::DispatchEvent(const EventRecord& inMacEvent, LWindow* inWindow) {
    // The window may be null: mouse events are then dropped, and key events go to the command
    // target in any case.
    switch (inMacEvent.what) {
    case mouseDown:
        EventMouseDown(inMacEvent, inWindow);
        break;
    case mouseUp:
        EventMouseUp(inMacEvent, inWindow);
        break;
    case keyDown:
        EventKeyDown(inMacEvent);
        break;
    case keyUp:
        EventKeyUp(inMacEvent);
        break;
    case autoKey:
        EventAutoKey(inMacEvent);
        break;
    default:
        EventNull(inMacEvent);
        break;
    }
}

void LEventDispatcher::EventMouseDown(const EventRecord& inMacEvent, LWindow* inWindow) {
    if (inWindow)
        inWindow->ClickInContent(inMacEvent, inMacEvent.where);
}

void LEventDispatcher::EventMouseUp(const EventRecord& inMacEvent, LWindow* inWindow) {
    if (inWindow)
        inWindow->MouseUpInContent(inMacEvent, inMacEvent.where);
}

void LEventDispatcher::EventKeyDown(const EventRecord& inMacEvent) {
    // Command-key equivalents become their menu command, when enabled.
    if ((inMacEvent.modifiers & cmdKey) && sMenuBar) {
        // The mask leaves the character alone, so message 0x0541 looks up 0x41.
        CommandT cmd = sMenuBar->FindKeyCommand(UInt8(inMacEvent.message & charCodeMask));
        if (cmd != 0) {
            LCommander* target = LCommander::GetTarget();
            if (target == nullptr)
                return;
            if (target->IsCommandEnabled(cmd))
                target->ProcessCommand(cmd, nullptr);
            // A key that belongs to a menu item ends here even when the item is disabled, so it is
            // not typed into a text field instead.
            return;
        }
    }
    if (LCommander* target = LCommander::GetTarget())
        target->ProcessKeyPress(inMacEvent);
}

// Repeats skip the menu lookup, so holding a command key down does not run its command again and
// again.
void LEventDispatcher::EventAutoKey(const EventRecord& inMacEvent) {
    if (LCommander* target = LCommander::GetTarget())
        target->ProcessKeyPress(inMacEvent);
}

// ---- environment ----

Boolean UEnvironment::HasFeature(UInt32 inFeature) {
    return inFeature == env_HasAppearance || inFeature == env_HasThreadManager;
}

void InitializeHeap(SInt16) {}

OSStatus RegisterAppearanceClient() {
    return noErr;
}

// Runs once for the process, however many application objects are made.
void UQDGlobals::InitializeToolbox() {
    static bool done = false;
    if (done)
        return;
    done = true;
    OpenApplicationResFile(); // a program without resources still runs
    PP::Automation::Start();
}

// Falls back to the application when there is no target. With neither, the command counts as
// disabled.
bool LApplication::IsMenuCommandEnabled(CommandT inCommand) {
    LCommander* target = LCommander::GetTarget();
    if (target == nullptr)
        target = sApplication;
    return target != nullptr && target->IsCommandEnabled(inCommand);
}
