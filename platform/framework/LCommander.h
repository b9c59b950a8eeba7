// The chain of command: commands, command status and key presses go to the target
// commander and travel up through super commanders until one handles them.
#pragma once

#include <Events.h>
#include <LAttachable.h>
#include <MacTypes.h>

#include <vector>

class LCommander : public virtual LAttachable {
public:
    LCommander();
    explicit LCommander(LCommander* inSuper);
    ~LCommander() override;

    virtual Boolean ObeyCommand(CommandT inCommand, void* ioParam);
    virtual void FindCommandStatus(CommandT inCommand, Boolean& outEnabled, Boolean& outUsesMark,
                                   UInt16& outMark, Str255 outName);
    // Runs a command through this commander and up its chain.
    Boolean ProcessCommand(CommandT inCommand, void* ioParam = nullptr);
    // Whether a menu item of the command would be enabled, asked along the chain.
    Boolean IsCommandEnabled(CommandT inCommand);
    void ProcessCommandStatus(CommandT inCommand, Boolean& outEnabled, Boolean& outUsesMark,
                              UInt16& outMark, Str255 outName);

    virtual Boolean ProcessKeyPress(const EventRecord& inKeyEvent);
    virtual Boolean HandleKeyPress(const EventRecord& inKeyEvent);

    LCommander* GetSuperCommander() const { return mSuperCommander; }
    virtual void SetSuperCommander(LCommander* inSuper);
    const std::vector<LCommander*>& GetSubCommanders() const { return mSubCommanders; }

    Boolean IsTarget() const { return sTarget == this; }
    Boolean IsOnDuty() const;
    static LCommander* GetTarget() { return sTarget; }
    // Makes inNewTarget the target; false when it refused.
    static Boolean SwitchTarget(LCommander* inNewTarget);
    static LCommander* GetTopCommander() { return sTopCommander; }
    static void SetTopCommander(LCommander* inTop) { sTopCommander = inTop; }
    // The super commander that objects built from a layout take.
    static LCommander* GetDefaultCommander() { return sDefaultCommander; }
    static void SetDefaultCommander(LCommander* inCommander) { sDefaultCommander = inCommander; }

    virtual Boolean AllowBeTarget(LCommander* inNewTarget);
    virtual Boolean AllowDontBeTarget(LCommander* inNewTarget);

protected:
    virtual void BeTarget() {}
    virtual void DontBeTarget() {}

private:
    LCommander* mSuperCommander = nullptr;
    std::vector<LCommander*> mSubCommanders;
    static LCommander* sTarget;
    static LCommander* sTopCommander;
    static LCommander* sDefaultCommander;
};
