/*
 * Models a DSL line that moves through phases by elapsed time, with no thread or timer of its own.
 * Nothing changes until advance is called with a new time; it then replays the phase changes that
 * have fallen due and adds to the counters for time spent in showtime. disconnect and retrain
 * advance first and then force a phase. The readings are worked out from the current phase and a
 * slow sine drift, so they stay the same until the next advance.
 */
#include <ModemLine.h>

#include <algorithm>
#include <cmath>

namespace modemsim {

namespace {

std::chrono::milliseconds ms(uint32_t v) {
    return std::chrono::milliseconds(v);
}

// Per second of showtime. Error counters creep; words 10 and 11, the uncorrectable
// blocks of the interleaved and the fast path, count only on the path the line runs on.
constexpr std::array<double, 22> kCounterRates = {0.30, 0.05, 0.20, 0.02, 0.01, 0.01, 0.00, 0.00,
                                                  0.10, 0.05, 0.50, 0.50, 0.40, 0.08, 0.25, 0.03,
                                                  0.00, 0.00, 0.01, 0.01, 0.00, 0.00};
// Indexes into kCounterRates and mCounters, which share one order.
constexpr size_t kInterleavedBlocks = 10;
constexpr size_t kFastBlocks = 11;

} // namespace

// mOrigin stays fixed as the zero point of the drift, while mNow moves to the latest time given. A
// line that starts down stays so until retrain.
ModemLine::ModemLine(const LineSettings& settings, Clock::time_point now)
    : mSettings(settings), mPhase(Phase::idle), mPhaseStart(now), mNow(now), mOrigin(now) {
    if (settings.startDown)
        mPhase = Phase::down;
}

// False means that the phase does not end by itself, and end is then left unset. This holds for
// down, and for showtime when no loss is scheduled.
bool ModemLine::phaseEnd(Clock::time_point& end) const {
    switch (mPhase) {
    case Phase::idle:
        end = mPhaseStart + ms(mSettings.idleMs);
        return true;
    case Phase::handshake:
        end = mPhaseStart + ms(mSettings.handshakeMs);
        return true;
    case Phase::training:
        end = mPhaseStart + ms(mSettings.trainingMs);
        return true;
    case Phase::showtime:
        if (!mSettings.lossAfterMs)
            return false;
        end = mPhaseStart + ms(*mSettings.lossAfterMs);
        return true;
    case Phase::lossOfSignal:
        end = mPhaseStart + ms(mSettings.lossDurationMs);
        return true;
    case Phase::down:
        return false;
    }
    return false;
}

// The start is passed in because a phase begins when the one before was due to end, not when
// somebody asked; late calls would otherwise stretch the cycle.
void ModemLine::enter(Phase phase, Clock::time_point at) {
    mPhase = phase;
    mPhaseStart = at;
}

void ModemLine::advance(Clock::time_point now) {
    // Time does not run backwards: an earlier time changes nothing, so no interval is counted
    // twice.
    if (now < mNow)
        return;
    Clock::time_point end;
    // Bounded, so that a long pause over short cycles cannot stall a request.
    for (int steps = 0; steps < 10000 && phaseEnd(end) && end <= now; ++steps) {
        // Counts from the later of the last update and the start of the phase, so showtime already
        // counted by an earlier call is left out.
        if (mPhase == Phase::showtime)
            accumulate(std::chrono::duration<double>(end - std::max(mNow, mPhaseStart)).count());
        // After the step limit has cut a call short, the phases lag behind mNow and an end can lie
        // before it. The maximum keeps mNow from going back.
        mNow = std::max(mNow, end);
        switch (mPhase) {
        case Phase::idle:
            enter(Phase::handshake, end);
            break;
        case Phase::handshake:
            enter(Phase::training, end);
            break;
        case Phase::training:
            enter(Phase::showtime, end);
            break;
        case Phase::showtime:
            enter(Phase::lossOfSignal, end);
            break;
        case Phase::lossOfSignal:
            enter(Phase::idle, end);
            break;
        case Phase::down:
            break;
        }
    }
    if (mPhase == Phase::showtime)
        accumulate(std::chrono::duration<double>(now - std::max(mNow, mPhaseStart)).count());
    mNow = now;
}

// Must be called before mNow is moved on. Zero or negative spans, which occur while the phases
// catch up, add nothing.
void ModemLine::accumulate(double seconds) {
    if (seconds <= 0)
        return;
    const size_t idlePath = mSettings.fastPath ? kInterleavedBlocks : kFastBlocks;
    for (size_t k = 0; k < mCounters.size(); ++k) {
        if (k == idlePath)
            continue;
        // The fraction is carried over, or frequent short calls would never count anything. At
        // 0.30 a second, four calls of one second reach 1.2: the counter rises by one and 0.2
        // remains.
        mCounterFraction[k] += kCounterRates[k] * seconds;
        double whole = std::floor(mCounterFraction[k]);
        mCounterFraction[k] -= whole;
        // Wraps at 16 bits, so 65535 plus 1 gives 0.
        mCounters[k] = uint16_t(mCounters[k] + uint32_t(whole));
    }
    // Cells of 53 bytes: received, sent, then idle, error and discarded cells.
    double downCells = mSettings.downstreamKbps * 1000.0 / 424.0;
    // A cell of 53 bytes is 424 bits, so kbps * 1000 / 424 is cells per second: 8000 kbps gives
    // about 18868.
    double upCells = mSettings.upstreamKbps * 1000.0 / 424.0;
    // The order is that of the parameter list in the driver. In each direction the used and the
    // idle share add up to the whole cell rate, 0.12 + 0.88 and 0.10 + 0.90.
    const std::array<double, 8> rates = {downCells * 0.12,
                                         upCells * 0.10,
                                         downCells * 0.88,
                                         upCells * 0.90,
                                         0.02,
                                         0.05,
                                         0.01,
                                         0.003};
    for (size_t k = 0; k < mAtm.size(); ++k) {
        mAtmFraction[k] += rates[k] * seconds;
        double whole = std::floor(mAtmFraction[k]);
        mAtmFraction[k] -= whole;
        mAtm[k] = uint32_t(mAtm[k] + uint64_t(whole));
    }
}

// A sine that is zero at mOrigin and swings by the amplitude either way: with a period of 29 s and
// an amplitude of 2 it peaks at +2 after 7.25 s.
double ModemLine::drift(double periodSeconds, double amplitude) const {
    double t = std::chrono::duration<double>(mNow - mOrigin).count();
    return amplitude * std::sin(6.283185307179586 * t / periodSeconds);
}

uint8_t ModemLine::opState() const {
    switch (mPhase) {
    case Phase::down:
    // Down and idle report the same state, so a caller cannot tell a disconnected line from one
    // about to train.
    case Phase::idle:
        return kStateIdle;
    case Phase::handshake:
        return kStateHandshake;
    case Phase::training:
        return kStateTraining;
    case Phase::showtime:
        return kStateShowtime;
    case Phase::lossOfSignal:
        return kStateLossOfSignal;
    }
    return kStateIdle;
}

uint16_t ModemLine::lineValue1() const {
    if (mPhase != Phase::showtime)
        return 0;
    // In units of 32 kbps: 8000 gives 250 and drifts between 249 and 251. The lower bound matters
    // at very low rates, where a negative value could not be converted to an unsigned word.
    return uint16_t(std::max(0.0, std::round(mSettings.downstreamKbps / 32.0 + drift(47, 1))));
}

uint16_t ModemLine::lineValue2() const {
    if (mPhase != Phase::showtime)
        return 0;
    return uint16_t(std::max(0.0, std::round(mSettings.upstreamKbps / 32.0 + drift(61, 0.6))));
}

namespace {
// Clamped before the cast, because converting a double outside the range of int8_t is undefined.
int8_t clampByte(double v) {
    return int8_t(std::clamp(std::round(v), -128.0, 127.0));
}
} // namespace

// Attenuation is reported in every phase, while the margin below reads 0 outside showtime.
int8_t ModemLine::attenuationDown() const {
    return clampByte(mSettings.attenuationDown + drift(83, 1));
}

int8_t ModemLine::attenuationUp() const {
    return clampByte(mSettings.attenuationUp + drift(97, 1));
}

int8_t ModemLine::snrMargin() const {
    if (mPhase != Phase::showtime)
        return 0;
    return clampByte(mSettings.snrMargin + drift(29, 2));
}

// Advancing first counts the showtime up to this moment. The down phase has no end, so retrain is
// the only way out of it.
void ModemLine::disconnect(Clock::time_point now) {
    advance(now);
    enter(Phase::down, now);
}

// Starts a whole cycle from idle, whatever the phase was, so showtime returns after the idle,
// handshake and training times.
void ModemLine::retrain(Clock::time_point now) {
    advance(now);
    enter(Phase::idle, now);
}

// The fractions go too, or a remainder from before would make the first new count come early.
void ModemLine::clearAtmStatistics() {
    mAtm.fill(0);
    mAtmFraction.fill(0);
}

void ModemLine::clearCounters() {
    mCounters.fill(0);
    mCounterFraction.fill(0);
}

} // namespace modemsim
