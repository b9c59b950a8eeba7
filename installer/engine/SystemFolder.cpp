/*
 * Finds system folders and copies folder trees for the other steps, turning an error code into a
 * message in Options and a true result, so that callers need only test for it.
 */
#include "SystemFolder.h"

#include "DirectoryCopy.h"

#include <COptions.h>
#include <Folders.h>
#include <String.h>

// The outputs are written only on success. When both lookups fail, the error reported is the
// second one's.
bool getSystemFolder(SInt16* volume, long* directory, OSType type) {
    short vol = 0;
    long dir = 0;
    OSErr err = FindFolder(kOnAppropriateDisk, type, kDontCreateFolder, &vol, &dir);
    if (err != noErr)
        err = FindFolder(kLocalDomain, type, kDontCreateFolder, &vol, &dir);
    if (err != noErr) {
        Options.failed = true;
        Options.errorText.format("Can't find destination folder (%d)", int(err));
        return true;
    }
    *volume = vol;
    *directory = dir;
    return false;
}

bool installDirectory(SInt16 srcVol, long srcDir, const char* srcName, SInt16 dstVol, long dstDir,
                      const char* copyName) {
    // A null copy name means a merge and must reach DirectoryCopy as null, so the calls below test
    // the original pointers and not these strings.
    String src(srcName);
    String copy(copyName);
    // A name cut to fit a Str255 could name some other item.
    OSErr err = noErr;
    if (src.getLength() > 255 || copy.getLength() > 255)
        err = bdNamErr;
    else
        err = DirectoryCopy(srcVol, srcDir, srcName ? src.getPascalStr() : nullptr, dstVol, dstDir,
                            nullptr, copyName ? copy.getPascalStr() : nullptr, nullptr, 0, true,
                            nullptr);
    if (err != noErr) {
        Options.failed = true;
        Options.errorText.format("Can't copy directory (%d)", int(err));
        return true;
    }
    return false;
}
