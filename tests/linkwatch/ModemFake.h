// An in-process modem driver for the end-to-end tests: answers every management query
// from a table of parameter values, records what it was asked, and can refuse.
#pragma once

#include <DriverService.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace lwtest {

struct ParamValue {
    uint16_t status = 0;
    std::vector<uint8_t> data;
};

class ModemFake : public iokit::ServiceHandler {
public:
    explicit ModemFake(std::string className = "com_brellwick_kelusb")
        : mService(std::move(className), *this) {}
    ~ModemFake() override { mService.stop(); }

    bool start(const std::string& registryDir) {
        std::string error;
        return mService.start(registryDir, error);
    }

    // The reply of a query for `paramId`; a parameter without a value answers no data.
    void set(uint16_t paramId, std::vector<uint8_t> data, uint16_t status = 0) {
        std::lock_guard<std::mutex> guard(mLock);
        mValues[paramId] = ParamValue{status, std::move(data)};
    }
    void setByte(uint16_t paramId, uint8_t value) { set(paramId, {value}); }
    void setWord(uint16_t paramId, uint16_t value) {
        set(paramId, {uint8_t(value >> 8), uint8_t(value)});
    }
    void setLong(uint16_t paramId, uint32_t value) {
        set(paramId,
            {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
    }
    // The line status block: the two line values, the total selector and the standard.
    void setLineStatus(uint16_t value1, uint16_t value2, uint16_t standard, uint16_t selector = 0) {
        std::vector<uint8_t> block(38, 0);
        auto put = [&](size_t at, uint16_t v) {
            block[at] = uint8_t(v >> 8);
            block[at + 1] = uint8_t(v);
        };
        put(4, value1);
        put(6, selector);
        put(12, value2);
        put(36, standard);
        set(490, block);
    }
    void setCounters(const std::map<int, uint16_t>& words) {
        std::vector<uint8_t> block(44, 0);
        for (auto [k, v] : words) {
            block[2 * k] = uint8_t(v >> 8);
            block[2 * k + 1] = uint8_t(v);
        }
        set(492, block);
    }

    // Method results: 0 accepts; anything else refuses with that code.
    void refuseMethod(uint32_t selector, kern_return_t code) {
        std::lock_guard<std::mutex> guard(mLock);
        mRefusals[selector] = code;
    }

    // Queries for `paramId` are refused with `code`; 0 answers them again.
    void refuseParam(uint16_t paramId, kern_return_t code) {
        std::lock_guard<std::mutex> guard(mLock);
        mParamRefusals[paramId] = code;
    }

    // Parameter ids of the queries received and codes of the commands, in order.
    std::vector<uint16_t> queries() {
        std::lock_guard<std::mutex> guard(mLock);
        return mQueries;
    }
    std::vector<uint16_t> commands() {
        std::lock_guard<std::mutex> guard(mLock);
        return mCommands;
    }
    size_t queryCount() {
        std::lock_guard<std::mutex> guard(mLock);
        return mQueries.size();
    }

    iokit::MethodOutcome callMethod(const iokit::CallFrame& call,
                                    iokit::ReplyFrame& reply) override {
        std::lock_guard<std::mutex> guard(mLock);
        const std::vector<uint8_t>& in = call.structureInput;
        uint16_t paramId = 0;
        if (call.selector == 2) {
            if (in.size() < 8)
                return iokit::MethodOutcome::drop;
            paramId = uint16_t((in[4] << 8) | in[5]);
            if (in[1] == 1)
                mCommands.push_back(paramId);
            else
                mQueries.push_back(paramId);
        }
        if (auto it = mRefusals.find(call.selector); it != mRefusals.end() && it->second) {
            reply.result = it->second;
            return iokit::MethodOutcome::reply;
        }
        if (call.selector != 2)
            return iokit::MethodOutcome::reply;
        if (auto it = mParamRefusals.find(paramId);
            it != mParamRefusals.end() && it->second && in[1] != 1) {
            reply.result = it->second;
            return iokit::MethodOutcome::reply;
        }

        std::vector<uint8_t> out(4096, 0);
        if (auto it = mValues.find(paramId); it != mValues.end() && in[1] != 1) {
            const ParamValue& v = it->second;
            out[2] = uint8_t(v.status >> 8);
            out[3] = uint8_t(v.status);
            out[6] = uint8_t(v.data.size() >> 8);
            out[7] = uint8_t(v.data.size());
            std::copy(v.data.begin(), v.data.end(), out.begin() + 8);
        }
        reply.structureOutput = std::move(out);
        return iokit::MethodOutcome::reply;
    }

private:
    iokit::DriverService mService;
    std::mutex mLock;
    std::map<uint16_t, ParamValue> mValues;
    std::map<uint32_t, kern_return_t> mRefusals;
    std::map<uint16_t, kern_return_t> mParamRefusals;
    std::vector<uint16_t> mQueries;
    std::vector<uint16_t> mCommands;
};

} // namespace lwtest
