/*
 * Gives the File Manager calls one way to turn an FSSpec, a name or an FSRef into an item. Each
 * find fills item first and then runs check, which loads meta if the stated need asks for it.
 * encodeRef and decodeRef share one byte layout and must change together.
 */
#include "FilesCall.h"

#include "FileMeta.h"

#include <cstring>

using catalog::Item;

namespace files {

namespace {

constexpr UInt32 kRefTag = FOUR_CHAR_CODE("fsRf");

OSErr decodeRef(const FSRef* ref, Item& item) {
    if (!ref)
        return paramErr;
    UInt32 tag;
    SInt16 vol;
    SInt32 parID, id;
    std::memcpy(&tag, ref->hidden, 4);
    std::memcpy(&vol, ref->hidden + 4, 2);
    std::memcpy(&parID, ref->hidden + 8, 4);
    std::memcpy(&id, ref->hidden + 12, 4);
    // Bytes that encodeRef did not write fail here before their numbers are used for a lookup.
    if (tag != kRefTag)
        return paramErr;
    catalog::Volume* v = catalog::volume(vol);
    if (!v)
        return nsvErr;
    return catalog::byID(v, parID, id, item);
}

} // namespace

void encodeRef(const Item& item, FSRef* ref) {
    // Clearing the gap and the tail makes references with the same volume, parent and ID identical
    // byte for byte.
    std::memset(ref, 0, sizeof *ref);
    SInt16 vol = catalog::vRefNumOf(item.vol);
    std::memcpy(ref->hidden, &kRefTag, 4);
    std::memcpy(ref->hidden + 4, &vol, 2);
    std::memcpy(ref->hidden + 8, &item.parID, 4);
    std::memcpy(ref->hidden + 12, &item.id, 4);
}

OSErr ItemCall::find(const FSSpec* spec, Need need) {
    if (!spec)
        return paramErr;
    return find(spec->vRefNum, spec->parID, spec->name, need);
}

OSErr ItemCall::find(short vRefNum, long dirID, ConstStr255Param name, Need need) {
    if (OSErr err =
            catalog::resolve(vRefNum, SInt32(dirID), name, item, need != Need::mayBeMissing))
        return err;
    return check(need);
}

OSErr ItemCall::find(const FSRef* ref, Need need) {
    if (OSErr err = decodeRef(ref, item))
        return err;
    return check(need);
}

OSErr ItemCall::readMeta() {
    return filemeta::read(item, meta, false);
}

OSErr ItemCall::check(Need need) {
    if (need == Need::fileMetadata && item.isDir())
        return notAFileErr;
    // Relies on the order of the Need values: metadata and whatever is declared after it load the
    // metadata.
    if (need >= Need::metadata)
        return readMeta();
    return noErr;
}

} // namespace files
