#include "Display.h"

namespace display {

// The SDL2 backend is not built yet: callers fall back to headless.
std::unique_ptr<Backend> makeSdlBackend() {
    return nullptr;
}

} // namespace display
