// The user-client frames as either side reads them. Byte 0 picks the frame, byte 1 the
// reply capacities; what reads whole must encode back to the same bytes.
#include <IOWire.h>

#include <cstdlib>
#include <cstring>

namespace {

// Aborts in every build, unlike assert, which NDEBUG removes; the fuzzer records the abort as a
// crash.
void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The remainder maps every byte value to a frame: 6 gives 2, a call.
    uint8_t pick = data[0] % 4;
    uint8_t capacities = data[1];
    // The frame starts after the two control bytes, so the comparisons below start at data + 2 as
    // well.
    iokit::MemorySource in(data + 2, size - 2);
    std::vector<uint8_t> again;
    switch (pick) {
    case 0: {
        iokit::OpenFrame open;
        if (iokit::readOpen(in, open) == iokit::FrameStatus::ok) {
            iokit::encodeOpen(again, open);
            // Compares only as many bytes as were encoded, so input left over after the frame does
            // not matter.
            check(std::memcmp(again.data(), data + 2, again.size()) == 0);
        }
        break;
    }
    case 1: {
        kern_return_t result;
        // The result is big-endian: 00 00 01 02 reads as 258. The four bytes are looked at only
        // after the reader reports a whole frame.
        if (iokit::readOpenAnswer(in, result) == iokit::FrameStatus::ok)
            check(result == kern_return_t((uint32_t(data[2]) << 24) | (uint32_t(data[3]) << 16) |
                                          (uint32_t(data[4]) << 8) | data[5]));
        break;
    }
    case 2: {
        iokit::CallFrame call;
        if (iokit::readCall(in, call) == iokit::FrameStatus::ok) {
            // Whatever counts the input claims, an accepted call must keep to the limits.
            check(call.scalarInput.size() <= iokit::kMaxScalarCount);
            check(call.structureInput.size() <= iokit::kMaxStructureSize);
            iokit::encodeCall(again, call.selector, call.scalarInput.data(),
                              uint32_t(call.scalarInput.size()), call.structureInput.data(),
                              uint32_t(call.structureInput.size()), call.scalarOutputCapacity,
                              call.structureOutputCapacity);
            // Must come before the memcmp, which would otherwise read past the input if the
            // encoding came out longer.
            check(again.size() <= size - 2);
            check(std::memcmp(again.data(), data + 2, again.size()) == 0);
        }
        break;
    }
    default: {
        uint64_t scalars[iokit::kMaxScalarCount];
        uint8_t structure[64];
        iokit::ReplyTarget target;
        target.scalars = scalars;
        // Ranges from 0 to kMaxScalarCount, so both an empty and a completely offered array get
        // tried.
        target.scalarCapacity = capacities % (iokit::kMaxScalarCount + 1);
        target.structure = structure;
        // The high four bits count units of four bytes: 0x35 gives 3 * 4 = 12.
        target.structureCapacity = (capacities >> 4) * 4; // at most 60 of the 64
        kern_return_t result;
        if (iokit::readReply(in, result, target) == iokit::FrameStatus::ok) {
            // Replies are not encoded again; the check is that the reader reports no more than the
            // room it was offered.
            check(target.scalarCount <= target.scalarCapacity);
            check(target.structureSize <= target.structureCapacity);
        }
        break;
    }
    }
    return 0;
}
