// Folder Manager: system folders by type, mapped onto $TOOLBOX_ROOT (default "/").
#pragma once

#include <Files.h>
#include <MacTypes.h>

// Domains and disks.
enum : SInt16 {
    kOnSystemDisk = -32768,
    kOnAppropriateDisk = -32767,
    kSystemDomain = -32766,
    kLocalDomain = -32765,
    kNetworkDomain = -32764,
    kUserDomain = -32763,
    kClassicDomain = -32762,
};

enum : Boolean { kDontCreateFolder = 0, kCreateFolder = 1 };

// Folder types that the stand-in knows.
enum : OSType {
    kApplicationsFolderType = FOUR_CHAR_CODE("apps"),
    kKernelExtensionsFolderType = FOUR_CHAR_CODE("kext"),
    kModemScriptsFolderType = 0xC46D6F64, // 'ƒmod', first byte 0xC4 in MacRoman
    kTemporaryFolderType = FOUR_CHAR_CODE("temp"),
    kDesktopFolderType = FOUR_CHAR_CODE("desk"),
};

// apps: <root>/Applications; kext: <root>/System/Library/Extensions; ƒmod:
// <root>/Library/Modem Scripts; temp: <root>/tmp/TemporaryItems-<euid>, which must be the
// caller's own folder of mode 0700 (else permErr); desk: the user's desktop (user domain
// or a disk). fnfErr for a missing folder unless createFolder is set.
OSErr FindFolder(short vRefNum, OSType folderType, Boolean createFolder, short* foundVRefNum,
                 long* foundDirID);
