// Runs settings lookups from inside a bundle, as the installer does, and prints each result
// on a line of its own ("XMox: <message>" for an exception).
//   settings_probe ini KEY SECTION DEFAULT FILE | int KEY SECTION DEFAULT | res KEY ...
#include <Settings.h>
#include <XMox.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc;) {
        try {
            if (std::strcmp(argv[i], "ini") == 0 && i + 4 < argc) {
                String v = getIniString(argv[i + 1], argv[i + 2], argv[i + 3], argv[i + 4]);
                std::printf("%s\n", static_cast<const char*>(v));
                i += 5;
            } else if (std::strcmp(argv[i], "int") == 0 && i + 3 < argc) {
                std::printf("%d\n", getIniInt(argv[i + 1], argv[i + 2], std::atoi(argv[i + 3])));
                i += 4;
            } else if (std::strcmp(argv[i], "res") == 0 && i + 1 < argc) {
                std::printf("%s\n", static_cast<const char*>(getResString(argv[i + 1])));
                i += 2;
            } else {
                std::fprintf(stderr, "settings_probe: bad arguments at %s\n", argv[i]);
                return 2;
            }
        } catch (const XMox& x) {
            std::printf("XMox: %s\n", x.getMessage());
            // Skip the rest of the failed request.
            i += std::strcmp(argv[i], "ini") == 0 ? 5 : std::strcmp(argv[i], "int") == 0 ? 4 : 2;
        }
    }
    return 0;
}
