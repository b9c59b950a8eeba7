/*
 * Turns a flat AppleDouble image into a File, a list of entries tagged by id, and back. parse has
 * parseHeader check the header and descriptor table, then copies out the bytes the descriptors
 * point to; serialise computes new offsets, so those of the old image are not kept. Integers are
 * big-endian throughout.
 */
#include "AppleDouble.h"

#include <algorithm>

namespace appledouble {

namespace {

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

} // namespace

const Entry* File::find(uint32_t id) const {
    for (const Entry& e : entries)
        if (e.id == id)
            return &e;
    return nullptr;
}

// Replacing data keeps the entry's place in the list; a new id goes to the end.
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

// size is how many bytes are at hand and fileSize how long the whole file is, so the front of a
// file is enough to check its table. out is assigned only after all descriptors have passed.
bool parseHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, std::vector<Descriptor>& out,
                 std::string& error) {
    if (size < kHeaderSize) {
        error = "shorter than an AppleDouble header";
        return false;
    }
    if (get32(bytes) != kMagic) {
        error = "not an AppleDouble file";
        return false;
    }
    uint32_t version = get32(bytes + 4);
    if (version != kVersion2 && version != 0x00010000) {
        error = "unknown AppleDouble version";
        return false;
    }
    size_t count = size_t(bytes[24]) << 8 | bytes[25];
    if (kHeaderSize + count * kDescriptorSize > size) {
        error = "descriptor table runs past the end";
        return false;
    }
    std::vector<Descriptor> descs;
    descs.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* d = bytes + kHeaderSize + i * kDescriptorSize;
        Descriptor desc{get32(d), get32(d + 4), get32(d + 8)};
        // Added in 64 bits: offset 0xFFFFFFFF with length 2 is refused, where a 32-bit sum would
        // wrap to 1 and pass.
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
        // The first descriptor of an id wins; later duplicates are dropped.
        if (file.find(d.id))
            continue;
        file.entries.push_back(
            {d.id, std::vector<uint8_t>(bytes + d.offset, bytes + d.offset + d.length)});
    }
    out = std::move(file);
    return true;
}

std::vector<uint8_t> serialise(const File& file) {
    std::vector<const Entry*> order;
    for (const Entry& e : file.entries)
        if (e.id != kResourceFork)
            order.push_back(&e);
    if (const Entry* fork = file.find(kResourceFork))
        order.push_back(fork);

    std::vector<uint8_t> out;
    put32(out, kMagic);
    put32(out, kVersion2);
    out.resize(out.size() + 16, 0);
    out.push_back(uint8_t(order.size() >> 8));
    out.push_back(uint8_t(order.size()));
    // Data starts right after the table. With a 26-byte header and two 12-byte descriptors the
    // first offset is 50; 32 bytes of data there put the second at 82.
    uint32_t offset = uint32_t(kHeaderSize + order.size() * kDescriptorSize);
    for (const Entry* e : order) {
        put32(out, e->id);
        put32(out, offset);
        put32(out, uint32_t(e->data.size()));
        offset += uint32_t(e->data.size());
    }
    for (const Entry* e : order)
        out.insert(out.end(), e->data.begin(), e->data.end());
    return out;
}

} // namespace appledouble
