/*
 * Runs an installation from start to end on a worker thread. The old installation is removed
 * first, the settings are checked, and then the program folder, desktop aliases, uninstaller,
 * drivers and, for WAN, modem scripts are put in place. Folder lookups and copies record their own
 * failure in Options, so the sequence simply returns after them, while bad settings are recorded
 * here. Driver names read from the bundle early on are kept in Options and later choose the items
 * whose permissions are set.
 */
#include "InstallSequence.h"

#include "SystemFolder.h"
#include "Uninstall.h"
#include "Uninstaller.h"

#include <Authorize.h>
#include <COptions.h>
#include <Folders.h>
#include <InstallerIds.h>
#include <LException.h>
#include <LPushButton.h>
#include <LThread.h>
#include <LView.h>
#include <MoreFilesExtras.h>
#include <Settings.h>

namespace {

String systemInfo(const char* key) {
    return getIniString(key, "SystemInfo", "", "Installer.ini");
}

void fail(const char* text) {
    Options.failed = true;
    Options.errorText = text;
}

void failProgramFolder(OSErr err) {
    Options.failed = true;
    Options.errorText.format("Can't obtain destination apps directory (%d)", int(err));
}

// Copies a folder of the running bundle, asked anew for where it lies.
bool installFromBundle(const char* item, SInt16 volume, long directory, const char* copyName) {
    return installDirectory(getAppVolume(), getAppDir(), item, volume, directory, copyName);
}

} // namespace

void sleepWorker(long milliseconds) {
    // Outside a PowerPlant thread there is nothing to put to sleep, and the call returns at once.
    if (LThread* self = LThread::GetCurrentThread())
        self->Sleep(SInt32(milliseconds));
}

void installPackage() {
    sleepWorker(1000);
    (void)uninstall();

    String type = systemInfo("DriverType");
    if (type != "LAN" && type != "WAN") {
        fail("Invalid driver type");
        return;
    }
    String drivers(":Drivers:");
    drivers += type;
    // Listing the bundle rather than the system's folder keeps the permission loop below to the
    // items this package brings. For LAN the path is ":Drivers:LAN"; the leading colon makes it
    // relative to the bundle's directory.
    getFilenamesInDir(Options.driverFiles, getAppVolume(), getAppDir(), drivers);

    String dir = systemInfo("ProgramFilesDir");
    if (dir.isEmpty()) {
        fail("ProgramFilesDir not found in ini file");
        return;
    }
    // Any other name could lead the copy, and the tools that run as root after it, out of
    // the Applications folder; the removal refuses such a name too.
    if (!isPlainName(dir)) {
        failProgramFolder(bdNamErr);
        return;
    }

    SInt16 appsVol = 0;
    long appsDir = 0;
    if (getSystemFolder(&appsVol, &appsDir, kApplicationsFolderType))
        return;
    // Passing `dir` as the copy name puts Apps into a folder of its own. The drivers and modem
    // scripts pass null instead and are merged into system folders that hold other items too.
    if (installFromBundle("Apps", appsVol, appsDir, dir))
        return;
    LThread::Yield();
    (void)makeDesktopAliases();

    long programDir = 0;
    Boolean isFolder = false;
    // The copy hands back no directory ID, so the folder is looked up by name. The lookup also
    // succeeds for a file, giving its parent's ID, hence the check of `isFolder`.
    OSErr err = GetDirectoryID(appsVol, appsDir, dir.getPascalStr(), &programDir, &isFolder);
    if (err != noErr || !isFolder) {
        failProgramFolder(err);
        return;
    }
    (void)installUninstaller(getAppVolume(), getAppDir(), appsVol, programDir);
    LThread::Yield();
    (void)setPermissions(appsVol, programDir, nullptr, "ugo+x", nullptr);

    SInt16 kextVol = 0;
    long kextDir = 0;
    if (getSystemFolder(&kextVol, &kextDir, kKernelExtensionsFolderType))
        return;
    (void)installFromBundle(drivers, kextVol, kextDir, nullptr);
    LThread::Yield();
    for (const String& name : Options.driverFiles)
        (void)setPermissions(kextVol, kextDir, name, "755", "root:wheel");
    LThread::Yield();
    // A newer modification date on the extensions folder makes the system renew its extension
    // cache, so this waits until the drivers and their permissions are in place.
    const char* const noArgs[] = {nullptr};
    (void)unixCommand(kextVol, kextDir, nullptr, "/usr/bin/touch", noArgs, 0);
    LThread::Yield();

    if (type == "WAN") {
        SInt16 scriptsVol = 0;
        long scriptsDir = 0;
        if (getSystemFolder(&scriptsVol, &scriptsDir, kModemScriptsFolderType))
            return;
        (void)installFromBundle("ModemScripts", scriptsVol, scriptsDir, nullptr);
    }
    LThread::Yield();
}

int pressNext(LView& window) {
    auto* next = dynamic_cast<LPushButton*>(window.FindPaneByID(InstallerIds::kPaneNext));
    ThrowIfNil_(next);
    next->Enable();
    next->BroadcastMessage(InstallerIds::kMsgNext, nullptr);
    return 0;
}
