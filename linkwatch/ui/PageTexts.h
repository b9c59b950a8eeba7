// Texts and number conversions of the status window's pages.
#pragma once

#include <LineRecords.h>
#include <MacTypes.h>

#include <string>

extern const char* const kProgramVersion;
extern const char* const kSysInfoDefaultFallback;
extern const char* const kModeEthernetOverAtm;
extern const char* const kModePppOverAtm;

enum : SInt16 { kEncapsulationCount = 7 };
extern const char* const encapsulationTexts[kEncapsulationCount];

// Items of the line-state string list: state s is item s + 1, then the fallback text.
enum : SInt16 { kStateNameCount = 10, kFallbackItem = 11 };

// The string-list item that names an operational state; states without a name of their
// own show the fallback text.
SInt16 StateTextItem(UInt16 opState);

// A line value as the status page shows it: times 32, in the signed 16-bit range.
SInt16 LineValueShown(UInt16 value);

// The configuration page's mode: true for Ethernet over ATM, which the driver signals by
// having no PPP encapsulation.
bool IsEthernetMode(const tDSL_CONFIG& config);
const char* ModeText(const tDSL_CONFIG& config);
// The encapsulation text, or nullptr when the mode's value names no entry of the list.
const char* EncapsulationText(const tDSL_CONFIG& config);

// Advanced page texts, printf-style as the page formats them.
std::string AttenuationText(SInt16 attenuation);
std::string SnrMarginText(SInt8 snrMargin);
std::string CounterText(UInt16 value);

// Counters words 10 and 11 count the blocks that the modem could not correct on the
// interleaved and on the fast path; the line status's selector names the path that the
// line runs on (0: interleaved). The running total sums how far the path's counter moved
// between drawings, so it counts blocks, not snapshots of a counter.
struct TotalCounters {
    UInt16 interleaved; // word 10 as the total last took it in
    UInt16 fast;        // word 11
};

// What one drawing of the ATM page adds to the running total, and the counters it took
// in. A counter that went down was cleared: all it shows now is new.
UInt16 AtmTotalIncrement(UInt16 totalSelector, const tDSL_COUNTERS& lineCounters,
                         TotalCounters& seen);
