// AppleDouble version 2: the sidecar format ("._name") that carries an item's resource
// fork, Finder information, comment, dates and attributes. The one place that reads and
// writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace appledouble {

constexpr uint32_t kMagic = 0x00051607;
constexpr uint32_t kVersion2 = 0x00020000;
constexpr size_t kHeaderSize = 26;
constexpr size_t kDescriptorSize = 12;

enum EntryID : uint32_t {
    kDataFork = 1,
    kResourceFork = 2,
    kRealName = 3,
    kComment = 4,
    kFileDates = 8,
    kFinderInfo = 9,
    kMacFileInfo = 10,
};

struct Entry {
    uint32_t id = 0;
    std::vector<uint8_t> data;
    uint32_t offset = 0; // where it lay in the file it was read from; 0 for a new entry
};

// Entries in the order they were read or set; at most one per ID.
struct File {
    std::vector<Entry> entries;

    const Entry* find(uint32_t id) const;
    void set(uint32_t id, std::vector<uint8_t> data);
    void erase(uint32_t id);
};

// Descriptor table of a file, without the entries' bytes.
struct Descriptor {
    uint32_t id, offset, length;
};

// Reads the header and descriptor table; every entry must lie inside `fileSize` bytes.
// On failure `error` says what is wrong.
bool parseHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, std::vector<Descriptor>& out,
                 std::string& error);

// Parses a whole sidecar. A later descriptor with an ID already seen is ignored.
bool parse(const uint8_t* bytes, size_t size, File& out, std::string& error);

// Writes the header, the descriptors and the entries, the resource fork last. A Finder
// information entry read from a file that carries a macOS attribute block has the block's
// offsets moved with the entry and its total size set to the new file's.
std::vector<uint8_t> serialise(const File& file);

// Moves the offsets of the attribute block inside a Finder information entry from an entry
// that lay at `oldBase` to one at `newBase` in a file of `fileSize` bytes. A block that is
// not there or does not hold together is left as it is; false then.
bool rebaseAttributes(std::vector<uint8_t>& finderInfo, uint32_t oldBase, uint32_t newBase,
                      uint32_t fileSize);

} // namespace appledouble
