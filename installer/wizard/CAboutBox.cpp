#include "CAboutBox.h"

#include <Settings.h>
#include <String.h>

#include <LPane.h>

CAboutBox::CAboutBox(LStream* inStream) : LWindow(inStream) {}

CAboutBox::~CAboutBox() = default;

void CAboutBox::FinishCreateSelf() {
    LWindow::FinishCreateSelf();

    setLabel(1024, getResString("CAPTION"));

    String version = getResString("VERSION");
    version += " ";
    version += getIniString("Version", "SystemInfo", "", "Installer.ini");
    setLabel(1025, version);

    setLabel(1026, getResString("DESCRIPTION"));
    setLabel(1027, getResString("COPYRIGHT"));
}

void CAboutBox::setLabel(int paneID, const char* text) {
    LPane* pane = FindPaneByID(paneID);
    if (pane == nullptr)
        return;
    String label(text);
    pane->SetDescriptor(label.getPascalStr());
}
