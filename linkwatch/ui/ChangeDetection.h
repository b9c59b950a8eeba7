// What the ATM statistics and advanced DSL pages last drew, shared by every instance of
// those pages, so that a poll redraws only what changed.
#pragma once

#include <LineRecords.h>
#include <MacTypes.h>

#include <functional>
#include <string>

extern tATM_STATISTICS oldAtmCnt;
extern tDSL_COUNTERS counters;
extern SInt16 oldSnrMargin;
extern SInt16 oldAttenuation;

// The ATM page's value panes in the order they are written, and the statistics word each
// shows; kAtmTotalWord marks the running total.
enum : SInt16 { kAtmPaneCount = 9, kAtmTotalWord = -1 };
struct AtmPane {
    SInt32 paneId;
    SInt16 word;
};
extern const AtmPane kAtmPanes[kAtmPaneCount];

// True when any of the eight words differs from what a poll last drew.
bool AtmStatisticsChanged(const tATM_STATISTICS& statistics);

// An ATM word as the page shows it: signed 32-bit.
SInt32 AtmWordShown(UInt32 word);

// The advanced page's value panes in the order they are written.
enum : SInt16 { kAdvancedPaneCount = 10 };
extern const SInt32 kAdvancedPanes[kAdvancedPaneCount];

// Draws the advanced values in pane order through `setText`; with `incremental` only
// those that differ from what was last drawn. A value's variable is updated once its
// text is set, so an exception from `setText` leaves that value and the rest as they were.
using SetPaneText = std::function<void(SInt32 paneId, const std::string& text)>;
void DrawAdvancedValues(const tADVANCED_STATUS& status, bool incremental,
                        const SetPaneText& setText);
