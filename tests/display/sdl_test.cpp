// The SDL2 backend in a real X window (run under Xvfb by run-xvfb.sh). Input is made
// with the XTEST extension, so it travels through the X server as a person's would.
#include <Display.h>
#include <Events.h>
#include <KeyTable.h>

#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace display;
using namespace std::chrono;

namespace {

// Screen pixels per point, 1 when the variable is unset. The tests multiply by it wherever they
// compare with X coordinates.
int expectedScale() {
    const char* s = std::getenv("PP_DISPLAY_SCALE");
    return s ? std::atoi(s) : 1;
}

// Two parties share the X server: backend_ owns the windows under test, while x_ is a separate
// connection that inspects them and fakes input. Both are made once for the suite, so tests must
// not leave keys or buttons held.
class SdlBackendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Held as a raw pointer so that TearDownTestSuite decides when it dies, before the X
        // connection is closed.
        backend_ = makeSdlBackend().release();
        x_ = XOpenDisplay(nullptr);
    }
    static void TearDownTestSuite() {
        delete backend_;
        backend_ = nullptr;
        if (x_)
            XCloseDisplay(x_);
    }
    void SetUp() override {
        // Without a backend or a display the tests are skipped, not failed.
        if (!backend_ || !x_)
            GTEST_SKIP() << "no X display";
    }

    // Collects input until `done` says enough or `ms` pass.
    std::vector<InputEvent>
    pump(int ms, std::function<bool(const std::vector<InputEvent>&)> done = nullptr) {
        // Waits in slices of 20 ms and shows `done` everything gathered so far after each one.
        // Callers also use it to poll X state, ignoring the events. Running out of time is not
        // reported here, so the caller must check the result; without `done` the full time passes.
        std::vector<InputEvent> all;
        auto end = steady_clock::now() + milliseconds(ms);
        while (steady_clock::now() < end) {
            // Xlib buffers requests, so faked input might otherwise sit in this process while the
            // backend waits for it.
            XFlush(x_);
            for (auto& e : backend_->wait(20, {}))
                all.push_back(e);
            if (done && done(all))
                break;
        }
        return all;
    }

    // The X window whose UTF-8 title is `title`, or 0.
    ::Window findByTitle(const std::string& title, ::Window w = 0) {
        // Zero means start at the root. The search goes down the whole tree because a window
        // manager may put a window inside a frame of its own.
        if (!w)
            w = DefaultRootWindow(x_);
        Atom name = XInternAtom(x_, "_NET_WM_NAME", False);
        Atom utf8 = XInternAtom(x_, "UTF8_STRING", False);
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x_, w, name, 0, 1024, False, utf8, &type, &format, &n, &after,
                               &data) == Success &&
            data) {
            // The property is UTF-8 bytes and n is its length, so the string is built from both
            // instead of relying on a terminator.
            bool match = std::string(reinterpret_cast<char*>(data), n) == title;
            XFree(data);
            if (match)
                return w;
        }
        ::Window root, parent, *kids = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (XQueryTree(x_, w, &root, &parent, &kids, &count)) {
            // Stops at the first match; the list of children is freed either way.
            for (unsigned i = 0; i < count && !found; ++i)
                found = findByTitle(title, kids[i]);
            if (kids)
                XFree(kids);
        }
        return found;
    }

    ::Window showWindow(const std::string& title, int w, int h,
                        std::unique_ptr<display::Window>& out) {
        // The caller's pointer owns the window, so the returned X id is good only while that
        // pointer holds it. An id of 0 means the title did not appear within ten seconds.
        out = backend_->createWindow(title, w, h);
        out->setVisible(true);
        ::Window xw = 0;
        pump(10000, [&](auto&) { return (xw = findByTitle(title)) != 0; });
        return xw;
    }

    void focus(::Window xw) {
        // Sets the focus directly, so the tests do not depend on a window manager. XSync returns
        // once the server has handled the request.
        XSetInputFocus(x_, xw, RevertToParent, CurrentTime);
        XSync(x_, False);
    }

    void key(KeySym sym, bool down) {
        // XTEST presses key codes, not symbols, so the symbol is first looked up in the current
        // layout.
        XTestFakeKeyEvent(x_, keycodeFor(sym), down, CurrentTime);
        XFlush(x_);
    }

    // The key that types `sym`; one the layout lacks is put on a spare key code.
    KeyCode keycodeFor(KeySym sym) {
        if (KeyCode k = XKeysymToKeycode(x_, sym))
            return k;
        int min, max, per;
        XDisplayKeycodes(x_, &min, &max);
        KeySym* map = XGetKeyboardMapping(x_, KeyCode(min), max - min + 1, &per);
        KeyCode spare = 0;
        // Searches from the highest code down for one with no symbol in any column. The table
        // holds `per` entries for each code from min, so with min 8 and per 7, code 10 starts at
        // entry 14.
        for (int k = max; k >= min && !spare; --k) {
            bool empty = true;
            for (int i = 0; i < per; ++i)
                empty = empty && map[(k - min) * per + i] == NoSymbol;
            if (empty)
                spare = KeyCode(k);
        }
        XFree(map);
        if (spare) {
            // The symbol goes in both the plain and the shifted column, so Shift does not alter
            // it.
            KeySym syms[2] = {sym, sym};
            XChangeKeyboardMapping(x_, spare, 2, syms, 1);
            XSync(x_, False);
            pump(200); // the client sees the new mapping
        }
        return spare;
    }

    uint32_t screenPixel(::Window xw, int x, int y) {
        // Reads one pixel back from the server. The failure value below has bits above the 24 of a
        // masked pixel, so it can never equal a real colour.
        XImage* img = XGetImage(x_, xw, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img)
            return 0xDEADBEEF;
        uint32_t p = uint32_t(XGetPixel(img, 0, 0)) & 0xFFFFFF;
        XDestroyImage(img);
        return p;
    }

    static Backend* backend_;
    static Display* x_;
};

Backend* SdlBackendTest::backend_ = nullptr;
Display* SdlBackendTest::x_ = nullptr;

} // namespace

TEST_F(SdlBackendTest, WindowAppearsWithItsTitleAndSize) {
    std::unique_ptr<display::Window> w;
    const std::string title = "Réseau ADSL — état";
    ::Window xw = showWindow(title, 240, 120, w);
    ASSERT_NE(xw, 0u) << "no X window titled " << title;
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(x_, xw, &a));
    EXPECT_EQ(a.map_state, IsViewable);
    EXPECT_EQ(a.width, 240 * expectedScale());
    EXPECT_EQ(a.height, 120 * expectedScale());

    w->setTitle("Renamed");
    w->setSize(300, 150);
    ::Window renamed = 0;
    // Title and size may arrive at different times, so this polls until the new title is found and
    // the new width is in place.
    pump(10000, [&](auto&) {
        if (!(renamed = findByTitle("Renamed")))
            return false;
        XGetWindowAttributes(x_, renamed, &a);
        return a.width == 300 * expectedScale();
    });
    // The same id shows that renaming and resizing kept the window instead of making a new one.
    ASSERT_EQ(renamed, xw);
    EXPECT_EQ(a.height, 150 * expectedScale());

    w.reset();
    // Destruction reaches the server through the other connection, so the title may linger for a
    // moment.
    pump(5000, [&](auto&) { return findByTitle("Renamed") == 0; });
    EXPECT_EQ(findByTitle("Renamed"), 0u) << "a destroyed window stays on screen";
}

TEST_F(SdlBackendTest, PresentShowsOnlyTheDirtyPixelsScaled) {
    std::unique_ptr<display::Window> w;
    ::Window xw = showWindow("pixels", 64, 32, w);
    ASSERT_NE(xw, 0u);
    const int s = expectedScale();
    std::vector<uint32_t> px(64 * 32);
    // Left half red, right half blue.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            px[y * 64 + x] = x < 32 ? 0xFF0000 : 0x0000FF;
    w->present(px.data(), 64, 32, 64, Rect{0, 0, 32, 64});
    pump(100);
    EXPECT_EQ(screenPixel(xw, 5 * s, 5 * s), 0xFF0000u);
    // The last screen pixel of point 40, 30. At scale 2 that is 81, 61, so this shows that a point
    // fills its whole block and not just the first pixel.
    EXPECT_EQ(screenPixel(xw, 40 * s + s - 1, 30 * s + s - 1), 0x0000FFu);

    // Everything changes, but only a 4 by 4 square is said to have.
    std::fill(px.begin(), px.end(), 0x00FF00);
    // Passes a fully green image with a small dirty square. Point 11, 11 turns green, while 5, 5
    // stays red and so does 14, 14, since the right and bottom edges are exclusive.
    w->present(px.data(), 64, 32, 64, Rect{10, 10, 14, 14});
    pump(100);
    EXPECT_EQ(screenPixel(xw, 11 * s, 11 * s), 0x00FF00u);
    EXPECT_EQ(screenPixel(xw, 5 * s, 5 * s), 0xFF0000u);
    EXPECT_EQ(screenPixel(xw, 14 * s, 14 * s), 0xFF0000u);

    // A dirty rectangle beyond the window is cut, not written past the buffer.
    w->present(px.data(), 64, 32, 64, Rect{-50, -50, 500, 500});
    pump(100);
    // The last point of the window: the cut rectangle must still cover everything up to the
    // corner.
    EXPECT_EQ(screenPixel(xw, 63 * s, 31 * s), 0x00FF00u);
}

TEST_F(SdlBackendTest, KeysArriveAsMacEventsThroughTheKeyTable) {
    std::unique_ptr<display::Window> w;
    ::Window xw = showWindow("keys", 100, 60, w);
    ASSERT_NE(xw, 0u);
    focus(xw);
    pump(200);

    KeyTable table;
    // The expected modifiers come from a table given the same setting, so the test can run under a
    // different key mapping.
    if (const char* spec = std::getenv("PP_KEYMAP")) {
        ASSERT_TRUE(table.parse(spec));
    }
    // Shift changes the character to 'A', while the other modifiers leave it plain and show only
    // in the modifier bits. The keys without a printed character are expected as Mac character
    // codes, such as 0x0D for Return.
    struct Case {
        KeySym held;
        unsigned host;
        KeySym key;
        UInt8 charCode;
    } cases[] = {
        {XK_Control_L, kHostControl, XK_1, '1'},
        {XK_Shift_L, kHostShift, XK_a, 'A'},
        {XK_Alt_L, kHostAlt, XK_x, 'x'},
        {XK_Super_L, kHostSuper, XK_2, '2'},
        {0, 0, XK_Return, 0x0D},
        {0, 0, XK_Left, 0x1C},
        {0, 0, XK_BackSpace, 0x08},
        {0, 0, XK_7, '7'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(XKeysymToString(c.key));
        UInt16 mods = table.macModifiers(c.host);
        // The modifier goes down first and up last, so both events of the main key carry it.
        if (c.held)
            key(c.held, true);
        key(c.key, true);
        key(c.key, false);
        if (c.held)
            key(c.held, false);
        auto ev = pump(
            2000, [](auto& all) { return !all.empty() && all.back().kind == InputKind::KeyUp; });
        // Exactly two: pressing the modifier alone must not produce an event.
        ASSERT_EQ(ev.size(), 2u);
        EXPECT_EQ(ev[0].kind, InputKind::KeyDown);
        EXPECT_EQ(ev[0].window, w.get());
        for (const InputEvent& e : ev) {
            EXPECT_EQ(e.charCode, c.charCode);
            // Masks out bits that this test does not control, such as the button state.
            EXPECT_EQ(e.modifiers & (controlKey | shiftKey | optionKey | cmdKey), mods);
        }
        // Drains late events so that they are not counted in the next case.
        pump(50);
    }
}

TEST_F(SdlBackendTest, HeldKeyRepeatsAsAutoKey) {
    std::unique_ptr<display::Window> w;
    ::Window xw = showWindow("repeat", 100, 60, w);
    ASSERT_NE(xw, 0u);
    focus(xw);
    pump(200);
    // Repeats come from the X server, where they may have been turned off.
    XAutoRepeatOn(x_);
    key(XK_k, true);
    // No `done` here: the key stays down for the full 1.5 seconds so that repeats can build up.
    auto held = pump(1500);
    key(XK_k, false);
    auto after =
        pump(5000, [](auto& all) { return !all.empty() && all.back().kind == InputKind::KeyUp; });
    // Joins both batches, so the order can be checked from the first press to the release. Three
    // events are the least that include a repeat.
    held.insert(held.end(), after.begin(), after.end());
    ASSERT_GE(held.size(), 3u);
    EXPECT_EQ(held.front().kind, InputKind::KeyDown);
    EXPECT_EQ(held.back().kind, InputKind::KeyUp);
    // Leaves out the first and last events, which are the press and the release.
    for (size_t i = 1; i + 1 < held.size(); ++i) {
        EXPECT_EQ(held[i].kind, InputKind::AutoKey) << i;
        EXPECT_EQ(held[i].charCode, 'k');
    }
}

TEST_F(SdlBackendTest, MouseCloseBoxAndActivation) {
    std::unique_ptr<display::Window> a, b;
    ::Window xa = showWindow("first", 120, 80, a);
    ::Window xb = showWindow("second", 120, 80, b);
    ASSERT_NE(xa, 0u);
    ASSERT_NE(xb, 0u);
    const int s = expectedScale();

    focus(xa);
    auto ev = pump(10000, [&](auto& all) {
        for (auto& e : all)
            if (e.kind == InputKind::Activate && e.window == a.get())
                return true;
        return false;
    });
    ASSERT_FALSE(ev.empty()) << "no activation";
    focus(xb);
    bool deactivated = false;
    pump(10000, [&](auto& all) {
        // Focusing the second window must also tell the first that it lost its place, so the event
        // is matched to that window.
        for (auto& e : all)
            deactivated = deactivated || (e.kind == InputKind::Deactivate && e.window == a.get());
        return deactivated;
    });
    EXPECT_TRUE(deactivated);

    // A click at point (30, 20) of the second window.
    int rx, ry;
    ::Window child;
    // XTEST moves the pointer in root coordinates, so the point is scaled and then translated from
    // the window.
    XTranslateCoordinates(x_, xb, DefaultRootWindow(x_), 30 * s, 20 * s, &rx, &ry, &child);
    XTestFakeMotionEvent(x_, -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    // The server must have handled the motion and press before the backend asks where the pointer
    // is.
    XSync(x_, False);
    // While the button is held, the pointer can be followed (a drag).
    Point at{};
    bool down = false;
    // Answers from the pointer's present state, in points of the given window. The click events
    // are still uncollected at this stage; they are gathered further down.
    ASSERT_TRUE(backend_->pointer(b.get(), &at, &down));
    EXPECT_EQ(at.h, 30);
    EXPECT_EQ(at.v, 20);
    EXPECT_TRUE(down);
    // A drag of 10 by 4 points, so the release is expected at 40, 24.
    XTestFakeMotionEvent(x_, -1, rx + 10 * s, ry + 4 * s, CurrentTime);
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XSync(x_, False);
    ASSERT_TRUE(backend_->pointer(b.get(), &at, &down));
    EXPECT_EQ(at.h, 40);
    EXPECT_EQ(at.v, 24);
    EXPECT_FALSE(down);
    // With no window to measure from there is no position to give.
    EXPECT_FALSE(backend_->pointer(nullptr, &at, &down));
    std::vector<InputEvent> clicks;
    pump(10000, [&](auto& all) {
        // `all` holds everything since the pump began and is scanned anew on each call, so without
        // this the same clicks would be counted twice.
        clicks.clear();
        for (auto& e : all)
            if (e.kind == InputKind::MouseDown || e.kind == InputKind::MouseUp)
                clicks.push_back(e);
        return clicks.size() >= 2;
    });
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].kind, InputKind::MouseDown);
    EXPECT_EQ(clicks[1].kind, InputKind::MouseUp);
    EXPECT_EQ(clicks[0].where.h, 30);
    EXPECT_EQ(clicks[0].where.v, 20);
    EXPECT_EQ(clicks[1].where.h, 40);
    EXPECT_EQ(clicks[1].where.v, 24);
    for (auto& e : clicks)
        EXPECT_EQ(e.window, b.get());
    // On the Mac btnState is set while the button is up, so it is clear in the press and set in
    // the release.
    EXPECT_FALSE(clicks[0].modifiers & btnState);
    EXPECT_TRUE(clicks[1].modifiers & btnState);

    // The window manager's close request, as a close box sends it.
    XEvent msg{};
    // Format 32 makes the data an array of longs: the first names the request, the second is its
    // time.
    msg.xclient.type = ClientMessage;
    msg.xclient.window = xa;
    msg.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    msg.xclient.format = 32;
    msg.xclient.data.l[0] = long(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    msg.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, xa, False, NoEventMask, &msg);
    XFlush(x_);
    bool closed = false;
    pump(10000, [&](auto& all) {
        for (auto& e : all)
            closed = closed || (e.kind == InputKind::CloseBox && e.window == a.get());
        return closed;
    });
    EXPECT_TRUE(closed);
    // Only a request: the window stays until the program closes it.
    EXPECT_NE(findByTitle("first"), 0u);
}

TEST_F(SdlBackendTest, WaitBlocksUntilTimeoutOrReadableDescriptor) {
    std::unique_ptr<display::Window> w;
    ASSERT_NE(showWindow("wait", 50, 50, w), 0u);
    pump(200);
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    int fds[] = {p[0]};

    // CPU time used by the whole process, in milliseconds. It barely advances while the process
    // sleeps.
    auto cpu = [] {
        timespec t;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    // Nothing happens: the whole timeout passes, asleep. (Input of the window system's
    // own may end a wait early, as it may; then the wait is tried again.)
    double c0 = 0;
    long long slept = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Taken afresh for each attempt, so the CPU check below covers only the last one. The
        // limit of 550 leaves some slack under the 600 ms timeout.
        c0 = cpu();
        auto t0 = steady_clock::now();
        bool quiet = backend_->wait(600, fds).empty();
        slept = duration_cast<milliseconds>(steady_clock::now() - t0).count();
        if (quiet && slept >= 550)
            break;
    }
    EXPECT_GE(slept, 550);
    // A loop that spins would burn about 600 ms of CPU in that time, twice this limit.
    EXPECT_LT(cpu() - c0, 300.0) << "the wait spins instead of sleeping";

    // A descriptor that becomes readable ends a long wait early.
    std::thread writer([&] {
        std::this_thread::sleep_for(milliseconds(100));
        [[maybe_unused]] ssize_t n = ::write(p[1], "x", 1);
    });
    auto t0 = steady_clock::now();
    backend_->wait(30000, fds);
    // Half the timeout, so a slow machine passes but a wait that ignores the pipe does not.
    EXPECT_LT(steady_clock::now() - t0, seconds(15));
    writer.join();

    // One already readable: no wait at all.
    t0 = steady_clock::now();
    // The byte was never read, so the descriptor is still readable from before.
    backend_->wait(30000, fds);
    EXPECT_LT(steady_clock::now() - t0, seconds(15));
    ::close(p[0]);
    ::close(p[1]);
}
