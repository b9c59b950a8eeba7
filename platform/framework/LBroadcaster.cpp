/*
 * Delivers messages from broadcasters to listeners over links kept on both sides. Adding or
 * removing a listener updates mListeners and the listener's mBroadcasters together, and each
 * destructor erases itself from the other side's lists, so no link outlives either object.
 * BroadcastMessage calls the listeners in the order they were added.
 */
#include "LBroadcaster.h"

#include <PP_Messages.h>

#include <algorithm>

LBroadcaster::LBroadcaster() : mAlive(std::make_shared<bool>(true)) {}

LBroadcaster::~LBroadcaster() {
    *mAlive = false;
    std::vector<LListener*> list;
    list.swap(mListeners);
    for (LListener* l : list) {
        auto& b = l->mBroadcasters;
        b.erase(std::remove(b.begin(), b.end(), this), b.end());
    }
}

void LBroadcaster::AddListener(LListener* inListener) {
    // A second add is ignored, so a listener gets each message once and one RemoveListener ends
    // the link.
    if (inListener == nullptr || HasListener(inListener))
        return;
    mListeners.push_back(inListener);
    inListener->mBroadcasters.push_back(this);
}

void LBroadcaster::RemoveListener(LListener* inListener) {
    auto at = std::find(mListeners.begin(), mListeners.end(), inListener);
    if (at == mListeners.end())
        return;
    mListeners.erase(at);
    auto& b = inListener->mBroadcasters;
    b.erase(std::remove(b.begin(), b.end(), this), b.end());
}

Boolean LBroadcaster::HasListener(LListener* inListener) const {
    return std::find(mListeners.begin(), mListeners.end(), inListener) != mListeners.end();
}

void LBroadcaster::BroadcastMessage(MessageT inMessage, void* ioParam) {
    if (!mIsBroadcasting)
        return;
    // Listeners may delete this broadcaster or each other: walk a copy, skip those
    // no longer listening, and stop once this broadcaster is gone.
    std::shared_ptr<bool> alive = mAlive;
    // A listener added during the broadcast is not in this copy and first hears the next message.
    std::vector<LListener*> list = mListeners;
    for (LListener* l : list) {
        if (!*alive)
            return;
        // HasListener only compares pointers, so it must come before mIsListening is read: l may
        // already be deleted.
        if (!HasListener(l) || !l->mIsListening)
            continue;
        l->ListenToMessage(inMessage, ioParam);
    }
}

LListener::LListener() = default;

LListener::~LListener() {
    std::vector<LBroadcaster*> list;
    list.swap(mBroadcasters);
    for (LBroadcaster* b : list) {
        auto& l = b->mListeners;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
}
