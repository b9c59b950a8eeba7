// Whatever a driver sends back as a management reply, linkwatch's queries store it
// within their records. Bytes 0-1: the parameter id asked for; the rest: the reply.
#include "TempDir.h"

#include <DriverService.h>
#include <LineRecords.h>
#include <ManagementRequests.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

class ReplayDriver : public iokit::ServiceHandler {
public:
    iokit::MethodOutcome callMethod(const iokit::CallFrame& call,
                                    iokit::ReplyFrame& reply) override {
        if (call.selector == 2)
            reply.structureOutput = next;
        return iokit::MethodOutcome::reply;
    }
    std::vector<uint8_t> next;
};

iokit::DriverService* gService = nullptr;
testsupport::TempDir* gDir = nullptr;

void cleanUp() {
    gService->stop();
    delete gDir;
}

ReplayDriver& driver() {
    static ReplayDriver* d = [] {
        // The connection lines would drown the fuzzer's own output.
        if (!std::freopen("/dev/null", "w", stdout))
            std::abort();
        gDir = new testsupport::TempDir("driver-reply-fuzz");
        ::setenv("IOKIT_REGISTRY_DIR", gDir->path().c_str(), 1);
        auto* handler = new ReplayDriver;
        auto* service = new iokit::DriverService("com_brellwick_kelusb", *handler);
        std::string error;
        if (!service->start(error))
            std::abort();
        gService = service;
        std::atexit(cleanUp);
        return handler;
    }();
    return *d;
}

// Every byte of a record outside what the query may write keeps its guard value.
template <class Record> struct Guarded {
    UInt8 before[16];
    Record record;
    UInt8 after[16];
    Guarded() { std::memset(this, 0xA5, sizeof *this); }
    void check() const {
        for (UInt8 b : before)
            if (b != 0xA5)
                std::abort();
        for (UInt8 b : after)
            if (b != 0xA5)
                std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 8192)
        return 0;
    UInt16 paramId = UInt16((data[0] << 8) | data[1]);
    driver().next.assign(data + 2, data + size);

    Guarded<tSYSTEM_INFO> info;
    GetSystemInfoParam1(&info.record, 1, 2, paramId);
    info.check();
    if (info.record.systemInfo1[63] != '\0' && info.record.systemInfo1[63] != char(0xA5))
        std::abort();
    Guarded<tDSL_STATUS> status;
    status.record.opState = 2;
    GetDslStatusParam1(&status.record, 1, 2, paramId);
    status.check();
    Guarded<tDSL_CONFIG> config;
    GetConfigParam(&config.record, 1, 2, paramId);
    config.check();
    Guarded<tADVANCED_STATUS> advanced;
    GetAdvancedStatus(&advanced.record, 1, 2, paramId);
    advanced.check();
    return 0;
}
