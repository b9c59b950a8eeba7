// The privileged helper's request decoder: whatever the peer sends is refused or decoded
// into a request that encodes back to the very same bytes.
#include <PrivilegedLaunch.h>

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    security::LaunchRequest request;
    if (!security::decodeLaunchRequest(data, size, &request))
        return 0;
    std::vector<std::uint8_t> again = security::encodeLaunchRequest(request);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
        std::abort();
    return 0;
}
