// A program built on the framework, in a real X window: it opens its window with the
// expected title, takes a click, and its snapshot is the picture on the screen.
// SMOKE_APP names the program, SMOKE_TITLE the title of its first window.
#include <Display.h>
#include <MacRoman.h>
#include <UAppearance.h>

#include <nlohmann/json.hpp>
#include "PngImage.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

using json = nlohmann::json;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

class Program {
public:
    // `withScreen` false: the program gets no DISPLAY or WAYLAND_DISPLAY.
    Program(const std::string& path, const fs::path& dir, bool withScreen = true) : dir_(dir) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            bool screen = v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0;
            if (v.rfind("PP_DISPLAY=", 0) != 0 && v.rfind("PP_AUTOMATION_DIR=", 0) != 0 &&
                v.rfind("ASAN_OPTIONS=", 0) != 0 && (withScreen || !screen))
                env.push_back(v);
        }
        // What the program leaks at exit is for its own tests to catch; here it would
        // only hide whether the window worked.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
        env.push_back("PP_DISPLAY=sdl");
        env.push_back("PP_AUTOMATION_DIR=" + dir.string());
        std::vector<char*> envp, argv{const_cast<char*>(path.c_str()), nullptr};
        for (auto& v : env)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
    }
    ~Program() {
        if (fd_ >= 0)
            ::close(fd_);
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

    bool connect(milliseconds within) {
        fs::path sock = dir_ / (std::to_string(pid_) + ".sock");
        auto end = steady_clock::now() + within;
        while (steady_clock::now() < end) {
            if (fs::exists(sock)) {
                fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un a{};
                a.sun_family = AF_UNIX;
                std::snprintf(a.sun_path, sizeof a.sun_path, "%s", sock.c_str());
                if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                    return true;
                ::close(fd_);
                fd_ = -1;
            }
            if (exited(milliseconds(0)))
                return false;
            std::this_thread::sleep_for(milliseconds(50));
        }
        return false;
    }

    json request(const json& r) {
        std::string line = r.dump() + "\n";
        if (::write(fd_, line.data(), line.size()) != ssize_t(line.size()))
            return json{{"ok", false}, {"error", "write failed"}};
        std::string answer;
        char c;
        while (::read(fd_, &c, 1) == 1 && c != '\n')
            answer += c;
        return json::parse(answer, nullptr, false);
    }

    // Whether the program ended within `ms`; its exit status in `status`.
    bool exited(milliseconds ms, int* status = nullptr) {
        auto end = steady_clock::now() + ms;
        do {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                exited_ = true;
                if (status)
                    *status = st;
                return true;
            }
            std::this_thread::sleep_for(milliseconds(20));
        } while (steady_clock::now() < end);
        return false;
    }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    int fd_ = -1;
    bool exited_ = false;
};

const json* findPane(const json& panes, const std::function<bool(const json&)>& want) {
    for (const json& p : panes) {
        if (want(p))
            return &p;
        if (p.contains("children"))
            if (const json* f = findPane(p["children"], want))
                return f;
    }
    return nullptr;
}

// The process that owns an X window, by the property SDL sets; 0 when it is not set.
pid_t windowPid(Display* x, ::Window w) {
    Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(x, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
        if (format == 32 && n == 1)
            pid = pid_t(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// The window titled `title` below `w`; with `pid`, only one of that process that is on
// screen, since a window of a program that has just ended may linger with the same title
// and a program may keep hidden windows of that title.
::Window findByTitle(Display* x, const std::string& title, ::Window w, pid_t pid = 0) {
    Atom name = XInternAtom(x, "_NET_WM_NAME", False), utf8 = XInternAtom(x, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, w, name, 0, 1024, False, utf8, &type, &format, &n, &after, &data) ==
            Success &&
        data) {
        bool match = std::string(reinterpret_cast<char*>(data), n) == title;
        XFree(data);
        XWindowAttributes a;
        if (match && (pid == 0 || (windowPid(x, w) == pid && XGetWindowAttributes(x, w, &a) &&
                                   a.map_state == IsViewable)))
            return w;
    }
    ::Window root, parent, *kids = nullptr, found = 0;
    unsigned count = 0;
    if (XQueryTree(x, w, &root, &parent, &kids, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            found = findByTitle(x, title, kids[i], pid);
        if (kids)
            XFree(kids);
    }
    return found;
}

// Waits until no window of that title is left: the server drops a program's windows a
// moment after the program ends, and real input would reach one still on top.
void waitUntilNoWindowTitled(Display* x, const std::string& title) {
    for (int i = 0; i < 200 && findByTitle(x, title, DefaultRootWindow(x)); ++i)
        std::this_thread::sleep_for(milliseconds(50));
}

// A window that goes away while the test looks at it is an X error, not the end of the
// test program.
int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

TEST(Smoke, ProgramShowsItsWindowTakesAClickAndSnapshotsWhatIsOnScreen) {
    const char* app = std::getenv("SMOKE_APP");
    const char* title = std::getenv("SMOKE_TITLE");
    Display* x = XOpenDisplay(nullptr);
    XSetErrorHandler(ignoreXErrors);
    if (!app || !title || !x)
        GTEST_SKIP() << "needs SMOKE_APP, SMOKE_TITLE and an X display";
    testsupport::TempDir sandbox("smoke");
    fs::path dir = sandbox.path();
    waitUntilNoWindowTitled(x, title);

    {
        Program p(app, dir);
        ASSERT_GT(p.pid(), 0) << "cannot start " << app;
        ASSERT_TRUE(p.connect(seconds(20))) << app << " opened no automation socket";

        // The window, shown with its title, both in the program and on the X server.
        json dump;
        auto end = steady_clock::now() + seconds(10);
        do {
            dump = p.request({{"cmd", "dump"}});
            if (dump.value("ok", false) && !dump["windows"].empty() &&
                dump["windows"][0].value("visible", false))
                break;
            std::this_thread::sleep_for(milliseconds(100));
        } while (steady_clock::now() < end);
        ASSERT_TRUE(dump.value("ok", false)) << dump.dump();
        ASSERT_FALSE(dump["windows"].empty()) << dump.dump();
        EXPECT_EQ(dump["windows"][0].value("title", ""), title);
        ::Window xw = 0;
        for (int i = 0; i < 100 && !(xw = findByTitle(x, title, DefaultRootWindow(x), p.pid()));
             ++i)
            std::this_thread::sleep_for(milliseconds(50));
        ASSERT_NE(xw, 0u) << "no X window titled " << title;

        // A click on the first enabled control, through the program's event path.
        const json* control = findPane(dump["windows"][0]["panes"], [](const json& pane) {
            std::string cls = pane.value("class", "");
            return pane.value("visible", false) && pane.value("enabled", false) &&
                   (cls == "LTabsControl" || cls == "LRadioButton" || cls == "LPushButton" ||
                    cls == "LStdButton");
        });
        ASSERT_NE(control, nullptr) << "no control to click in " << dump.dump();
        json click{{"cmd", "click"}, {"pane", (*control)["id"]}};
        if (control->value("class", "") == "LTabsControl" && control->contains("tabs") &&
            (*control)["tabs"].size() >= 2)
            click["tab"] = 2;
        json answer = p.request(click);
        EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
        if (click.contains("tab")) {
            json after = p.request({{"cmd", "dump"}});
            const json* tabs = findPane(after["windows"][0]["panes"], [&](const json& pane) {
                return pane["id"] == (*control)["id"];
            });
            ASSERT_NE(tabs, nullptr);
            EXPECT_EQ(tabs->value("value", 0), 2);
        }

        // The snapshot: a real picture, and the one the screen shows.
        std::this_thread::sleep_for(milliseconds(300));
        std::string shot = (dir / "shot.png").string();
        answer = p.request({{"cmd", "snapshot"}, {"path", shot}});
        ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
        Image img = readPng(shot);
        ASSERT_GT(img.width, 0) << "unreadable snapshot";
        std::set<uint32_t> colours(img.pixels.begin(), img.pixels.end());
        EXPECT_GE(colours.size(), 50u) << "the snapshot is nearly blank";
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(x, xw, &a));
        int scale = std::max(1, a.width / img.width);
        if (a.height >= img.height * scale) {
            XImage* screen = XGetImage(x, xw, 0, 0, unsigned(img.width * scale),
                                       unsigned(img.height * scale), AllPlanes, ZPixmap);
            ASSERT_NE(screen, nullptr);
            size_t same = 0;
            for (int v = 0; v < img.height; ++v)
                for (int h = 0; h < img.width; ++h)
                    same += (XGetPixel(screen, h * scale, v * scale) & 0xFFFFFF) ==
                            img.pixels[size_t(v) * size_t(img.width) + size_t(h)];
            XDestroyImage(screen);
            EXPECT_GE(double(same), 0.99 * double(img.pixels.size()))
                << "the screen does not show what the snapshot holds";
        }

        // Quit, as every program on the framework has it.
        p.request({{"cmd", "menu"}, {"command", 10}});
        int status = -1;
        EXPECT_TRUE(p.exited(seconds(10), &status)) << "still running after Quit";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    XCloseDisplay(x);
}

// Asked for SDL where there is no screen, a program says so and runs headless: it still
// answers, shows its window to automation and draws its snapshot.
TEST(Smoke, WithoutAScreenTheSdlChoiceRunsHeadless) {
    const char* app = std::getenv("SMOKE_APP");
    if (!app)
        GTEST_SKIP() << "needs SMOKE_APP";
    testsupport::TempDir sandbox("smoke-headless");
    fs::path dir = sandbox.path();
    {
        Program p(app, dir, false);
        ASSERT_TRUE(p.connect(seconds(20))) << app << " opened no automation socket";
        json dump;
        auto end = steady_clock::now() + seconds(10);
        do {
            dump = p.request({{"cmd", "dump"}});
            if (dump.value("ok", false) && !dump["windows"].empty() &&
                dump["windows"][0].value("visible", false))
                break;
            std::this_thread::sleep_for(milliseconds(100));
        } while (steady_clock::now() < end);
        ASSERT_FALSE(dump["windows"].empty()) << dump.dump();
        std::string shot = (dir / "shot.png").string();
        json answer = p.request({{"cmd", "snapshot"}, {"path", shot}});
        ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
        Image img = readPng(shot);
        std::set<uint32_t> colours(img.pixels.begin(), img.pixels.end());
        EXPECT_GE(colours.size(), 50u) << "the headless snapshot is nearly blank";
        p.request({{"cmd", "menu"}, {"command", 10}});
        int status = -1;
        EXPECT_TRUE(p.exited(seconds(10), &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
}

// The framework's test application under a person's mouse and keyboard (XTEST): a
// click on its Next button turns the multi-panel view, Control-1 reaches the window.
TEST(Smoke, RealMouseAndKeysReachTheTestApplication) {
    const char* app = std::getenv("SMOKE_APP");
    Display* x = XOpenDisplay(nullptr);
    XSetErrorHandler(ignoreXErrors);
    if (!app || !std::getenv("SMOKE_REAL_INPUT") || !x)
        GTEST_SKIP() << "needs SMOKE_APP, SMOKE_REAL_INPUT and an X display";
    testsupport::TempDir sandbox("smoke-input");
    fs::path dir = sandbox.path();
    waitUntilNoWindowTitled(x, "Framework Test");
    auto findIn = [](const json& dump, PaneIDT id) -> json {
        const json* p = findPane(dump["windows"][0]["panes"],
                                 [&](const json& pane) { return pane.value("id", 0) == id; });
        return p ? *p : json();
    };
    {
        Program p(app, dir);
        ASSERT_TRUE(p.connect(seconds(20)));
        ::Window xw = 0;
        for (int i = 0;
             i < 200 && !(xw = findByTitle(x, "Framework Test", DefaultRootWindow(x), p.pid()));
             ++i)
            std::this_thread::sleep_for(milliseconds(50));
        ASSERT_NE(xw, 0u);
        json before = p.request({{"cmd", "dump"}});
        SInt32 panel = findIn(before, 'MPVW').value("panel", 0);

        // Next sits at (320, 220), 90 by 20, in the content, under the menu bar strip.
        const int bar = UAppearance::kMenuBarHeight;
        int rx, ry;
        ::Window child;
        XTranslateCoordinates(x, xw, DefaultRootWindow(x), 365, 230 + bar, &rx, &ry, &child);
        XTestFakeMotionEvent(x, -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(x, 1, True, CurrentTime);
        XFlush(x);
        std::this_thread::sleep_for(milliseconds(100));
        XTestFakeButtonEvent(x, 1, False, CurrentTime);
        XFlush(x);
        json after;
        for (int i = 0; i < 100; ++i) {
            after = p.request({{"cmd", "dump"}});
            if (findIn(after, 'MPVW').value("panel", 0) != panel)
                break;
            std::this_thread::sleep_for(milliseconds(50));
        }
        EXPECT_NE(findIn(after, 'MPVW').value("panel", 0), panel) << "the click did not press Next";

        XSetInputFocus(x, xw, RevertToParent, CurrentTime);
        XSync(x, False);
        std::this_thread::sleep_for(milliseconds(200));
        XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Control_L), True, CurrentTime);
        XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_1), True, CurrentTime);
        XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_1), False, CurrentTime);
        XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Control_L), False, CurrentTime);
        XFlush(x);
        std::string keys;
        for (int i = 0; i < 100 && keys != "ctrl-1"; ++i) {
            keys = findIn(p.request({{"cmd", "dump"}}), 'KEYS').value("text", "");
            std::this_thread::sleep_for(milliseconds(50));
        }
        EXPECT_EQ(keys, "ctrl-1");

        // The first menu's first item (About) by pressing its title in the strip, moving
        // down onto the item and letting go: the About alert shows.
        EXPECT_TRUE(p.request({{"cmd", "dump"}})["alert"].is_null());
        XTranslateCoordinates(x, xw, DefaultRootWindow(x), 22, bar / 2, &rx, &ry, &child);
        XTestFakeMotionEvent(x, -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(x, 1, True, CurrentTime);
        XFlush(x);
        std::this_thread::sleep_for(milliseconds(200));
        XTestFakeMotionEvent(x, -1, rx + 10, ry + bar / 2 + 14, CurrentTime);
        XFlush(x);
        std::this_thread::sleep_for(milliseconds(200));
        XTestFakeButtonEvent(x, 1, False, CurrentTime);
        XFlush(x);
        json alert;
        for (int i = 0; i < 100 && alert.is_null(); ++i) {
            alert = p.request({{"cmd", "dump"}})["alert"];
            std::this_thread::sleep_for(milliseconds(50));
        }
        ASSERT_FALSE(alert.is_null()) << "choosing About from the menu bar showed no alert";
        EXPECT_TRUE(p.request({{"cmd", "alert"}, {"item", 1}}).value("ok", false));

        // Let go anywhere but on an item (here: the title itself), and the menu closes
        // without a command; the program goes on answering.
        for (int i = 0; i < 100 && !p.request({{"cmd", "dump"}})["alert"].is_null(); ++i)
            std::this_thread::sleep_for(milliseconds(50));
        XTranslateCoordinates(x, xw, DefaultRootWindow(x), 22, bar / 2, &rx, &ry, &child);
        XTestFakeMotionEvent(x, -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(x, 1, True, CurrentTime);
        XFlush(x);
        std::this_thread::sleep_for(milliseconds(150));
        XTestFakeButtonEvent(x, 1, False, CurrentTime);
        XFlush(x);
        std::this_thread::sleep_for(milliseconds(300));
        json quiet = p.request({{"cmd", "dump"}});
        EXPECT_TRUE(quiet.value("ok", false));
        EXPECT_TRUE(quiet["alert"].is_null()) << "letting go on the title chose an item";
        p.request({{"cmd", "menu"}, {"command", 10}});
        EXPECT_TRUE(p.exited(seconds(10)));
    }
    XCloseDisplay(x);
}

// With its window closed the test application still has its menu bar, in a small window of
// its own on the screen; a person pulls down File there and lets go on Quit, and the
// program ends.
TEST(Smoke, RealMouseQuitsFromTheMenuBarsOwnWindow) {
    const char* app = std::getenv("SMOKE_APP");
    Display* x = XOpenDisplay(nullptr);
    XSetErrorHandler(ignoreXErrors);
    if (!app || !std::getenv("SMOKE_REAL_INPUT") || !x)
        GTEST_SKIP() << "needs SMOKE_APP, SMOKE_REAL_INPUT and an X display";
    testsupport::TempDir sandbox("smoke-menubar");
    fs::path dir = sandbox.path();
    const std::string name = fs::path(app).filename().string(); // the menu bar window's title
    waitUntilNoWindowTitled(x, name);
    {
        Program p(app, dir);
        ASSERT_TRUE(p.connect(seconds(20)));
        for (int i = 0; i < 200 && !findByTitle(x, "Framework Test", DefaultRootWindow(x), p.pid());
             ++i)
            std::this_thread::sleep_for(milliseconds(50));
        EXPECT_EQ(findByTitle(x, name, DefaultRootWindow(x), p.pid()), 0u)
            << "a menu bar window while the program's window shows";
        ASSERT_TRUE(p.request({{"cmd", "close"}}).value("ok", false));
        ::Window xw = 0;
        for (int i = 0; i < 200 && !(xw = findByTitle(x, name, DefaultRootWindow(x), p.pid())); ++i)
            std::this_thread::sleep_for(milliseconds(50));
        ASSERT_NE(xw, 0u) << "no window titled " << name << " holds the menu bar";
        json bar = p.request({{"cmd", "dump"}})["menuBar"];
        ASSERT_TRUE(bar.value("ownWindow", false)) << bar.dump();

        // Where File and its Quit lie, as the look lays them out.
        std::vector<std::string> titles;
        for (const json& m : bar["menus"])
            titles.push_back(macroman::fromUtf8(m["title"].get<std::string>()).value_or("?"));
        std::vector<std::string_view> views(titles.begin(), titles.end());
        std::string shot = (dir / "bar.png").string();
        ASSERT_TRUE(p.request({{"cmd", "snapshot"}, {"path", shot}}).value("ok", false));
        Image img = readPng(shot);
        ASSERT_GT(img.width, 0);
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(x, xw, &a));
        const int scale = std::max(1, a.width / img.width);
        const SInt16 height = UAppearance::kMenuBarHeight;
        const Rect strip{0, 0, height, SInt16(img.width)};
        size_t file = 0;
        while (file < titles.size() && titles[file] != "File")
            ++file;
        ASSERT_LT(file, titles.size()) << bar.dump();
        Rect title = UAppearance::MenuTitleRect(strip, views, SInt32(file + 1));
        std::vector<UAppearance::MenuItem> items;
        std::vector<std::string> texts;
        for (const json& it : bar["menus"][file]["items"])
            texts.push_back(it["text"].get<std::string>());
        for (const std::string& t : texts)
            items.push_back({t == "-" ? std::string_view() : std::string_view(t), 0, true});
        Rect menu = UAppearance::MenuFrame(Point{height, title.left}, items);
        Point quit{0, SInt16((menu.left + menu.right) / 2)};
        for (SInt16 v = menu.top; v < menu.bottom && quit.v == 0; ++v)
            if (UAppearance::MenuItemAt(menu, items, Point{v, quit.h}) == SInt32(texts.size()))
                quit.v = SInt16(v + 4);
        ASSERT_NE(quit.v, 0) << "no Quit item in " << bar.dump();
        ASSERT_LE(quit.v * scale, a.height) << "the window leaves no room for the menu to open";

        int rx, ry;
        ::Window child;
        XTranslateCoordinates(x, xw, DefaultRootWindow(x), (title.left + title.right) / 2 * scale,
                              height / 2 * scale, &rx, &ry, &child);
        XTestFakeMotionEvent(x, -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(x, 1, True, CurrentTime);
        XFlush(x);
        std::this_thread::sleep_for(milliseconds(200));
        XTranslateCoordinates(x, xw, DefaultRootWindow(x), quit.h * scale, quit.v * scale, &rx, &ry,
                              &child);
        XTestFakeMotionEvent(x, -1, rx, ry, CurrentTime);
        XFlush(x);
        std::this_thread::sleep_for(milliseconds(200));
        XTestFakeButtonEvent(x, 1, False, CurrentTime);
        XFlush(x);
        int status = -1;
        EXPECT_TRUE(p.exited(seconds(10), &status)) << "Quit from the menu bar did not end it";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    XCloseDisplay(x);
}
