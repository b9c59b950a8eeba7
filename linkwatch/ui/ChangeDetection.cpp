/*
 * Compares fetched statistics with the values last drawn, kept in the globals below, so that
 * unchanged panes can be left alone. DrawAdvancedValues moves its globals forward as it draws,
 * while AtmStatisticsChanged merely compares and leaves oldAtmCnt as it is. A full drawing ignores
 * the old values but still replaces them, giving later incremental calls their starting point.
 */
#include <ChangeDetection.h>

#include <LinkwatchIds.h>
#include <PageTexts.h>

#include <cstring>

tATM_STATISTICS oldAtmCnt = {};
tDSL_COUNTERS counters = {};
SInt16 oldSnrMargin = 0;
SInt16 oldAttenuation = 0;

using namespace LinkwatchIds;

const AtmPane kAtmPanes[kAtmPaneCount] = {
    {kPaneAtmWord0, 0}, {kPaneAtmWord1, 1}, {kPaneAtmWord2, 2}, {kPaneAtmTotal, kAtmTotalWord},
    {kPaneAtmWord3, 3}, {kPaneAtmWord6, 6}, {kPaneAtmWord7, 7}, {kPaneAtmWord4, 4},
    {kPaneAtmWord5, 5}};

// Attenuation, noise margin, then the counters in the order they are written.
const SInt32 kAdvancedPanes[kAdvancedPaneCount] = {
    kPaneAttenuation, kPaneSnrMargin,
    kPaneCrcLocal,    kPaneFecLocal,
    kPaneCrcRemote,   kPaneFecRemote,
    kPaneHecLocal,    kPaneErroredSecondsLocal,
    kPaneHecRemote,   kPaneErroredSecondsRemote,
};

namespace {
// The counters words shown in kAdvancedPanes[2] onwards, in the order they are written.
constexpr SInt16 kCounterWords[8] = {0, 1, 13, 15, 2, 3, 12, 14};
} // namespace

bool AtmStatisticsChanged(const tATM_STATISTICS& statistics) {
    return std::memcmp(&statistics, &oldAtmCnt, sizeof statistics) != 0;
}

SInt32 AtmWordShown(UInt32 word) {
    // Words from 0x80000000 up come out negative: 0xFFFFFFFF is shown as -1.
    return SInt32(word);
}

void DrawAdvancedValues(const tADVANCED_STATUS& status, bool incremental,
                        const SetPaneText& setText) {
    if (!incremental || status.attenuation != oldAttenuation) {
        setText(kAdvancedPanes[0], AttenuationText(status.attenuation));
        oldAttenuation = status.attenuation;
    }
    if (!incremental || SInt16(status.snrMargin) != oldSnrMargin) {
        setText(kAdvancedPanes[1], SnrMarginText(status.snrMargin));
        oldSnrMargin = status.snrMargin;
    }
    for (int i = 0; i < 8; ++i) {
        // The word and the pane are paired by position: i = 2 takes counters word 13 and writes
        // kAdvancedPanes[4], the remote CRC pane. Both lists must be reordered together.
        SInt16 word = kCounterWords[i];
        UInt16 value = status.lineCounters.word[word];
        if (incremental && value == counters.word[word])
            continue;
        setText(kAdvancedPanes[2 + i], CounterText(value));
        counters.word[word] = value;
    }
}
