#include <ChangeDetection.h>

#include <PageTexts.h>

#include <cstring>

tATM_STATISTICS oldAtmCnt = {};
tDSL_COUNTERS counters = {};
SInt16 oldSnrMargin = 0;
SInt16 oldAttenuation = 0;

const AtmPane kAtmPanes[kAtmPaneCount] = {{1021, 0}, {1022, 1}, {1023, 2}, {1024, kAtmTotalWord},
                                          {1025, 3}, {1026, 6}, {1027, 7}, {1028, 4},
                                          {1029, 5}};

const SInt32 kAdvancedPanes[kAdvancedPaneCount] = {1030, 1041, 1031, 1033, 1032,
                                                   1034, 1035, 1037, 1036, 1038};

namespace {
// The counters words shown in panes 1031 to 1038, in the order they are written.
constexpr SInt16 kCounterWords[8] = {0, 1, 13, 15, 2, 3, 12, 14};
} // namespace

bool AtmStatisticsChanged(const tATM_STATISTICS& statistics) {
    return std::memcmp(&statistics, &oldAtmCnt, sizeof statistics) != 0;
}

SInt32 AtmWordShown(UInt32 word) {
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
        SInt16 word = kCounterWords[i];
        UInt16 value = status.lineCounters.word[word];
        if (incremental && value == counters.word[word])
            continue;
        setText(kAdvancedPanes[2 + i], CounterText(value));
        counters.word[word] = value;
    }
}
