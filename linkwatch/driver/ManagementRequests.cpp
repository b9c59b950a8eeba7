#include <ManagementRequests.h>

#include <DriverConnection.h>
#include <ManagementMessage.h>
#include <ReplyLanding.h>

#include <cstdio>
#include <cstring>

namespace {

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
    if (send) {
        if (SendMessage(connect, outputSize, request, reply) != KERN_SUCCESS)
            ok = 0;
        else
            ok = store(reply);
    }
    KwCloseUserClient(connect);
    return ok;
}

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

} // namespace

Boolean GetSystemInfoParam1(tSYSTEM_INFO* infoRecord, UInt8 marker, UInt8 kind, UInt16 paramId) {
    return Query(marker, kind, paramId, true, [&](const tPARAM_MSG& reply) -> Boolean {
        UInt16 length = reply.dataLength;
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

Boolean GetConfigParam(tDSL_CONFIG* configRecord, UInt8 marker, UInt8 kind, UInt16 paramId) {
    return Query(marker, kind, paramId, true, [&](const tPARAM_MSG& reply) -> Boolean {
        UInt8* optional = nullptr;
        switch (paramId) {
        case kParamStandard:
            StoreCopiedField(configRecord->standard, reply.data, reply.dataLength);
            break;
        case kParamVpi:
            StoreByteField(configRecord->vpi, reply.data);
            break;
        case kParamVci:
            StoreCopiedField(configRecord->vci, reply.data, reply.dataLength);
            break;
        case kParamEthernetEncapsulation:
            optional = &configRecord->ethernetEncapsulation;
            break;
        case kParamPppEncapsulation:
            optional = &configRecord->pppEncapsulation;
            break;
        case kParamConfig1029:
            optional = &configRecord->value1029;
            break;
        case kParamConfig1030:
            optional = &configRecord->value1030;
            break;
        default:
            break;
        }
        if (optional) {
            if (reply.status != 0)
                *optional = kNotAvailable;
            else
                StoreCopiedField(*optional, reply.data, reply.dataLength);
        }
        return 1;
    });
}

Boolean GetAdvancedStatus(tADVANCED_STATUS* advancedRecord, UInt8 marker, UInt8 kind,
                          UInt16 paramId) {
    return Query(marker, kind, paramId, true, [&](const tPARAM_MSG& reply) -> Boolean {
        tATM_STATISTICS& atm = advancedRecord->atmStatistics;
        switch (paramId) {
        case kParamOpState:
            StoreByteField(advancedRecord->opState, reply.data);
            break;
        case kParamAttenuation:
            StoreCopiedField(advancedRecord->attenuation, reply.data, reply.dataLength);
            break;
        case kParamCounters:
            StoreCopiedField(advancedRecord->lineCounters, reply.data, reply.dataLength);
            break;
        case kParamSnrMargin:
            StoreCopiedField(advancedRecord->snrMargin, reply.data, reply.dataLength);
            break;
        case kParamAtm769:
            StoreCopiedField(atm.word[0], reply.data, reply.dataLength);
            break;
        case kParamAtm897:
            StoreCopiedField(atm.word[1], reply.data, reply.dataLength);
            break;
        case kParamAtm898:
            StoreCopiedField(atm.word[2], reply.data, reply.dataLength);
            break;
        case kParamAtm903:
            StoreCopiedField(atm.word[3], reply.data, reply.dataLength);
            break;
        case kParamAtm1023:
            StoreCopiedField(atm.word[4], reply.data, reply.dataLength);
            break;
        case kParamAtm899:
            StoreCopiedField(atm.word[5], reply.data, reply.dataLength);
            break;
        case kParamAtm773:
            StoreCopiedField(atm.word[6], reply.data, reply.dataLength);
            break;
        case kParamAtm901:
            StoreCopiedField(atm.word[7], reply.data, reply.dataLength);
            break;
        default:
            break;
        }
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
