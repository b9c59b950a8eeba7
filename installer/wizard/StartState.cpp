/*
 * Picks the wizard's first state from the command line, or else by asking the callback.
 */
#include "StartState.h"

#include <cstring>

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads as "%d" would, but keeps only the low 8 bits, so no value can overflow.
UInt8 lowByteOfNumber(const char* text) {
    while (isSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    UInt8 value = 0;
    // Cutting to 8 bits at each digit gives the same low byte as cutting once at the end: "258"
    // goes 2, 25, 2.
    for (; *text >= '0' && *text <= '9'; ++text)
        value = UInt8(value * 10 + (*text - '0'));
    // The sign wraps too, so "-1" gives 255.
    return negative ? UInt8(-value) : value;
}

} // namespace

InstallState getStartState(int argc, const char* const argv[], bool (*isUninstaller)()) {
    if (argc >= 2) {
        const char* last = argv[argc - 1];
        // With a single argument the keyword is also argument 1; it has no digits and reads as 0.
        if (std::strcmp(last, "INSTALL") == 0 || std::strcmp(last, "REMOVE") == 0)
            return InstallState(lowByteOfNumber(argv[1]));
    }
    return isUninstaller() ? stRemoveConfirm : stInstallWelcome;
}
