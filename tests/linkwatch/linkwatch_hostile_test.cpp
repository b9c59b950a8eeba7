// linkwatch against drivers that stop answering, in the ways a broken or hostile one
// can: the window keeps answering automation and input within about a second on every
// page, since each time-out costs at most one time limit and the opens that follow it
// fail at once.
#include "LinkwatchProcess.h"

#include <LinkwatchIds.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using lwtest::json;
using lwtest::LinkwatchProcess;
using namespace LinkwatchIds;
using namespace std::chrono_literals;

// An answer may wait out one time-out of the driver client (1 s), and a loaded machine
// adds some.
constexpr auto kAnswerBound = 2500ms;

void readExactly(int fd, size_t n) {
    std::vector<uint8_t> buf(n);
    for (size_t got = 0; got < n;) {
        ssize_t r = ::recv(fd, buf.data() + got, n - got, 0);
        if (r <= 0)
            return;
        got += size_t(r);
    }
}

// Holds the connection, reading, until the client goes.
void holdUntilClosed(int fd) {
    char buf[4096];
    while (::recv(fd, buf, sizeof buf, 0) > 0) {
    }
}

void sendBytes(int fd, const std::vector<uint8_t>& bytes) {
    ssize_t r = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    (void)r;
}

// A socket registered as the modem's driver under the first class name that treats
// every connection, one after the other, with `script`; or, without a script, never
// accepts and keeps its queue full.
class HostileDriver {
public:
    HostileDriver(const std::string& registryDir, std::function<void(int)> script) {
        mAddress.sun_family = AF_UNIX;
        std::string path = registryDir + "/com_brellwick_kelusb-1.sock";
        std::strcpy(mAddress.sun_path, path.c_str());
        mListen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        auto* address = reinterpret_cast<sockaddr*>(&mAddress);
        EXPECT_EQ(::bind(mListen, address, sizeof mAddress), 0);
        EXPECT_EQ(::listen(mListen, script ? 8 : 0), 0);
        if (!script) {
            for (;;) {
                int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                if (::connect(fd, address, sizeof mAddress) != 0) {
                    ::close(fd);
                    break;
                }
                mQueued.push_back(fd);
            }
            return;
        }
        mThread = std::thread([this, script] {
            for (;;) {
                int c = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0)
                    return;
                script(c);
                ::close(c);
            }
        });
    }
    ~HostileDriver() {
        ::shutdown(mListen, SHUT_RDWR);
        if (mThread.joinable())
            mThread.join();
        for (int fd : mQueued)
            ::close(fd);
        ::close(mListen);
    }

private:
    sockaddr_un mAddress{};
    int mListen = -1;
    std::vector<int> mQueued;
    std::thread mThread;
};

struct Hostile {
    const char* name;
    std::function<void(int)> script;
};

void PrintTo(const Hostile& hostile, std::ostream* os) {
    *os << hostile.name;
}

const Hostile kHostileDrivers[] = {
    {"never accepts, its queue full", nullptr},
    {"silent", holdUntilClosed},
    {"dribbles the open answer",
     [](int fd) {
         readExactly(fd, 16);
         for (int i = 0; i < 4; ++i) {
             std::this_thread::sleep_for(400ms);
             uint8_t zero = 0;
             if (::send(fd, &zero, 1, MSG_NOSIGNAL) != 1)
                 return;
         }
         holdUntilClosed(fd);
     }},
    {"stops answering inside a request",
     [](int fd) {
         readExactly(fd, 16);
         sendBytes(fd, {0, 0, 0, 0});
         readExactly(fd, 20); // method 0
         sendBytes(fd, std::vector<uint8_t>(12, 0));
         holdUntilClosed(fd); // method 2 is never answered
     }},
};

class HostileDriverTest : public ::testing::TestWithParam<Hostile> {
protected:
    lwtest::TempDir registry{"lw-hostile"};
    std::unique_ptr<HostileDriver> driver;
    std::unique_ptr<LinkwatchProcess> app; // ends before the driver

    // The request is answered, and within the bound.
    void answered(const json& req) {
        SCOPED_TRACE(req.dump());
        auto start = std::chrono::steady_clock::now();
        json answer = app->request(req);
        auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
        ASSERT_LT(took, kAnswerBound)
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }
};

TEST_P(HostileDriverTest, WindowKeepsAnsweringOnEveryPage) {
    driver = std::make_unique<HostileDriver>(registry.path(), GetParam().script);
    app = std::make_unique<LinkwatchProcess>(registry.path());
    ASSERT_TRUE(app->connect());
    app->answerWithin(30s); // a hang fails the test, not the test run

    json dump = {{"cmd", "dump"}};
    auto tab = [](int n) { return json{{"cmd", "click"}, {"pane", kPaneTabs}, {"tab", n}}; };
    const json steps[] = {dump, lwtest::controlOne(), tab(4), dump, tab(5), tab(3), tab(2), tab(1),
                          dump};
    for (const json& step : steps)
        ASSERT_NO_FATAL_FAILURE(answered(step));
    // Polls of the status page, each with a request that gets no answer.
    for (int i = 0; i < 8; ++i) {
        ASSERT_NO_FATAL_FAILURE(answered(dump));
        std::this_thread::sleep_for(500ms);
    }
    EXPECT_EQ(app->text(kPaneLineState), "Not available");
    EXPECT_TRUE(app->running());
}

INSTANTIATE_TEST_SUITE_P(Linkwatch, HostileDriverTest, ::testing::ValuesIn(kHostileDrivers),
                         [](const ::testing::TestParamInfo<Hostile>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

} // namespace
