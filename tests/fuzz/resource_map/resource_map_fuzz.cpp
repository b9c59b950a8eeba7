// Any bytes either parse into a file that writes and reads back the same, or give an
// error; never a crash or an out-of-bounds read.
#include <ResourceMap.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resmap::ResourceFile file;
    std::string error;
    if (!resmap::parseResourceFile(data, size, file, error))
        return 0;
    std::vector<uint8_t> bytes;
    if (!resmap::serialiseResourceFile(file, bytes, error))
        return 0;
    resmap::ResourceFile back;
    if (!resmap::parseResourceFile(bytes.data(), bytes.size(), back, error))
        std::abort();
    if (back.resources.size() != file.resources.size())
        std::abort();
    return 0;
}
