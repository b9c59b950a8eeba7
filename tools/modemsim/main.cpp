// The simulated modem driver: registers one driver service and serves it until SIGINT
// or SIGTERM.
#include <DriverService.h>
#include <ModemDriver.h>
#include <Scenario.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The first entry is the default class. The usage text below spells out the same names, so the two
// must be changed together.
const char* const kClassNames[] = {"com_brellwick_kelusb", "com_brellwick_keluusb",
                                   "com_brellwick_kemusb", "com_brellwick_kemuusb"};

// Returns the exit status for bad arguments, so that main can report and leave in one statement. A
// null message prints the usage alone, as --help does before it returns 0.
int usage(const char* message) {
    if (message)
        std::fprintf(stderr, "modemsim: %s\n", message);
    std::fprintf(stderr,
                 "usage: modemsim [--class NAME] [--scenario FILE]\n"
                 "  NAME: com_brellwick_kelusb (default), com_brellwick_keluusb,\n"
                 "        com_brellwick_kemusb or com_brellwick_kemuusb\n"
                 "  the registry folder is $IOKIT_REGISTRY_DIR (default /run/iokit-registry)\n");
    return 2;
}

} // namespace

// Exits with 2 for bad arguments or an unusable scenario, 1 when the service cannot start, and 0
// after a stop signal or --help.
int main(int argc, char** argv) {
    std::string className = kClassNames[0];
    std::string scenarioFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option given last, without its value, fails this test and is reported as an unknown
        // argument.
        if ((arg == "--class" || arg == "--scenario") && i + 1 < argc) {
            (arg == "--class" ? className : scenarioFile) = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            usage(nullptr);
            return 0;
        } else {
            return usage(("unknown argument \"" + arg + "\"").c_str());
        }
    }
    bool known = false;
    for (const char* name : kClassNames)
        known = known || className == name;
    if (!known)
        return usage(("not a class name of the modem: \"" + className + "\"").c_str());

    // Without --scenario these defaults are what the driver gets.
    modemsim::Scenario scenario;
    if (!scenarioFile.empty()) {
        std::ifstream in(scenarioFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "modemsim: cannot read %s: %s\n", scenarioFile.c_str(),
                         std::strerror(errno));
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!modemsim::parseScenario(text.str(), scenario, error)) {
            std::fprintf(stderr, "modemsim: %s: %s\n", scenarioFile.c_str(), error.c_str());
            return 2;
        }
    }

    // Signals are taken by sigwait below, never by the service's thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to come before the driver and the service are set up: a new thread inherits the signal
    // mask of the thread that creates it, and sigwait needs the signals blocked in its own thread.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    modemsim::ModemDriver driver(scenario);
    // Set before start, so it is in place for the first request. It only prints; main goes on
    // waiting for a signal.
    driver.onVanish = [](uint32_t answered) {
        std::fprintf(stderr, "modemsim: vanished after %u requests\n", answered);
    };
    // Declared after driver, so it is destroyed before it.
    iokit::DriverService service(className, driver);
    std::string error;
    if (!service.start(error)) {
        std::fprintf(stderr, "modemsim: %s\n", error.c_str());
        return 1;
    }
    std::printf("modemsim ready: %s\n", service.socketPath().c_str());
    // Output to a pipe or file is buffered, and main blocks right after this, so without the flush
    // a waiting parent process would not see the ready line.
    std::fflush(stdout);

    int signal = 0;
    // A stop signal that came in since the mask was set is still pending and ends this wait at
    // once.
    sigwait(&stopSignals, &signal);
    service.stop();
    std::fprintf(stderr, "modemsim: stopped by %s\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    return 0;
}
