/*
 * Drives ModemLine through training, disconnects and signal loss on a made-up clock. Each test
 * takes one starting instant and passes later ones to advance(), so hours of line time cost no
 * waiting and the results are exact. State and counters are read after an advance and describe the
 * line at that instant. The tests move time forwards only, step by step on the same object.
 */
#include <ModemLine.h>

#include <gtest/gtest.h>

using namespace modemsim;
using namespace std::chrono_literals;

namespace {

// Three different lengths make the phase limits easy to tell apart: handshake starts at 100 ms,
// training at 100 + 200 = 300 ms and showtime at 300 + 300 = 600 ms.
LineSettings quickLine() {
    LineSettings s;
    s.idleMs = 100;
    s.handshakeMs = 200;
    s.trainingMs = 300;
    return s;
}

} // namespace

TEST(ModemLine, TrainsThroughIdleHandshakeAndTrainingToShowtime) {
    auto t0 = ModemLine::Clock::now();
    ModemLine line(quickLine(), t0);
    // The pairs sit on both sides of each limit. A phase ends exactly at its limit, so 99 ms is
    // still idle and 100 ms is already handshake.
    struct Step {
        std::chrono::milliseconds at;
        uint8_t state;
    } steps[] = {{0ms, kStateIdle},        {99ms, kStateIdle},      {100ms, kStateHandshake},
                 {299ms, kStateHandshake}, {300ms, kStateTraining}, {599ms, kStateTraining},
                 {600ms, kStateShowtime},  {60s, kStateShowtime}};
    for (const auto& s : steps) {
        line.advance(t0 + s.at);
        EXPECT_EQ(line.opState(), s.state) << s.at.count();
    }
    EXPECT_NEAR(line.lineValue1(), 8128 / 32, 1);
    EXPECT_NEAR(line.lineValue2(), 832 / 32, 1);
    EXPECT_GT(line.snrMargin(), 0);
}

TEST(ModemLine, CountersGrowOnlyInShowtimeAndClear) {
    auto t0 = ModemLine::Clock::now();
    ModemLine line(quickLine(), t0);
    // This is the last millisecond before showtime, so a counter that ran during training would
    // show here.
    line.advance(t0 + 599ms);
    EXPECT_EQ(line.atmStatistics()[0], 0u);
    EXPECT_EQ(line.counters()[10], 0u);
    line.advance(t0 + 600ms + 10s);
    auto atm = line.atmStatistics();
    auto counters = line.counters();
    EXPECT_GT(atm[0], 1000u);
    EXPECT_GT(atm[1], 100u);
    // The next test sees about 10 of these in 20 seconds, or one every two seconds, so about 5 are
    // due after 10 seconds. Asking for 4 leaves a margin.
    EXPECT_GE(counters[10], 4u);
    EXPECT_EQ(counters[11], 0u) << "no data on the fast path";
    line.advance(t0 + 600ms + 20s);
    EXPECT_GT(line.atmStatistics()[0], atm[0]);
    EXPECT_GT(line.counters()[10], counters[10]);

    line.clearAtmStatistics();
    // The count is exactly zero because no advance() comes between the clear and the reading. The
    // line below shows that the two sets of counts are cleared separately.
    EXPECT_EQ(line.atmStatistics()[0], 0u);
    EXPECT_GT(line.counters()[10], 0u);
    line.clearCounters();
    EXPECT_EQ(line.counters()[10], 0u);
}

TEST(ModemLine, UncorrectableBlocksCountOnThePathTheLineRunsOn) {
    for (bool fast : {false, true}) {
        LineSettings s = quickLine();
        s.fastPath = fast;
        auto t0 = ModemLine::Clock::now();
        ModemLine line(s, t0);
        line.advance(t0 + 600ms + 20s);
        // Index 10 counts for the interleaved path and index 11 for the fast one. Only the path in
        // use may count, so the expected index swaps with the setting.
        EXPECT_EQ(line.counters()[fast ? 10 : 11], 0u) << fast;
        EXPECT_NEAR(line.counters()[fast ? 11 : 10], 10, 1) << fast;
    }
}

TEST(ModemLine, DisconnectHoldsTheLineDownUntilARetrain) {
    auto t0 = ModemLine::Clock::now();
    ModemLine line(quickLine(), t0);
    line.advance(t0 + 1s);
    ASSERT_EQ(line.opState(), kStateShowtime);
    line.disconnect(t0 + 1s);
    line.advance(t0 + 1h);
    EXPECT_EQ(line.opState(), kStateIdle);
    EXPECT_EQ(line.lineValue1(), 0);
    // Kept to show that the counts neither reset nor grow while the line is down or training
    // again.
    auto frozen = line.atmStatistics();
    line.retrain(t0 + 1h);
    // Training starts over from the retrain: 150 ms later is past the 100 ms of idle and short of
    // the 300 ms where handshake ends.
    line.advance(t0 + 1h + 150ms);
    EXPECT_EQ(line.opState(), kStateHandshake);
    EXPECT_EQ(line.atmStatistics(), frozen);
    line.advance(t0 + 1h + 1s);
    EXPECT_EQ(line.opState(), kStateShowtime);

    LineSettings down = quickLine();
    down.startDown = true;
    ModemLine idle(down, t0);
    idle.advance(t0 + 1h);
    EXPECT_EQ(idle.opState(), kStateIdle);
}

TEST(ModemLine, LosesSignalAndRetrainsByItself) {
    LineSettings s = quickLine();
    // The loss is counted from showtime, not from the start: 600 + 1000 = 1600 ms. It lasts until
    // 1600 + 500 = 2100 ms, and a full training of 600 ms then ends at 2700 ms.
    s.lossAfterMs = 1000;
    s.lossDurationMs = 500;
    auto t0 = ModemLine::Clock::now();
    ModemLine line(s, t0);
    line.advance(t0 + 1599ms);
    EXPECT_EQ(line.opState(), kStateShowtime);
    line.advance(t0 + 1600ms);
    EXPECT_EQ(line.opState(), kStateLossOfSignal);
    line.advance(t0 + 2100ms);
    EXPECT_EQ(line.opState(), kStateIdle);
    line.advance(t0 + 2700ms);
    EXPECT_EQ(line.opState(), kStateShowtime);
}
