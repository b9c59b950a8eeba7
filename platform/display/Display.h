// How windows reach a screen. The framework draws each window into its own pixel
// buffer and hands changed rectangles to a backend: SDL2 for a real screen, or a
// headless one that keeps nothing but still lets everything else run.
#pragma once

#include <MacTypes.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace display {

class Window;

enum class InputKind {
    MouseDown,
    MouseUp,
    KeyDown,
    KeyUp,
    AutoKey,
    CloseBox,
    Activate,
    Deactivate
};

struct InputEvent {
    InputKind kind;
    Window* window;   // the window the event belongs to
    Point where;      // window-local, in points (not device pixels)
    UInt8 charCode;   // key events: the character code, MacRoman
    UInt8 keyCode;    // key events: a virtual key code of the backend's choosing
    UInt16 modifiers; // Event Manager modifier bits (cmdKey, shiftKey, ...)
};

class Window {
public:
    virtual ~Window() = default;
    virtual void setTitle(const std::string& utf8) = 0;
    // Content size in points.
    virtual void setSize(int width, int height) = 0;
    virtual void setVisible(bool visible) = 0;
    // Shows `dirty` of the window's pixels: 0x00RRGGBB, rows top-down, `rowPixels`
    // pixels apart, `width` by `height` points.
    virtual void present(const uint32_t* pixels, int width, int height, size_t rowPixels,
                         const Rect& dirty) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // A new window is hidden until setVisible(true).
    virtual std::unique_ptr<Window> createWindow(const std::string& titleUtf8, int width,
                                                 int height) = 0;
    // Waits at most `timeoutMs` (negative: without limit) until input arrives, one of
    // `fds` becomes readable or one of `writeFds` writable (or fails), blocking in the
    // operating system. Returns the input that arrived, possibly none.
    virtual std::vector<InputEvent> wait(int timeoutMs, std::span<const int> fds,
                                         std::span<const int> writeFds = {}) = 0;
    // Where the mouse is now, window-local in points, and whether its button is down (for
    // tracking a drag between MouseDown and MouseUp). False when the backend has no
    // pointer or the window is not one of its own.
    virtual bool pointer(const Window*, Point* /*where*/, bool* /*buttonDown*/) { return false; }
};

// The backend chosen by PP_DISPLAY (sdl or headless); by default SDL2 when DISPLAY or
// WAYLAND_DISPLAY is set, else headless. Made on first use, lives until exit.
Backend& backend();

// A headless backend, whatever the environment says (tests use it directly).
std::unique_ptr<Backend> makeHeadlessBackend();

// The SDL2 backend, or null when SDL cannot reach a display. Only one may exist.
std::unique_ptr<Backend> makeSdlBackend();

// Writes 0x00RRGGBB pixels as an 8-bit RGB PNG into a new or existing regular file
// (a symbolic link, FIFO or device is refused at once). False on any failure, with
// errno-style detail in `error`.
bool writePng(const std::string& path, const uint32_t* pixels, int width, int height,
              size_t rowPixels, std::string* error = nullptr);

} // namespace display
