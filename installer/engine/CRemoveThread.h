// The worker that removes the installation while the uninstaller shows its progress step.
#pragma once

#include <LThread.h>

class CMainWnd;

class CRemoveThread : public LThread {
public:
    explicit CRemoveThread(CMainWnd& inWnd);
    ~CRemoveThread() override;

    void* Run() override;

    // Removes the installation, then enables Next and sends its message.
    int endThread();

private:
    CMainWnd& wnd;
};
