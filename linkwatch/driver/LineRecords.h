// The program's model of the line: the records that the driver queries fill.
#pragma once

#include <MacTypes.h>

#include <cstddef>

// The value of kParamDslStatus; only the four named words are read.
struct tDSL_LINE_STATUS {
    UInt8 reserved0[4];
    UInt16 lineValue1;
    UInt16 totalSelector;
    UInt8 reserved8[4];
    UInt16 lineValue2;
    UInt8 reserved14[22];
    UInt16 lineStandard;
};
static_assert(sizeof(tDSL_LINE_STATUS) == 38);
static_assert(offsetof(tDSL_LINE_STATUS, lineValue1) == 4 &&
              offsetof(tDSL_LINE_STATUS, totalSelector) == 6 &&
              offsetof(tDSL_LINE_STATUS, lineValue2) == 12 &&
              offsetof(tDSL_LINE_STATUS, lineStandard) == 36);

// The value of kParamCounters: 22 16-bit words.
struct tDSL_COUNTERS {
    UInt16 word[22];
};
static_assert(sizeof(tDSL_COUNTERS) == 44);

// Eight 32-bit ATM cell statistics, one per ATM parameter.
struct tATM_STATISTICS {
    UInt32 word[8];
};
static_assert(sizeof(tATM_STATISTICS) == 32);

struct tDSL_STATUS {
    UInt16 opState;
    tDSL_LINE_STATUS lineStatus;
};

// Stored in the encapsulation and 1029/1030 fields when the driver has no value.
enum : UInt8 { kNotAvailable = 10 };

struct tDSL_CONFIG {
    UInt16 vpi;
    UInt16 vci;
    UInt8 ethernetEncapsulation;
    UInt8 pppEncapsulation;
    UInt8 value1029;
    UInt8 value1030;
    UInt16 standard;
};

struct tADVANCED_STATUS {
    UInt8 opState;
    SInt8 snrMargin;
    SInt16 attenuation;
    tDSL_COUNTERS lineCounters;
    tATM_STATISTICS atmStatistics;
};

enum : size_t { kSystemInfoSize = 64 };

struct tSYSTEM_INFO {
    char systemInfo1[kSystemInfoSize];
    char systemInfo2[kSystemInfoSize];
};
