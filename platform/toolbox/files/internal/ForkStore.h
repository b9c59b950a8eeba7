// Where an item's resource fork, Finder information, comment, creation and backup dates and
// lock live. The File Manager talks only to this interface; the AppleDouble sidecar is the
// one storage today, and another (extended attributes) could be added beside it.
#pragma once

#include <MacTypes.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace forks {

// An item, named relative to an open folder. The volume root names itself as ".".
struct Place {
    int dirfd = -1;
    std::string name;
};

// Bytes a storage keeps for itself and writes back unchanged.
struct Opaque {
    uint32_t tag = 0;
    std::vector<uint8_t> bytes;
};

struct Metadata {
    bool present = false; // the storage holds something for the item
    uint8_t finderInfo[32] = {};
    std::vector<uint8_t> finderInfoTail; // what follows the 32 bytes, kept as is
    uint32_t finderInfoAt = 0;           // where the stored record held it (its tail's
                                         // offsets count from the record's start)
    bool forkLoaded = false;             // resourceFork holds the fork's bytes
    std::vector<uint8_t> resourceFork;
    uint64_t resourceForkLength = 0;
    std::string comment; // MacRoman
    bool hasCreateDate = false;
    UInt32 createDate = 0; // seconds since 1904
    UInt32 backupDate = 0;
    bool locked = false;
    std::vector<Opaque> kept;
    uint64_t storedBytes = 0; // what the stored record takes (0: none)

    // Nothing that needs storing.
    bool empty() const;
};

class ForkStore {
public:
    virtual ~ForkStore() = default;
    // No stored data is not an error: `out` then says present == false. A stored record
    // that cannot be read is ioErr.
    virtual OSErr read(const Place& item, Metadata& out, bool withFork) = 0;
    // Replaces what is stored; empty metadata removes it. A fork that was not loaded is
    // kept from what is stored.
    virtual OSErr write(const Place& item, const Metadata& in) = 0;
    virtual OSErr remove(const Place& item) = 0;
    // Copies the stored record of one item to another that has none yet.
    virtual OSErr copy(const Place& from, const Place& to) = 0;
    // Names on disk that belong to the storage and are never catalog items.
    virtual bool isStorageName(std::string_view diskName) const = 0;
};

// The storage in use.
ForkStore& store();

} // namespace forks
