// The worker that installs the package while the wizard shows its install progress step.
#pragma once

#include <LThread.h>

class LView;

class CInstallThread : public LThread {
public:
    // `inWnd` is the wizard window; all the worker needs of it is its Next button.
    explicit CInstallThread(LView& inWnd);
    ~CInstallThread() override;

    void* Run() override;

    // Enables Next and sends its message, so the wizard moves on in this thread's turn.
    int endThread();

private:
    LView& wnd;
};
