// What the event loop's sleeping must not change, seen from outside: the poll still
// comes every 2000 ms, and requests are answered at once while the poll sleeps.
#include "LinkwatchProcess.h"
#include "ModemFake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using lwtest::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Notes when each state query (the first request of every poll) arrives.
class TimedModem : public lwtest::ModemFake {
public:
    iokit::MethodOutcome callMethod(const iokit::CallFrame& call,
                                    iokit::ReplyFrame& reply) override {
        const auto& in = call.structureInput;
        if (call.selector == 2 && in.size() >= 8 && in[1] != 1 && ((in[4] << 8) | in[5]) == 4) {
            std::lock_guard<std::mutex> guard(mTimesLock);
            mTimes.push_back(Clock::now());
        }
        return ModemFake::callMethod(call, reply);
    }
    std::vector<Clock::time_point> times() {
        std::lock_guard<std::mutex> guard(mTimesLock);
        return mTimes;
    }

private:
    std::mutex mTimesLock;
    std::vector<Clock::time_point> mTimes;
};

TEST(LinkwatchTiming, PollsEvery2000MsAndAnswersAtOnceInBetween) {
    lwtest::TempDir registry("lw-timing");
    TimedModem modem;
    modem.setByte(4, 2);
    modem.setLineStatus(256, 32, 2);
    ASSERT_TRUE(modem.start(registry.path()));
    lwtest::LinkwatchProcess app(registry.path());
    ASSERT_TRUE(app.connect());
    ASSERT_TRUE(app.waitFor([&] { return app.text(1006) == "Showtime"; }));

    // From a poll on (the page's build queries too), three polls, asking all along.
    size_t first = modem.times().size();
    std::vector<double> answerMs;
    auto end = Clock::now() + 15s;
    while (modem.times().size() < first + 3 && Clock::now() < end) {
        auto asked = Clock::now();
        ASSERT_TRUE(app.request({{"cmd", "status"}, {"command", 2}}).value("ok", false));
        answerMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
        std::this_thread::sleep_for(37ms);
    }
    std::vector<Clock::time_point> times = modem.times();
    ASSERT_GE(times.size(), first + 3) << "the polls stopped";
    for (size_t i = first + 1; i < first + 3; ++i) {
        auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(times[i] - times[i - 1]);
        EXPECT_GE(gap.count(), 2000) << "the poll sleeps 2000 ms";
        EXPECT_LE(gap.count(), 2600) << "and comes again once it has slept";
    }
    // A loop that slept until the poll's wake time would answer a second late on average.
    std::sort(answerMs.begin(), answerMs.end());
    EXPECT_LE(answerMs[answerMs.size() / 2], 100) << "requests are answered at once";
}

} // namespace
