// The test application driven from outside, as the end-to-end tests drive the programs.
#include "AppDriver.h"
#include "TempDir.h"

#include <TestAppIds.h>

#include <gtest/gtest.h>

#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using nlohmann::json;
using testapp::FindPane;
using namespace TestAppIds;

namespace {

// The framework makes a new fixture for each test, so a test drives its own instance of the
// program and may leave it in whatever state it likes, even exited.
class AppTest : public ::testing::Test {
protected:
    AppTest() : mApp(TEST_APP), mConn(mApp.SocketPath()) {}
    // A dump describes the program at the moment of asking. A test has to ask again after a click
    // or key, because a json it already holds does not change.
    json Dump() {
        json d = mConn.Ask({{"cmd", "dump"}});
        EXPECT_TRUE(d["ok"].get<bool>()) << d.dump();
        return d;
    }
    // Looks in the first window, so the dump must hold at least one. A pane that is not there
    // gives a null json, which the tests use to show that a page was deleted.
    json Pane(const json& inDump, long long inID) {
        const json* p = FindPane(inDump["windows"][0]["panes"], inID);
        return p ? *p : json();
    }
    // For requests that must succeed. A refusal is recorded with the request and its answer, and
    // the test goes on; requests that should fail go through mConn.Ask directly.
    json Ok(const json& inRequest) {
        json a = mConn.Ask(inRequest);
        EXPECT_TRUE(a["ok"].get<bool>()) << inRequest.dump() << " -> " << a.dump();
        return a;
    }
    // Must stay declared before mConn: members are built in this order, and mConn needs the socket
    // path from mApp. Destruction runs the other way, so the connection goes first.
    testapp::App mApp;
    testapp::Connection mConn;
};

TEST_F(AppTest, DumpShowsTheWindowItsPanesAndNoAlert) {
    struct stat st {};
    ASSERT_EQ(::stat(mApp.SocketPath().c_str(), &st), 0);
    // The mask drops the file type bits of st_mode. 0600 leaves the socket to the user running the
    // program, with no access for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    json d = Dump();
    EXPECT_EQ(d["pid"].get<int>(), mApp.Pid());
    EXPECT_EQ(d["args"].size(), 1u);
    EXPECT_TRUE(d["alert"].is_null());
    ASSERT_EQ(d["windows"].size(), 1u);
    const json& w = d["windows"][0];
    EXPECT_EQ(w["title"], "Framework Test");
    EXPECT_EQ(w["classId"], "TWin");
    EXPECT_TRUE(w["visible"].get<bool>());
    json tabs = Pane(d, kPaneTabs);
    EXPECT_EQ(tabs["class"], "LTabsControl");
    EXPECT_EQ(tabs["tabs"], json({"One", "Two", "Three"}));
    EXPECT_EQ(tabs["value"], 1);
    EXPECT_EQ(tabs["max"], 3);
    EXPECT_EQ(Pane(d, kPaneTab1Text)["text"], "First page \u00e9") << "texts come back as UTF-8";
    EXPECT_EQ(Pane(d, kPaneTick)["class"], "CTickText") << "a program's own class";
    EXPECT_EQ(Pane(d, kPanePanels)["panel"], 1);
    json hidden = Pane(d, kPaneHidden);
    EXPECT_FALSE(hidden["visible"].get<bool>()) << "hidden panes are listed";
}

TEST_F(AppTest, ClickingATabInstallsItsPageAndDeletesTheOldOne) {
    // Panes are named here by the four characters of their ID, and tabs count from 1, so tab 4
    // further down is one past the last.
    Ok({{"cmd", "click"}, {"pane", "TABS"}, {"tab", 2}});
    json d = Dump();
    EXPECT_EQ(Pane(d, kPaneTabs)["value"], 2);
    EXPECT_TRUE(Pane(d, kPaneTab1Page).is_null());
    json text = Pane(d, kPaneTab2Text);
    EXPECT_EQ(text["class"], "LTextEditView");
    EXPECT_GT(text["max"].get<int>(), 0) << "sixty lines do not fit: the view scrolls";
    EXPECT_EQ(text["value"], 0);
    // The scroller's lower arrow, then the keys of the text view once it is the target.
    json bad = mConn.Ask({{"cmd", "click"}, {"pane", "TABS"}, {"tab", 4}});
    EXPECT_FALSE(bad["ok"].get<bool>());
    // The click makes the text view the target. Without it the two keys below would go elsewhere
    // and the scroll position would stay at 0.
    Ok({{"cmd", "click"}, {"pane", "TEXT"}});
    Ok({{"cmd", "key"}, {"char", std::string(1, '\x1F')}}); // down arrow
    int afterArrow = Pane(Dump(), kPaneTab2Text)["value"].get<int>();
    EXPECT_GT(afterArrow, 0);
    Ok({{"cmd", "key"}, {"char", std::string(1, '\x04')}}); // end
    json end = Pane(Dump(), kPaneTab2Text);
    // For a text view, value is the scroll position and max the furthest it can go, so equality
    // means the last line is in view.
    EXPECT_EQ(end["value"], end["max"]);
}

TEST_F(AppTest, RadioGroupAndMultiPanelView) {
    Ok({{"cmd", "click"}, {"pane", "RAD2"}});
    json d = Dump();
    EXPECT_EQ(Pane(d, kPaneRadio1)["value"], 0);
    EXPECT_EQ(Pane(d, kPaneRadio2)["value"], 1);
    // There are two panels, so the first press of NEXT goes from 1 to 2 and the second wraps round
    // to 1.
    Ok({{"cmd", "click"}, {"pane", "NEXT"}});
    d = Dump();
    EXPECT_EQ(Pane(d, kPanePanels)["panel"], 2);
    EXPECT_TRUE(Pane(d, kPaneRadio1).is_null()) << "the page shown before was deleted";
    EXPECT_EQ(Pane(d, kPanePanel2Caption)["text"], "Second panel");
    Ok({{"cmd", "click"}, {"pane", "NEXT"}});
    // RAD2 was on when page 1 went away. Finding RAD1 on again shows that the page was rebuilt; a
    // page kept hidden would still have RAD2 on.
    EXPECT_EQ(Pane(Dump(), kPaneRadio1)["value"], 1) << "a fresh page 1 from its layout";
}

TEST_F(AppTest, ClickRequestErrors) {
    // Each request fails for its own reason: an ID no pane has, a hidden pane, an ID longer than
    // four characters, a window that is not open, an unknown command, and a key without its
    // character.
    for (json req :
         {json{{"cmd", "click"}, {"pane", 999}}, json{{"cmd", "click"}, {"pane", "HIDN"}},
          json{{"cmd", "click"}, {"pane", "TOOLONG"}},
          json{{"cmd", "click"}, {"pane", "NEXT"}, {"window", 3}}, json{{"cmd", "frobnicate"}},
          json{{"cmd", "key"}}}) {
        json a = mConn.Ask(req);
        EXPECT_FALSE(a["ok"].get<bool>()) << req.dump();
        EXPECT_TRUE(a["error"].is_string());
    }
    // A JSON string parses well but is not a request. It must still get an answer with ok false,
    // so that a client waiting for one is not left hanging.
    mConn.Send(json("not an object"));
    EXPECT_FALSE(mConn.Receive()["ok"].get<bool>());
}

TEST_F(AppTest, AlertAnswersOnceShowingServesRequestsAndReturnsThePressedItem) {
    Ok({{"cmd", "click"}, {"pane", "ALRT"}}); // answered once the alert shows
    json d = Dump();
    ASSERT_FALSE(d["alert"].is_null());
    EXPECT_EQ(d["alert"]["id"], kAlertSaid);
    EXPECT_EQ(d["alert"]["text"], "Said: first and second");
    EXPECT_EQ(d["alert"]["buttons"], json({"OK", "Cancel"}));
    // The handler that raised the alert has not returned yet. A new connection being accepted and
    // answered now shows that the alert serves the socket while it waits.
    testapp::Connection second(mApp.SocketPath());
    EXPECT_FALSE(second.Ask({{"cmd", "dump"}})["alert"].is_null());
    EXPECT_FALSE(mConn.Ask({{"cmd", "menu"}, {"command", 1}})["ok"].get<bool>())
        << "menu commands are not taken while an alert shows";
    EXPECT_FALSE(mConn.Ask({{"cmd", "alert"}, {"item", 3}})["ok"].get<bool>()) << "item 3 is text";
    // Item 2 is Cancel. The number the alert returns is written to the result pane, so the text
    // read below is the item pressed.
    Ok({{"cmd", "alert"}, {"item", 2}});
    d = Dump();
    EXPECT_TRUE(d["alert"].is_null());
    EXPECT_EQ(Pane(d, kPaneResult)["text"], "2");
    // Return presses item 1, the default button.
    Ok({{"cmd", "click"}, {"pane", "ALRT"}});
    Ok({{"cmd", "key"}, {"char", "\r"}});
    EXPECT_EQ(Pane(Dump(), kPaneResult)["text"], "1");
}

TEST_F(AppTest, KeysReachTheTargetWithTheirModifiers) {
    Ok({{"cmd", "key"}, {"char", "1"}, {"modifiers", {"control"}}});
    EXPECT_EQ(Pane(Dump(), kPaneKeys)["text"], "ctrl-1");
    Ok({{"cmd", "key"}, {"char", "x"}, {"repeat", true}});
    EXPECT_EQ(Pane(Dump(), kPaneKeys)["text"], "x repeat");
    // An unknown modifier fails the whole request; the key is not delivered with the modifier left
    // out.
    EXPECT_FALSE(mConn.Ask({{"cmd", "key"}, {"char", "a"}, {"modifiers", {"hyper"}}})["ok"]);
    // Typing into the edit field once it is clicked.
    Ok({{"cmd", "click"}, {"pane", "EDIT"}});
    Ok({{"cmd", "key"}, {"char", "d"}});
    EXPECT_EQ(Pane(Dump(), kPaneEdit)["text"], "abcd");
}

TEST_F(AppTest, TheThreadTicksWhileTheProgramIsIdleAndThrowingHandlersAreDropped) {
    // The tick pane shows a plain number. If it held anything else, stoll would throw and the test
    // would fail there.
    auto ticks = [&] { return std::stoll(Pane(Dump(), kPaneTick)["text"].get<std::string>()); };
    long long first = ticks();
    auto start = std::chrono::steady_clock::now();
    long long now = first;
    // Polls with a limit of ten seconds, so a thread that has stopped shows up as a failed check
    // below and not as a test that hangs.
    while (now < first + 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        now = ticks();
    }
    EXPECT_GE(now, first + 3) << "the thread runs while nothing else happens";
    // The first reading may fall just before a tick, so the first of the three steps can take
    // almost no time. The other two are full sleeps: 2 * 100 ms = 200 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200))
        << "three ticks take at least two of its 100 ms sleeps";
    Ok({{"cmd", "click"}, {"pane", "THRW"}});
    EXPECT_EQ(Dump()["windows"].size(), 1u) << "the loop caught the exception and runs on";
}

// Writes what the socket takes now, waiting at most inMs for room; the bytes written.
size_t SendSome(int inFd, const std::string& inText, int inMs) {
    pollfd p{inFd, POLLOUT, 0};
    // A timeout and an error both give 0, which the caller takes as the sign that the program no
    // longer reads.
    if (::poll(&p, 1, inMs) <= 0)
        return 0;
    // Room for some bytes does not mean room for the whole text, so MSG_DONTWAIT takes what fits
    // where a blocking send would wait. MSG_NOSIGNAL turns a closed connection into an error
    // return; SIGPIPE would end the test program.
    ssize_t n = ::send(inFd, inText.data(), inText.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return n > 0 ? size_t(n) : 0;
}

// Reads answers until inCount have come or the program closes the connection; a failed
// or broken answer ends the count. outClosed: whether the program closed it after them.
int ReadAnswers(int inFd, int inCount, bool* outClosed = nullptr) {
    std::string buffer;
    int answers = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (answers < inCount && std::chrono::steady_clock::now() < end) {
        char chunk[65536];
        pollfd p{inFd, POLLIN, 0};
        // A quiet second is no failure: the loop goes round to look at the 60 second limit again.
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        ssize_t n = ::recv(inFd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        buffer.append(chunk, size_t(n));
        // A chunk can end in the middle of an answer, so the unfinished line stays in the buffer
        // for the next read. Whole lines are all counted, even past inCount, so surplus answers in
        // the same chunk make the result too large.
        for (size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
            json a = json::parse(buffer.substr(0, nl), nullptr, false);
            buffer.erase(0, nl + 1);
            // Parsing without exceptions gives a discarded value for bad text, which is no object
            // and ends the count here. This return leaves outClosed as the caller set it.
            if (!a.is_object() || !a.value("ok", false))
                return answers;
            ++answers;
        }
    }
    if (outClosed) {
        // A closed connection also makes poll report the socket as readable, and recv then returns
        // 0. A further byte would make recv return 1, so surplus output counts as not closed.
        pollfd p{inFd, POLLIN, 0};
        char c;
        *outClosed = ::poll(&p, 1, 5000) == 1 && ::recv(inFd, &c, 1, 0) == 0;
    }
    return answers;
}

TEST_F(AppTest, AClientThatReadsLateGetsEveryAnswerWhileOthersAreServed) {
    // Far more answers than the socket holds, all asked in one write.
    testapp::Connection slow(mApp.SocketPath());
    std::string batch;
    for (int i = 0; i < 500; ++i)
        batch += json{{"cmd", "dump"}}.dump() + "\n";
    slow.SendText(batch);
    ::shutdown(slow.Fd(), SHUT_WR); // nothing more to ask
    // For three seconds nothing is read from slow, so its answers pile up in the program. Dump
    // uses mConn, which must be answered all the same.
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Dump(); // another client is answered meanwhile
    }
    bool closed = false;
    EXPECT_EQ(ReadAnswers(slow.Fd(), 500, &closed), 500);
    EXPECT_TRUE(closed) << "closed once the last answer has gone out";
}

TEST_F(AppTest, AClientThatStopsReadingIsHeldAtItsBoundAndLosesNothing) {
    // Requests of 4 KB, written until the program stops taking them. Held at its bound
    // (256 KiB of answers waiting), it must stop reading long before 2000 of them.
    testapp::Connection hog(mApp.SocketPath());
    // The pad field only makes the request long, so that the socket buffers fill after fewer of
    // them.
    std::string request = json{{"cmd", "dump"}, {"pad", std::string(4000, 'x')}}.dump() + "\n";
    int requests = 0;
    size_t partial = 0; // bytes of the last request written
    while (requests < 2000) {
        // Goes on from the byte where the last write stopped. Requests are separated by newlines,
        // so one cut short and begun again would garble the stream.
        size_t n = SendSome(hog.Fd(), request.substr(partial), 500);
        if (n == 0)
            break;
        partial += n;
        if (partial == request.size()) {
            ++requests;
            partial = 0;
        }
    }
    EXPECT_LT(requests, 2000) << "the program kept reading a client that does not read";
    Dump(); // another client is answered while this one is held

    // A request written in part is finished below and gets its answer too. With 700 whole requests
    // and 1500 bytes of the next, 701 answers are due.
    int expected = requests + (partial > 0 ? 1 : 0);
    int answers = 0;
    // Reading has to start before the rest is sent. The program takes no more input until its
    // waiting answers drain, so sending first on this thread could block for good. The count is
    // read only after join.
    std::thread reader([&] { answers = ReadAnswers(hog.Fd(), expected); });
    if (partial > 0)
        hog.SendText(request.substr(partial));
    reader.join();
    EXPECT_EQ(answers, expected) << "every request is answered once the client reads";
    Dump();
}

TEST_F(AppTest, CommandsStatusMenusCloseAndQuit) {
    // Command 2 is New, which is disabled while the window is open and enabled again once it has
    // been closed, as the later checks show.
    EXPECT_FALSE(mConn.Ask({{"cmd", "status"}, {"command", 2}})["enabled"].get<bool>());
    EXPECT_TRUE(mConn.Ask({{"cmd", "status"}, {"command", 4}})["enabled"].get<bool>());
    EXPECT_FALSE(mConn.Ask({{"cmd", "menu"}, {"command", 2}})["ok"].get<bool>()) << "disabled";
    EXPECT_FALSE(mConn.Ask({{"cmd", "menu"}, {"command", 77}})["ok"].get<bool>()) << "no item";
    testsupport::TempDir sandbox("pp-framework-snapshot");
    std::string png = (sandbox / "snapshot.png").string();
    Ok({{"cmd", "snapshot"}, {"path", png}});
    std::ifstream in(png, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    // The first byte of a PNG file is not a letter; the three after it spell the name.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    std::remove(png.c_str());
    EXPECT_FALSE(Dump()["menuBar"]["ownWindow"].get<bool>()) << "the window holds the menu bar";
    Ok({{"cmd", "close"}});
    json d = Dump();
    EXPECT_TRUE(d["windows"].empty());
    // With no window the menu bar keeps a window of its own, which the snapshot shows.
    EXPECT_TRUE(d["menuBar"]["ownWindow"].get<bool>()) << d.dump();
    ASSERT_EQ(d["menuBar"]["menus"].size(), 2u) << d.dump();
    EXPECT_EQ(d["menuBar"]["menus"][1]["title"], "File");
    // Compares the whole item, so a key added to the dump's menu items would fail here too.
    EXPECT_EQ(d["menuBar"]["menus"][1]["items"][0],
              json({{"text", "New"}, {"command", 2}, {"enabled", true}}));
    Ok({{"cmd", "snapshot"}, {"path", png}});
    in = std::ifstream(png, std::ios::binary);
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG") << "a snapshot of the menu bar's own window";
    std::remove(png.c_str());
    EXPECT_TRUE(mConn.Ask({{"cmd", "status"}, {"command", 2}})["enabled"].get<bool>());
    Ok({{"cmd", "menu"}, {"command", 2}}); // New opens the window again
    d = Dump();
    EXPECT_EQ(d["windows"].size(), 1u);
    EXPECT_FALSE(d["menuBar"]["ownWindow"].get<bool>()) << "gone once a window shows";
    // Sent without waiting for an answer, since the program may exit before it writes one.
    mConn.Send({{"cmd", "menu"}, {"command", 10}}); // may go unanswered
    // Waits for the process to end, which the next check needs: before that the socket may still
    // be there.
    EXPECT_EQ(mApp.WaitExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(mApp.SocketPath())) << "the socket goes at exit";
}

// A snapshot goes only into a new or regular file: a FIFO without a reader would hold the
// program in open() until one came, and a link would write wherever it points.
TEST_F(AppTest, SnapshotRefusesAnythingButANewOrRegularFile) {
    namespace fs = std::filesystem;
    testsupport::TempDir sandbox("pp-snapshot");
    fs::path dir = sandbox.path();
    // A file that cannot be opened reads as an empty string, so a snapshot that was not written
    // fails the comparisons below.
    auto contents = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::ofstream(dir / "target") << "keep";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "target", dir / "link");
    fs::create_symlink(dir / "absent", dir / "dangling");
    fs::create_directory(dir / "folder");
    for (const char* name : {"fifo", "link", "dangling", "folder"}) {
        json a = mConn.Ask({{"cmd", "snapshot"}, {"path", (dir / name).string()}});
        EXPECT_FALSE(a["ok"].get<bool>()) << name << ": " << a.dump();
        EXPECT_TRUE(a["error"].is_string()) << name;
    }
    EXPECT_EQ(contents(dir / "target"), "keep") << "the link's target is untouched";
    EXPECT_FALSE(fs::exists(dir / "absent")) << "nothing made where a link points";
    // An existing regular file is replaced whole; a new one is made.
    std::ofstream(dir / "old.png") << std::string(100000, 'x');
    // 100000 bytes of x are there to outlast a picture written over them. If the old file were not
    // cut to the new length, its tail would show up as a run of x.
    for (const char* name : {"old.png", "new.png"}) {
        Ok({{"cmd", "snapshot"}, {"path", (dir / name).string()}});
        std::string png = contents(dir / name);
        EXPECT_EQ(png.substr(1, 3), "PNG") << name;
        EXPECT_EQ(png.find("xxxx"), std::string::npos) << name << ": old bytes left";
    }
}

} // namespace
