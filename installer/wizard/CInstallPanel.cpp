#include "CInstallPanel.h"

#include "CInstallThread.h"
#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"

using namespace InstallerIds;

CInstallPanel::CInstallPanel(CMainWnd& inWnd)
    : CPanel(inWnd, kPageInstalling, "INSTALL_TITLE"), thread(nullptr) {
    workerButtons();
    setLabel(kPaneInstallingText, "INSTALL_STR");
    thread = new CInstallThread(wnd);
}

// The worker outlives the step: it ends, and is deleted, after it has pressed Next.
CInstallPanel::~CInstallPanel() {}

void CInstallPanel::start() {
    thread->Resume();
}

int CInstallPanel::getNextState() {
    return Options.failed ? stInstallError : stInstallReboot;
}
