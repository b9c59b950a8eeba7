// What a scenario file can fix about the simulated modem; every field has a default.
#pragma once

#include <IOKitLib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace modemsim {

// A scripted answer for one parameter (query) or command code.
struct ReplyOverride {
    std::optional<std::vector<uint8_t>> data;
    std::optional<uint16_t> dataLength;
    std::optional<uint16_t> status;
    std::optional<kern_return_t> refuse;
    uint32_t delayMs = 0;
};

struct MethodOverride {
    std::optional<kern_return_t> refuse;
    uint32_t delayMs = 0;
};

struct LineSettings {
    uint32_t idleMs = 1000;
    uint32_t handshakeMs = 1500;
    uint32_t trainingMs = 2500;
    bool startDown = false;
    // In showtime for afterMs, then the signal is lost for durationMs, then it retrains.
    std::optional<uint32_t> lossAfterMs;
    uint32_t lossDurationMs = 3000;
    uint32_t downstreamKbps = 8128;
    uint32_t upstreamKbps = 832;
    uint16_t standard = 2;    // of the running line
    int attenuationDown = 58; // units of 0.5 dB
    int attenuationUp = 31;
    int snrMargin = 18; // units of 0.5 dB
    // The line's data runs on the fast path instead of the interleaved one.
    bool fastPath = false;
};

struct ConfigSettings {
    uint16_t standard = 4;
    uint8_t vpi = 8;
    uint16_t vci = 35;
    bool ppp = false;
    uint8_t encapsulation = 0;
    uint8_t value1029 = 0;
    uint8_t value1030 = 0;
};

struct Scenario {
    LineSettings line;
    ConfigSettings config;
    std::string systemInfo1 = "ADSL USB modem firmware 3.60.42";
    std::string systemInfo2 = "modemsim simulated driver 1.0";
    uint32_t delayMs = 0;
    std::optional<uint32_t> vanishAfter;
    std::map<uint32_t, MethodOverride> methods; // by selector 0, 1, 2
    std::map<uint16_t, ReplyOverride> params;
    std::map<uint16_t, ReplyOverride> commands;
};

// Reads a scenario from JSON text; false with a message naming the bad field.
bool parseScenario(const std::string& text, Scenario& scenario, std::string& error);

} // namespace modemsim
