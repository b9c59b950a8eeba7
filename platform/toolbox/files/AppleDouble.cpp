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

void set32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The attribute block macOS keeps after the 32 bytes of Finder information and two bytes
// of padding (see README.md for its layout).
constexpr size_t kAttrAt = 34;
constexpr size_t kAttrHeader = 36;
constexpr size_t kAttrEntry = 11;

} // namespace

const Entry* File::find(uint32_t id) const {
    for (const Entry& e : entries)
        if (e.id == id)
            return &e;
    return nullptr;
}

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
        if (file.find(d.id))
            continue;
        file.entries.push_back(
            {d.id, std::vector<uint8_t>(bytes + d.offset, bytes + d.offset + d.length), d.offset});
    }
    out = std::move(file);
    return true;
}

bool rebaseAttributes(std::vector<uint8_t>& fi, uint32_t oldBase, uint32_t newBase,
                      uint32_t fileSize) {
    if (fi.size() < kAttrAt + kAttrHeader)
        return false;
    uint8_t* h = fi.data() + kAttrAt;
    if (get32(h) != 0x41545452) // "ATTR"
        return false;
    // Everything the block points at must lie inside this entry as it was.
    auto inside = [&](uint32_t offset, uint32_t length) {
        return offset >= oldBase && uint64_t(offset - oldBase) + length <= fi.size();
    };
    uint32_t dataStart = get32(h + 12), dataLength = get32(h + 16);
    size_t count = size_t(h[34]) << 8 | h[35];
    if (dataLength > 0 && !inside(dataStart, dataLength))
        return false;
    std::vector<size_t> at;
    size_t pos = kAttrAt + kAttrHeader;
    for (size_t i = 0; i < count; ++i) {
        if (pos + kAttrEntry > fi.size())
            return false;
        size_t nameLength = fi[pos + 10];
        if (pos + kAttrEntry + nameLength > fi.size() ||
            !inside(get32(&fi[pos]), get32(&fi[pos + 4])))
            return false;
        at.push_back(pos);
        pos += (kAttrEntry + nameLength + 3) & ~size_t(3);
    }
    uint32_t shift = newBase - oldBase; // wraps for a move towards the start
    set32(h + 8, fileSize);
    if (dataLength > 0 || dataStart >= oldBase)
        set32(h + 12, dataStart + shift);
    for (size_t p : at)
        set32(&fi[p], get32(&fi[p]) + shift);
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
    uint32_t offset = uint32_t(kHeaderSize + order.size() * kDescriptorSize);
    std::vector<uint32_t> offsets;
    for (const Entry* e : order) {
        put32(out, e->id);
        put32(out, offset);
        put32(out, uint32_t(e->data.size()));
        offsets.push_back(offset);
        offset += uint32_t(e->data.size());
    }
    for (size_t i = 0; i < order.size(); ++i) {
        const Entry* e = order[i];
        if (e->id == kFinderInfo && e->offset != 0) {
            std::vector<uint8_t> moved = e->data;
            rebaseAttributes(moved, e->offset, offsets[i], offset);
            out.insert(out.end(), moved.begin(), moved.end());
        } else {
            out.insert(out.end(), e->data.begin(), e->data.end());
        }
    }
    return out;
}

} // namespace appledouble
