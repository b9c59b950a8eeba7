// The end of a failed install, with the failure's text.
#pragma once

#include "CPanel.h"

class CInstallErrorPanel : public CPanel {
public:
    explicit CInstallErrorPanel(CMainWnd& wnd);
    ~CInstallErrorPanel() override;

    int getNextState() override;
};
