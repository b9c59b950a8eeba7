#include "Relaunch.h"

#include "SystemFolder.h"

#include <Authorize.h>
#include <COptions.h>
#include <Settings.h>
#include <XMox.h>

#include <Files.h>
#include <Folders.h>
#include <MoreFilesExtras.h>

#include <unistd.h>

namespace {

const size_t kPathSize = 512;

// The uninstaller's name; empty when it could not name one item, so that no path built
// from it reaches outside the folder it is looked for in.
String uninstallerName() {
    String name = getResString("UNINSTALL");
    return isPlainName(name) ? name : String();
}

// ":<name>.app:Contents:MacOS:<name>", relative to the folder that holds the bundle.
String executablePath(const String& name) {
    String path(":");
    path += name;
    path += ".app:Contents:MacOS:";
    path += name;
    return path;
}

// Root's temporary-items folder is its own; only root may make and start what runs there.
bool runsAsRoot() {
    return geteuid() == 0;
}

} // namespace

bool authorizeAndRestart(bool install) {
    String program;
    InstallState start = install ? stInstallLicense : stRemoving;
    if (install) {
        program = Options.programPath;
    } else if (!runsAsRoot()) {
        // This program again, as root, in the step that makes the temporary uninstaller:
        // root then copies it and starts its own copy.
        program = Options.programPath;
        start = stRemoveAuthorize;
    } else if (getUninstTmpPath(&program)) {
        throw XMox("Can't get uninstall tmp path");
    }
    String state;
    state.format("%d", int(start));
    const char* args[] = {state, install ? "INSTALL" : "REMOVE", nullptr};
    return authorizeAndExecute(program, args, true);
}

bool copyUninstToTmpDir() {
    // What root is to run must be root's own copy: one made by a user could be swapped by
    // any of that user's programs before it runs. authorizeAndRestart leaves the copy to a
    // privileged run of this program.
    if (!runsAsRoot())
        return false;
    SInt16 appsVol = 0;
    long appsDir = 0;
    if (getSystemFolder(&appsVol, &appsDir, kApplicationsFolderType))
        return true;
    short tmpVol = 0;
    long tmpDir = 0;
    if (FindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &tmpVol, &tmpDir) != noErr)
        return true;

    String name = uninstallerName();
    if (name.isEmpty())
        return false;
    String bundle(name);
    bundle += ".app";
    if (bundle.getLength() > 255)
        return false;
    (void)DeleteDirectory(tmpVol, tmpDir, bundle.getPascalStr());

    // A program folder that is not one plain name could lead the copy out of the
    // Applications folder; then nothing is copied and the path lookup fails.
    String dir = getIniString("ProgramFilesDir", "SystemInfo", "", "Installer.ini");
    if (!isPlainName(dir))
        return false;
    String source(":");
    source += dir;
    source += ":";
    source += bundle;
    (void)installDirectory(appsVol, appsDir, source, tmpVol, tmpDir, bundle);

    FSRef exe;
    if (!makeItemRef(tmpVol, tmpDir, executablePath(name), &exe))
        return false;
    FSCatalogInfo info;
    if (FSGetCatalogInfo(&exe, kFSCatInfoPermissions, &info, nullptr, nullptr, nullptr) != noErr)
        return false;
    // The low 16 bits of the third word are the mode.
    info.permissions[2] |= 0111;
    (void)FSSetCatalogInfo(&exe, kFSCatInfoPermissions, &info);
    return false;
}

bool getUninstTmpPath(String* path) {
    SInt16 vol = 0;
    long dir = 0;
    if (getSystemFolder(&vol, &dir, kTemporaryFolderType))
        return true;
    String name = uninstallerName();
    if (name.isEmpty())
        return true;
    FSRef exe;
    if (!makeItemRef(vol, dir, executablePath(name), &exe))
        return true;
    UInt8 buf[kPathSize];
    if (FSRefMakePath(&exe, buf, sizeof buf) != noErr)
        return true;
    *path = reinterpret_cast<const char*>(buf);
    return false;
}
