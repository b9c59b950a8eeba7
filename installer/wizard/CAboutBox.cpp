/*
 * Fills the About window's text panes from string and ini lookups once the framework has built the
 * window.
 */
#include "CAboutBox.h"

#include <Settings.h>
#include <String.h>

#include <LPane.h>

using namespace InstallerIds;

CAboutBox::CAboutBox(LStream* inStream) : LWindow(inStream) {}

CAboutBox::~CAboutBox() = default;

void CAboutBox::FinishCreateSelf() {
    LWindow::FinishCreateSelf();

    setLabel(kPaneAboutCaption, getResString("CAPTION"));

    String version = getResString("VERSION");
    version += " ";
    version += getIniString("Version", "SystemInfo", "", "Installer.ini");
    setLabel(kPaneAboutVersion, version);

    setLabel(kPaneAboutDescription, getResString("DESCRIPTION"));
    setLabel(kPaneAboutCopyright, getResString("COPYRIGHT"));
}

// The text goes through String because SetDescriptor takes a Pascal string; a pane that the layout
// lacks is skipped.
void CAboutBox::setLabel(int paneID, const char* text) {
    LPane* pane = FindPaneByID(paneID);
    if (pane == nullptr)
        return;
    String label(text);
    pane->SetDescriptor(label.getPascalStr());
}
