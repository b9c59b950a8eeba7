/*
 * Turns each request into one exchange of 4096-byte messages over a connection of its own. Query
 * and Command share the steps: open, prepare both messages, send, close. Query hands the reply to
 * a lambda of its caller, which picks the record field by parameter id and stores the bytes there.
 * One call therefore fills one field, and a full record takes a series of calls.
 */
#include <ManagementRequests.h>

#include <DriverConnection.h>
#include <ManagementMessage.h>
#include <ReplyLanding.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace {

// Clearing the reply as well means that bytes the driver does not write read as zero, not as stack
// leftovers. The 16-bit fields are stored high byte first: parameter 490 (0x01EA) becomes 01 EA.
void PrepareMessages(tPARAM_MSG& request, tPARAM_MSG& reply, UInt8 marker, UInt8 kind,
                     UInt16 paramId) {
    std::memset(&request, 0, sizeof request);
    request.marker = marker;
    request.kind = kind;
    request.status = kRequestStatus;
    request.paramId = paramId;
    request.dataLength = 0;
    std::memset(&reply, 0, sizeof reply);
}

// outputSize carries the reply buffer's capacity in and the byte count written out. The callers
// don't read it afterwards; they take the value's length from the reply's own dataLength.
kern_return_t SendMessage(io_connect_t connect, IOByteCount& outputSize, tPARAM_MSG& request,
                          tPARAM_MSG& reply) {
    return IOConnectMethodStructureIStructureO(connect, kMyUserClientRequest, sizeof request,
                                               &outputSize, &request, &reply);
}

// A query: open, send, let `store` take what it needs of the reply, close.
template <class Store>
Boolean Query(UInt8 marker, UInt8 kind, UInt16 paramId, bool send, Store&& store) {
    IOByteCount outputSize = sizeof(tPARAM_MSG);
    io_connect_t connect = IO_OBJECT_NULL;
    if (KwOpenUserClient(connect) != KERN_SUCCESS)
        return 0;
    tPARAM_MSG request;
    tPARAM_MSG reply;
    PrepareMessages(request, reply, marker, kind, paramId);
    Boolean ok = 1;
    // With send false the connection is still opened and closed, so the result is 0 if no driver
    // can be reached and otherwise 1 with the record unchanged.
    if (send) {
        if (SendMessage(connect, outputSize, request, reply) != KERN_SUCCESS)
            ok = 0;
        else
            ok = store(reply);
    }
    KwCloseUserClient(connect);
    return ok;
}

// The command code travels in the paramId field; kMsgKindCommand is what tells it from a query. A
// failed send is only printed, so a result of 1 does not show that the driver carried the command
// out.
Boolean Command(UInt16 code) {
    IOByteCount outputSize = sizeof(tPARAM_MSG);
    io_connect_t connect = IO_OBJECT_NULL;
    if (KwOpenUserClient(connect) != KERN_SUCCESS)
        return 0;
    tPARAM_MSG request;
    tPARAM_MSG reply;
    PrepareMessages(request, reply, kMsgMarker, kMsgKindCommand, code);
    kern_return_t result = SendMessage(connect, outputSize, request, reply);
    if (result != KERN_SUCCESS) {
        printf("IOConnectMethodStructureIStructureO returned %d\n\n", result);
        fflush(stdout);
    }
    KwCloseUserClient(connect);
    return 1;
}

// The configuration values that the driver may report as not available, by parameter.
struct OptionalConfigField {
    UInt16 paramId;
    // A pointer to member, so one table serves whichever tDSL_CONFIG is passed in.
    UInt8 tDSL_CONFIG::*field;
};

constexpr OptionalConfigField kOptionalConfigFields[] = {
    {kParamEthernetEncapsulation, &tDSL_CONFIG::ethernetEncapsulation},
    {kParamPppEncapsulation, &tDSL_CONFIG::pppEncapsulation},
    {kParamConfig1029, &tDSL_CONFIG::value1029},
    {kParamConfig1030, &tDSL_CONFIG::value1030},
};

// Null for an id outside the table, which lets GetConfigParam use the lookup itself as the last
// test of its chain.
UInt8* OptionalConfigFieldOf(tDSL_CONFIG& config, UInt16 paramId) {
    for (const auto& entry : kOptionalConfigFields)
        if (entry.paramId == paramId)
            return &(config.*entry.field);
    return nullptr;
}

// The ATM parameters in the order of the statistics words they fill.
constexpr UInt16 kAtmWordParams[] = {kParamAtm769,  kParamAtm897, kParamAtm898, kParamAtm903,
                                     kParamAtm1023, kParamAtm899, kParamAtm773, kParamAtm901};
// Ties the list to the record: adding a parameter without a word for it, or the reverse, stops the
// build.
static_assert(std::size(kAtmWordParams) == std::extent_v<decltype(tATM_STATISTICS::word)>);

// The position in the list is the word index: kParamAtm898 stands third, so it yields word[2].
// Reordering the list would move values to other words.
UInt32* AtmWordOf(tATM_STATISTICS& atm, UInt16 paramId) {
    for (size_t k = 0; k < std::size(kAtmWordParams); ++k)
        if (kAtmWordParams[k] == paramId)
            return &atm.word[k];
    return nullptr;
}

} // namespace

Boolean GetSystemInfoParam1(tSYSTEM_INFO* infoRecord, UInt8 marker, UInt8 kind, UInt16 paramId) {
    return Query(marker, kind, paramId, true, [&](const tPARAM_MSG& reply) -> Boolean {
        UInt16 length = reply.dataLength;
        // The length comes from the driver and is checked before anything is written. 63 bytes fit
        // with the terminator at index 63; 64 would leave no room for it, so the query returns 0
        // and the old text stays.
        if (length >= kSystemInfoSize)
            return 0;
        char* text = nullptr;
        if (paramId == kParamSystemInfo1)
            text = infoRecord->systemInfo1;
        else if (paramId == kParamSystemInfo2)
            text = infoRecord->systemInfo2;
        if (text) {
            std::memcpy(text, reply.data, length);
            text[length] = '\0';
        }
        return 1;
    });
}

// The test for kParamDslStatus uses the opState already in the record, so kParamOpState has to be
// queried first into the same record. While the line is not up, the result can be 1 with
// lineStatus still holding its earlier contents.
Boolean GetDslStatusParam1(tDSL_STATUS* statusRecord, UInt8 marker, UInt8 kind, UInt16 paramId) {
    // The status block is only asked for while the line is up.
    bool send = paramId != kParamDslStatus || statusRecord->opState == kOpStateShowtime;
    return Query(marker, kind, paramId, send, [&](const tPARAM_MSG& reply) -> Boolean {
        if (paramId == kParamOpState)
            StoreByteField(statusRecord->opState, reply.data);
        else if (paramId == kParamDslStatus)
            StoreCopiedField(statusRecord->lineStatus, reply.data, reply.dataLength);
        return 1;
    });
}

// The VPI is taken from data byte 0 alone, while the VCI is read as a 16-bit value: data 08 gives
// VPI 8, and data 00 23 with length 2 gives VCI 35.
Boolean GetConfigParam(tDSL_CONFIG* configRecord, UInt8 marker, UInt8 kind, UInt16 paramId) {
    return Query(marker, kind, paramId, true, [&](const tPARAM_MSG& reply) -> Boolean {
        if (paramId == kParamStandard)
            StoreCopiedField(configRecord->standard, reply.data, reply.dataLength);
        else if (paramId == kParamVpi)
            StoreByteField(configRecord->vpi, reply.data);
        else if (paramId == kParamVci)
            StoreCopiedField(configRecord->vci, reply.data, reply.dataLength);
        else if (UInt8* optional = OptionalConfigFieldOf(*configRecord, paramId)) {
            // A nonzero status means there is no value to copy, so the field gets 10 in place of
            // the reply's data.
            if (reply.status != 0)
                *optional = kNotAvailable;
            else
                StoreCopiedField(*optional, reply.data, reply.dataLength);
        }
        return 1;
    });
}

// Filling the whole record takes twelve calls: four for the named fields and eight for the ATM
// words. An id that matches none of them stores nothing and still returns 1 once the exchange
// succeeded.
Boolean GetAdvancedStatus(tADVANCED_STATUS* advancedRecord, UInt8 marker, UInt8 kind,
                          UInt16 paramId) {
    return Query(marker, kind, paramId, true, [&](const tPARAM_MSG& reply) -> Boolean {
        if (paramId == kParamOpState)
            StoreByteField(advancedRecord->opState, reply.data);
        else if (paramId == kParamAttenuation)
            StoreCopiedField(advancedRecord->attenuation, reply.data, reply.dataLength);
        else if (paramId == kParamCounters)
            StoreCopiedField(advancedRecord->lineCounters, reply.data, reply.dataLength);
        else if (paramId == kParamSnrMargin)
            StoreCopiedField(advancedRecord->snrMargin, reply.data, reply.dataLength);
        else if (UInt32* word = AtmWordOf(advancedRecord->atmStatistics, paramId))
            StoreCopiedField(*word, reply.data, reply.dataLength);
        return 1;
    });
}

Boolean DslDisconnect() {
    return Command(kCmdDslDisconnect);
}

Boolean DslRetrain() {
    return Command(kCmdDslRetrain);
}

Boolean ClearATmStatistics() {
    return Command(kCmdClearAtmStatistics);
}

Boolean ClearCounters() {
    return Command(kCmdClearCounters);
}
