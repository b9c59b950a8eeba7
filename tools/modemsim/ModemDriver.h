// The simulated driver's user client: methods 0 and 1 open and close, method 2 answers
// management messages from the line model, all as the scenario scripts it.
#pragma once

#include <DriverService.h>
#include <ModemLine.h>
#include <Scenario.h>

#include <cstdint>
#include <functional>

namespace modemsim {

enum : uint32_t { kMethodOpen = 0, kMethodClose = 1, kMethodRequest = 2 };
enum : uint32_t { kMessageSize = 4096, kMessageDataSize = 4088 };

class ModemDriver : public iokit::ServiceHandler {
public:
    using Clock = ModemLine::Clock;

    explicit ModemDriver(const Scenario& scenario);

    iokit::MethodOutcome callMethod(const iokit::CallFrame& call,
                                    iokit::ReplyFrame& reply) override;

    // Told when the driver vanishes, with the number of messages it answered.
    std::function<void(uint32_t)> onVanish;
    // Test seam: where the time comes from.
    std::function<Clock::time_point()> clock = [] { return Clock::now(); };

    ModemLine& line() { return mLine; }

private:
    // Fills `data` with the parameter's value; false for a parameter the driver lacks.
    bool queryValue(uint16_t paramId, std::vector<uint8_t>& data, uint16_t& status);
    kern_return_t command(uint16_t code);

    Scenario mScenario;
    ModemLine mLine;
    uint32_t mAnswered = 0;
};

} // namespace modemsim
