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

// What one drawing of the ATM page adds to the running total: counters word 10 when the
// line status selects it (selector 0), else word 11.
UInt16 AtmTotalIncrement(UInt16 totalSelector, const tDSL_COUNTERS& lineCounters);
