// The end of a successful removal: restart now or later.
#pragma once

#include "CPanel.h"

class CRemoveRebootPanel : public CPanel {
public:
    explicit CRemoveRebootPanel(CMainWnd& wnd);
    ~CRemoveRebootPanel() override;

    void doNext() override;
    int getNextState() override;
};
