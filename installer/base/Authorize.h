// Work that needs administrator rights: starting a program, or a system tool on one
// installed item, with those rights. The bool results are true on failure, except
// isUninstaller's.
#pragma once

#include <Files.h>
#include <MacTypes.h>

// Starts `tool` as administrator with the null-terminated argument vector `args` and does
// not wait for it. With `closeFirst` the current resource file is closed and the running
// program's volume flushed before the start. True when the right was not granted; raises
// XMox when no authorisation can be made at all.
bool authorizeAndExecute(const char* tool, const char* const* args, bool closeFirst);

// Runs `tool` as administrator with the first `argCount` entries of `args`, then the POSIX
// path of the item `name` in folder `dirID` of volume `vRefNum` (the folder itself when
// `name` is null). True, with nothing started, when the item is a volume's root or has no
// POSIX path; true too when the right was not granted.
bool unixCommand(short vRefNum, long dirID, const char* name, const char* tool,
                 const char* const* args, int argCount);

// chmod -R `mode`, then, when `owner` is given, chown -R `owner`, on one item as above.
bool setPermissions(short vRefNum, long dirID, const char* name, const char* mode,
                    const char* owner);

// True when the running bundle carries the uninstaller marker.
bool isUninstaller();

// The item named by a place and a name or partial path (the folder itself when `name` is
// null); false when it does not exist or the name does not fit a Str255.
bool makeItemRef(short vol, long dir, const char* name, FSRef* ref);
