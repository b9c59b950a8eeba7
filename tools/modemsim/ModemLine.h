// A DSL line that behaves like a real one over time: training after a start or retrain,
// showtime with drifting values and growing counters, loss of signal, disconnect.
#pragma once

#include <Scenario.h>

#include <array>
#include <chrono>
#include <cstdint>

namespace modemsim {

// Operational states the driver reports for parameter 4.
enum OpState : uint8_t {
    kStateIdle = 0,
    kStateHandshake = 1,
    kStateShowtime = 2,
    kStateTraining = 3,
    kStateLossOfSignal = 4
};

class ModemLine {
public:
    using Clock = std::chrono::steady_clock;

    ModemLine(const LineSettings& settings, Clock::time_point now);

    // Brings the line to `now`; every query below reads the state it reaches.
    void advance(Clock::time_point now);

    uint8_t opState() const;
    uint16_t lineValue1() const; // downstream, in 32 kbit/s
    uint16_t lineValue2() const; // upstream
    int8_t attenuationDown() const;
    int8_t attenuationUp() const;
    int8_t snrMargin() const;
    uint16_t standard() const { return mSettings.standard; }
    bool fastPath() const { return mSettings.fastPath; }
    const std::array<uint16_t, 22>& counters() const { return mCounters; }
    const std::array<uint32_t, 8>& atmStatistics() const { return mAtm; }

    void disconnect(Clock::time_point now);
    void retrain(Clock::time_point now);
    void clearAtmStatistics();
    void clearCounters();

private:
    enum class Phase { down, idle, handshake, training, showtime, lossOfSignal };

    // The end of the current phase, or nothing for phases that last until told.
    bool phaseEnd(Clock::time_point& end) const;
    void enter(Phase phase, Clock::time_point at);
    void accumulate(double seconds);
    double drift(double periodSeconds, double amplitude) const;

    LineSettings mSettings;
    Phase mPhase;
    Clock::time_point mPhaseStart;
    Clock::time_point mNow;
    Clock::time_point mOrigin;
    std::array<uint16_t, 22> mCounters{};
    std::array<uint32_t, 8> mAtm{};
    std::array<double, 22> mCounterFraction{};
    std::array<double, 8> mAtmFraction{};
};

} // namespace modemsim
