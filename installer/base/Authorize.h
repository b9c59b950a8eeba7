// Work that needs administrator rights: starting a system tool on one installed item, or
// relaunching the installer (or the temporary uninstaller) with those rights. The bool
// results are true on failure, except isUninstaller's.
#pragma once

#include "String.h"

#include <MacTypes.h>

// Starts `tool` as administrator with the null-terminated argument vector `args` and does
// not wait for it. With `closeFirst` the current resource file is closed and the running
// program's volume flushed before the start. True when the right was not granted; raises
// XMox when no authorisation can be made at all.
bool authorizeAndExecute(const char* tool, const char* const* args, bool closeFirst);

// Relaunches the installer (install) or the temporary uninstaller (removal) as
// administrator. A removal asked for by a user who is not root starts this program again
// as root in stRemoveAuthorize instead, so that root makes and starts its own temporary
// copy. True when the right was not granted.
bool authorizeAndRestart(bool install);

// Runs `tool` as administrator with the first `argCount` entries of `args`, then the POSIX
// path of the item `name` in folder `dirID` of volume `vRefNum` (the folder itself when
// `name` is null). True when the item has no POSIX path or the right was not granted.
bool unixCommand(short vRefNum, long dirID, const char* name, const char* tool,
                 const char* const* args, int argCount);

// chmod -R `mode`, then, when `owner` is given, chown -R `owner`, on one item as above.
bool setPermissions(short vRefNum, long dirID, const char* name, const char* mode,
                    const char* owner);

// True when the running bundle carries the uninstaller marker.
bool isUninstaller();

// Copies the installed uninstaller into root's temporary-items folder, execute bits set;
// run by a user who is not root it leaves the copy to root and does nothing. True only
// when the Applications or the temporary folder cannot be found.
bool copyUninstToTmpDir();

// POSIX path of the temporary uninstaller's executable.
bool getUninstTmpPath(String* path);
