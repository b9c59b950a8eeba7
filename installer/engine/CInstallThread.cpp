#include "CInstallThread.h"

#include "InstallSequence.h"

#include <CMainWnd.h>

CInstallThread::CInstallThread(CMainWnd& inWnd)
    : LThread(false, thread_DefaultStack, kCreateIfNeeded, nullptr), wnd(inWnd) {}

CInstallThread::~CInstallThread() = default;

void* CInstallThread::Run() {
    installPackage();
    endThread();
    return nullptr;
}

int CInstallThread::endThread() {
    return pressNext(wnd);
}
