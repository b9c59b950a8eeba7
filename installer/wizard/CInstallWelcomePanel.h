// The welcome step; Next ends the wizard so that the installer can start again with administrator
// rights.
#pragma once

#include "CPanel.h"

class CInstallWelcomePanel : public CPanel {
public:
    explicit CInstallWelcomePanel(CMainWnd& wnd);
    ~CInstallWelcomePanel() override;

    int getNextState() override;
};
