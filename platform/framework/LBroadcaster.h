// Broadcasters send messages to their listeners. Broadcasting stays safe when a
// listener deletes the broadcaster or another listener while a message is on its way.
#pragma once

#include <MacTypes.h>

#include <memory>
#include <vector>

class LListener;

// Does not own its listeners: the destructor unlinks them without deleting them.
class LBroadcaster {
public:
    LBroadcaster();
    LBroadcaster(const LBroadcaster&) = delete;
    LBroadcaster& operator=(const LBroadcaster&) = delete;
    virtual ~LBroadcaster();

    void AddListener(LListener* inListener);
    void RemoveListener(LListener* inListener);
    Boolean HasListener(LListener* inListener) const;
    void StartBroadcasting() { mIsBroadcasting = true; }
    // Messages sent while stopped are dropped, not queued. A broadcast already under way still
    // reaches its remaining listeners, since the flag is read once at its start.
    void StopBroadcasting() { mIsBroadcasting = false; }
    Boolean IsBroadcasting() const { return mIsBroadcasting; }

    virtual void BroadcastMessage(MessageT inMessage, void* ioParam = nullptr);

private:
    friend class LListener;
    std::vector<LListener*> mListeners;
    Boolean mIsBroadcasting = true;
    // Shared with a running BroadcastMessage, which can still read it after this object is gone;
    // the destructor sets it to false.
    std::shared_ptr<bool> mAlive;
};

class LListener {
public:
    LListener();
    LListener(const LListener&) = delete;
    LListener& operator=(const LListener&) = delete;
    virtual ~LListener();

    virtual void ListenToMessage(MessageT inMessage, void* ioParam) = 0;
    Boolean IsListening() const { return mIsListening; }
    void StartListening() { mIsListening = true; }
    // Mutes this listener for its broadcasters but keeps the links, so StartListening needs no new
    // AddListener.
    void StopListening() { mIsListening = false; }

private:
    friend class LBroadcaster;
    std::vector<LBroadcaster*> mBroadcasters;
    Boolean mIsListening = true;
};
