// The engine's two shared folder operations. Both record their failures in Options
// themselves and return true on failure.
#pragma once

#include <MacTypes.h>

// The system folder of `type`, on the appropriate disk or else in the local domain.
bool getSystemFolder(SInt16* volume, long* directory, OSType type);

// Copies the source folder into a new folder `copyName` of the destination, or, with no
// copy name, merges its contents into the destination folder itself.
bool installDirectory(SInt16 srcVol, long srcDir, const char* srcName, SInt16 dstVol, long dstDir,
                      const char* copyName);
