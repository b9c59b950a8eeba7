// The removal progress step: both buttons off while the remove worker runs; the worker presses Next
// itself.
#pragma once

#include "CPanel.h"

class CRemoveThread;

class CRemovePanel : public CPanel {
public:
    explicit CRemovePanel(CMainWnd& wnd);
    ~CRemovePanel() override;

    void start() override;
    int getNextState() override;

private:
    CRemoveThread* thread;
};
