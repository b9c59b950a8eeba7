// Scenario files as the simulated driver reads them: an error or a scenario, no crash.
#include <Scenario.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536)
        return 0;
    modemsim::Scenario scenario;
    std::string error;
    modemsim::parseScenario(std::string(reinterpret_cast<const char*>(data), size), scenario,
                            error);
    return 0;
}
