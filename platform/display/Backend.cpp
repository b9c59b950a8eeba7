/*
 * Chooses the process's display backend: a recognised PP_DISPLAY decides, otherwise the presence
 * of a display variable does, and an SDL backend that cannot start gives way to the headless one.
 */
#include "Display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace display {

namespace {

std::unique_ptr<Backend> choose() {
    const char* want = std::getenv("PP_DISPLAY");
    bool sdl;
    if (want && std::strcmp(want, "headless") == 0)
        sdl = false;
    else if (want && std::strcmp(want, "sdl") == 0)
        sdl = true;
    else {
        if (want && *want)
            std::fprintf(stderr, "display: PP_DISPLAY=%s is neither sdl nor headless, ignored\n",
                         want);
        sdl = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    }
    if (sdl) {
        if (auto b = makeSdlBackend())
            return b;
        std::fprintf(stderr, "display: SDL2 unavailable, running headless\n");
    }
    return makeHeadlessBackend();
}

} // namespace

Backend& backend() {
    // The function-local static runs choose on the first call alone and keeps its result.
    static std::unique_ptr<Backend> b = choose();
    return *b;
}

} // namespace display
