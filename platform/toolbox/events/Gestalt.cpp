/*
 * Answers the single selector known here from a built-in default, which the GESTALT_SYSV
 * environment variable can replace or turn into an error. The variable is read again on each such
 * call, and *response is written only on success.
 */
#include <Gestalt.h>

#include <Files.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const UInt32 kDefaultSystemVersion = 0x1049;

// At most eight hex digits after an optional 0x; nothing else, not even spaces.
bool parseHex(const char* text, UInt32& value) {
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    size_t n = std::strlen(text);
    // Eight digits fill 32 bits exactly, so the shift below never pushes a digit out.
    if (n == 0 || n > 8)
        return false;
    value = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        UInt32 digit;
        if (c >= '0' && c <= '9')
            digit = UInt32(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = UInt32(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = UInt32(c - 'A' + 10);
        else
            return false;
        // Each digit moves the earlier ones up four bits: "104" gives 0x1, 0x10, 0x104.
        value = value << 4 | digit;
    }
    return true;
}

} // namespace

OSErr Gestalt(OSType selector, SInt32* response) {
    if (!response)
        return paramErr;
    if (selector != gestaltSystemVersion)
        return gestaltUndefSelectorErr;
    UInt32 version = kDefaultSystemVersion;
    const char* setting = std::getenv("GESTALT_SYSV");
    // An empty setting counts as unset.
    if (setting && *setting) {
        if (std::strcmp(setting, "fail") == 0)
            return gestaltUnknownErr;
        if (!parseHex(setting, version)) {
            std::fprintf(stderr, "Gestalt: GESTALT_SYSV=\"%s\" is neither hex nor \"fail\"\n",
                         setting);
            return gestaltUnknownErr;
        }
    }
    *response = SInt32(version);
    return noErr;
}
