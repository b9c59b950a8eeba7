// Frames come from any process that can reach a receiver's socket: any bytes must decode
// or be refused, never crash or read past the frame.
#include <AEWire.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Copied so that a read one past the end is caught.
    std::vector<UInt8> frame(data, data + size);
    aewire::Event event;
    if (aewire::decode(frame.data(), frame.size(), event) == noErr &&
        aewire::encode(event) != frame)
        std::abort(); // what decodes must be exactly what was sent
    return 0;
}
