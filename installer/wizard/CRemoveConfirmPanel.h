// The uninstaller's first step: remove the installation, yes or no.
#pragma once

#include "CPanel.h"

class CRemoveConfirmPanel : public CPanel {
public:
    explicit CRemoveConfirmPanel(CMainWnd& wnd);
    ~CRemoveConfirmPanel() override;

    int getNextState() override;
};
