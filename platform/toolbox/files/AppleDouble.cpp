/*
 * Reads and writes the AppleDouble container: a header, a table of descriptors and the data they
 * point at. parseHeader checks the table alone, so a caller can fetch entries selectively, while
 * parse copies all of them out of a complete file in memory. serialise lays the entries out
 * afresh, which moves them. Because the attribute block inside the Finder information holds
 * offsets from the start of the file, each entry remembers where it was read, and rebaseAttributes
 * corrects those offsets.
 */
#include "AppleDouble.h"

#include <BigEndian.h>

#include <algorithm>

namespace appledouble {

namespace {

// The attribute block macOS keeps after the 32 bytes of Finder information and two bytes
// of padding (see README.md for its layout).
constexpr size_t kAttrAt = 34;
constexpr size_t kAttrHeader = 36;
// Offset, length, two bytes passed over here, and the name's length at byte 10; the name follows.
constexpr size_t kAttrEntry = 11;

} // namespace

// The pointer goes into the entries vector, so adding or erasing entries can invalidate it.
const Entry* File::find(uint32_t id) const {
    for (const Entry& e : entries)
        if (e.id == id)
            return &e;
    return nullptr;
}

// Replacing an entry keeps its place in the order and its recorded offset.
void File::set(uint32_t id, std::vector<uint8_t> data) {
    for (Entry& e : entries)
        if (e.id == id) {
            e.data = std::move(data);
            return;
        }
    entries.push_back({id, std::move(data)});
}

void File::erase(uint32_t id) {
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; }),
        entries.end());
}

// `size` is how many bytes are at hand and must cover the table; `fileSize` is the length of the
// whole file, against which entries are checked. `out` changes only on success.
bool parseHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, std::vector<Descriptor>& out,
                 std::string& error) {
    if (size < kHeaderSize) {
        error = "shorter than an AppleDouble header";
        return false;
    }
    support::BigEndianReader r(bytes, size);
    if (r.u32() != kMagic) {
        error = "not an AppleDouble file";
        return false;
    }
    uint32_t version = r.u32();
    if (version != kVersion2 && version != 0x00010000) {
        error = "unknown AppleDouble version";
        return false;
    }
    // Skips the 16 filler bytes after the magic number and version.
    r.seek(24);
    size_t count = r.u16();
    if (kHeaderSize + count * kDescriptorSize > size) {
        error = "descriptor table runs past the end";
        return false;
    }
    std::vector<Descriptor> descs;
    descs.reserve(count);
    r.seek(kHeaderSize);
    for (size_t i = 0; i < count; ++i) {
        Descriptor desc{r.u32(), r.u32(), r.u32()}; // braces read them in order
        // Added in 64 bits, since an offset near 4 GB plus a length would wrap in 32 and pass the
        // test.
        if (uint64_t(desc.offset) + desc.length > fileSize) {
            error = "entry runs past the end";
            return false;
        }
        descs.push_back(desc);
    }
    out = std::move(descs);
    return true;
}

bool parse(const uint8_t* bytes, size_t size, File& out, std::string& error) {
    std::vector<Descriptor> descs;
    if (!parseHeader(bytes, size, size, descs, error))
        return false;
    File file;
    for (const Descriptor& d : descs) {
        // The first of several entries with the same ID wins.
        if (file.find(d.id))
            continue;
        file.entries.push_back(
            {d.id, std::vector<uint8_t>(bytes + d.offset, bytes + d.offset + d.length), d.offset});
    }
    out = std::move(file);
    return true;
}

// Works in two passes: everything is checked first and patched afterwards, so a false result
// leaves `fi` untouched. `oldBase` and `newBase` are the entry's offsets in the old and new file,
// and `fileSize` is the new file's total length.
bool rebaseAttributes(std::vector<uint8_t>& fi, uint32_t oldBase, uint32_t newBase,
                      uint32_t fileSize) {
    if (fi.size() < kAttrAt + kAttrHeader)
        return false;
    support::BigEndianReader r(fi.data(), fi.size());
    support::BigEndianReader h = r.slice(kAttrAt, kAttrHeader);
    if (h.u32() != 0x41545452) // "ATTR"
        return false;
    // Everything the block points at must lie inside this entry as it was.
    auto inside = [&](uint32_t offset, uint32_t length) {
        // The first test keeps the subtraction from wrapping.
        return offset >= oldBase && uint64_t(offset - oldBase) + length <= fi.size();
    };
    h.seek(12);
    uint32_t dataStart = h.u32();
    uint32_t dataLength = h.u32();
    h.seek(34);
    size_t count = h.u16();
    if (dataLength > 0 && !inside(dataStart, dataLength))
        return false;
    std::vector<size_t> at;
    size_t pos = kAttrAt + kAttrHeader;
    for (size_t i = 0; i < count; ++i) {
        if (pos + kAttrEntry > fi.size())
            return false;
        support::BigEndianReader entry = r.at(pos);
        uint32_t offset = entry.u32();
        uint32_t length = entry.u32();
        size_t nameLength = fi[pos + 10];
        if (pos + kAttrEntry + nameLength > fi.size() || !inside(offset, length))
            return false;
        at.push_back(pos);
        // Entries start on multiples of four from the first: a 6-byte name makes 17 bytes, rounded
        // up to 20.
        pos += (kAttrEntry + nameLength + 3) & ~size_t(3);
    }
    // Moving from 82 to 50 gives 0xFFFFFFE0, and adding that to 120 wraps to 88, which is 32 less.
    uint32_t shift = newBase - oldBase; // wraps for a move towards the start
    support::BigEndianWriter w(fi);
    w.patchU32(kAttrAt + 8, fileSize);
    // An empty data area whose start lies before the entry, such as 0, is not a position in it and
    // stays as it is.
    if (dataLength > 0 || dataStart >= oldBase)
        w.patchU32(kAttrAt + 12, dataStart + shift);
    for (size_t p : at)
        w.patchU32(p, r.at(p).u32() + shift);
    return true;
}

// Keeps the entries in their order, except that the resource fork goes last.
std::vector<uint8_t> serialise(const File& file) {
    std::vector<const Entry*> order;
    for (const Entry& e : file.entries)
        if (e.id != kResourceFork)
            order.push_back(&e);
    if (const Entry* fork = file.find(kResourceFork))
        order.push_back(fork);

    support::BigEndianWriter w;
    w.u32(kMagic);
    w.u32(kVersion2);
    w.zeros(16);
    w.u16(uint16_t(order.size()));
    // Data begins right after the table. With two entries that is 26 + 2 * 12 = 50, and if the
    // first holds 32 bytes the second starts at 82.
    uint32_t offset = uint32_t(kHeaderSize + order.size() * kDescriptorSize);
    std::vector<uint32_t> offsets;
    for (const Entry* e : order) {
        w.u32(e->id);
        w.u32(offset);
        w.u32(uint32_t(e->data.size()));
        offsets.push_back(offset);
        offset += uint32_t(e->data.size());
    }
    // By now `offset` has passed the last entry and equals the length of the whole file, which
    // rebaseAttributes needs.
    for (size_t i = 0; i < order.size(); ++i) {
        const Entry* e = order[i];
        // An offset of 0 marks data that was not read from a file with attributes to correct. A
        // copy is patched because the caller's File is const.
        if (e->id == kFinderInfo && e->offset != 0) {
            std::vector<uint8_t> moved = e->data;
            rebaseAttributes(moved, e->offset, offsets[i], offset);
            w.append(moved);
        } else {
            w.append(e->data);
        }
    }
    return w.take();
}

} // namespace appledouble
