/*
 * Reads and writes resource files as a whole, with no state kept between calls. Parsing checks the
 * header, slices out the map and the data, then follows each type entry to its references and each
 * reference to its name and data. Writing groups the resources by type, builds data, names and
 * references side by side, and assembles the map once their sizes are known. Both directions
 * assign the output only after the last check has passed.
 */
#include "ResourceMap.h"

#include <BigEndian.h>

#include <map>

namespace resmap {

namespace {

// Map fields, from the map's start.
constexpr size_t kMapAttributes = 22;
constexpr size_t kMapTypeListOffset = 24;
constexpr size_t kMapNameListOffset = 26;
constexpr size_t kMapTypeList = 28;

} // namespace

// Offsets in the file have different bases: map and data count from the file's start, the type and
// name lists from the map, reference lists from the type list, names from the name list, and
// resource data from the data block.
bool parseResourceFile(const uint8_t* bytes, size_t size, ResourceFile& out, std::string& error) {
    // Every read below is checked against its block as well; the checks here come first
    // so that each fault gets its own message.
    const support::BigEndianReader whole(bytes, size);
    if (size < 16) {
        error = "resource file too short for its header";
        return false;
    }
    // Works on a copy, because the reads advance the reader and whole is sliced later.
    support::BigEndianReader header = whole;
    // Kept in 64 bits so that adding two 32-bit values from the file cannot wrap and slip under
    // the size.
    const uint64_t dataOff = header.u32(), mapOff = header.u32();
    const uint64_t dataLen = header.u32(), mapLen = header.u32();
    if (dataOff + dataLen > size) {
        error = "resource data runs past the end of the file";
        return false;
    }
    if (mapOff + mapLen > size) {
        error = "resource map runs past the end of the file";
        return false;
    }
    // The smallest map is 30 bytes: 28 of fixed fields and the type count.
    if (mapLen < kMapTypeList + 2) {
        error = "resource map too short";
        return false;
    }
    const support::BigEndianReader map = whole.slice(size_t(mapOff), size_t(mapLen));
    const support::BigEndianReader data = whole.slice(size_t(dataOff), size_t(dataLen));
    const size_t typeList = map.at(kMapTypeListOffset).u16();
    const size_t nameList = map.at(kMapNameListOffset).u16();
    if (typeList + 2 > mapLen) {
        error = "resource type list runs past the map";
        return false;
    }
    if (nameList > mapLen) {
        error = "resource name list lies past the map";
        return false;
    }
    // The file stores the count less one, so an empty file holds 0xFFFF; adding 1 and masking
    // brings that back to 0.
    const size_t typeCount = (map.at(typeList).u16() + 1u) & 0xFFFFu;
    if (typeList + 2 + typeCount * 8 > mapLen) {
        error = "resource type list runs past the map";
        return false;
    }

    ResourceFile file;
    file.mapAttributes = map.at(kMapAttributes).u16();
    // A well-formed file gives every reference its own 12 bytes and every resource its
    // own data, so these bound what a hostile file can make us allocate.
    const uint64_t maxRefs = mapLen / 12;
    uint64_t dataUsed = 0;
    support::BigEndianReader entry = map.at(typeList + 2);
    for (size_t t = 0; t < typeCount; ++t) {
        const ResType type = entry.u32();
        // No mask here, unlike the type count: a listed type has at least one resource, and 0xFFFF
        // means 65536.
        const size_t refCount = entry.u16() + 1u;
        // Has to be read after the count, since each read advances entry through its 8 bytes.
        const size_t refList = typeList + entry.u16();
        if (refList + refCount * 12 > mapLen) {
            error = "resource reference list runs past the map";
            return false;
        }
        // Type entries may point at the same reference list, which the range check above cannot
        // notice. In a map of 1200 bytes the total may not pass 100.
        if (file.resources.size() + refCount > maxRefs) {
            error = "resource reference lists overlap";
            return false;
        }
        support::BigEndianReader ref = map.at(refList);
        for (size_t r = 0; r < refCount; ++r) {
            Resource res;
            res.type = type;
            res.id = ref.i16();
            const uint16_t nameOff = ref.u16();
            res.attributes = ref.u8();
            const uint64_t at = ref.u24();
            ref.skip(4); // the handle, when loaded
            // 0xFFFF marks a resource without a name. An offset to a zero length byte is a name
            // too, an empty one, which is why hasName is kept apart from the text.
            if (nameOff != 0xFFFF) {
                const uint64_t pos = uint64_t(nameList) + nameOff;
                support::BigEndianReader name = map.at(size_t(pos));
                const size_t nameLen = name.u8();
                if (pos >= mapLen || !name.has(nameLen)) {
                    error = "resource name runs past the map";
                    return false;
                }
                res.hasName = true;
                res.name = name.text(nameLen);
            }
            // The length field itself must lie within the data before it can be read; the second
            // check then covers the bytes it announces.
            if (at + 4 > dataLen) {
                error = "resource data offset lies past the data";
                return false;
            }
            support::BigEndianReader body = data.at(size_t(at));
            const uint64_t len = body.u32();
            if (at + 4 + len > dataLen) {
                error = "resource data runs past the data";
                return false;
            }
            // Counts the length field along with the bytes. References that share data push the
            // sum past the block even though each one fits by itself.
            dataUsed += 4 + len;
            if (dataUsed > dataLen) {
                error = "resource data overlaps";
                return false;
            }
            std::span<const uint8_t> bytesOf = body.take(size_t(len));
            res.data.assign(bytesOf.begin(), bytesOf.end());
            file.resources.push_back(std::move(res));
        }
        if (!ref.ok() || !entry.ok()) {
            error = "resource map is truncated";
            return false;
        }
    }
    out = std::move(file);
    return true;
}

bool serialiseResourceFile(const ResourceFile& file, std::vector<uint8_t>& out,
                           std::string& error) {
    // Group by type, types in the order of their first resource.
    std::vector<ResType> types;
    // Sorted by type code, so it serves only for lookup; the types vector keeps the order of first
    // appearance.
    std::map<ResType, std::vector<const Resource*>> byType;
    for (const Resource& r : file.resources) {
        if (r.hasName && r.name.size() > 255) {
            error = "resource name longer than 255 bytes";
            return false;
        }
        auto& list = byType[r.type];
        // The list is empty only when its type turns up for the first time, so this has to run
        // before the push below.
        if (list.empty())
            types.push_back(r.type);
        // The count is stored less one in 16 bits, so 65536 is the most it can express.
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

    support::BigEndianWriter bytes;
    // Reserves the room before the data; the first 16 bytes are filled in at the end.
    bytes.zeros(kDataStart);
    support::BigEndianWriter names;
    // Reference list entries, built in type order alongside the data.
    support::BigEndianWriter refs;
    // The type count and 8 bytes per type come before the first reference list, so with two types
    // it starts at 18.
    const size_t refsStart = 2 + types.size() * 8; // from the type list's start
    for (ResType type : types) {
        for (const Resource* r : byType[type]) {
            // Reference offsets count from the start of the data, not of the file.
            const size_t at = bytes.size() - kDataStart;
            if (at + 4 + r->data.size() > kMaxDataSize) {
                error = "resource data larger than 16 MB";
                return false;
            }
            bytes.u32(uint32_t(r->data.size()));
            bytes.append(r->data);

            refs.i16(r->id);
            if (r->hasName) {
                // The last usable offset is 0xFFFE, because 0xFFFF means that there is no name.
                if (names.size() > 0xFFFE) {
                    error = "resource name list larger than 64 KB";
                    return false;
                }
                refs.u16(uint16_t(names.size()));
                names.u8(uint8_t(r->name.size()));
                names.append(r->name);
            } else {
                refs.u16(0xFFFF);
            }
            refs.u8(r->attributes);
            refs.u24(uint32_t(at));
            // Room for the handle, which the parser skips. It completes the 12 bytes: ID 2, name
            // 2, attributes 1, data offset 3, handle 4.
            refs.u32(0);
        }
    }
    const size_t nameListOffset = kMapTypeList + refsStart + refs.size();
    // The name list comes after all reference lists, so this one check covers their offsets as
    // well. With a single type, 28 + 10 + 12 per resource allows 5458 resources.
    if (nameListOffset > 0xFFFF) {
        error = "resource map too large for its offsets";
        return false;
    }
    const size_t dataLen = bytes.size() - kDataStart;
    const size_t mapOff = bytes.size();

    support::BigEndianWriter map;
    map.zeros(kMapTypeList);
    map.patchU16(kMapAttributes, file.mapAttributes);
    map.patchU16(kMapTypeListOffset, uint16_t(kMapTypeList));
    map.patchU16(kMapNameListOffset, uint16_t(nameListOffset));
    map.u16(uint16_t(types.size() - 1)); // 0xFFFF when empty
    // Advances in the same type order as refs was built; any other order would pair types with the
    // wrong lists. With two types and three resources in the first, the second list starts at 18 +
    // 36 = 54.
    size_t refOffset = refsStart;
    for (ResType type : types) {
        map.u32(type);
        map.u16(uint16_t(byType[type].size() - 1));
        map.u16(uint16_t(refOffset));
        refOffset += byType[type].size() * 12;
    }
    map.append(refs.bytes());
    map.append(names.bytes());
    const size_t mapLen = map.size();

    // Header, and its copy at the start of the map.
    for (support::BigEndianWriter* w : {&bytes, &map}) {
        w->patchU32(0, uint32_t(kDataStart));
        w->patchU32(4, uint32_t(mapOff));
        w->patchU32(8, uint32_t(dataLen));
        w->patchU32(12, uint32_t(mapLen));
    }
    bytes.append(map.bytes());
    out = bytes.take();
    return true;
}

} // namespace resmap
