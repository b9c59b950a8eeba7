// The install progress step: both buttons off while the install worker runs; the worker presses
// Next itself.
#pragma once

#include "CPanel.h"

class CInstallThread;

class CInstallPanel : public CPanel {
public:
    explicit CInstallPanel(CMainWnd& wnd);
    ~CInstallPanel() override;

    void start() override;
    int getNextState() override;

private:
    CInstallThread* thread;
};
