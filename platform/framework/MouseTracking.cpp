/*
 * Polls the pointer while the button is held, passing each position to the callback and queueing
 * input that arrives in between.
 */
#include "MouseTracking.h"

#include "LWindow.h"

#include <Display.h>

#include <algorithm>

namespace PP {

void TrackMouse(LWindow* inWindow, const std::function<void(Point)>& inMoved) {
    if (inWindow == nullptr)
        return;
    std::shared_ptr<bool> alive = inWindow->AliveToken();
    Point where{0, 0};
    bool down = false;
    while (*alive && display::backend().pointer(inWindow->GetDisplayWindow(), &where, &down) &&
           down) {
        where.v = SInt16(where.v - inWindow->GetMenuBarHeight());
        inMoved(where);
        // The callback may have deleted the window, so the token is checked before inWindow is
        // used again.
        if (!*alive)
            return;
        inWindow->UpdatePort();
        std::vector<display::InputEvent> inputs = display::backend().wait(10, {});
        QueueDisplayInput(&inputs);
        if (std::any_of(inputs.begin(), inputs.end(), [](const display::InputEvent& e) {
                return e.kind == display::InputKind::MouseUp;
            }))
            return;
    }
}

} // namespace PP
