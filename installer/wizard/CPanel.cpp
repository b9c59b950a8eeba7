/*
 * Gives each wizard step its common frame. The constructor switches the page, sets the title and
 * turns on both buttons; the derived constructor then fills in its own texts and may change the
 * buttons through finishButtons or workerButtons.
 */
#include "CPanel.h"

#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"

#include <LMultiPanelView.h>
#include <LRadioButton.h>

using namespace InstallerIds;

CPanel::CPanel(CMainWnd& inWnd, int panelIndex, const char* titleKey) : wnd(inWnd) {
    // The page is switched before any label is set, because steps share pane IDs: both restart
    // steps use kPaneRebootNow, for example.
    if (LMultiPanelView* pages = dynamic_cast<LMultiPanelView*>(wnd.FindPaneByID(kPaneSteps)))
        pages->SwitchToPanel(SInt16(panelIndex), true);
    setLabel(kPaneStepTitle, titleKey);
    wnd.setButton(kPaneCancel, getResString("CANCEL"), true);
    wnd.setButton(kPaneNext, getResString("NEXT"), true);
}

void CPanel::finishButtons() {
    wnd.setButton(kPaneCancel, getResString("CANCEL"), true);
    wnd.setButton(kPaneNext, getResString("FINISH"), true);
}

void CPanel::workerButtons() {
    wnd.setButton(kPaneCancel, getResString("CANCEL"), false);
    wnd.setButton(kPaneNext, getResString("NEXT"), false);
}

void CPanel::setLabel(int paneID, const char* key) {
    LPane* pane = wnd.FindPaneByID(paneID);
    if (pane == nullptr)
        return;
    String text = getResString(key);
    pane->SetDescriptor(text.getPascalStr());
}

void CPanel::setFailureText(int paneID) {
    LPane* pane = wnd.FindPaneByID(paneID);
    if (pane == nullptr)
        return;
    // The recorded text serves as the lookup key first and as the fallback. setLabel would not do,
    // as it has no fallback.
    String text = getResString(Options.errorText);
    if (text.isEmpty())
        text = Options.errorText;
    pane->SetDescriptor(text.getPascalStr());
}

// A missing button counts as off, so a removal or restart needs a button that is really on.
bool CPanel::isOn(int paneID) const {
    LRadioButton* button = dynamic_cast<LRadioButton*>(wnd.FindPaneByID(paneID));
    return button != nullptr && button->GetValue() != 0;
}
