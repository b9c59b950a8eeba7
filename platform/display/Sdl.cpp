// The SDL2 backend: one real window per framework window, its pixels copied into the
// window's surface (integer scale, no GPU needed), input translated to Mac events.
#include "Display.h"
#include "KeyTable.h"

#include <Events.h>
#include <MacRoman.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <dlfcn.h>

// SDL2 and Xlib are opened only when this backend is chosen, so a program runs headless
// on a machine that has neither. Every call below goes through these tables.
#define DISPLAY_SDL_CALLS(X)                                                                       \
    X(SDL_ConvertPixels)                                                                           \
    X(SDL_CreateWindow)                                                                            \
    X(SDL_DestroyWindow)                                                                           \
    X(SDL_GetError)                                                                                \
    X(SDL_GetModState)                                                                             \
    X(SDL_GetMouseFocus)                                                                           \
    X(SDL_GetMouseState)                                                                           \
    X(SDL_GetWindowID)                                                                             \
    X(SDL_GetWindowSize)                                                                           \
    X(SDL_GetWindowSurface)                                                                        \
    X(SDL_GetWindowWMInfo)                                                                         \
    X(SDL_HideWindow)                                                                              \
    X(SDL_Init)                                                                                    \
    X(SDL_LockSurface)                                                                             \
    X(SDL_PeepEvents)                                                                              \
    X(SDL_PollEvent)                                                                               \
    X(SDL_PumpEvents)                                                                              \
    X(SDL_PushEvent)                                                                               \
    X(SDL_Quit)                                                                                    \
    X(SDL_RaiseWindow)                                                                             \
    X(SDL_RegisterEvents)                                                                          \
    X(SDL_SetHint)                                                                                 \
    X(SDL_SetWindowSize)                                                                           \
    X(SDL_SetWindowTitle)                                                                          \
    X(SDL_ShowWindow)                                                                              \
    X(SDL_UnlockSurface)                                                                           \
    X(SDL_UpdateWindowSurfaceRects)                                                                \
    X(SDL_WaitEvent)                                                                               \
    X(SDL_WaitEventTimeout)
// Both lists are applied twice, to declare the pointers and to load them. A call added to either
// also needs a redirect further down, or it would refer to the library directly and need it at
// link time.
#define DISPLAY_X11_CALLS(X) X(XChangeProperty) X(XFlush) X(XInternAtom) X(XQueryPointer)

namespace display {
namespace {

// One function pointer per listed call, typed after the library's own declaration through
// decltype, which needs no linked symbol. The pointers are null until openLibraries has filled
// them.
struct Library {
#define DISPLAY_DECLARE(name) decltype(&::name) name = nullptr;
    DISPLAY_SDL_CALLS(DISPLAY_DECLARE)
    DISPLAY_X11_CALLS(DISPLAY_DECLARE)
#undef DISPLAY_DECLARE
    bool x11 = false; // Xlib's calls are there
};
Library lib;

bool openLibraries(std::string* why) {
    // The handle is not closed on success, because the loaded pointers have to stay valid for as
    // long as the process uses them.
    void* sdl = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!sdl) {
        *why = ::dlerror();
        return false;
    }
// One missing SDL call makes the whole load fail; the macro returns from openLibraries itself and
// names the call in `why`.
#define DISPLAY_LOAD(name)                                                                         \
    lib.name = reinterpret_cast<decltype(lib.name)>(::dlsym(sdl, #name));                          \
    if (!lib.name) {                                                                               \
        *why = std::string("libSDL2 lacks ") + #name;                                              \
        return false;                                                                              \
    }
    DISPLAY_SDL_CALLS(DISPLAY_LOAD)
#undef DISPLAY_LOAD
    // Xlib only for what SDL leaves out (the UTF-8 title, the live pointer); without it
    // those fall back to SDL's own.
    if (void* x = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL)) {
        lib.x11 = true;
// A missing Xlib call merely turns x11 off, which the users of these calls check first.
#define DISPLAY_LOAD(name)                                                                         \
    lib.name = reinterpret_cast<decltype(lib.name)>(::dlsym(x, #name));                            \
    lib.x11 = lib.x11 && lib.name;
        DISPLAY_X11_CALLS(DISPLAY_LOAD)
#undef DISPLAY_LOAD
    }
    return true;
}

} // namespace
} // namespace display

// The redirects come after the loader because the declarations above need the plain library names.
// From here on SDL_Init means lib.SDL_Init; the inner name is not expanded again, since a macro
// does not expand inside itself.
#define DISPLAY_REDIRECT(name) lib.name
#define SDL_ConvertPixels DISPLAY_REDIRECT(SDL_ConvertPixels)
#define SDL_CreateWindow DISPLAY_REDIRECT(SDL_CreateWindow)
#define SDL_DestroyWindow DISPLAY_REDIRECT(SDL_DestroyWindow)
#define SDL_GetError DISPLAY_REDIRECT(SDL_GetError)
#define SDL_GetModState DISPLAY_REDIRECT(SDL_GetModState)
#define SDL_GetMouseFocus DISPLAY_REDIRECT(SDL_GetMouseFocus)
#define SDL_GetMouseState DISPLAY_REDIRECT(SDL_GetMouseState)
#define SDL_GetWindowID DISPLAY_REDIRECT(SDL_GetWindowID)
#define SDL_GetWindowSize DISPLAY_REDIRECT(SDL_GetWindowSize)
#define SDL_GetWindowSurface DISPLAY_REDIRECT(SDL_GetWindowSurface)
#define SDL_GetWindowWMInfo DISPLAY_REDIRECT(SDL_GetWindowWMInfo)
#define SDL_HideWindow DISPLAY_REDIRECT(SDL_HideWindow)
#define SDL_Init DISPLAY_REDIRECT(SDL_Init)
#define SDL_LockSurface DISPLAY_REDIRECT(SDL_LockSurface)
#define SDL_PeepEvents DISPLAY_REDIRECT(SDL_PeepEvents)
#define SDL_PollEvent DISPLAY_REDIRECT(SDL_PollEvent)
#define SDL_PumpEvents DISPLAY_REDIRECT(SDL_PumpEvents)
#define SDL_PushEvent DISPLAY_REDIRECT(SDL_PushEvent)
#define SDL_Quit DISPLAY_REDIRECT(SDL_Quit)
#define SDL_RaiseWindow DISPLAY_REDIRECT(SDL_RaiseWindow)
#define SDL_RegisterEvents DISPLAY_REDIRECT(SDL_RegisterEvents)
#define SDL_SetHint DISPLAY_REDIRECT(SDL_SetHint)
#define SDL_SetWindowSize DISPLAY_REDIRECT(SDL_SetWindowSize)
#define SDL_SetWindowTitle DISPLAY_REDIRECT(SDL_SetWindowTitle)
#define SDL_ShowWindow DISPLAY_REDIRECT(SDL_ShowWindow)
#define SDL_UnlockSurface DISPLAY_REDIRECT(SDL_UnlockSurface)
#define SDL_UpdateWindowSurfaceRects DISPLAY_REDIRECT(SDL_UpdateWindowSurfaceRects)
#define SDL_WaitEvent DISPLAY_REDIRECT(SDL_WaitEvent)
#define SDL_WaitEventTimeout DISPLAY_REDIRECT(SDL_WaitEventTimeout)
#define XChangeProperty DISPLAY_REDIRECT(XChangeProperty)
#define XFlush DISPLAY_REDIRECT(XFlush)
#define XInternAtom DISPLAY_REDIRECT(XInternAtom)
#define XQueryPointer DISPLAY_REDIRECT(XQueryPointer)

namespace display {
namespace {

int settingScale() {
    // PP_DISPLAY_SCALE is tried before GDK_SCALE. A value that is no whole number from 1 to 8,
    // such as "1.5" or "2x", is reported and the search goes on with the next name; without a
    // usable one the scale is 1.
    for (const char* name : {"PP_DISPLAY_SCALE", "GDK_SCALE"}) {
        const char* v = std::getenv(name);
        if (!v || !*v)
            continue;
        char* end = nullptr;
        long s = std::strtol(v, &end, 10);
        if (*end == '\0' && s >= 1 && s <= 8)
            return int(s);
        std::fprintf(stderr, "display: %s=%s is not a scale from 1 to 8, ignored\n", name, v);
    }
    return 1;
}

// What wait watches: `fds` for reading, `writeFds` for writing.
std::vector<pollfd> pollSet(std::span<const int> fds, std::span<const int> writeFds) {
    std::vector<pollfd> p;
    p.reserve(fds.size() + writeFds.size());
    for (int fd : fds)
        p.push_back({fd, POLLIN, 0});
    for (int fd : writeFds)
        p.push_back({fd, POLLOUT, 0});
    return p;
}

// Asks with a zero timeout, so it does not sleep. The set is taken by value because poll writes
// its results into it, while the caller still hands its own to the watcher.
bool anyReady(std::vector<pollfd> p) {
    if (p.empty())
        return false;
    int n;
    while ((n = ::poll(p.data(), p.size(), 0)) < 0 && errno == EINTR) {
    }
    return n > 0;
}

// A helper thread that watches the caller's descriptors while the main thread sleeps in
// SDL, and wakes it with an SDL event when one becomes readable.
class FdWatcher {
public:
    // The thread is started in the body because the mutex and the condition variable are declared
    // after thread_ and must exist before run uses them. Without a pipe there would be no way to
    // interrupt the thread, so none is started and usable() says so.
    explicit FdWatcher(Uint32 wakeType) : wakeType_(wakeType) {
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
            pipe_[0] = pipe_[1] = -1;
        else
            thread_ = std::thread([this] { run(); });
    }
    ~FdWatcher() {
        {
            // The thread may be asleep in either of two places: the notification reaches it on the
            // condition variable, the byte in poll. The join comes before the pipe is closed, so
            // the thread does not poll a closed descriptor.
            std::lock_guard<std::mutex> l(m_);
            quit_ = true;
        }
        cv_.notify_all();
        poke();
        if (thread_.joinable())
            thread_.join();
        for (int fd : pipe_)
            if (fd >= 0)
                ::close(fd);
    }
    bool usable() const { return thread_.joinable(); }

    void start(std::vector<pollfd> fds) {
        {
            // The list is replaced under the lock, and run copies it under the same lock before
            // polling, so the thread works on its own copy.
            std::lock_guard<std::mutex> l(m_);
            fds_ = std::move(fds);
            watching_ = true;
        }
        cv_.notify_all();
    }

    // Returns once the thread has stopped looking at the descriptors.
    void stop() {
        std::unique_lock<std::mutex> l(m_);
        watching_ = false;
        // Not busy means that the thread has either not picked up the request, which the cleared
        // flag now withdraws, or has already finished. No byte is sent then, so none is left in
        // the pipe.
        if (!busy_)
            return;
        poke();
        // The wait releases the lock, which the thread needs to clear busy_. After it the caller
        // may close or reuse its descriptors.
        cv_.wait(l, [this] { return !busy_; });
        // The pipe is emptied here, also when the thread had left poll for another reason; a
        // leftover byte would end the next watch at once. The read end is non-blocking, so the
        // loop stops when nothing is left.
        char buf[16];
        while (::read(pipe_[0], buf, sizeof buf) > 0) {
        }
    }

private:
    void poke() {
        if (pipe_[1] >= 0) {
            char c = 1;
            // The result can be ignored: the write fails on a full pipe, and a full pipe wakes
            // poll just as well.
            [[maybe_unused]] ssize_t n = ::write(pipe_[1], &c, 1);
        }
    }

    void run() {
        std::unique_lock<std::mutex> l(m_);
        for (;;) {
            // The condition is checked before sleeping, so a start that comes before the thread
            // gets here is not lost.
            cv_.wait(l, [this] { return watching_ || quit_; });
            if (quit_)
                return;
            busy_ = true;
            std::vector<pollfd> p;
            // The pipe takes index 0, and the check below starts at 1: being poked ends the poll
            // but does not count as a ready descriptor.
            p.push_back({pipe_[0], POLLIN, 0});
            p.insert(p.end(), fds_.begin(), fds_.end());
            // The lock is given up during the poll, or stop could not take it to interrupt the
            // thread.
            l.unlock();
            int n;
            while ((n = ::poll(p.data(), p.size(), -1)) < 0 && errno == EINTR) {
            }
            bool ready = false;
            for (size_t i = 1; i < p.size(); ++i)
                ready = ready || p[i].revents != 0;
            if (ready) {
                // The event carries nothing but its type. It ends the main thread's sleep in SDL,
                // and translate drops it.
                SDL_Event e{};
                e.type = wakeType_;
                SDL_PushEvent(&e);
            }
            l.lock();
            busy_ = false;
            // One result ends the watch until the next start. A descriptor stays ready until the
            // caller has read from it, so polling on would push event after event.
            watching_ = false;
            cv_.notify_all();
        }
    }

    Uint32 wakeType_;
    int pipe_[2] = {-1, -1};
    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<pollfd> fds_;
    bool watching_ = false, busy_ = false, quit_ = false;
};

class SdlBackend;

class SdlWindow final : public Window {
public:
    // The frame starts out white and is kept in points, unscaled. `w` may be null; the window then
    // still accepts its calls but shows nothing.
    SdlWindow(SdlBackend* backend, SDL_Window* w, int width, int height, int scale)
        : backend_(backend), window_(w), width_(width), height_(height), scale_(scale),
          frame_(size_t(width) * size_t(height), 0xFFFFFF) {}
    ~SdlWindow() override;

    void setTitle(const std::string& utf8) override {
        if (!window_)
            return;
        // The title is kept because setVisible and the SHOWN event have to set it again.
        title_ = utf8;
        SDL_SetWindowTitle(window_, utf8.c_str());
        setNetTitle();
    }
    void setSize(int width, int height) override {
        width = std::max(width, 1);
        height = std::max(height, 1);
        if (width == width_ && height == height_)
            return;
        // Rows are copied one by one since the row length changes. Going from 100 by 50 to 120 by
        // 40 keeps 40 rows of 100 pixels and leaves 20 white ones at the end of each.
        std::vector<uint32_t> f(size_t(width) * size_t(height), 0xFFFFFF);
        for (int y = 0; y < std::min(height, height_); ++y)
            std::copy_n(&frame_[size_t(y) * size_t(width_)], std::min(width, width_),
                        &f[size_t(y) * size_t(width)]);
        frame_.swap(f);
        width_ = width;
        height_ = height;
        if (window_)
            SDL_SetWindowSize(window_, width * scale_, height * scale_);
        repaint();
    }
    void setVisible(bool visible) override {
        if (!window_)
            return;
        if (visible) {
            SDL_ShowWindow(window_);
            setNetTitle(); // mapping the window puts SDL's own title back
            SDL_RaiseWindow(window_);
            repaint();
        } else {
            SDL_HideWindow(window_);
        }
    }
    void present(const uint32_t* pixels, int width, int height, size_t rowPixels,
                 const Rect& dirty) override {
        // The rectangle is cut to both the caller's buffer and this window, whose sizes may differ
        // for a moment around a resize; either bound alone would let the copy run outside the
        // other buffer.
        int left = std::max<int>(dirty.left, 0), top = std::max<int>(dirty.top, 0);
        int right = std::min({int(dirty.right), width, width_});
        int bottom = std::min({int(dirty.bottom), height, height_});
        if (!pixels || left >= right || top >= bottom)
            return;
        // The pixels go into the kept frame first, so an exposed window can be painted again
        // without asking the framework to draw.
        for (int y = top; y < bottom; ++y)
            std::copy(pixels + size_t(y) * rowPixels + left, pixels + size_t(y) * rowPixels + right,
                      &frame_[size_t(y) * size_t(width_) + size_t(left)]);
        blit(left, top, right, bottom);
    }

    // Copies the kept frame to the screen again (exposure, resizing).
    void repaint() { blit(0, 0, width_, height_); }

    // SDL gives up on the UTF-8 title when the C library's locale cannot spell it, so
    // the window manager's UTF-8 name is set here directly.
    void setNetTitle() {
        const std::string& utf8 = title_;
        SDL_SysWMinfo info;
        // SDL compares this version with its own before filling the structure, so it has to be set
        // ahead of the call.
        SDL_VERSION(&info.version);
        // The X11 member of the result is meaningful only when SDL runs on X11; on Wayland the
        // structure holds other data.
        if (!lib.x11 || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11)
            return;
        ::Display* d = info.info.x11.display;
        Atom name = XInternAtom(d, "_NET_WM_NAME", False);
        Atom type = XInternAtom(d, "UTF8_STRING", False);
        XChangeProperty(d, info.info.x11.window, name, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
        XFlush(d);
    }

    SDL_Window* sdlWindow() const { return window_; }

    // The pointer as the X server sees it now (SDL caches it between its own events).
    bool queryPointer(int* x, int* y, bool* down) const {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!lib.x11 || !window_ || !SDL_GetWindowWMInfo(window_, &info) ||
            info.subsystem != SDL_SYSWM_X11)
            return false;
        ::Window root, child;
        int rx, ry;
        unsigned mask = 0;
        // XQueryPointer returns False when the pointer is on another screen; the caller then falls
        // back to SDL's view.
        if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rx, &ry, x,
                           y, &mask))
            return false;
        *down = mask & Button1Mask;
        return true;
    }
    Uint32 id() const { return window_ ? SDL_GetWindowID(window_) : 0; }
    // Window units (what mouse positions come in) per point: the scale, or whatever the
    // window manager made of the size asked for.
    int unitsPerPoint() const {
        int w = 0, h = 0;
        if (window_)
            SDL_GetWindowSize(window_, &w, &h);
        // At least 1, because callers divide by it. A window 400 points wide that SDL reports as
        // 800 units gives 2.
        return std::max(1, w / std::max(width_, 1));
    }
    // Cuts the window loose when the backend goes first. The SDL window is destroyed here, and
    // with both pointers null the object's later calls and its destructor leave SDL and the
    // backend alone.
    void orphan() {
        if (window_)
            SDL_DestroyWindow(window_);
        window_ = nullptr;
        backend_ = nullptr;
    }

private:
    void blit(int left, int top, int right, int bottom) {
        if (!window_)
            return;
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s)
            return;
        // Device pixels per point: the setting's scale, or more where the system
        // gives the surface in device pixels.
        int f = std::max(1, s->w / std::max(width_, 1));
        // The surface can be smaller than the frame, for instance when the window manager did not
        // grant the size asked for, so the rectangle is cut to the whole points that fit.
        right = std::min(right, s->w / f);
        bottom = std::min(bottom, s->h / f);
        if (left >= right || top >= bottom)
            return;
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
            return;
        // These two formats have the layout of the prepared row, so its bytes can be copied as
        // they are; other formats go through SDL's conversion.
        bool direct = s->format->format == SDL_PIXELFORMAT_RGB888 ||
                      s->format->format == SDL_PIXELFORMAT_ARGB8888;
        // A row is widened once and then written f times. With f = 2 the point at x 3, y 5 fills
        // pixels 6 and 7 of rows 10 and 11.
        std::vector<uint32_t> row(size_t(right - left) * size_t(f));
        for (int y = top; y < bottom; ++y) {
            const uint32_t* src = &frame_[size_t(y) * size_t(width_)];
            uint32_t* out = row.data();
            for (int x = left; x < right; ++x)
                for (int i = 0; i < f; ++i)
                    *out++ = src[x] | 0xFF000000u;
            for (int i = 0; i < f; ++i) {
                // The step between rows is the surface's pitch in bytes, which may be larger than
                // the visible width needs.
                auto* dst = static_cast<Uint8*>(s->pixels) + size_t(y * f + i) * size_t(s->pitch);
                if (direct)
                    std::memcpy(dst + size_t(left * f) * 4, row.data(), row.size() * 4);
                else
                    SDL_ConvertPixels(int(row.size()), 1, SDL_PIXELFORMAT_ARGB8888, row.data(),
                                      int(row.size() * 4), s->format->format,
                                      dst + size_t(left * f) * s->format->BytesPerPixel, s->pitch);
            }
        }
        if (SDL_MUSTLOCK(s))
            SDL_UnlockSurface(s);
        SDL_Rect r{left * f, top * f, (right - left) * f, (bottom - top) * f};
        SDL_UpdateWindowSurfaceRects(window_, &r, 1);
    }

    SdlBackend* backend_;
    SDL_Window* window_;
    int width_, height_, scale_;
    std::string title_;
    std::vector<uint32_t> frame_;
};

unsigned hostModifiers(Uint16 mod) {
    unsigned h = 0;
    // SDL's combined masks cover the left and right key together, so either one sets the host bit.
    if (mod & KMOD_CTRL)
        h |= kHostControl;
    if (mod & KMOD_SHIFT)
        h |= kHostShift;
    if (mod & KMOD_ALT)
        h |= kHostAlt;
    if (mod & KMOD_GUI)
        h |= kHostSuper;
    if (mod & KMOD_CAPS)
        h |= kHostCapsLock;
    return h;
}

// The Mac character code of a key without typed text: the Mac's codes for the
// special keys, the key's own character otherwise.
UInt8 keyCharCode(SDL_Keycode k, UInt16 macMods) {
    // The special keys are settled first, because several of them, such as Return and Tab, would
    // otherwise end in the range test below and give 0.
    switch (k) {
    case SDLK_RETURN:
        return 0x0D;
    case SDLK_KP_ENTER:
        return 0x03;
    case SDLK_TAB:
        return 0x09;
    case SDLK_BACKSPACE:
        return 0x08;
    case SDLK_DELETE:
        return 0x7F;
    case SDLK_ESCAPE:
        return 0x1B;
    case SDLK_LEFT:
        return 0x1C;
    case SDLK_RIGHT:
        return 0x1D;
    case SDLK_UP:
        return 0x1E;
    case SDLK_DOWN:
        return 0x1F;
    case SDLK_HOME:
        return 0x01;
    case SDLK_END:
        return 0x04;
    case SDLK_PAGEUP:
        return 0x0B;
    case SDLK_PAGEDOWN:
        return 0x0C;
    case SDLK_HELP:
        return 0x05;
    default:
        break;
    }
    // SDL numbers F1 to F12 and F13 to F24 in two separate runs, hence two ranges.
    if ((k >= SDLK_F1 && k <= SDLK_F12) || (k >= SDLK_F13 && k <= SDLK_F24))
        return 0x10;
    // Outside printable ASCII there is no character to give, and 0 tells the caller to drop the
    // key.
    if (k < 0x20 || k > 0x7E)
        return 0;
    UInt8 c = UInt8(k);
    if (c >= 'a' && c <= 'z') {
        // Control is tested before Shift, so C gives 3 with Control whether or not Shift is held
        // too, and 'C' with Shift or Caps Lock alone.
        if (macMods & controlKey)
            return UInt8(c - 'a' + 1);
        if (macMods & (shiftKey | alphaLock))
            return UInt8(c - 'a' + 'A');
    }
    return c;
}

class SdlBackend final : public Backend {
public:
    SdlBackend(Uint32 wakeType) : watcher_(wakeType), scale_(settingScale()) {}
    ~SdlBackend() override {
        // The map does not own the windows, whose holders may keep them longer than the backend.
        // Orphaning them stops their destructors from calling forget on a backend that is gone.
        for (auto& [id, w] : windows_)
            w->orphan();
        windows_.clear();
        // No SDL_Quit: the backend lives until exit, and quitting would unload the
        // libraries SDL opened while the leak checker still wants to name them.
    }

    const char* name() const override { return "sdl"; }

    std::unique_ptr<Window> createWindow(const std::string& titleUtf8, int width,
                                         int height) override {
        width = std::max(width, 1);
        height = std::max(height, 1);
        SDL_Window* w = SDL_CreateWindow(titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED,
                                         SDL_WINDOWPOS_CENTERED, width * scale_, height * scale_,
                                         SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
        // A failed creation is reported but still yields a window object. It is not entered in the
        // map, so no events are delivered for it.
        if (!w)
            std::fprintf(stderr, "display: SDL_CreateWindow: %s\n", SDL_GetError());
        auto win = std::make_unique<SdlWindow>(this, w, width, height, scale_);
        if (w) {
            // SDL's events name their window by ID, so the map is keyed by it.
            windows_[win->id()] = win.get();
            win->setTitle(titleUtf8);
        }
        return win;
    }

    void forget(SdlWindow* w) {
        for (auto it = windows_.begin(); it != windows_.end(); ++it)
            if (it->second == w) {
                windows_.erase(it);
                return;
            }
    }

    std::vector<InputEvent> wait(int timeoutMs, std::span<const int> fds,
                                 std::span<const int> writeFds) override {
        std::vector<InputEvent> out;
        SDL_Event e;
        // Queued input is taken first; if there is some, the call returns without sleeping.
        while (SDL_PollEvent(&e))
            translate(e, out);
        std::vector<pollfd> watched = pollSet(fds, writeFds);
        // The descriptors are checked here before the watcher is troubled, so one that is already
        // ready costs no thread switch.
        if (!out.empty() || timeoutMs == 0 || anyReady(watched))
            return out;
        bool watch = !watched.empty() && watcher_.usable();
        if (watch)
            watcher_.start(std::move(watched));
        // Input, the timeout or the watcher's event ends this sleep. In the last two cases the
        // returned list may be empty, and the caller has to look at its descriptors.
        int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
        if (watch)
            watcher_.stop();
        if (got) {
            translate(e, out);
            while (SDL_PollEvent(&e))
                translate(e, out);
        }
        return out;
    }

    bool pointer(const Window* window, Point* where, bool* buttonDown) override {
        const SdlWindow* w = nullptr;
        // The pointer is looked up among the known windows instead of being cast, so a window of
        // another backend is turned down without being touched.
        for (auto& [id, win] : windows_)
            if (win == window)
                w = win;
        if (!w)
            return false;
        int x = 0, y = 0;
        bool down = false;
        if (!w->queryPointer(&x, &y, &down)) {
            // Elsewhere SDL's own view, as of the last events it read.
            SDL_PumpEvents();
            Uint32 buttons = SDL_GetMouseState(&x, &y);
            // SDL's coordinates are relative to the window under the mouse, so they mean nothing
            // for another one.
            if (SDL_GetMouseFocus() != w->sdlWindow())
                return false;
            down = buttons & SDL_BUTTON_LMASK;
        }
        int units = w->unitsPerPoint();
        // Point holds the vertical value first, hence y before x. The division turns window units
        // into points, 201 at 2 units giving 100, and the clamp keeps the result within 16 bits.
        if (where)
            *where = Point{SInt16(std::clamp(y / units, -32768, 32767)),
                           SInt16(std::clamp(x / units, -32768, 32767))};
        if (buttonDown)
            *buttonDown = down;
        return true;
    }

private:
    SdlWindow* find(Uint32 id) {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : it->second;
    }

    void translate(const SDL_Event& e, std::vector<InputEvent>& out) {
        switch (e.type) {
        case SDL_WINDOWEVENT: {
            SdlWindow* w = find(e.window.windowID);
            // Events for a window that has since been destroyed can still be queued; its ID is no
            // longer in the map.
            if (!w)
                return;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                out.push_back({InputKind::CloseBox, w, {0, 0}, 0, 0, currentModifiers()});
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                out.push_back({InputKind::Activate, w, {0, 0}, 0, 0, currentModifiers()});
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                out.push_back({InputKind::Deactivate, w, {0, 0}, 0, 0, currentModifiers()});
                break;
            case SDL_WINDOWEVENT_SHOWN:
                w->setNetTitle();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            // The kept frame is copied again, because SDL's surface may have been replaced or its
            // content lost.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                w->repaint();
                break;
            default:
                break;
            }
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            SdlWindow* w = find(e.button.windowID);
            // Other buttons are dropped, as the events passed on have no field that tells one
            // button from another.
            if (!w || e.button.button != SDL_BUTTON_LEFT)
                return;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            int units = w->unitsPerPoint();
            Point where{SInt16(e.button.y / units), SInt16(e.button.x / units)};
            UInt16 mods = keyTable().macModifiers(hostModifiers(SDL_GetModState()));
            if (!down)
                mods |= btnState; // the Mac sets it while the button is up
            out.push_back({down ? InputKind::MouseDown : InputKind::MouseUp, w, where, 0, 0, mods});
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            SdlWindow* w = find(e.key.windowID);
            if (!w)
                return; // no window of ours has the keyboard
            // Key events report the mouse button as up, without asking for its state.
            UInt16 mods = keyTable().macModifiers(hostModifiers(e.key.keysym.mod)) | btnState;
            bool down = e.type == SDL_KEYDOWN;
            // The typed text comes as its own event right behind the key; it knows the
            // keyboard layout, so it wins unless Control or Command is held.
            UInt8 c = 0;
            SDL_Event next;
            // Peeking leaves the queue as it is. Only a text event directly behind the key is
            // taken as its text.
            if (down &&
                SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                next.type == SDL_TEXTINPUT) {
                // The text event is removed even when Control or Command makes its text unwanted;
                // left in the queue, it would arrive below as a second KeyDown.
                SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
                if (!(mods & (controlKey | cmdKey)))
                    c = firstMacRoman(next.text.text);
            }
            // Reached for key releases, for keys without text, and for text that has no MacRoman
            // character; the key's own code then stands in.
            if (!c)
                c = keyCharCode(e.key.keysym.sym, mods);
            if (!c)
                return; // modifier keys alone and keys the Mac has no code for
            // SDL marks repeats on the press itself, while the Mac has a separate kind of event
            // for them.
            InputKind kind =
                !down ? InputKind::KeyUp : (e.key.repeat ? InputKind::AutoKey : InputKind::KeyDown);
            out.push_back({kind, w, {0, 0}, c, UInt8(e.key.keysym.scancode), mods});
            return;
        }
        case SDL_TEXTINPUT: {
            // Text without a key of its own (an input method's result).
            UInt8 c = firstMacRoman(e.text.text);
            SdlWindow* w = find(e.text.windowID);
            // No key is known for this text, so the key code is 0.
            if (c && w)
                out.push_back({InputKind::KeyDown, w, {0, 0}, c, 0, currentModifiers()});
            return;
        }
        default:
            return; // wake-ups from the watcher and everything we do not use
        }
    }

    static UInt16 currentModifiers() {
        UInt16 m = keyTable().macModifiers(hostModifiers(SDL_GetModState()));
        // The bit is inverted: btnState is set while the button is not pressed.
        if (!(SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK))
            m |= btnState;
        return m;
    }

    static UInt8 firstMacRoman(const char* utf8) {
        size_t n = std::strlen(utf8);
        if (n == 0)
            return 0;
        size_t len = 1;
        // The lead byte tells the length of the first character, and what follows it is ignored.
        // "é" begins with 0xC3, so two bytes are converted, giving 0x8E. The length is capped at
        // the string's own, in case the text ends early.
        UInt8 lead = UInt8(utf8[0]);
        if (lead >= 0xF0)
            len = 4;
        else if (lead >= 0xE0)
            len = 3;
        else if (lead >= 0xC0)
            len = 2;
        auto mac = macroman::fromUtf8(std::string_view(utf8, std::min(len, n)));
        return mac && mac->size() == 1 ? UInt8((*mac)[0]) : 0;
    }

    FdWatcher watcher_;
    int scale_;
    // Non-owning pointers: a window takes itself out through forget when it is destroyed.
    std::map<Uint32, SdlWindow*> windows_;
};

// Defined after SdlBackend because forget needs the complete class. The window leaves the map
// before its SDL window is destroyed, so no event can be led to it any more.
SdlWindow::~SdlWindow() {
    if (backend_)
        backend_->forget(this);
    if (window_)
        SDL_DestroyWindow(window_);
}

} // namespace

std::unique_ptr<Backend> makeSdlBackend() {
    // Set only after a successful load, so a failed attempt can be repeated while a good one is
    // not done twice.
    static bool opened = false;
    if (!opened) {
        std::string why;
        if (!openLibraries(&why)) {
            std::fprintf(stderr, "display: cannot load SDL2: %s\n", why.c_str());
            return nullptr;
        }
        opened = true;
    }
    // The program keeps its own signal handling and its windows stay open until it
    // closes them itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Otherwise SDL would post a quit event once the last window is closed.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The click that brings a window to the front is delivered as a mouse event too, instead of
    // being swallowed.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "display: SDL_Init: %s\n", SDL_GetError());
        return nullptr;
    }
    // Reserves an event type of our own for the watcher, so its wake-ups cannot be mistaken for
    // SDL's events. SDL returns this value when no types are left.
    Uint32 wake = SDL_RegisterEvents(1);
    if (wake == Uint32(-1)) {
        // Undoes SDL_Init, since no backend will exist to use it.
        SDL_Quit();
        return nullptr;
    }
    return std::make_unique<SdlBackend>(wake);
}

} // namespace display
