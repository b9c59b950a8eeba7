/*
 * Removes the installation on its own thread. endThread does the removal itself and presses Next
 * whatever uninstall returns.
 */
#include "CRemoveThread.h"

#include "InstallSequence.h"
#include "Uninstall.h"

CRemoveThread::CRemoveThread(LView& inWnd)
    : LThread(false, thread_DefaultStack, kCreateIfNeeded, nullptr), wnd(inWnd) {}

CRemoveThread::~CRemoveThread() = default;

void* CRemoveThread::Run() {
    Sleep(1000);
    endThread();
    return nullptr;
}

int CRemoveThread::endThread() {
    Sleep(1000);
    (void)uninstall();
    return pressNext(wnd);
}
