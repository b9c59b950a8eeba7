// Naming items: FSSpecs and FSRefs made from names, paths and each other. The calls that
// open, describe, make and delete items are in FilesForks.cpp, FilesCatalogInfo.cpp and
// FilesCreateDelete.cpp; the volume calls in FilesVolumes.cpp.
#include <Files.h>

#include "FileMeta.h"
#include "FilesCall.h"

#include <cstring>

using files::ItemCall;
using files::Need;

// The spec is filled before the item's absence is reported, so a caller that gets fnfErr can pass
// it on to create the item.
OSErr FSMakeFSSpec(short vRefNum, long dirID, ConstStr255Param fileName, FSSpec* spec) {
    ItemCall call;
    if (!spec)
        return paramErr;
    if (OSErr err = call.find(vRefNum, dirID, fileName, Need::mayBeMissing))
        return err;
    if (OSErr err = filemeta::makeSpec(call.item, spec))
        return err;
    return call.item.exists ? OSErr(noErr) : OSErr(fnfErr);
}

OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef) {
    ItemCall call;
    if (!newRef)
        return paramErr;
    if (OSErr err = call.find(source, Need::existing))
        return err;
    files::encodeRef(call.item, newRef);
    return noErr;
}

OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) {
    ItemCall call;
    if (!path || !ref)
        return paramErr;
    catalog::Item& item = call.item;
    if (OSErr err = catalog::fromPath(reinterpret_cast<const char*>(path), item))
        return err;
    // A path can resolve without its item existing, but a reference is built from the item's ID,
    // so that case ends here.
    if (!item.exists)
        return fnfErr;
    files::encodeRef(item, ref);
    if (isDirectory)
        *isDirectory = item.isDir();
    return noErr;
}

OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize) {
    ItemCall call;
    if (!path || maxPathSize == 0)
        return paramErr;
    // Later failures leave the caller an empty string instead of old bytes.
    path[0] = 0;
    if (OSErr err = call.find(ref, Need::existing))
        return err;
    std::string p;
    if (OSErr err = catalog::pathOf(call.item, p))
        return err;
    // The terminating NUL needs room too: a path of 10 bytes needs maxPathSize 11. A path that
    // does not fit is not copied in part.
    if (p.size() + 1 > maxPathSize)
        return paramErr;
    std::memcpy(path, p.c_str(), p.size() + 1);
    return noErr;
}
