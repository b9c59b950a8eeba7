// The command line is whatever started the program: any arguments must give a state,
// read no byte past an argument, and ask for the marker only without the relaunch form.
#include <StartState.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
bool asked = false;
bool noMarker() {
    asked = true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Arguments are the input's pieces between NUL bytes, each in a buffer of its own.
    std::vector<std::vector<char>> pieces(1);
    for (size_t i = 0; i < size && pieces.size() <= 64; ++i) {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back().push_back(char(data[i]));
    }
    std::vector<const char*> argv{"Installer"};
    for (auto& piece : pieces) {
        piece.push_back('\0');
        argv.push_back(piece.data());
    }
    const int argc = size == 0 ? 1 : int(argv.size());
    argv.resize(size_t(argc));
    argv.push_back(nullptr);

    asked = false;
    InstallState state = getStartState(argc, argv.data(), noMarker);
    bool relaunchForm = argc >= 2 && (std::strcmp(argv[size_t(argc) - 1], "INSTALL") == 0 ||
                                      std::strcmp(argv[size_t(argc) - 1], "REMOVE") == 0);
    if (asked == relaunchForm || (!relaunchForm && state != stInstallWelcome))
        std::abort();
    return 0;
}
