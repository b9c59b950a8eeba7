#include "ResourceMap.h"

#include <map>

namespace resmap {

namespace {

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t be16(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}

void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = uint8_t(x >> 24);
    v[at + 1] = uint8_t(x >> 16);
    v[at + 2] = uint8_t(x >> 8);
    v[at + 3] = uint8_t(x);
}
void put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = uint8_t(x >> 8);
    v[at + 1] = uint8_t(x);
}
void append32(std::vector<uint8_t>& v, uint32_t x) {
    v.resize(v.size() + 4);
    put32(v, v.size() - 4, x);
}
void append16(std::vector<uint8_t>& v, uint16_t x) {
    v.resize(v.size() + 2);
    put16(v, v.size() - 2, x);
}

// Map fields, from the map's start.
constexpr size_t kMapAttributes = 22;
constexpr size_t kMapTypeListOffset = 24;
constexpr size_t kMapNameListOffset = 26;
constexpr size_t kMapTypeList = 28;

} // namespace

bool parseResourceFile(const uint8_t* bytes, size_t size, ResourceFile& out, std::string& error) {
    if (size < 16) {
        error = "resource file too short for its header";
        return false;
    }
    const uint64_t dataOff = be32(bytes), mapOff = be32(bytes + 4);
    const uint64_t dataLen = be32(bytes + 8), mapLen = be32(bytes + 12);
    if (dataOff + dataLen > size) {
        error = "resource data runs past the end of the file";
        return false;
    }
    if (mapOff + mapLen > size) {
        error = "resource map runs past the end of the file";
        return false;
    }
    if (mapLen < kMapTypeList + 2) {
        error = "resource map too short";
        return false;
    }
    const uint8_t* map = bytes + mapOff;
    const uint8_t* data = bytes + dataOff;
    const size_t typeList = be16(map + kMapTypeListOffset);
    const size_t nameList = be16(map + kMapNameListOffset);
    if (typeList + 2 > mapLen) {
        error = "resource type list runs past the map";
        return false;
    }
    if (nameList > mapLen) {
        error = "resource name list lies past the map";
        return false;
    }
    const size_t typeCount = (be16(map + typeList) + 1u) & 0xFFFFu;
    if (typeList + 2 + typeCount * 8 > mapLen) {
        error = "resource type list runs past the map";
        return false;
    }

    ResourceFile file;
    file.mapAttributes = be16(map + kMapAttributes);
    // A well-formed file gives every reference its own 12 bytes and every resource its
    // own data, so these bound what a hostile file can make us allocate.
    const uint64_t maxRefs = mapLen / 12;
    uint64_t dataUsed = 0;
    for (size_t t = 0; t < typeCount; ++t) {
        const uint8_t* entry = map + typeList + 2 + t * 8;
        const ResType type = be32(entry);
        const size_t refCount = be16(entry + 4) + 1u;
        const size_t refList = typeList + be16(entry + 6);
        if (refList + refCount * 12 > mapLen) {
            error = "resource reference list runs past the map";
            return false;
        }
        if (file.resources.size() + refCount > maxRefs) {
            error = "resource reference lists overlap";
            return false;
        }
        for (size_t r = 0; r < refCount; ++r) {
            const uint8_t* ref = map + refList + r * 12;
            Resource res;
            res.type = type;
            res.id = SInt16(be16(ref));
            const uint16_t nameOff = be16(ref + 2);
            res.attributes = ref[4];
            const uint64_t at = (uint64_t(ref[5]) << 16) | (uint64_t(ref[6]) << 8) | ref[7];
            if (nameOff != 0xFFFF) {
                const uint64_t pos = uint64_t(nameList) + nameOff;
                if (pos >= mapLen || pos + 1 + map[pos] > mapLen) {
                    error = "resource name runs past the map";
                    return false;
                }
                res.hasName = true;
                res.name.assign(reinterpret_cast<const char*>(map + pos + 1), map[pos]);
            }
            if (at + 4 > dataLen) {
                error = "resource data offset lies past the data";
                return false;
            }
            const uint64_t len = be32(data + at);
            if (at + 4 + len > dataLen) {
                error = "resource data runs past the data";
                return false;
            }
            dataUsed += 4 + len;
            if (dataUsed > dataLen) {
                error = "resource data overlaps";
                return false;
            }
            res.data.assign(data + at + 4, data + at + 4 + len);
            file.resources.push_back(std::move(res));
        }
    }
    out = std::move(file);
    return true;
}

bool serialiseResourceFile(const ResourceFile& file, std::vector<uint8_t>& out,
                           std::string& error) {
    // Group by type, types in the order of their first resource.
    std::vector<ResType> types;
    std::map<ResType, std::vector<const Resource*>> byType;
    for (const Resource& r : file.resources) {
        if (r.hasName && r.name.size() > 255) {
            error = "resource name longer than 255 bytes";
            return false;
        }
        auto& list = byType[r.type];
        if (list.empty())
            types.push_back(r.type);
        if (list.size() == 65536) {
            error = "more than 65536 resources of one type";
            return false;
        }
        list.push_back(&r);
    }
    if (types.size() > 65536) {
        error = "more than 65536 resource types";
        return false;
    }

    std::vector<uint8_t> bytes(kDataStart, 0);
    std::vector<uint8_t> names;
    // Reference list entries, built in type order alongside the data.
    std::vector<uint8_t> refs;
    const size_t refsStart = 2 + types.size() * 8; // from the type list's start
    for (ResType type : types) {
        for (const Resource* r : byType[type]) {
            const size_t at = bytes.size() - kDataStart;
            if (at + 4 + r->data.size() > kMaxDataSize) {
                error = "resource data larger than 16 MB";
                return false;
            }
            append32(bytes, uint32_t(r->data.size()));
            bytes.insert(bytes.end(), r->data.begin(), r->data.end());

            append16(refs, uint16_t(r->id));
            if (r->hasName) {
                if (names.size() > 0xFFFE) {
                    error = "resource name list larger than 64 KB";
                    return false;
                }
                append16(refs, uint16_t(names.size()));
                names.push_back(uint8_t(r->name.size()));
                names.insert(names.end(), r->name.begin(), r->name.end());
            } else {
                append16(refs, 0xFFFF);
            }
            refs.push_back(r->attributes);
            refs.push_back(uint8_t(at >> 16));
            refs.push_back(uint8_t(at >> 8));
            refs.push_back(uint8_t(at));
            append32(refs, 0);
        }
    }
    const size_t nameListOffset = kMapTypeList + refsStart + refs.size();
    if (nameListOffset > 0xFFFF) {
        error = "resource map too large for its offsets";
        return false;
    }
    const size_t dataLen = bytes.size() - kDataStart;
    const size_t mapOff = bytes.size();

    std::vector<uint8_t> map(kMapTypeList, 0);
    put16(map, kMapAttributes, file.mapAttributes);
    put16(map, kMapTypeListOffset, uint16_t(kMapTypeList));
    put16(map, kMapNameListOffset, uint16_t(nameListOffset));
    append16(map, uint16_t(types.size() - 1)); // 0xFFFF when empty
    size_t refOffset = refsStart;
    for (ResType type : types) {
        append32(map, type);
        append16(map, uint16_t(byType[type].size() - 1));
        append16(map, uint16_t(refOffset));
        refOffset += byType[type].size() * 12;
    }
    map.insert(map.end(), refs.begin(), refs.end());
    map.insert(map.end(), names.begin(), names.end());
    const size_t mapLen = map.size();

    // Header, and its copy at the start of the map.
    for (std::vector<uint8_t>* v : {&bytes, &map}) {
        put32(*v, 0, uint32_t(kDataStart));
        put32(*v, 4, uint32_t(mapOff));
        put32(*v, 8, uint32_t(dataLen));
        put32(*v, 12, uint32_t(mapLen));
    }
    bytes.insert(bytes.end(), map.begin(), map.end());
    out = std::move(bytes);
    return true;
}

} // namespace resmap
