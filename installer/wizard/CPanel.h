// One step of the wizard: its page of kPaneSteps, its title and its two buttons. The
// window makes the panel of a state and deletes it when the step is left.
#pragma once

#include <MacTypes.h>

class CMainWnd;

class CPanel {
public:
    CPanel(CMainWnd& wnd, int panelIndex, const char* titleKey);
    CPanel(const CPanel&) = delete;
    CPanel& operator=(const CPanel&) = delete;
    virtual ~CPanel() {}

    // Only the progress steps start something.
    virtual void start() {}
    virtual void doNext() {}
    virtual int getNextState() = 0;
    virtual void doCancel() {}

    // Sets a pane's text to the Strings.ini value of `key`; a missing pane is left out.
    void setLabel(int paneID, const char* key);

protected:
    // Both buttons on, Next labelled from FINISH: the last step of a route.
    void finishButtons();
    // Both buttons off while a worker runs; the worker turns Next on again.
    void workerButtons();
    // Shows the failure that the install or remove sequence recorded: its Strings.ini
    // text when that file has one under the failure's text, else the text itself.
    void setFailureText(int paneID);
    // Whether the radio button `paneID` of the current page is on.
    bool isOn(int paneID) const;

    CMainWnd& wnd;
};
