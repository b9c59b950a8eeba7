// The worker that removes the installation while the uninstaller shows its progress step.
#pragma once

#include <LThread.h>

class LView;

class CRemoveThread : public LThread {
public:
    // `inWnd` is the wizard window; all the worker needs of it is its Next button.
    explicit CRemoveThread(LView& inWnd);
    ~CRemoveThread() override;

    void* Run() override;

    // Removes the installation, then enables Next and sends its message.
    int endThread();

private:
    LView& wnd;
};
