/*
 * Brings up the PowerPlant application and its wizard window. The constructor registers the pane
 * classes and readies threading; both must come before StartUp, because the window's first step
 * may already start a worker thread. While the window is being built it enters the step in
 * Options.state, so StartUp can find the wizard already over.
 */
#include "CInstApp.h"

#include "CAboutBox.h"
#include "CMainWnd.h"
#include "CPictPane.h"

#include <COptions.h>

#include <LBorderAttachment.h>
#include <LCaption.h>
#include <LEditField.h>
#include <LException.h>
#include <LGroupBox.h>
#include <LIconPane.h>
#include <LPaintAttachment.h>
#include <LPane.h>
#include <LRadioGroup.h>
#include <LScrollerView.h>
#include <LStdButton.h>
#include <LTextEditView.h>
#include <LView.h>
#include <LWindow.h>
#include <LYieldAttachment.h>
#include <PP_Messages.h>
#include <UControlRegistry.h>
#include <UEnvironment.h>
#include <UMainThread.h>
#include <URegistrar.h>

CInstApp::CInstApp() {
    if (UEnvironment::HasFeature(env_HasAppearance))
        RegisterAppearanceClient();

    RegisterClasses();

    // Lets the install and remove threads run; the framework keeps the main thread object.
    new UMainThread;

    // Yields to those threads once for every event the loop takes.
    AddAttachment(new LYieldAttachment(-1), nullptr, true);
    // A sleep of one tick keeps the event loop, and with it the yields to the workers, going while
    // the user does nothing.
    SetSleepTime(1);
}

CInstApp::~CInstApp() = default;

// Layouts name their panes by class ID, so a class has to be registered before a layout that uses
// it is loaded.
void CInstApp::RegisterClasses() {
    TRegistrar<CMainWnd>::Register();
    TRegistrar<CAboutBox>::Register();
    TRegistrar<CPictPane>::Register();
    TRegistrar<LCaption>::Register();
    TRegistrar<LEditField>::Register();
    TRegistrar<LStdButton>::Register();
    TRegistrar<LGroupBox>::Register();
    TRegistrar<LTextEditView>::Register();
    TRegistrar<LScrollerView>::Register();
    TRegistrar<LPaintAttachment>::Register();
    TRegistrar<LBorderAttachment>::Register();
    TRegistrar<LPane>::Register();
    TRegistrar<LView>::Register();
    TRegistrar<LRadioGroup>::Register();
    TRegistrar<LIconPane>::Register();
    // Adds the framework's control classes, among them the push and radio buttons that CMainWnd
    // and CPanel cast to.
    UControlRegistry::RegisterAMClasses();
}

void CInstApp::StartUp() {
    LWindow* window = LWindow::CreateWindow(InstallerIds::kLayoutWizardWindow, this);
    // A start state that ends the wizard closes the window while it is being built.
    if (window == nullptr && (Options.state == stInstallAuthorize ||
                              Options.state == stRemoveAuthorize || Options.state == stQuit))
        return;
    // In any other state a missing window is a real failure.
    ThrowIfNil_(window);
    window->Show();
}

Boolean CInstApp::ObeyCommand(CommandT inCommand, void* ioParam) {
    if (inCommand == cmd_About) {
        // Every About makes a further window.
        LWindow* about = LWindow::CreateWindow(InstallerIds::kLayoutAboutWindow, this);
        ThrowIfNil_(about);
        about->Show();
        return true;
    }
    return LApplication::ObeyCommand(inCommand, ioParam);
}

void CInstApp::FindCommandStatus(CommandT inCommand, Boolean& outEnabled, Boolean& outUsesMark,
                                 UInt16& outMark, Str255 outName) {
    if (inCommand == cmd_New) {
        outEnabled = true;
        return;
    }
    LApplication::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
}
