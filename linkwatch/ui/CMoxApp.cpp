/*
 * Sets up the application and opens its status window. The constructor registers the pane classes
 * and prepares threading; StartUp then issues the New command, so launch and menu share one path
 * through ObeyCommand to ShowMoxWindow.
 */
#include <CMoxApp.h>

#include <CMoxWindow.h>
#include <LinkwatchIds.h>

#include <LException.h>
#include <LPicture.h>
#include <LPlaceHolder.h>
#include <LString.h>
#include <LTabGroup.h>
#include <LUndoer.h>
#include <LView.h>
#include <LWindow.h>
#include <LYieldAttachment.h>
#include <PP_Messages.h>
#include <UControlRegistry.h>
#include <UMainThread.h>
#include <URegistrar.h>
#include <UWindows.h>

CMoxApp::CMoxApp() {
    UControlRegistry::RegisterClasses();

    // Windows and pages are built from layout resources that name classes by ID, so each class
    // must be registered before the first layout using it is read.
    TRegistrar<LPlaceHolder>::Register();
    TRegistrar<LTabGroup>::Register();
    TRegistrar<LView>::Register();
    TRegistrar<LPicture>::Register();
    TRegistrar<LWindow>::Register();
    TRegistrar<LUndoer>::Register();
    TRegistrar<CMoxWindow>::Register();

    // Enables the polling thread; the framework keeps the main thread object.
    new UMainThread;

    // Lets the polling thread run once for every event the loop takes.
    AddAttachment(new LYieldAttachment(-1), nullptr, true);
    // One tick keeps the wait for events short, so the attachment gets to yield often even when
    // the user does nothing.
    SetSleepTime(1);
}

CMoxApp::~CMoxApp() = default;

void CMoxApp::StartUp() {
    ObeyCommand(cmd_New, nullptr);
}

Boolean CMoxApp::ObeyCommand(CommandT inCommand, void* ioParam) {
    if (inCommand == cmd_New) {
        UControlRegistry::RegisterAMClasses();
        ShowMoxWindow();
        return true;
    }
    return LApplication::ObeyCommand(inCommand, ioParam);
}

// New is enabled only while no window bears kStatusWindowTitle, which keeps the menu to one status
// window. The match is by title, so the window's actual title has to equal that constant.
void CMoxApp::FindCommandStatus(CommandT inCommand, Boolean& outEnabled, Boolean& outUsesMark,
                                UInt16& outMark, Str255 outName) {
    if (inCommand == cmd_New) {
        LStr255 title(kStatusWindowTitle);
        outEnabled = UWindows::FindNamedWindow(title) == nullptr;
        outUsesMark = false;
        return;
    }
    LApplication::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
}

void CMoxApp::ShowMoxWindow() {
    // The application becomes the window's supercommander, so commands the window does not handle
    // pass on to it.
    LWindow* window = LWindow::CreateWindow(LinkwatchIds::kLayoutStatusWindow, this);
    ThrowIfNil_(window);
    window->Show();
}
