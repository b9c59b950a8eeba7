// Stand-ins for the install and remove workers: they record what the test asks for and
// finish the step as the real ones do, by enabling Next and sending its message.
#include "WizardSandbox.h"

#include <CInstallThread.h>
#include <CMainWnd.h>
#include <COptions.h>
#include <CRemoveThread.h>

namespace wizardtest {
WorkerScript gWorker;
int gWorkersAlive = 0;
} // namespace wizardtest

namespace {

void finish(LView& wnd) {
    if (wizardtest::gWorker.fail) {
        Options.failed = true;
        Options.errorText = wizardtest::gWorker.errorText.c_str();
    }
    if (LPushButton* next = dynamic_cast<LPushButton*>(wnd.FindPaneByID(InstallerIds::kPaneNext))) {
        next->Enable();
        next->BroadcastMessage(InstallerIds::kMsgNext, nullptr);
    }
}

} // namespace

CInstallThread::CInstallThread(LView& inWnd) : LThread(false), wnd(inWnd) {
    ++wizardtest::gWorkersAlive;
}
CInstallThread::~CInstallThread() {
    --wizardtest::gWorkersAlive;
}
void* CInstallThread::Run() {
    Sleep(5);
    endThread();
    return nullptr;
}
int CInstallThread::endThread() {
    finish(wnd);
    return 0;
}

CRemoveThread::CRemoveThread(LView& inWnd) : LThread(false), wnd(inWnd) {
    ++wizardtest::gWorkersAlive;
}
CRemoveThread::~CRemoveThread() {
    --wizardtest::gWorkersAlive;
}
void* CRemoveThread::Run() {
    Sleep(5);
    endThread();
    return nullptr;
}
int CRemoveThread::endThread() {
    finish(wnd);
    return 0;
}
