// Sidecars come from any file system a user mounts: the reader must reject what it cannot
// use without reading outside the bytes it was given.
#include <AppleDouble.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    appledouble::File file;
    std::string error;
    if (appledouble::parse(data, size, file, error)) {
        auto again = appledouble::serialise(file);
        appledouble::File back;
        if (!appledouble::parse(again.data(), again.size(), back, error))
            __builtin_trap();
        // An entry added moves the others, and any attribute block with them.
        back.set(appledouble::kComment, {'c'});
        auto moved = appledouble::serialise(back);
        if (!appledouble::parse(moved.data(), moved.size(), file, error))
            __builtin_trap();
    }
    return 0;
}
