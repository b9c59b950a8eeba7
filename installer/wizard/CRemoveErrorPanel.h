// The end of a failed removal, with the failure's text.
#pragma once

#include "CPanel.h"

class CRemoveErrorPanel : public CPanel {
public:
    explicit CRemoveErrorPanel(CMainWnd& wnd);
    ~CRemoveErrorPanel() override;

    int getNextState() override;
};
