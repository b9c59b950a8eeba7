// The worker that installs the package while the wizard shows its install progress step.
#pragma once

#include <LThread.h>

class CMainWnd;

class CInstallThread : public LThread {
public:
    explicit CInstallThread(CMainWnd& inWnd);
    ~CInstallThread() override;

    void* Run() override;

    // Enables Next and sends its message, so the wizard moves on in this thread's turn.
    int endThread();

private:
    CMainWnd& wnd;
};
