/*
 * Maintains the tree of commanders and the single target shared by them through static members.
 * Commands, status requests and key presses start at one commander and climb mSuperCommander until
 * an override handles them or the chain ends. The chain must not loop back on itself, because
 * these walks stop only at a null super commander. A super commander deletes its subcommanders, so
 * they must be allocated with new.
 */
#include "LCommander.h"

#include <PP_Messages.h>

#include <algorithm>

LCommander* LCommander::sTarget = nullptr;
LCommander* LCommander::sTopCommander = nullptr;
LCommander* LCommander::sDefaultCommander = nullptr;

LCommander::LCommander() = default;

LCommander::LCommander(LCommander* inSuper) {
    SetSuperCommander(inSuper);
}

LCommander::~LCommander() {
    // Subcommanders go with their super commander; each unlinks itself.
    while (!mSubCommanders.empty())
        delete mSubCommanders.back();
    // The target moves up to the super commander. A deleted subcommander has already passed the
    // target to this one, which passes it on in turn. BeTarget and DontBeTarget are not called
    // here.
    if (sTarget == this || (sTarget && IsOnDuty()))
        sTarget = mSuperCommander;
    if (sTopCommander == this)
        sTopCommander = nullptr;
    if (sDefaultCommander == this)
        sDefaultCommander = nullptr;
    SetSuperCommander(nullptr);
}

// Leaves the old super commander's list before joining the new one, so a commander is listed under
// one super commander at most; null only detaches it.
void LCommander::SetSuperCommander(LCommander* inSuper) {
    if (mSuperCommander) {
        auto& s = mSuperCommander->mSubCommanders;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
    }
    mSuperCommander = inSuper;
    if (inSuper)
        inSuper->mSubCommanders.push_back(this);
}

Boolean LCommander::IsOnDuty() const {
    for (LCommander* c = sTarget; c; c = c->mSuperCommander)
        if (c == this)
            return true;
    return false;
}

Boolean LCommander::ObeyCommand(CommandT inCommand, void* ioParam) {
    if (mSuperCommander)
        return mSuperCommander->ObeyCommand(inCommand, ioParam);
    return false;
}

void LCommander::FindCommandStatus(CommandT inCommand, Boolean& outEnabled, Boolean& outUsesMark,
                                   UInt16& outMark, Str255 outName) {
    if (mSuperCommander) {
        mSuperCommander->FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
        return;
    }
    // Only the enabled flag is set at the end of the chain, which is why ProcessCommandStatus
    // clears the mark values before asking.
    outEnabled = false;
}

Boolean LCommander::ProcessCommand(CommandT inCommand, void* ioParam) {
    return ObeyCommand(inCommand, ioParam);
}

void LCommander::ProcessCommandStatus(CommandT inCommand, Boolean& outEnabled, Boolean& outUsesMark,
                                      UInt16& outMark, Str255 outName) {
    outEnabled = false;
    outUsesMark = false;
    outMark = 0;
    FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
}

Boolean LCommander::ProcessKeyPress(const EventRecord& inKeyEvent) {
    // Attachments get a copy, so their changes to the event do not reach HandleKeyPress. A key
    // they stop counts as handled.
    EventRecord event = inKeyEvent;
    if (!ExecuteAttachments(msg_KeyPress, &event))
        return true;
    return HandleKeyPress(inKeyEvent);
}

Boolean LCommander::HandleKeyPress(const EventRecord& inKeyEvent) {
    // Goes through the super commander's ProcessKeyPress, not its HandleKeyPress, so that its
    // attachments see the key too.
    if (mSuperCommander)
        return mSuperCommander->ProcessKeyPress(inKeyEvent);
    return false;
}

Boolean LCommander::SwitchTarget(LCommander* inNewTarget) {
    if (inNewTarget == sTarget)
        return true;
    // Both sides are asked before anything changes, so a refusal leaves the old target in place. A
    // null inNewTarget clears the target.
    if (sTarget && !sTarget->AllowDontBeTarget(inNewTarget))
        return false;
    if (inNewTarget && !inNewTarget->AllowBeTarget(inNewTarget))
        return false;
    LCommander* old = sTarget;
    // Set before the two notices, so that GetTarget already gives the new target inside
    // DontBeTarget.
    sTarget = inNewTarget;
    if (old)
        old->DontBeTarget();
    if (inNewTarget)
        inNewTarget->BeTarget();
    return true;
}

Boolean LCommander::AllowBeTarget(LCommander*) {
    return true;
}
Boolean LCommander::AllowDontBeTarget(LCommander*) {
    return true;
}

Boolean LCommander::IsCommandEnabled(CommandT inCommand) {
    Boolean enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name;
    name[0] = 0;
    ProcessCommandStatus(inCommand, enabled, usesMark, mark, name);
    return enabled;
}
