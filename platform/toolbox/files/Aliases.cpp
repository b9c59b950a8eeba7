/*
 * Builds a version 2 alias record in memory and hands it out in a new handle. The target is
 * resolved in the catalog, its parents are walked up to the root to collect IDs and names, and
 * then a fixed part of 150 bytes is written, followed by tagged entries and an end mark. All
 * integers are big-endian. The catalog lock is held throughout, so the IDs, names and dates in one
 * record belong together.
 */
#include <Aliases.h>

#include "Catalog.h"
#include "FileMeta.h"
#include "FileNames.h"

#include <BigEndian.h>
#include <MacMemory.h>
#include <MacRoman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

using support::BigEndianWriter;

// A Pascal string in a field of `size` bytes (length byte included).
void pstr(BigEndianWriter& o, const std::string& s, size_t size) {
    // Longer strings are cut: at most 27 bytes for the volume name and 63 for the item's name.
    size_t n = std::min(s.size(), size - 1);
    o.u8(uint8_t(n));
    o.append(s.data(), n);
    o.zeros(size - 1 - n);
}

// A tagged entry after the fixed part: tag, length, data padded to an even length.
void tag(BigEndianWriter& o, int16_t t, const std::vector<uint8_t>& data) {
    o.i16(t);
    // The length leaves out the padding: three bytes of data are stored as length 3, the data and
    // one zero, eight bytes in all with the tag.
    o.u16(uint16_t(data.size()));
    o.append(data);
    if (data.size() & 1)
        o.u8(0);
}

std::vector<uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::vector<uint8_t> unicode(const std::u16string& s) {
    BigEndianWriter o;
    // The count is in UTF-16 units, not bytes.
    o.u16(uint16_t(s.size()));
    for (char16_t c : s)
        o.u16(c);
    return o.take();
}

} // namespace

OSErr NewAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle* alias) {
    Guard g(catalog::lock());
    if (!target || !alias)
        return paramErr;
    *alias = nullptr;
    if (fromFile) {
        std::fprintf(stderr, "toolbox: NewAlias makes no relative aliases\n");
        return paramErr;
    }
    catalog::Item item;
    if (OSErr err = catalog::resolve(target->vRefNum, target->parID, target->name, item, true))
        return err;
    forks::Metadata meta;
    if (OSErr err = filemeta::read(item, meta, false))
        return err;
    XVolumeParam vol{};
    vol.ioVRefNum = catalog::vRefNumOf(item.vol);
    if (OSErr err = PBXGetVolInfoSync(&vol))
        return err;

    // The folders from the item's parent up to the root.
    std::vector<SInt32> ids;
    // Two parallel paths are gathered, Mac names for the colon path and on-disk names for the
    // POSIX one. The root contributes an empty disk name, which is skipped later.
    std::vector<std::string> macNames{item.macName()};
    std::vector<std::string> diskNames{item.isRoot ? std::string() : item.disk};
    std::string parentName;
    // Climbs from the parent and stops below the root, whose name comes from the volume. IDs are
    // appended, so they run from the innermost folder outwards, while names go in at the front and
    // run from the outermost inwards.
    for (SInt32 id = item.parID; id != fsRtParID && id != fsRtDirID;) {
        catalog::Item f;
        if (OSErr err = catalog::folder(item.vol, id, f))
            return err;
        // Only the first folder met, the direct parent, sets this.
        if (parentName.empty())
            parentName = f.macName();
        ids.push_back(id);
        macNames.insert(macNames.begin(), f.macName());
        diskNames.insert(diskNames.begin(), f.disk);
        id = f.parID;
    }
    // For an item directly in the root the loop above does not run, so the parent's name is the
    // volume's.
    if (item.parID == fsRtDirID)
        parentName = catalog::volumeName(item.vol);
    std::string volName = catalog::volumeName(item.vol);
    // For a file "b" in folder "a" on volume "Disk", this gives "Disk:a:b" and the POSIX path
    // becomes "/a/b", relative to the volume.
    std::string absolute = volName;
    for (const auto& n : macNames) {
        absolute.push_back(':');
        absolute += n;
    }
    std::string posix;
    for (const auto& n : diskNames)
        if (!n.empty()) {
            posix.push_back('/');
            posix += n;
        }
    if (posix.empty())
        posix.assign(1, '/');

    // For a folder these stay zero, so its type and creator are written as 0.
    FInfo finfo{};
    FXInfo fx{};
    if (!item.isDir())
        filemeta::fileInfo(item, meta, finfo, fx);

    BigEndianWriter o;
    o.u32(0); // userType
    o.u16(0); // record size, filled in below
    o.u16(2); // version
    o.u16(item.isDir() ? 1 : 0);
    pstr(o, volName, 28);
    o.u32(vol.ioVCrDate);
    o.u16(vol.ioVSigWord);
    o.u16(0); // fixed disk
    o.u32(UInt32(item.parID));
    pstr(o, item.macName(), 64);
    o.u32(UInt32(item.id));
    o.u32(filemeta::createDate(item, meta));
    o.u32(finfo.fdType);
    o.u32(finfo.fdCreator);
    o.u16(0xFFFF); // nlvlFrom: no base file
    o.u16(0xFFFF); // nlvlTo
    o.u32(0);      // volume attributes
    o.u16(0);      // volume file system ID
    o.zeros(10);

    tag(o, 0, bytes(parentName));
    BigEndianWriter dirs;
    for (SInt32 id : ids)
        dirs.u32(UInt32(id));
    tag(o, 1, dirs.bytes());
    tag(o, 2, bytes(absolute));
    tag(o, 14,
        unicode(item.isRoot ? filenames::unicodeName(macroman::toUtf8(volName))
                            : filenames::unicodeName(item.disk)));
    tag(o, 15, unicode(filenames::unicodeName(macroman::toUtf8(volName))));
    tag(o, 18, bytes(posix));
    tag(o, 19, bytes(catalog::mountPath(item.vol)));
    o.u16(0xFFFF); // end
    o.u16(0);
    // The size field has 16 bits. This also catches an entry whose own length did not fit in 16
    // bits, since the record is then longer still.
    if (o.size() > 0xFFFF)
        return paramErr;
    // Offset 4 is the size field, just after the four bytes of userType.
    o.patchU16(4, uint16_t(o.size()));

    // The handle is made last, so no earlier failure has anything to free, and *alias is still
    // null on each of them.
    Handle h = NewHandle(Size(o.size()));
    if (!h)
        return memFullErr;
    std::memcpy(*h, o.bytes().data(), o.size());
    *alias = reinterpret_cast<AliasHandle>(h);
    return noErr;
}
