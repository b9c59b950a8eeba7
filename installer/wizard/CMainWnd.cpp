/*
 * Runs the wizard as a state machine in which each state has one CPanel or ends the wizard. A
 * press of Next or Cancel arrives in ListenToMessage, which asks the current panel for the next
 * state, deletes the panel and calls changeState to build the following one. The state reached is
 * kept in Options.state, which also supplies the first step.
 */
#include "CMainWnd.h"

#include "CInstallErrorPanel.h"
#include "CInstallLicensePanel.h"
#include "CInstallPanel.h"
#include "CInstallRebootPanel.h"
#include "CInstallWelcomePanel.h"
#include "CPanel.h"
#include "CRemoveConfirmPanel.h"
#include "CRemoveErrorPanel.h"
#include "CRemovePanel.h"
#include "CRemoveRebootPanel.h"
#include "Settings.h"
#include "XMox.h"
#include "messageBox.h"

#include <LApplication.h>
#include <PP_Messages.h>

#include <utility>

CMainWnd::CMainWnd(LStream* inStream) : LWindow(inStream), LListener() {
    initialize();
}

// The window owns the step shown when it is closed or the program quits.
CMainWnd::~CMainWnd() {
    delete panel;
}

// Runs after the window's panes exist, which both the button lookup and the first panel's labels
// need.
void CMainWnd::FinishCreateSelf() {
    LWindow::FinishCreateSelf();
    String caption = getResString("CAPTION");
    SetDescriptor(caption.getPascalStr());
    for (PaneIDT id : {InstallerIds::kPaneCancel, InstallerIds::kPaneNext}) {
        if (LPushButton* button = dynamic_cast<LPushButton*>(FindPaneByID(id)))
            button->AddListener(this);
    }
    changeState(Options.state);
}

// Overwrites the panel pointer without deleting the old panel, so callers must have deleted it and
// cleared the pointer first.
void CMainWnd::changeState(InstallState state) {
    switch (state) {
    case stInstallWelcome:
        panel = new CInstallWelcomePanel(*this);
        break;
    case stInstallLicense:
        panel = new CInstallLicensePanel(*this);
        break;
    case stInstalling:
        panel = new CInstallPanel(*this);
        // Started only after the pointer is stored, because the worker ends by pressing Next,
        // which needs the current panel.
        panel->start();
        break;
    case stInstallReboot:
        panel = new CInstallRebootPanel(*this);
        break;
    case stInstallError:
        panel = new CInstallErrorPanel(*this);
        break;
    case stRemoveConfirm:
        panel = new CRemoveConfirmPanel(*this);
        break;
    case stRemoving:
        panel = new CRemovePanel(*this);
        panel->start();
        break;
    case stRemoveReboot:
        panel = new CRemoveRebootPanel(*this);
        break;
    case stRemoveError:
        panel = new CRemoveErrorPanel(*this);
        break;
    case stInstallAuthorize:
    case stRemoveAuthorize:
    case stQuit:
        leaveWizard(state);
        return;
    default:
        // Reachable from the command line, whose state number getStartState does not check.
        throw XMox("Unknown install state");
    }
    Options.state = state;
}

void CMainWnd::leaveWizard(InstallState state) {
    // Stored before closing, since CInstApp::StartUp reads it to tell a wizard that has ended from
    // a window that could not be built.
    Options.state = state;
    // Closing deletes this window: nothing of it may be touched from here on.
    AttemptClose();
    if (LApplication* app = dynamic_cast<LApplication*>(LCommander::GetTopCommander()))
        app->SendAEQuit();
}

void CMainWnd::ListenToMessage(MessageT inMessage, void*) {
    try {
        if (inMessage == InstallerIds::kMsgNext) {
            if (panel == nullptr)
                throw XMox("NULL panel");
            // doNext comes first so that the panel can save the user's choices from its page, and
            // getNextState is asked while the panel still exists.
            panel->doNext();
            int next = panel->getNextState();
            // No step exists while the next one is entered.
            delete std::exchange(panel, nullptr);
            // Has to stay the last step, as this window may be deleted when it returns.
            changeState(InstallState(next));
        } else if (inMessage == InstallerIds::kMsgCancel) {
            if (panel == nullptr)
                throw XMox("NULL panel");
            panel->doCancel();
            delete std::exchange(panel, nullptr);
            changeState(stQuit);
        }
    } catch (const XMox& x) {
        messageBox("%s", x.getMessage());
    }
}

Boolean CMainWnd::ObeyCommand(CommandT inCommand, void* ioParam) {
    // Closing the window quits the whole application; the base class is not asked to close it.
    if (inCommand == cmd_Close) {
        if (LApplication* app = dynamic_cast<LApplication*>(LCommander::GetTopCommander()))
            app->SendAEQuit();
        return true;
    }
    return LWindow::ObeyCommand(inCommand, ioParam);
}
