// Fake modem drivers for the driver client's tests: method 0 and 1 answer as told, and
// method 2 answers each parameter with the reply set for it (an empty success otherwise).
#pragma once

#include <FakeDriver.h>
#include <ManagementMessage.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_modem {

// What the fake answers for one parameter. result is the return code of the call itself, while
// status and dataLength travel inside the message. dataLength is not tied to the size of data, so
// a test can claim more or fewer bytes than it sends.
struct ParamReply {
    kern_return_t result = KERN_SUCCESS;
    UInt16 status = 0;
    UInt16 dataLength = 0;
    std::vector<UInt8> data;
};

class FakeModem : public testing_iokit::FakeDriver {
public:
    explicit FakeModem(const char* className) : FakeDriver(className) {
        // The handler holds a pointer to this object, so the object must stay at its address. A
        // test that assigns its own onMethod also gives up openMethodResult, closeMethodResult and
        // replies.
        onMethod = [this](const iokit::CallFrame& call, iokit::ReplyFrame& reply) {
            if (call.selector == 0)
                reply.result = openMethodResult;
            else if (call.selector == 1)
                reply.result = closeMethodResult;
            else if (call.selector == 2)
                answer(call, reply);
            return iokit::MethodOutcome::reply;
        };
    }

    // The management messages received, in order.
    std::vector<tPARAM_MSG> messages() {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<tPARAM_MSG> out;
        // Calls of another size are left out, which keeps the copy below from reading past a short
        // input.
        for (auto& c : calls)
            if (c.selector == 2 && c.structureInput.size() == sizeof(tPARAM_MSG)) {
                tPARAM_MSG m;
                std::memcpy(&m, c.structureInput.data(), sizeof m);
                out.push_back(m);
            }
        return out;
    }

    kern_return_t openMethodResult = KERN_SUCCESS;
    kern_return_t closeMethodResult = KERN_SUCCESS;
    // Keyed by the paramId of the message. Commands send their code in that same field, so their
    // replies are set here too.
    std::map<UInt16, ParamReply> replies;

private:
    void answer(const iokit::CallFrame& call, iokit::ReplyFrame& reply) {
        // Starts zeroed, so an input too short to copy is answered as parameter 0.
        tPARAM_MSG request{};
        if (call.structureInput.size() >= sizeof request)
            std::memcpy(&request, call.structureInput.data(), sizeof request);
        ParamReply r;
        auto it = replies.find(request.paramId);
        if (it != replies.end())
            r = it->second;
        // The message below is filled in even when the result is an error, so a caller that
        // ignored the result would find data to store.
        reply.result = r.result;
        tPARAM_MSG msg{};
        msg.status = r.status;
        msg.paramId = request.paramId;
        msg.dataLength = r.dataLength;
        // Copies no more than the message can hold. Whatever dataLength claims, bytes not given
        // stay 0 and the whole message is sent back.
        std::copy_n(r.data.begin(), std::min(r.data.size(), sizeof msg.data), msg.data);
        auto* bytes = reinterpret_cast<const uint8_t*>(&msg);
        reply.structureOutput.assign(bytes, bytes + sizeof msg);
    }
};

// A private registry, drivers added by class name, and standard output captured.
class ModemTest : public ::testing::Test {
protected:
    // The returned reference stays good while more drivers are added, because the vector holds
    // pointers and the drivers themselves don't move. It ends when drivers is cleared.
    FakeModem& addDriver(const char* className) {
        drivers.push_back(std::make_unique<FakeModem>(className));
        EXPECT_TRUE(drivers.back()->start());
        return *drivers.back();
    }
    // Pair each call with captured(), which ends the capture and hands over the text; GoogleTest
    // allows one capture of standard output at a time.
    void capture() { ::testing::internal::CaptureStdout(); }
    std::string captured() { return ::testing::internal::GetCapturedStdout(); }

    // f must take exactly one int. The result is cut at 127 characters.
    static std::string format(const char* f, int v) {
        char buf[128];
        std::snprintf(buf, sizeof buf, f, v);
        return buf;
    }

    static constexpr const char* kOpenLine = "kMyUserClientOpen was successful.\n\n";
    static constexpr const char* kCloseLine = "kMyUserClientClose was successful.\n\n";

    // Declared before the drivers, so it is destroyed after them and the registry still exists
    // while they shut down.
    testing_iokit::TempRegistry registry;
    std::vector<std::unique_ptr<FakeModem>> drivers;
};

} // namespace testing_modem
