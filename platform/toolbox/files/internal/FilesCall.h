// What the File Manager's calls share: the catalog held for a call's whole length, the item
// the call names with its stored metadata, FSRefs, and the data forks this process has
// open. Internal to the toolbox; the calls themselves are in Files*.cpp by concern.
#pragma once

#include "Catalog.h"
#include "ForkStore.h"

#include <Files.h>

#include <mutex>

namespace files {

using Guard = std::lock_guard<std::recursive_mutex>;

// How much a call needs of the item it names; each level asks for the ones before it.
enum class Need {
    mayBeMissing, // the call makes the item, or only names it
    existing,     // the item must be there
    metadata,     // and its stored metadata is read
    fileMetadata, // and it must be a file (notAFileErr for a folder)
};

// One call on one item. It holds the catalog lock from its construction to the call's
// end; find() names the item as the call's arguments do and then makes the checks that
// `need` asks for, in this order: the item resolves, it is a file, its metadata reads.
class ItemCall {
    Guard guard_{catalog::lock()}; // first, so that the item is let go under the lock

public:
    OSErr find(const FSSpec* spec, Need need); // paramErr for a nil spec
    OSErr find(short vRefNum, long dirID, ConstStr255Param name, Need need);
    OSErr find(const FSRef* ref, Need need); // paramErr for a nil or foreign ref
    // Reads `meta` for an item found already.
    OSErr readMeta();

    catalog::Item item;
    forks::Metadata meta;

private:
    OSErr check(Need need);
};

// FSRef of an existing item: a tag, the volume, the parent folder and the item's own ID.
void encodeRef(const catalog::Item& item, FSRef* ref);

// Whether this process has the item's data fork open.
bool isOpen(const catalog::Item& item);

} // namespace files
