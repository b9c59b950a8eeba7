/*
 * Deletes what an earlier installation left in the system folders, and lists a folder's items for
 * the install sequence. The names to delete come from Installer.ini and must pass isPlainName
 * before they are used. Drivers and modem scripts share one loop that is given the delete call to
 * use. The three removals are independent: one that fails does not keep the next from running.
 */
#include "Uninstall.h"

#include "SystemFolder.h"

#include <Files.h>
#include <Folders.h>
#include <IniText.h>
#include <MoreFilesExtras.h>
#include <Settings.h>

#include <cstring>

namespace {

String systemInfo(const char* key) {
    return getIniString(key, "SystemInfo", "", "Installer.ini");
}

// Fits both DeleteDirectory, which removes a folder with its contents, and HDelete, which removes
// a single file.
typedef OSErr (*DeleteProc)(short volume, long directory, ConstStr255Param name);

// Deletes each listed item from the system folder of `type`, looked up anew for each one.
void removeListed(const char* key, OSType type, DeleteProc remove) {
    std::vector<String> names;
    getStrTokens(names, systemInfo(key));
    for (String& name : names) {
        SInt16 volume = 0;
        long directory = 0;
        if (getSystemFolder(&volume, &directory, type))
            continue;
        if (isPlainName(name))
            (void)remove(volume, directory, name.getPascalStr());
    }
}

} // namespace

int getFilenamesInDir(std::vector<String>& list, SInt16 volume, long directory, const char* name) {
    String place(name);
    if (name != nullptr && place.getLength() > 255)
        return 0;
    long folder = 0;
    Boolean isFolder = false;
    if (GetDirectoryID(volume, directory, name ? place.getPascalStr() : nullptr, &folder,
                       &isFolder) != noErr ||
        !isFolder)
        return 0;
    // The index is 16 bits wide; past its end it would name the folder itself.
    for (SInt16 index = 1; index > 0; ++index) {
        Str255 itemName;
        CInfoPBRec pb;
        // The block is set up afresh for each index because the call overwrites ioDrDirID with the
        // found item's own ID; kept, it would send the next lookup to the wrong folder.
        std::memset(&pb, 0, sizeof pb);
        pb.dirInfo.ioNamePtr = itemName;
        pb.dirInfo.ioVRefNum = volume;
        pb.dirInfo.ioFDirIndex = index;
        pb.dirInfo.ioDrDirID = folder;
        // The index after the last item gives an error, which is the normal end of the loop. Names
        // appended before another error are kept.
        if (PBGetCatInfoSync(&pb) != noErr)
            break;
        list.emplace_back(itemName);
    }
    return 0;
}

bool uninstall() {
    (void)removeAppsDir();
    (void)removeDrivers();
    (void)removeModemScripts();
    return false;
}

bool removeAppsDir() {
    SInt16 volume = 0;
    long directory = 0;
    if (getSystemFolder(&volume, &directory, kApplicationsFolderType))
        return true;
    String dir = systemInfo("ProgramFilesDir");
    // The deletion takes everything inside the folder, so a name that could lead to another place
    // is refused before it.
    if (!isPlainName(dir))
        return true;
    return DeleteDirectory(volume, directory, dir.getPascalStr()) != noErr;
}

bool removeDrivers() {
    removeListed("DriversToRemove", kKernelExtensionsFolderType, DeleteDirectory);
    return false;
}

bool removeModemScripts() {
    removeListed("ModemScriptsToRemove", kModemScriptsFolderType, HDelete);
    return false;
}
