// The registry folder: which sockets stand for which driver services.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace iokit {

// $IOKIT_REGISTRY_DIR, else /run/iokit-registry.
std::string registryDirectory();

// Splits "<ClassName>-<N>.sock" (N decimal, no leading zeros); false for any other name.
bool parseServiceName(std::string_view fileName, std::string_view& className, uint64_t& number);

std::string serviceFileName(std::string_view className, uint64_t number);

struct RegisteredService {
    uint64_t number;
    std::string path;
};

enum class ListResult { ok, failed };

// The services of exactly this class in `dir`, in ascending N, as the folder holds them
// now. A missing folder is an empty registry; any other failure to read it is `failed`.
ListResult listServices(const std::string& dir, std::string_view className,
                        std::vector<RegisteredService>& out);

// Whether the last lookup found `dir` to be a folder with services in it.
bool recentlyListed(const std::string& dir);

} // namespace iokit
