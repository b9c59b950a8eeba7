/*
 * Counts sixtieths of a second on the monotonic clock, from the first call.
 */
#include "Events.h"

#include <chrono>

UInt32 TickCount() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    auto elapsed = duration_cast<microseconds>(steady_clock::now() - start).count();
    return UInt32(elapsed * 60 / 1000000);
}
