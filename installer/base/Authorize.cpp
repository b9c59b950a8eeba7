/*
 * Asks the user for administrator rights, starts tools with them, and finds out whether the bundle
 * is the uninstaller. setPermissions hands a chmod and then an optional chown to unixCommand,
 * which turns a File Manager place into a POSIX path, appends it to the arguments and passes them
 * to authorizeAndExecute. A fresh authorisation is made for every start and freed when that call
 * ends. Failure comes back as true along this chain, whereas makeItemRef returns true on success.
 */
#include "Authorize.h"

#include "Settings.h"
#include "String.h"
#include "XMox.h"

#include <Authorization.h>
#include <MoreFilesExtras.h>
#include <Resources.h>

#include <vector>

namespace {

const char kIsUninstaller[] = "IsUninstaller";
const size_t kPathSize = 512;

// Frees the authorisation on every way out, exceptions included.
class AuthorizationHolder {
public:
    AuthorizationRef ref = nullptr;
    ~AuthorizationHolder() {
        if (ref)
            (void)AuthorizationFree(ref, kAuthorizationFlagDefaults);
    }
};

} // namespace

bool authorizeAndExecute(const char* tool, const char* const* args, bool closeFirst) {
    AuthorizationHolder auth;
    if (AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &auth.ref) !=
        errAuthorizationSuccess)
        throw XMox("Can't create authorization rec");

    AuthorizationItem right = {kAuthorizationRightExecute, 0, nullptr, 0};
    AuthorizationRights rights = {1, &right};
    AuthorizationFlags flags = kAuthorizationFlagInteractionAllowed |
                               kAuthorizationFlagExtendRights | kAuthorizationFlagPreAuthorize;
    if (AuthorizationCopyRights(auth.ref, &rights, nullptr, flags, nullptr) !=
        errAuthorizationSuccess)
        return true;

    // Done after the grant, so that a refused request leaves the resource file open for the
    // program that goes on running.
    if (closeFirst) {
        CloseResFile(CurResFile());
        (void)FlushVol(nullptr, getAppVolume());
    }
    (void)AuthorizationExecuteWithPrivileges(auth.ref, tool, kAuthorizationFlagDefaults,
                                             const_cast<char* const*>(args), nullptr);
    return false;
}

bool unixCommand(short vRefNum, long dirID, const char* name, const char* tool,
                 const char* const* args, int argCount) {
    FSRef ref;
    if (!makeItemRef(vRefNum, dirID, name, &ref))
        return true;
    FSCatalogInfo info;
    if (FSGetCatalogInfo(&ref, kFSCatInfoPermissions | kFSCatInfoNodeID, &info, nullptr, nullptr,
                         nullptr) != noErr)
        return true;
    // A recursive tool on a volume's root would work through the whole disk as root; no
    // item the installer works on is one.
    if (info.nodeID == fsRtDirID)
        return true;
    // A path that does not fit in these bytes makes FSRefMakePath fail, and nothing is started.
    UInt8 path[kPathSize];
    if (FSRefMakePath(&ref, path, sizeof path) != noErr)
        return true;

    // The tool's own name is not part of the vector: for chmod it reads -R, the mode, the path,
    // null.
    std::vector<const char*> vector;
    for (int i = 0; i < argCount; ++i)
        vector.push_back(args[i]);
    vector.push_back(reinterpret_cast<const char*>(path));
    vector.push_back(nullptr);
    return authorizeAndExecute(tool, vector.data(), false);
}

bool setPermissions(short vRefNum, long dirID, const char* name, const char* mode,
                    const char* owner) {
    const char* modeArgs[] = {"-R", mode};
    if (unixCommand(vRefNum, dirID, name, "/bin/chmod", modeArgs, 2))
        return true;
    // By now the mode change has been started, so true from the chown below does not mean that
    // nothing was changed.
    if (!owner)
        return false;
    const char* ownerArgs[] = {"-R", owner};
    return unixCommand(vRefNum, dirID, name, "/usr/sbin/chown", ownerArgs, 2);
}

bool isUninstaller() {
    short vol = getAppVolume();
    long contents = getAppDir();
    String marker(kIsUninstaller);
    long id = 0;
    Boolean isDirectory = false;
    // A file or a folder of that name will do, since isDirectory is not looked at.
    return GetDirectoryID(vol, contents, marker.getPascalStr(), &id, &isDirectory) == noErr;
}

bool makeItemRef(short vol, long dir, const char* name, FSRef* ref) {
    FSSpec spec;
    OSErr err;
    if (name) {
        String text(name);
        // getPascalStr would cut a longer name to 255 bytes, which could match another item.
        if (text.getLength() > 255)
            return false;
        err = FSMakeFSSpec(vol, dir, text.getPascalStr(), &spec);
    } else {
        err = FSMakeFSSpec(vol, dir, nullptr, &spec);
    }
    return err == noErr && FSpMakeFSRef(&spec, ref) == noErr;
}
