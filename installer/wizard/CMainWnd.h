// The installer's wizard window: one step at a time on the pages of kPaneSteps, with a
// title, Cancel and Next. The install and remove workers press Next themselves when they
// are done.
#pragma once

#include "COptions.h"
#include "String.h"

#include <InstallerIds.h>

#include <LListener.h>
#include <LPushButton.h>
#include <LWindow.h>

class CPanel;
class LStream;

class CMainWnd : public LWindow, public LListener {
public:
    enum { class_ID = InstallerIds::kClassWizardWindow };

    explicit CMainWnd(LStream* inStream);
    ~CMainWnd() override;

protected:
    void FinishCreateSelf() override;

public:
    Boolean ObeyCommand(CommandT inCommand, void* ioParam) override;
    void ListenToMessage(MessageT inMessage, void* ioParam) override;

    void initialize() { panel = nullptr; }
    // Raises XMox for a state above stQuit and then changes nothing.
    void changeState(InstallState state);

    void setButton(int paneID, const char* text, bool enable) {
        LPushButton* button = dynamic_cast<LPushButton*>(FindPaneByID(paneID));
        if (button == nullptr)
            return;
        if (enable)
            button->Enable();
        else
            button->Disable();
        String label(text);
        button->SetDescriptor(label.getPascalStr());
    }

    CPanel* getPanel() const { return panel; }

private:
    // Leaves the wizard with the given state; the window may be gone afterwards.
    void leaveWizard(InstallState state);

    CPanel* panel;
};
