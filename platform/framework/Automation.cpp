/*
 * Lets a client inspect and drive the program over a Unix socket: lines of JSON come in, are
 * looked up in a command table and run against the live windows, panes, menus and alerts. Serve is
 * the pump: it accepts clients, then flushes output, reads input and handles complete lines. It
 * can be re-entered, because a click may open an alert whose loop calls Serve while the click is
 * still being handled, so the shared lists of connections, running requests and held answers must
 * survive that. Bad requests throw, and Run turns that into an error answer.
 */
#include "Automation.h"

#include "LApplication.h"
#include "LControl.h"
#include "LException.h"
#include "LMenuBar.h"
#include "LPanes.h"
#include "LString.h"
#include "LWindow.h"

#include <Display.h>
#include <MacRoman.h>
#include <PP_Messages.h>
#include <PosixIO.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

using nlohmann::json;

namespace PP::Automation {

namespace {

// Answers wait in a connection's output until its client reads them. Once this much
// waits, no further request of that client is taken (and none read from its socket)
// until it has read enough: what is kept for a slow client stays bounded, and its
// writes block in the socket instead of its answers being lost.
constexpr size_t kOutputBound = 256 * 1024;
// In bytes, 1048576. Receive closes a connection whose input passes this without a newline, so a
// client that never ends its line cannot make the buffer grow without end.
constexpr size_t kMaxRequest = 1u << 20; // no request is that long

// Held by shared_ptr in the connection list, in running requests and in held answers, so the
// object outlives its removal from the list by a nested Serve.
struct Connection {
    int fd = -1;
    std::string input;
    std::string output;      // answers not yet taken by the client
    bool inputEnded = false; // the client sends no more; its answers still go out
    bool closed = false;     // broken or done: nothing more is read or sent
    // Above 0 while HandleLines is running a request, possibly in an outer Serve. The descriptor
    // must not be closed until it is back to 0.
    int inProgress = 0;      // requests of this connection being handled
};

// Lives on the stack of HandleLines while sInProgress points to it, so it must leave that list
// before the loop pass ends.
struct Request {
    std::shared_ptr<Connection> conn;
    // Set by AlertShown when it has sent the answer early; HandleLines then drops the result it
    // gets later, so that one request never gets two answers.
    bool answered = false;
};

int sListenFd = -1;
std::string sPath;
// A plain copy of the path for the signal handler, which must not touch a std::string that may be
// changing. Start accepts only paths that fit a socket address with their terminator.
char sPathForSignal[108] = {};
std::vector<std::shared_ptr<Connection>> sConnections;
std::vector<Request*> sInProgress; // input requests whose events are being handled
// Successful alert presses, kept until the next FlushDeferred, which runs at the start of Serve
// and when another alert shows.
std::vector<std::pair<std::shared_ptr<Connection>, std::string>> sDeferred;
// A stack of alerts owned by their callers: the last one is innermost, and it alone is dumped and
// pressed.
std::vector<Alert*> sAlerts;

void RemoveSocket() {
    if (!sPath.empty())
        ::unlink(sPath.c_str());
}

// Uses only calls that POSIX permits inside a signal handler. The default action is restored and
// the signal raised again, so the process still ends by that signal and its parent sees the true
// cause.
void OnSignal(int inSignal) {
    if (sPathForSignal[0])
        ::unlink(sPathForSignal);
    std::signal(inSignal, SIG_DFL);
    std::raise(inSignal);
}

// Writes what the socket takes of the connection's output without waiting (a limit of
// 0): the rest waits for the event wait to see room.
void Flush(Connection& inConn) {
    // Stays 0 when nothing is sent, so the erase below then removes nothing.
    size_t done = 0;
    if (!inConn.closed) {
        support::IoResult r =
            support::writeAll(inConn.fd, inConn.output.data(), inConn.output.size(), 0, &done);
        // Other results leave the connection open: a full socket is normal, and the bytes not yet
        // written stay at the front of the output.
        if (r == support::IoResult::ended || r == support::IoResult::failed)
            inConn.closed = true; // the client went away: its answers go with it
    }
    if (inConn.closed)
        inConn.output.clear();
    else
        inConn.output.erase(0, done);
}

// The newline marks the end of an answer. The JSON itself has none, as it is written without
// indentation and line breaks inside strings are escaped.
void Send(Connection& inConn, const std::string& inText) {
    if (inConn.closed)
        return;
    inConn.output += inText;
    inConn.output += '\n';
    Flush(inConn);
}

json Ok() {
    return json{{"ok", true}};
}

// Thrown by request handlers and caught in Run. It must be thrown outside Guarded, which catches
// everything and would let the request answer as a success.
struct Failure {
    std::string message;
};

[[noreturn]] void Fail(const std::string& inMessage) {
    throw Failure{inMessage};
}

// Texts of the program are MacRoman, while JSON strings must be UTF-8.
std::string Utf8(std::string_view inMacRoman) {
    return macroman::toUtf8(inMacRoman);
}

std::string Descriptor(const LPane* inPane) {
    Str255 text;
    inPane->GetDescriptor(text);
    return Utf8(PP::PStrToString(text));
}

// Describes a pane and, by recursion, the panes inside it, so the answer has the same tree shape
// as the window.
json DumpPane(LPane* inPane) {
    json j;
    j["id"] = inPane->GetPaneID();
    j["class"] = inPane->GetClassName();
    j["visible"] = bool(inPane->IsVisible());
    j["enabled"] = bool(inPane->IsEnabled());
    std::string text;
    // Captions and text views are asked for their own bytes, because a descriptor is a Str255 and
    // ends at 255 characters.
    if (auto* c = dynamic_cast<LCaption*>(inPane))
        text = Utf8(c->GetTextBytes());
    else if (auto* t = dynamic_cast<LTextEditView*>(inPane))
        text = Utf8(t->GetTextBytes());
    else
        text = Descriptor(inPane);
    j["text"] = text;
    // The maximum stays 0 for panes with no range. A scroller's generic value is replaced by its
    // own, so that value and maximum come from the same source.
    SInt32 value = inPane->GetValue();
    SInt32 max = 0;
    if (auto* c = dynamic_cast<LControl*>(inPane))
        max = c->GetMaxValue();
    else if (auto* t = dynamic_cast<LTextEditView*>(inPane))
        max = t->GetMaxScroll();
    else if (auto* s = dynamic_cast<LScrollerView*>(inPane)) {
        value = s->GetValue();
        max = s->GetMaxValue();
    }
    j["value"] = value;
    j["max"] = max;
    if (auto* tabs = dynamic_cast<LTabsControl*>(inPane)) {
        json titles = json::array();
        for (const std::string& t : tabs->GetTabTitles())
            titles.push_back(Utf8(t));
        j["tabs"] = titles;
    }
    if (auto* mpv = dynamic_cast<LMultiPanelView*>(inPane))
        j["panel"] = mpv->GetCurrentIndex();
    json children = json::array();
    if (auto* view = dynamic_cast<LView*>(inPane))
        for (LPane* sub : view->GetSubPanes())
            children.push_back(DumpPane(sub));
    j["children"] = children;
    return j;
}

// The kernel ends an argument with a zero byte. The bytes a, 0, 0, b, 0 give "a", "" and "b":
// empty arguments are kept, and the last zero adds none. If the file cannot be read the list is
// empty.
json Args() {
    json args = json::array();
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

json Dump() {
    json j = Ok();
    j["pid"] = int(::getpid());
    j["args"] = Args();
    json windows = json::array();
    for (LWindow* w : LWindow::GetWindowList()) {
        json jw;
        jw["title"] = Descriptor(w);
        ClassIDT id = w->GetClassID();
        // The class ID is shown as its four characters, highest byte first: 0x57494E44 becomes
        // "WIND".
        char code[5] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
        jw["classId"] = Utf8(std::string_view(code, 4));
        jw["visible"] = bool(w->IsVisibleSelf());
        json panes = json::array();
        for (LPane* p : w->GetSubPanes())
            panes.push_back(DumpPane(p));
        jw["panes"] = panes;
        windows.push_back(jw);
    }
    j["windows"] = windows;
    if (LMenuBar* bar = LMenuBar::GetCurrentMenuBar()) {
        json menus = json::array();
        for (const PP_Menu& m : bar->GetMenus()) {
            json items = json::array();
            // An item with command 0 is reported as disabled without asking the commander chain.
            for (const PP_MenuItem& it : m.items)
                items.push_back({{"text", Utf8(it.text)},
                                 {"command", it.command},
                                 {"enabled", it.command != 0 &&
                                                 LApplication::IsMenuCommandEnabled(it.command)}});
            menus.push_back({{"title", Utf8(m.title)}, {"items", items}});
        }
        j["menuBar"] = {{"ownWindow", LWindow::GetMenuBarWindow() != nullptr}, {"menus", menus}};
    } else {
        j["menuBar"] = nullptr;
    }
    if (sAlerts.empty()) {
        j["alert"] = nullptr;
    } else {
        // With nested alerts, the innermost one is the one that requests can press.
        Alert* a = sAlerts.back();
        json buttons = json::array();
        for (auto& b : a->buttons)
            buttons.push_back(Utf8(b.second));
        j["alert"] = json{{"id", a->id}, {"text", Utf8(a->text)}, {"buttons", buttons}};
    }
    return j;
}

// A string is packed highest byte first: "Save" becomes 0x53617665. The length is counted in UTF-8
// bytes, so a character outside ASCII takes more than one of the four.
PaneIDT PaneIdOf(const json& inValue) {
    if (inValue.is_number_integer())
        return PaneIDT(inValue.get<long long>());
    if (inValue.is_string()) {
        std::string s = inValue.get<std::string>();
        if (s.size() == 4)
            return PaneIDT((UInt32(UInt8(s[0])) << 24) | (UInt32(UInt8(s[1])) << 16) |
                           (UInt32(UInt8(s[2])) << 8) | UInt32(UInt8(s[3])));
    }
    Fail("a pane ID is a number or a four-character string");
}

// The index counts from the front of the window list, and 0 is used when the request names none.
// Keys are tested with contains first, since reading a missing key of a const json object is
// undefined.
LWindow* WindowOf(const json& inRequest) {
    const auto& list = LWindow::GetWindowList();
    long long index = 0;
    if (inRequest.contains("window")) {
        if (!inRequest["window"].is_number_integer())
            Fail("\"window\" must be a number");
        index = inRequest["window"].get<long long>();
    }
    if (index < 0 || index >= (long long)list.size())
        Fail(list.empty() ? "no window" : "no window " + std::to_string(index));
    return list[size_t(index)];
}

// Clicks, menu commands and closing are refused while an alert is up, as a modal alert blocks them
// for a user too. Keys are not: they go to the alert.
void RequireNoAlert() {
    if (!sAlerts.empty())
        Fail("a modal alert is showing");
}

// Runs handlers as the event loop does: exceptions are the framework's to drop.
template <class F> void Guarded(F&& inHandler) {
    // What a handler throws ends here and does not reach Run, so the request still answers ok: it
    // reports that the input was delivered, not that the program coped with it.
    try {
        inHandler();
    } catch (...) {
        PP::ReportDroppedException("exception while handling an event", std::current_exception());
    }
}

// Checks everything first, then sends a press and a release at the middle of the pane or tab
// through the normal dispatching, so handlers see what a real click gives them.
void Click(const json& inRequest) {
    RequireNoAlert();
    if (!inRequest.contains("pane"))
        Fail("\"pane\" is missing");
    LWindow* window = WindowOf(inRequest);
    PaneIDT id = PaneIdOf(inRequest["pane"]);
    LPane* pane = window->FindPaneByID(id);
    // The search may find the window itself, which is no pane to click.
    if (pane == nullptr || pane == window)
        Fail("no pane " + std::to_string(id));
    if (!pane->IsVisible())
        Fail("pane " + std::to_string(id) + " is not visible");
    Rect r;
    pane->CalcLocalFrameRect(r);
    if (inRequest.contains("tab")) {
        auto* tabs = dynamic_cast<LTabsControl*>(pane);
        if (tabs == nullptr)
            Fail("pane " + std::to_string(id) + " is no tabs control");
        if (!inRequest["tab"].is_number_integer())
            Fail("\"tab\" must be a number");
        long long tab = inRequest["tab"].get<long long>();
        // Tabs count from 1, so with three titles the values 1 to 3 pass. The tab's rectangle then
        // replaces that of the whole control.
        if (tab < 1 || tab > (long long)tabs->GetTabTitles().size())
            Fail("no tab " + std::to_string(tab));
        r = tabs->GetTabRect(SInt32(tab));
    }
    // The middle of the rectangle: top 10, bottom 30, left 20 and right 120 give v 20 and h 70.
    Point where{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
    EventRecord ev{mouseDown, 0, TickCount(), where, 0};
    LApplication* app = LApplication::GetApplication();
    // Taken before the press, because its handler may delete the window; the token can still be
    // read afterwards.
    std::shared_ptr<bool> alive = window->AliveToken();
    // Goes through the application when there is one, so overridden event handling takes part;
    // otherwise the window is called directly.
    auto dispatch = [&](const EventRecord& e) {
        if (app)
            app->DispatchEvent(e, window);
        else if (e.what == mouseDown)
            window->ClickInContent(e, where);
        else
            window->MouseUpInContent(e, where);
    };
    Guarded([&] { dispatch(ev); });
    // The press closed the window, so nothing is left to release over. The click still counts as
    // done.
    if (!*alive)
        return;
    ev.what = mouseUp;
    ev.when = TickCount();
    Guarded([&] { dispatch(ev); });
}

// A number is taken as the MacRoman code itself. A string is converted from UTF-8 and must come to
// one byte: "é" is two bytes in UTF-8 but the single code 0x8E.
UInt8 CharOf(const json& inValue) {
    if (inValue.is_number_integer()) {
        long long c = inValue.get<long long>();
        if (c < 0 || c > 255)
            Fail("\"char\" out of range");
        return UInt8(c);
    }
    if (inValue.is_string()) {
        auto mac = macroman::fromUtf8(inValue.get<std::string>());
        if (mac && mac->size() == 1)
            return UInt8((*mac)[0]);
    }
    Fail("\"char\" must be one character");
}

// Names are combined by OR, so order and repeats do not matter. An entry that is no string turns
// into an empty name and is refused as unknown.
EventModifiers ModifiersOf(const json& inRequest) {
    EventModifiers m = 0;
    if (!inRequest.contains("modifiers"))
        return m;
    if (!inRequest["modifiers"].is_array())
        Fail("\"modifiers\" must be a list");
    for (const json& name : inRequest["modifiers"]) {
        std::string s = name.is_string() ? name.get<std::string>() : "";
        if (s == "control")
            m |= controlKey;
        else if (s == "shift")
            m |= shiftKey;
        else if (s == "option")
            m |= optionKey;
        else if (s == "command")
            m |= cmdKey;
        else
            Fail("unknown modifier \"" + s + "\"");
    }
    return m;
}

void Key(const json& inRequest, Alert* inAlert) {
    if (!inRequest.contains("char"))
        Fail("\"char\" is missing");
    UInt8 c = CharOf(inRequest["char"]);
    EventModifiers m = ModifiersOf(inRequest);
    // A value that is not a boolean makes the JSON library throw, which Run reports as a bad
    // request.
    bool repeat = inRequest.value("repeat", false);
    // While an alert shows, no event is made. Other keys are accepted and do nothing, and the
    // request still succeeds.
    if (inAlert) {
        if (c == 0x0D || c == 0x03) // Return and Enter press the default button
            inAlert->pressed = 1;
        return;
    }
    // The character sits in the low byte of the message, where EventKeyDown looks for it; the key
    // code bits stay 0.
    EventRecord ev{EventKind(repeat ? autoKey : keyDown), UInt32(c), TickCount(), {0, 0}, m};
    LApplication* app = LApplication::GetApplication();
    if (app == nullptr)
        Fail("no application");
    Guarded([&] { app->DispatchEvent(ev); });
    // The release follows even if the press threw, so a key is not left down.
    ev.what = keyUp;
    Guarded([&] { app->DispatchEvent(ev); });
}

CommandT CommandOf(const json& inRequest) {
    if (!inRequest.contains("command") || !inRequest["command"].is_number_integer())
        Fail("\"command\" must be a number");
    return CommandT(inRequest["command"].get<long long>());
}

void Menu(const json& inRequest) {
    RequireNoAlert();
    CommandT cmd = CommandOf(inRequest);
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    // Without a current menu bar this check is skipped and the enabled state alone decides.
    if (bar && !bar->HasCommand(cmd))
        Fail("no menu item has command " + std::to_string(cmd));
    if (!LApplication::IsMenuCommandEnabled(cmd))
        Fail("the menu item of command " + std::to_string(cmd) + " is disabled");
    // The same choice of target as in IsMenuCommandEnabled. That returned true, so either a target
    // or the application exists and the pointer is not null here.
    LCommander* target = LCommander::GetTarget();
    if (target == nullptr)
        target = LApplication::GetApplication();
    Guarded([&] { target->ProcessCommand(cmd, nullptr); });
}

// Takes the path of a real click in the close box, so the window can react as it would to a user.
void Close() {
    RequireNoAlert();
    const auto& list = LWindow::GetWindowList();
    if (list.empty() || !list.front()->IsVisibleSelf())
        Fail("no window");
    LWindow* w = list.front();
    if (!w->HasCloseBox())
        Fail("the front window has no close box");
    Guarded([&] { w->ClickInGoAway(); });
}

// Only notes the item in the alert; the loop showing the alert has to pick it up. The success
// answer is therefore held, so the client does not go on before the alert's caller has.
void PressAlert(const json& inRequest) {
    if (sAlerts.empty())
        Fail("no alert is showing");
    if (!inRequest.contains("item") || !inRequest["item"].is_number_integer())
        Fail("\"item\" must be a number");
    long long item = inRequest["item"].get<long long>();
    Alert* a = sAlerts.back();
    for (auto& b : a->buttons)
        if (b.first == item) {
            a->pressed = SInt16(item);
            return;
        }
    Fail("alert item " + std::to_string(item) + " is no button");
}

void Snapshot(const json& inRequest) {
    if (!inRequest.contains("path") || !inRequest["path"].is_string())
        Fail("\"path\" must be a text");
    std::string path = inRequest["path"].get<std::string>();
    if (path.empty() || path[0] != '/')
        Fail("\"path\" must be absolute");
    const auto& list = LWindow::GetWindowList();
    LWindow* w = list.empty() ? nullptr : list.front();
    // A hidden front window counts as none here, and the menu bar's own window is taken if there
    // is one.
    if ((w == nullptr || !w->IsVisibleSelf()) && LWindow::GetMenuBarWindow())
        w = LWindow::GetMenuBarWindow(); // all the screen shows of the program
    if (w == nullptr)
        Fail("no window");
    // Draws what is still waiting to be redrawn, so the picture matches the current state.
    w->UpdatePort();
    SDimension16 size;
    w->GetFrameSize(size);
    std::string error;
    // The window as shown: its menu bar strip, then its content.
    if (!display::writePng(path, w->GetScreenPixels().data(), size.width, w->GetScreenHeight(),
                           size_t(size.width), &error))
        Fail("snapshot failed: " + error);
}

// The requests: what each does, whether it makes input events (its answer then waits
// until they have been dispatched), and whether a success is held back until the alert's
// caller has run (pressing an alert button).
struct Command {
    const char* name;
    bool input;
    bool heldForAlertCaller;
    // The alert is the innermost one, or null when none shows. Only "key" makes use of it.
    json (*run)(const json& inRequest, Alert* inAlert);
};

// Parse finds commands here by name, and the two flags steer HandleLines. A new command that can
// open an alert needs the input flag, or its client waits for an answer until the alert is gone.
const Command kCommands[] = {
    {"dump", false, false, [](const json&, Alert*) { return Dump(); }},
    {"status", false, false,
     [](const json& inRequest, Alert*) {
         json answer = Ok();
         answer["enabled"] = LApplication::IsMenuCommandEnabled(CommandOf(inRequest));
         return answer;
     }},
    {"click", true, false,
     [](const json& inRequest, Alert*) {
         Click(inRequest);
         return Ok();
     }},
    {"key", true, false,
     [](const json& inRequest, Alert* inAlert) {
         Key(inRequest, inAlert);
         return Ok();
     }},
    {"menu", true, false,
     [](const json& inRequest, Alert*) {
         Menu(inRequest);
         return Ok();
     }},
    {"close", true, false,
     [](const json&, Alert*) {
         Close();
         return Ok();
     }},
    {"alert", false, true,
     [](const json& inRequest, Alert*) {
         PressAlert(inRequest);
         return Ok();
     }},
    {"snapshot", false, false,
     [](const json& inRequest, Alert*) {
         Snapshot(inRequest);
         return Ok();
     }},
};

// One request line, parsed once: its command, or why there is none.
struct Parsed {
    json request;
    const Command* command = nullptr;
    std::string error;
};

// Problems are returned in the error text, not thrown, and leave the command null. A found command
// points into the static table, so it stays valid.
Parsed Parse(const std::string& inLine) {
    Parsed p;
    try {
        p.request = json::parse(inLine);
    } catch (const json::exception& e) {
        p.error = std::string("bad request: ") + e.what();
        return p;
    }
    if (!p.request.is_object() || !p.request.contains("cmd") || !p.request["cmd"].is_string()) {
        p.error = "a request is an object with \"cmd\"";
        return p;
    }
    std::string cmd = p.request["cmd"].get<std::string>();
    for (const Command& c : kCommands)
        if (cmd == c.name)
            p.command = &c;
    if (p.command == nullptr)
        p.error = "unknown command \"" + cmd + "\"";
    return p;
}

struct Answer {
    std::string text;
    bool ok = false;
};

// Gives an answer for failed requests too. The ok flag is set only once the handler has returned,
// so it implies that there is a command.
Answer Run(const Parsed& inParsed) {
    json answer;
    bool ok = false;
    if (inParsed.command == nullptr) {
        answer = json{{"ok", false}, {"error", inParsed.error}};
    } else {
        try {
            answer =
                inParsed.command->run(inParsed.request, sAlerts.empty() ? nullptr : sAlerts.back());
            ok = true;
        } catch (const Failure& f) {
            answer = json{{"ok", false}, {"error", f.message}};
        } catch (const json::exception& e) {
            answer = json{{"ok", false}, {"error", std::string("bad request: ") + e.what()}};
        }
    }
    // Bytes that are not valid UTF-8, such as those of a program argument, are replaced; by
    // default the library would throw here, outside the try block.
    return {answer.dump(-1, ' ', false, json::error_handler_t::replace), ok};
}

} // namespace

// Works without a connection: the answer goes straight to the caller and is neither held back nor
// sent early when an alert shows.
std::string HandleRequest(const std::string& inLine) {
    return Run(Parse(inLine)).text;
}

void Start() {
    static bool started = false;
    if (started)
        return;
    // Set before the checks, so an attempt that fails or finds no directory is not repeated.
    started = true;
    const char* dir = std::getenv("PP_AUTOMATION_DIR");
    if (dir == nullptr || *dir == 0)
        return;
    std::string path = std::string(dir) + "/" + std::to_string(::getpid()) + ".sock";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The terminator must fit as well: with a field of 108 bytes, 107 characters is the longest
    // path.
    if (path.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "framework: automation socket path too long: %s\n", path.c_str());
        return;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // Bound and listening under a temporary name first, then renamed into place, so
    // that a client that sees the socket can connect at once.
    std::string temp = std::string(dir) + "/." + std::to_string(::getpid()) + ".sock.tmp";
    sockaddr_un tempAddr = addr;
    // The temporary name is five characters longer, for its dot and ".tmp", so it can be too long
    // when the final path still fits.
    if (temp.size() >= sizeof tempAddr.sun_path) {
        std::fprintf(stderr, "framework: automation socket path too long: %s\n", temp.c_str());
        return;
    }
    std::memcpy(tempAddr.sun_path, temp.c_str(), temp.size() + 1);
    // Non-blocking, so that the accept loop in Serve ends when no client is waiting. The
    // descriptor is not passed on to programs started from this one.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    ::unlink(temp.c_str());
    // The mask holds for the whole process, so it is put back right after bind.
    mode_t old = ::umask(0177); // the socket is created 0600
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&tempAddr), sizeof tempAddr);
    ::umask(old);
    if (rc != 0 || ::chmod(temp.c_str(), 0600) != 0 || ::listen(fd, 16) != 0 ||
        ::rename(temp.c_str(), path.c_str()) != 0) {
        // Printed before the clean-up, as unlink and close may change errno.
        std::fprintf(stderr, "framework: cannot listen on %s: %s\n", path.c_str(),
                     std::strerror(errno));
        ::unlink(temp.c_str());
        ::close(fd);
        return;
    }
    // The globals are set only after every step has worked. A descriptor of -1 means automation is
    // off, and Serve then returns at once.
    sListenFd = fd;
    sPath = path;
    std::memcpy(sPathForSignal, path.c_str(), path.size() + 1);
    std::atexit(RemoveSocket);
    // A signal that was ignored when the program started, as under nohup, stays ignored.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        if (std::signal(sig, OnSignal) == SIG_IGN)
            std::signal(sig, SIG_IGN);
}

namespace {
// Whether a connection takes its next request now: its client has read enough of the
// answers before.
bool HasRoom(const Connection& inConn) {
    // The size is tested before an answer is added, and answers are added whole, so the output can
    // pass the bound by the last one.
    return !inConn.closed && inConn.output.size() < kOutputBound;
}

bool HasCompleteLine(const Connection& inConn) {
    return inConn.input.find('\n') != std::string::npos;
}
} // namespace

std::vector<int> Fds() {
    std::vector<int> fds;
    if (sListenFd >= 0)
        fds.push_back(sListenFd);
    // A socket whose client has finished sending stays readable for good, so watching it would
    // wake the wait without end. One with too much output is left out until the client has read.
    for (auto& c : sConnections)
        if (HasRoom(*c) && !c->inputEnded)
            fds.push_back(c->fd);
    return fds;
}

std::vector<int> WriteFds() {
    std::vector<int> fds;
    // Only connections with something to send are watched: an idle socket nearly always has room
    // and would end each wait at once.
    for (auto& c : sConnections)
        if (!c->closed && !c->output.empty())
            fds.push_back(c->fd);
    return fds;
}

namespace {
void FlushDeferred() {
    // The list is emptied before sending, so answers held from now on start a new one.
    auto list = std::move(sDeferred);
    sDeferred.clear();
    for (auto& [conn, text] : list)
        Send(*conn, text);
}

// Handles the connection's complete lines, one request each, while its client keeps up
// with the answers. A nested Serve (an alert shown while one is handled) takes the
// lines that follow.
void HandleLines(const std::shared_ptr<Connection>& c) {
    // Asked again for each line, since an answer just sent may have filled the output or found the
    // client gone.
    while (HasRoom(*c)) {
        size_t nl = c->input.find('\n');
        if (nl == std::string::npos)
            return;
        std::string line = c->input.substr(0, nl);
        // The line leaves the input before it runs; otherwise a nested Serve would find and run
        // the same request again.
        c->input.erase(0, nl + 1);
        if (line.empty())
            continue;
        Request req{c};
        Parsed parsed = Parse(line);
        bool input = parsed.command != nullptr && parsed.command->input;
        // Listed before it runs, so that AlertShown can answer it if its events open an alert.
        // Without that the client would wait for the click while the alert waits for the client.
        if (input)
            sInProgress.push_back(&req);
        ++c->inProgress;
        Answer answer = Run(parsed);
        --c->inProgress;
        if (input)
            sInProgress.erase(std::find(sInProgress.begin(), sInProgress.end(), &req));
        // An alert came up during the request and its ok has gone out already, so this later
        // result is dropped.
        if (req.answered)
            continue;
        if (answer.ok && parsed.command->heldForAlertCaller)
            sDeferred.emplace_back(c, answer.text); // answered once the alert's caller ran
        else
            Send(*c, answer.text);
    }
}

// Reads what the client sent, as long as its answers leave room for more. Once some
// requests are complete the rest stays in the socket until those are answered.
void Receive(Connection& inConn) {
    char buf[4096];
    // Lines left from an earlier pass count too, so a client with requests waiting is not read
    // without limit.
    bool complete = HasCompleteLine(inConn);
    while (HasRoom(inConn) && !inConn.inputEnded) {
        ssize_t n = ::recv(inConn.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {
            inConn.inputEnded = true;
        } else if (n < 0) {
            // Having nothing more to read is normal and ends this pass; other errors break the
            // connection.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                inConn.closed = true;
        } else {
            inConn.input.append(buf, size_t(n));
            // Searches only the new bytes, as the older ones are already known to have no newline.
            complete = complete || std::memchr(buf, '\n', size_t(n)) != nullptr;
            // Reading goes on while no line is complete, or while less than 4096 bytes are stored.
            // A complete line with 5000 bytes stored stops it.
            if (!complete && inConn.input.size() > kMaxRequest)
                inConn.closed = true;
            else if (!complete || inConn.input.size() < sizeof buf)
                continue;
        }
        return;
    }
}
} // namespace

// Data already read no longer wakes the wait, so the event loop asks here. Lines of a client
// without room do not count, or the loop would spin until that client reads.
bool HasWork() {
    if (!sDeferred.empty())
        return true;
    for (auto& c : sConnections)
        if (HasRoom(*c) && HasCompleteLine(*c))
            return true;
    return false;
}

void Serve() {
    if (sListenFd < 0)
        return;
    FlushDeferred();
    for (;;) {
        // Takes the clients that are waiting; any failure, usually that there are no more, ends
        // the loop.
        int fd = ::accept4(sListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            break;
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        sConnections.push_back(c);
    }
    // A copy, because a nested Serve may add to or erase from the list during the loop. A
    // connection closed meanwhile is marked closed, so the steps below do nothing with it.
    std::vector<std::shared_ptr<Connection>> conns = sConnections;
    for (auto& c : conns) {
        // One read per pass: a request that arrives while these are handled waits for
        // the next pass (an alert that one of them ends must have ended by then).
        Flush(*c);
        Receive(*c);
        HandleLines(c);
    }
    for (auto& c : sConnections) {
        // A client that sent its last request is closed once it has every answer.
        bool held = std::any_of(sDeferred.begin(), sDeferred.end(),
                                [&](const auto& d) { return d.first == c; });
        // Bytes after the last newline are no request and do not keep the connection open.
        bool done = c->inputEnded && c->output.empty() && !HasCompleteLine(*c) && !held;
        // An outer call may still be handling a request of this connection. It is then left for a
        // later pass, so its descriptor number cannot pass to a new client too early.
        if ((c->closed || done) && c->inProgress == 0 && c->fd >= 0) {
            ::close(c->fd);
            c->fd = -1;
            c->closed = true;
        }
    }
    sConnections.erase(
        std::remove_if(sConnections.begin(), sConnections.end(), [](auto& c) { return c->fd < 0; }),
        sConnections.end());
}

// Called before the alert waits for input. Held answers go first, since the caller of the earlier
// alert has run on if it now shows another.
void AlertShown(Alert* inAlert) {
    sAlerts.push_back(inAlert);
    FlushDeferred();
    for (Request* r : sInProgress)
        if (!r->answered) {
            r->answered = true;
            Send(*r->conn, Ok().dump());
        }
}

void AlertEnded(Alert* inAlert) {
    // Removes the alert wherever it stands in the stack; one that is not listed changes nothing.
    sAlerts.erase(std::remove(sAlerts.begin(), sAlerts.end(), inAlert), sAlerts.end());
}

} // namespace PP::Automation
