// user-dirs.dirs is the user's own file, read by a program that may run as root.
#include <UserDirs.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto desk = userdirs::desktopFromUserDirs(text, "/home/user");
    if (desk && (desk->empty() || (*desk)[0] != '/'))
        __builtin_trap();
    return 0;
}
