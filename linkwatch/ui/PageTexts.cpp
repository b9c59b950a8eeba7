/*
 * Turns raw modem values into the numbers and texts the pages show. The functions keep no state of
 * their own; AtmTotalIncrement works on counters its caller holds and updates them.
 */
#include <PageTexts.h>

#include <cstdio>

const char* const kProgramVersion = "1.2.2";
const char* const kSysInfoDefaultFallback = "Unknown";
const char* const kModeEthernetOverAtm = "Ethernet Over ATM";
const char* const kModePppOverAtm = "PPP Over ATM";

const char* const encapsulationTexts[kEncapsulationCount] = {
    "RFC1483 Bridged Ethernet LLC",
    "RFC1483 Bridged Ethernet VC Multiplexing",
    "RFC1483 Routed IP LLC",
    "RFC1483 Routed IP VC Multiplexing",
    "RFC-1577",
    "RFC2364 VC Multiplexed PPP",
    "RFC2364 LLC Encapsulated PPP"};

namespace {
// PPP encapsulations index the list from its first RFC2364 entry.
constexpr int kFirstPppEncapsulation = 5;

std::string Format(const char* format, double a) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a);
    return buffer;
}
} // namespace

SInt16 StateTextItem(UInt16 opState) {
    return opState < kStateNameCount ? SInt16(opState + 1) : SInt16(kFallbackItem);
}

SInt16 LineValueShown(UInt16 value) {
    // The product is cut to 16 bits and then read as signed: 100 gives 3200, 1023 gives 32736, and
    // 1024 wraps to -32768.
    return SInt16(UInt16(UInt32(value) << 5));
}

bool IsEthernetMode(const tDSL_CONFIG& config) {
    return config.pppEncapsulation == kNotAvailable;
}

const char* ModeText(const tDSL_CONFIG& config) {
    return IsEthernetMode(config) ? kModeEthernetOverAtm : kModePppOverAtm;
}

const char* EncapsulationText(const tDSL_CONFIG& config) {
    // Ethernet values index the list directly, PPP values from entry 5: PPP value 1 is entry 6,
    // and 2 would be 7, past the end, so nullptr is returned.
    int index = IsEthernetMode(config) ? config.ethernetEncapsulation
                                       : kFirstPppEncapsulation + config.pppEncapsulation;
    if (index < 0 || index >= kEncapsulationCount)
        return nullptr;
    return encapsulationTexts[index];
}

std::string AttenuationText(SInt16 attenuation) {
    // Two signed bytes in half-dB steps share the word: 0x2814 has low byte 20 and high byte 40
    // and reads "10.0 / 20.0 dB".
    SInt8 low = SInt8(UInt8(UInt16(attenuation) & 0xFF));
    SInt8 high = SInt8(UInt8(UInt16(attenuation) >> 8));
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.1f / %.1f dB", 0.5 * low, 0.5 * high);
    return buffer;
}

std::string SnrMarginText(SInt8 snrMargin) {
    return Format("%.1f dB", 0.5 * snrMargin);
}

std::string CounterText(UInt16 value) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%u", unsigned(value));
    return buffer;
}

namespace {
constexpr int kInterleavedBlocksWord = 10;
constexpr int kFastBlocksWord = 11;

UInt16 Moved(UInt16 now, UInt16& seen) {
    // With 100 seen, a counter at 130 moved by 30; one at 20 was cleared and counts as 20.
    UInt16 moved = now >= seen ? UInt16(now - seen) : now;
    seen = now;
    return moved;
}
} // namespace

UInt16 AtmTotalIncrement(UInt16 totalSelector, const tDSL_COUNTERS& lineCounters,
                         TotalCounters& seen) {
    // Both counters are taken in, also the one not returned, so that a later change of path does
    // not add movement from before it.
    UInt16 interleaved = Moved(lineCounters.word[kInterleavedBlocksWord], seen.interleaved);
    UInt16 fast = Moved(lineCounters.word[kFastBlocksWord], seen.fast);
    return totalSelector == 0 ? interleaved : fast;
}
