// Turns events into calls: clicks to windows and panes, keys to menu commands or the
// target commander, close boxes to Close.
#pragma once

#include <Events.h>
#include <MacTypes.h>

class LWindow;

class LEventDispatcher {
public:
    LEventDispatcher() = default;
    virtual ~LEventDispatcher() = default;

    // Dispatches one event; inWindow says which window a mouse event belongs to (its
    // where is then window-local).
    virtual void DispatchEvent(const EventRecord& inMacEvent, LWindow* inWindow = nullptr);

protected:
    virtual void EventMouseDown(const EventRecord& inMacEvent, LWindow* inWindow);
    virtual void EventMouseUp(const EventRecord& inMacEvent, LWindow* inWindow);
    virtual void EventKeyDown(const EventRecord& inMacEvent);
    virtual void EventKeyUp(const EventRecord&) {}
    virtual void EventAutoKey(const EventRecord& inMacEvent);
    virtual void EventNull(const EventRecord&) {}
};
