// The classic resource-file format (a resource fork, or a data-fork .rsrc file): header,
// data, map with type and reference lists, names. The one place that reads and writes it.
#pragma once

#include <MacTypes.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace resmap {

// Resource attributes, as stored in a reference.
enum : UInt8 {
    resSysHeap = 0x40,
    resPurgeable = 0x20,
    resLocked = 0x10,
    resProtected = 0x08,
    resPreload = 0x04,
    resChanged = 0x02,
};

// Map attributes.
enum : UInt16 {
    mapReadOnly = 0x80,
    mapCompact = 0x40,
    mapChanged = 0x20,
};

struct Resource {
    ResType type = 0;
    SInt16 id = 0;
    bool hasName = false;
    std::string name; // MacRoman bytes, at most 255
    UInt8 attributes = 0;
    std::vector<uint8_t> data;
};

struct ResourceFile {
    // In file order: grouped by type, types in the order of the type list.
    std::vector<Resource> resources;
    UInt16 mapAttributes = 0;
};

// Data starts here in every file we write (system and application areas before it).
constexpr size_t kDataStart = 256;
// Data offsets in a reference are 24 bits wide.
constexpr size_t kMaxDataSize = size_t(1) << 24;

// Parses a whole resource file. Every offset, count and length is checked against the
// bytes given; on failure `error` says what is wrong and `out` is left unchanged.
bool parseResourceFile(const uint8_t* bytes, size_t size, ResourceFile& out, std::string& error);

// Writes a resource file: header, 240 zero bytes, data, map. Resources of one type are
// grouped, types in the order of their first resource. Fails (with `error`) when the
// file cannot be expressed in the format: a name over 255 bytes, data past 16 MB, or a
// map too large for its 16-bit offsets.
bool serialiseResourceFile(const ResourceFile& file, std::vector<uint8_t>& out, std::string& error);

} // namespace resmap
