// The end of a successful install: restart now or later.
#pragma once

#include "CPanel.h"

class CInstallRebootPanel : public CPanel {
public:
    explicit CInstallRebootPanel(CMainWnd& wnd);
    ~CInstallRebootPanel() override;

    void doNext() override;
    int getNextState() override;
};
