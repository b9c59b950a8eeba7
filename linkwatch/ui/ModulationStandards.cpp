#include <ModulationStandards.h>

// Code 8 has no entry; 255 is a standard of its own ("Unknown"), not a failure.
const UInt16 standard1[kStandardCount] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 0x80, 0xF0, 0xFF};

const char* const kStandardTexts[kStandardCount] = {
    "T1.413", "G.Lite", "G.DMT",       "ALCTL14",       "Multimode", "ADI",
    "ALCTL",  "UAWG",   "T1.413 Auto", "Still ALCTL14", "CAP",       "Unknown"};

SInt16 FindStandard(UInt16 code) {
    for (SInt16 i = 0; i < kStandardCount; ++i) {
        if (standard1[i] == code)
            return i;
    }
    return -1;
}
