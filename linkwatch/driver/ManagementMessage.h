// The 4096-byte management message exchanged with the driver's user client, with the
// parameter ids and command codes that the program sends.
#pragma once

#include <MacTypes.h>

#include <cstddef>

// A 16-bit message field, kept most significant byte first as the driver reads it.
struct UInt16BE {
    UInt8 bytes[2];
    operator UInt16() const { return UInt16((bytes[0] << 8) | bytes[1]); }
    UInt16BE& operator=(UInt16 v) {
        bytes[0] = UInt8(v >> 8);
        bytes[1] = UInt8(v);
        return *this;
    }
};

enum : UInt32 { kParamMsgSize = 4096, kParamMsgDataSize = 4088 };

struct tPARAM_MSG {
    UInt8 marker;
    UInt8 kind;
    UInt16BE status;
    UInt16BE paramId;
    UInt16BE dataLength;
    UInt8 data[kParamMsgDataSize];
};
static_assert(sizeof(tPARAM_MSG) == kParamMsgSize);
static_assert(offsetof(tPARAM_MSG, status) == 2 && offsetof(tPARAM_MSG, paramId) == 4 &&
              offsetof(tPARAM_MSG, dataLength) == 6 && offsetof(tPARAM_MSG, data) == 8);

// Message kinds and the values every caller passes.
enum : UInt8 { kMsgMarker = 1, kMsgKindCommand = 1, kMsgKindQuery = 2 };
enum : UInt16 { kRequestStatus = 1 };

// Parameter ids of the queries.
enum : UInt16 {
    kParamSystemInfo1 = 1,
    kParamSystemInfo2 = 484,
    kParamOpState = 4,
    kParamDslStatus = 490,
    kParamAttenuation = 491,
    kParamCounters = 492,
    kParamSnrMargin = 495,
    kParamStandard = 518,
    kParamVpi = 1025,
    kParamVci = 1026,
    kParamEthernetEncapsulation = 1027,
    kParamPppEncapsulation = 1028,
    kParamConfig1029 = 1029,
    kParamConfig1030 = 1030,
    kParamAtm769 = 769,
    kParamAtm897 = 897,
    kParamAtm898 = 898,
    kParamAtm903 = 903,
    kParamAtm1023 = 1023,
    kParamAtm899 = 899,
    kParamAtm773 = 773,
    kParamAtm901 = 901
};

// Command codes.
enum : UInt16 {
    kCmdDslDisconnect = 0x8101,
    kCmdDslRetrain = 0x8102,
    kCmdClearAtmStatistics = 0xC300,
    kCmdClearCounters = 0xC1EC
};

// The operational state of a line that is up.
enum : UInt8 { kOpStateShowtime = 2 };
