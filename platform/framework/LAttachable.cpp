/*
 * Links attachments to their host and runs them for messages. The host's list and each
 * attachment's mOwnerHost change together, so either side can be deleted first and unlink itself
 * from the other. ExecuteAttachments hands a message to the attachments in list order; Execute
 * filters it, calls ExecuteSelf and reports whether the host's own handling may follow.
 */
#include "LAttachable.h"

#include "LStream.h"

#include <algorithm>

LAttachable::LAttachable() : mAlive(std::make_shared<bool>(true)) {}

LAttachable::~LAttachable() {
    *mAlive = false;
    // The list is emptied and each owner link cleared before the delete, so that ~LAttachment does
    // not call back into this half-destroyed host.
    std::vector<LAttachment*> list;
    list.swap(mAttachments);
    for (LAttachment* a : list) {
        a->mOwnerHost = nullptr;
        if (a->mOwnedByHost)
            delete a;
    }
}

void LAttachable::AddAttachment(LAttachment* inAttachment, LAttachment* inBefore,
                                Boolean inOwnsAttachment) {
    if (inAttachment == nullptr)
        return;
    // Leaving the old host comes before the search for inBefore: when the old host is this one,
    // the erase would invalidate the position found.
    if (inAttachment->mOwnerHost)
        inAttachment->mOwnerHost->RemoveAttachment(inAttachment);
    auto at = std::find(mAttachments.begin(), mAttachments.end(), inBefore);
    if (inBefore == nullptr)
        at = mAttachments.end();
    mAttachments.insert(at, inAttachment);
    inAttachment->mOwnedByHost = inOwnsAttachment;
    inAttachment->SetOwnerHost(this);
}

// Does not delete the attachment; clearing mOwnedByHost leaves its deletion to the caller.
void LAttachable::RemoveAttachment(LAttachment* inAttachment) {
    auto at = std::find(mAttachments.begin(), mAttachments.end(), inAttachment);
    if (at != mAttachments.end()) {
        mAttachments.erase(at);
        inAttachment->mOwnerHost = nullptr;
        inAttachment->mOwnedByHost = false;
    }
}

Boolean LAttachable::ExecuteAttachments(MessageT inMessage, void* ioParam) {
    // A copy, and a check before each call: an attachment may remove or delete others,
    // or the host itself.
    std::shared_ptr<bool> alive = mAlive;
    std::vector<LAttachment*> list = mAttachments;
    Boolean executeHost = true;
    for (LAttachment* a : list) {
        if (!*alive)
            return false;
        if (std::find(mAttachments.begin(), mAttachments.end(), a) == mAttachments.end())
            continue;
        // Execute stands left of && so that it still runs after an earlier attachment returned
        // false.
        executeHost = a->Execute(inMessage, ioParam) && executeHost;
    }
    return executeHost && *alive;
}

LAttachment::LAttachment(MessageT inMessage, Boolean inExecuteHost)
    : mMessage(inMessage), mExecuteHost(inExecuteHost) {}

LAttachment::LAttachment(LStream* inStream)
    : mMessage(inStream->ReadInt("message", msg_AnyMessage)),
      mExecuteHost(inStream->ReadBool("executeHost", true)) {}

LAttachment::~LAttachment() {
    if (mOwnerHost)
        mOwnerHost->RemoveAttachment(this);
}

Boolean LAttachment::Execute(MessageT inMessage, void* ioParam) {
    if (mMessage == msg_AnyMessage || mMessage == inMessage) {
        ExecuteSelf(inMessage, ioParam);
        return mExecuteHost;
    }
    return true;
}

void LAttachment::ExecuteSelf(MessageT, void*) {}
