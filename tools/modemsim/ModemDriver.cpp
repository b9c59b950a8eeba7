/*
 * Answers the calls of a simulated modem driver, with a line model behind it and a scenario that
 * can change what it says. callMethod waits out the scripted delays, deals with opening, closing
 * and vanishing, and checks the message. It then brings the line up to the present and passes the
 * ID to queryValue or command. Scripted data, length and status are laid over the outcome before
 * the reply is built. mAnswered counts accepted messages and decides when the driver vanishes.
 */
#include <ModemDriver.h>

#include <BigEndian.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace modemsim {

namespace {

// Blocks the calling thread, so a delay holds up the whole call.
void pause(uint32_t ms) {
    if (ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Parameter ids and command codes of the management protocol.
enum : uint16_t {
    kSystemInfo1 = 1,
    kSystemInfo2 = 484,
    kOpState = 4,
    kDslStatus = 490,
    kAttenuation = 491,
    kCounters = 492,
    kSnrMargin = 495,
    kStandard = 518,
    kVpi = 1025,
    kVci = 1026,
    kEthernetEncapsulation = 1027,
    kPppEncapsulation = 1028,
    kConfig1029 = 1029,
    kConfig1030 = 1030,
    kDisconnect = 0x8101,
    kRetrain = 0x8102,
    kClearAtm = 0xC300,
    kClearCounters = 0xC1EC
};

// The ATM parameters, in the order of the statistics words.
constexpr uint16_t kAtmParams[8] = {769, 897, 898, 903, 1023, 899, 773, 901};

enum : uint8_t { kKindCommand = 1, kKindQuery = 2 };

} // namespace

// The scenario is copied, so the argument need not outlive the driver. The line starts at the real
// time because clock can be replaced only after construction; advance ignores times before that
// start, so a replaced clock has to begin no earlier.
ModemDriver::ModemDriver(const Scenario& scenario)
    : mScenario(scenario), mLine(scenario.line, Clock::now()) {}

bool ModemDriver::queryValue(uint16_t paramId, std::vector<uint8_t>& data, uint16_t& status) {
    status = 0;
    const ConfigSettings& config = mScenario.config;
    data.clear();
    // The writer appends to data. A case either writes through it or assigns data outright, not
    // both.
    support::BigEndianWriter w(data);
    switch (paramId) {
    case kSystemInfo1:
        data.assign(mScenario.systemInfo1.begin(), mScenario.systemInfo1.end());
        return true;
    case kSystemInfo2:
        data.assign(mScenario.systemInfo2.begin(), mScenario.systemInfo2.end());
        return true;
    case kOpState:
        data = {mLine.opState()};
        return true;
    case kDslStatus:
        // The fields sit at fixed offsets in a block of zeros; the last one, at 36, fills bytes 36
        // and 37, hence the 38.
        w.zeros(38);
        w.patchU16(4, mLine.lineValue1());
        w.patchU16(6, mLine.fastPath() ? 1 : 0); // the data path: 0 interleaved, 1 fast
        w.patchU16(12, mLine.lineValue2());
        w.patchU16(36, mLine.standard());
        return true;
    case kAttenuation:
        // The cast keeps the bits of a negative value: -3 is sent as 0xFD.
        data = {uint8_t(mLine.attenuationDown()), uint8_t(mLine.attenuationUp())};
        return true;
    case kCounters:
        for (size_t k = 0; k < 22; ++k)
            w.u16(mLine.counters()[k]);
        return true;
    case kSnrMargin:
        data = {uint8_t(mLine.snrMargin())};
        return true;
    case kStandard:
        w.u16(config.standard);
        return true;
    case kVpi:
        data = {config.vpi};
        return true;
    case kVci:
        w.u16(config.vci);
        return true;
    case kEthernetEncapsulation:
        // One stored encapsulation serves two parameters. With ppp set, 1027 answers 0 with status
        // 1 and 1028 the real value with status 0; without it the two swap. Both return true, so a
        // byte of data is sent even for the one that does not apply.
        data = {config.ppp ? uint8_t(0) : config.encapsulation};
        status = config.ppp ? 1 : 0;
        return true;
    case kPppEncapsulation:
        data = {config.ppp ? config.encapsulation : uint8_t(0)};
        status = config.ppp ? 0 : 1;
        return true;
    case kConfig1029:
        data = {config.value1029};
        return true;
    case kConfig1030:
        data = {config.value1030};
        return true;
    default:
        // A parameter's place in kAtmParams is its index in the statistics: 898 is at place 2 and
        // returns word 2. The two orders must stay in step.
        for (size_t k = 0; k < 8; ++k)
            if (kAtmParams[k] == paramId) {
                w.u32(mLine.atmStatistics()[k]);
                return true;
            }
        return false;
    }
}

// The result goes into reply.result, not into the message's status word.
kern_return_t ModemDriver::command(uint16_t code) {
    Clock::time_point now = clock();
    switch (code) {
    case kDisconnect:
        mLine.disconnect(now);
        return KERN_SUCCESS;
    case kRetrain:
        mLine.retrain(now);
        return KERN_SUCCESS;
    case kClearAtm:
        mLine.clearAtmStatistics();
        return KERN_SUCCESS;
    case kClearCounters:
        mLine.clearCounters();
        return KERN_SUCCESS;
    default:
        return kIOReturnUnsupported;
    }
}

iokit::MethodOutcome ModemDriver::callMethod(const iokit::CallFrame& call,
                                             iokit::ReplyFrame& reply) {
    pause(mScenario.delayMs);
    auto method = mScenario.methods.find(call.selector);
    if (method != mScenario.methods.end()) {
        // Delays add up: 100 ms for the scenario, 50 for the method and 20 for the message make
        // 170 ms.
        pause(method->second.delayMs);
        // Tested before the selectors are told apart, so a scenario can refuse opening and closing
        // too.
        if (method->second.refuse) {
            reply.result = *method->second.refuse;
            return iokit::MethodOutcome::reply;
        }
    }
    if (call.selector == kMethodOpen || call.selector == kMethodClose)
        return iokit::MethodOutcome::reply;
    if (call.selector != kMethodRequest) {
        reply.result = kIOReturnUnsupported;
        return iokit::MethodOutcome::reply;
    }
    // With vanishAfter at 3, three messages are answered and the fourth makes the driver vanish;
    // with 0 the first one does. The count does not rise here, so later requests vanish as well.
    if (mScenario.vanishAfter && mAnswered >= *mScenario.vanishAfter) {
        // An empty std::function throws when called, so the callback is optional.
        if (onVanish)
            onVanish(mAnswered);
        return iokit::MethodOutcome::vanish;
    }
    const std::vector<uint8_t>& in = call.structureInput;
    // The size is tested first, which keeps in[1] and the ID at offset 4 within the input.
    if (in.size() != kMessageSize || (in[1] != kKindQuery && in[1] != kKindCommand)) {
        reply.result = kIOReturnBadArgument;
        return iokit::MethodOutcome::reply;
    }
    // Malformed messages are not counted, but those a script refuses further down are.
    ++mAnswered;
    uint8_t kind = in[1];
    uint16_t id = support::BigEndianReader(in.data(), in.size()).at(4).u16();
    // Done before any value is read, since queryValue does not look at the clock itself.
    mLine.advance(clock());

    const auto& table = kind == kKindQuery ? mScenario.params : mScenario.commands;
    auto scripted = table.find(id);
    const ReplyOverride* script = scripted == table.end() ? nullptr : &scripted->second;
    if (script) {
        pause(script->delayMs);
        // A scripted refusal returns before command runs, so the line is left alone. Scripted data
        // or status, by contrast, replaces the answer after the command has taken effect.
        if (script->refuse) {
            reply.result = *script->refuse;
            return iokit::MethodOutcome::reply;
        }
    }

    std::vector<uint8_t> data;
    uint16_t status = 0;
    if (kind == kKindCommand) {
        // An unsupported command still gets a complete message; the error is in the result alone.
        reply.result = command(id);
    } else if (!queryValue(id, data, status)) {
        status = 1; // a parameter this modem does not have
        data.clear();
    }
    uint16_t length = uint16_t(data.size());
    if (script) {
        if (script->data) {
            data = *script->data;
            length = uint16_t(data.size());
        }
        // Applied last, so the stated length can differ from the data: four bytes with a
        // dataLength of 200 are sent as four bytes under a header that says 200.
        if (script->dataLength)
            length = *script->dataLength;
        if (script->status)
            status = *script->status;
    }

    std::vector<uint8_t>& out = reply.structureOutput;
    out.clear();
    support::BigEndianWriter head(out);
    head.u8(in[0]);
    head.u8(kind);
    head.u16(status);
    head.u16(id);
    head.u16(length);
    // Pads the eight header bytes to the full message size. This has to come before the copy,
    // which writes over existing bytes and does not extend the vector.
    head.zeros(kMessageSize - head.size());
    // Data beyond 4088 bytes is cut off here, though the length field still states what was set
    // above.
    std::copy_n(data.begin(), std::min<size_t>(data.size(), kMessageDataSize), out.begin() + 8);
    return iokit::MethodOutcome::reply;
}

} // namespace modemsim
