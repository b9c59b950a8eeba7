// What the File Manager and its neighbours (MoreFiles, aliases, resource forks) share on
// top of the catalog: an item's stored metadata, its dates and its Finder information in
// the big-endian form they are stored in.
#pragma once

#include "Catalog.h"
#include "ForkStore.h"

#include <Files.h>

#include <optional>

namespace filemeta {

OSErr read(const catalog::Item& item, forks::Metadata& out, bool withFork);
// Stores the metadata; with newModDate, also sets the item's modification date, after
// the store (which may touch the folder) is written.
OSErr write(const catalog::Item& item, forks::Metadata meta,
            std::optional<UInt32> newModDate = std::nullopt);

UInt32 createDate(const catalog::Item& item, const forks::Metadata& m);
UInt32 modDate(const catalog::Item& item);
OSErr setModDate(const catalog::Item& item, UInt32 macDate);

// Finder information of a file, default type and creator for symbolic links included.
void fileInfo(const catalog::Item& item, const forks::Metadata& m, FInfo& f, FXInfo& x);
void folderInfo(const forks::Metadata& m, DInfo& d, DXInfo& x);
void setFileInfo(forks::Metadata& m, const FInfo& f, const FXInfo& x);
void setFolderInfo(forks::Metadata& m, const DInfo& d, const DXInfo& x);

// FSSpec of an item (exists or not; bdNamErr for a missing item whose name an FSSpec
// cannot hold).
OSErr makeSpec(const catalog::Item& item, FSSpec* spec);

} // namespace filemeta
