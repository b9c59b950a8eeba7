// Following the mouse while its button is held, between a mouse down and its mouse up,
// for displays that can tell where the mouse is (headless cannot: nothing is tracked).
#pragma once

#include <MacTypes.h>

#include <functional>

class LWindow;

namespace PP {
// Calls inMoved with each window-local position until the button is released; input
// that arrives meanwhile is handed on to the event loop.
void TrackMouse(LWindow* inWindow, const std::function<void(Point)>& inMoved);
// Hands display input to the event loop's queue (defined with the loop).
void QueueDisplayInput(const void* inInputs);
} // namespace PP
