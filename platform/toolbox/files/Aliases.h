// Alias Manager: alias records (version 2) of existing items.
#pragma once

#include <Files.h>
#include <MacTypes.h>

struct AliasRecord {
    OSType userType;
    UInt16 aliasSize;
};
typedef AliasRecord* AliasPtr;
typedef AliasPtr* AliasHandle;

// A new handle holding the alias record of `target` (which must exist). Relative
// aliases (a non-nil fromFile) are not supported: paramErr.
OSErr NewAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle* alias);
