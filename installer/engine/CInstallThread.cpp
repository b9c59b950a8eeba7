/*
 * Runs the whole installation on its own thread and presses Next afterwards, which lets the wizard
 * leave the progress step.
 */
#include "CInstallThread.h"

#include "InstallSequence.h"

CInstallThread::CInstallThread(LView& inWnd)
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
