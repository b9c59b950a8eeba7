// The licence step: license.txt in a text view; Next (labelled from ACCEPT) starts the install.
#pragma once

#include "CPanel.h"

class CInstallLicensePanel : public CPanel {
public:
    explicit CInstallLicensePanel(CMainWnd& wnd);
    ~CInstallLicensePanel() override;

    int getNextState() override;

    // Loads InstallerFiles:license.txt into the licence text view; true when the file cannot
    // be opened.
    bool loadLicenseText();
};
