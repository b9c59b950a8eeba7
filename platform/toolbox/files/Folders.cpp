/*
 * Turns a folder type into a volume number and directory ID. FindFolder holds the catalog lock,
 * turns away domains that do not fit the type, and passes the rest to one of three routes: a fixed
 * path below the toolbox root, the user's temporary folder, or the desktop. Each route ends in
 * found(), which accepts only an existing folder and fills in the results. Paths come from the
 * environment on each call and are not cached.
 */
#include <Folders.h>

#include "Catalog.h"
#include "FileMeta.h"
#include "UserDirs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// An empty variable counts as unset.
std::string toolboxRoot() {
    const char* root = std::getenv("TOOLBOX_ROOT");
    return root && *root ? root : "/";
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (struct passwd* pw = getpwuid(getuid()))
        return pw->pw_dir;
    return "/";
}

// Tries an absolute XDG_DESKTOP_DIR, then the user-dirs.dirs file, then Desktop in the home
// folder. Relative values in the environment are passed over.
std::string desktopFolder() {
    if (const char* desk = std::getenv("XDG_DESKTOP_DIR"); desk && *desk == '/')
        return desk;
    std::string home = homeFolder();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string file =
        (config && *config == '/' ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    std::ifstream in(file, std::ios::binary);
    if (in) {
        std::string text((std::istreambuf_iterator<char>(in)), {});
        if (auto desk = userdirs::desktopFromUserDirs(text, home))
            return *desk;
    }
    return home + "/Desktop";
}

// Either output may be null; temporaryFolder passes two nulls to use the walk purely as a check.
OSErr found(const catalog::Item& item, short* vRefNum, long* dirID) {
    if (!item.isDir())
        return fnfErr;
    if (vRefNum)
        *vRefNum = catalog::vRefNumOf(item.vol);
    if (dirID)
        *dirID = item.id;
    return noErr;
}

// Walks `rel` below the root without following a link, making what is missing when asked.
OSErr systemFolder(const std::vector<const char*>& rel, bool create, short* vRefNum, long* dirID) {
    std::string root = toolboxRoot();
    catalog::Item base;
    // A missing root is reported as fnfErr, the same answer as for a missing folder below it.
    if (OSErr err = catalog::fromPath(root, base))
        return err == dirNFErr ? OSErr(fnfErr) : err;
    if (!base.isDir())
        return fnfErr;
    catalog::Item cur = base;
    for (const char* part : rel) {
        catalog::Item next;
        if (OSErr err = catalog::child(cur.vol, cur.id, part, next))
            return err;
        if (!next.exists && create) {
            // EEXIST is accepted because another process may have made the folder since the
            // lookup. The second lookup then decides whether it really is a folder.
            if (mkdirat(next.parent->fd, part, 0755) != 0 && errno != EEXIST)
                return catalog::fromErrno(errno);
            catalog::changed(cur.vol, cur.id);
            if (OSErr err = catalog::child(cur.vol, cur.id, part, next))
                return err;
        }
        if (!next.isDir()) // missing, a file, or a link
            return fnfErr;
        cur = next;
    }
    return found(cur, vRefNum, dirID);
}

// The user's own temporary-items folder, never one that someone else could have planted.
OSErr temporaryFolder(bool create, short* vRefNum, long* dirID) {
    catalog::Item tmp;
    // Checks that tmp below the root is a real folder. The fromPath call that follows resolves
    // links and would not notice one. tmp itself is not created, whatever the caller asked.
    if (OSErr err = systemFolder({"tmp"}, false, nullptr, nullptr))
        return err;
    std::string root = toolboxRoot();
    if (OSErr err = catalog::fromPath(root + "/tmp", tmp))
        return err;
    uid_t euid = geteuid();
    std::string name = "TemporaryItems-" + std::to_string(euid);
    int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    catalog::FdPtr tmpFd;
    if (OSErr err = catalog::openFolder(tmp.vol, tmp.id, tmpFd))
        return err;
    int fd = openat(tmpFd->fd, name.c_str(), flags);
    bool made = false;
    if (fd < 0 && errno == ENOENT && create) {
        // When another process gets there first, made stays false, so that folder's mode is only
        // checked below and not changed.
        if (mkdirat(tmpFd->fd, name.c_str(), 0700) == 0)
            made = true;
        else if (errno != EEXIST)
            return catalog::fromErrno(errno);
        fd = openat(tmpFd->fd, name.c_str(), flags);
    }
    // A link or a plain file under this name makes the open fail with something other than ENOENT,
    // and so gives permErr.
    if (fd < 0)
        return errno == ENOENT ? OSErr(fnfErr) : OSErr(permErr);
    catalog::Fd holder(fd);
    struct stat st;
    if (fstat(fd, &st) != 0)
        return ioErr;
    // The umask may have taken bits from 0700: 0277 would leave 0500. fchmod puts them back, and
    // st, read before that, is brought into line for the test below.
    if (made && fchmod(fd, 0700) == 0)
        st.st_mode = (st.st_mode & ~07777) | 0700;
    // No group or other bit may be set: 0755 leaves 055 and is refused, 0700 leaves 0.
    if (st.st_uid != euid || (st.st_mode & 077) != 0)
        return permErr;
    catalog::changed(tmp.vol, tmp.id);
    catalog::Item item;
    if (OSErr err = catalog::child(tmp.vol, tmp.id, name, item))
        return err;
    // The catalog found the item by name again, so the inode ties it to the descriptor whose owner
    // and mode were checked.
    if (!item.isDir() || item.st.st_ino != st.st_ino)
        return permErr; // swapped since it was checked
    return found(item, vRefNum, dirID);
}

OSErr desktop(bool create, short* vRefNum, long* dirID) {
    std::string path = desktopFolder();
    // The result is ignored: an existing folder is fine, and if nothing is there fromPath reports
    // it. Only the last path component is made.
    if (create)
        mkdir(path.c_str(), 0755);
    catalog::Item item;
    if (OSErr err = catalog::fromPath(path, item))
        return err == dirNFErr ? OSErr(fnfErr) : err;
    return found(item, vRefNum, dirID);
}

} // namespace

OSErr FindFolder(short vRefNum, OSType folderType, Boolean createFolder, short* foundVRefNum,
                 long* foundDirID) {
    Guard g(catalog::lock());
    bool create = createFolder != kDontCreateFolder;
    // Apart from these domain tests vRefNum has no effect; a disk or volume number leads to the
    // same folders.
    bool userOnly = vRefNum == kUserDomain;
    bool foreign = vRefNum == kNetworkDomain || vRefNum == kClassicDomain;
    switch (folderType) {
    case kApplicationsFolderType:
        if (userOnly || foreign)
            return fnfErr;
        return systemFolder({"Applications"}, create, foundVRefNum, foundDirID);
    case kKernelExtensionsFolderType:
        if (userOnly || foreign)
            return fnfErr;
        return systemFolder({"System", "Library", "Extensions"}, create, foundVRefNum, foundDirID);
    case kModemScriptsFolderType:
        if (userOnly || foreign)
            return fnfErr;
        return systemFolder({"Library", "Modem Scripts"}, create, foundVRefNum, foundDirID);
    case kTemporaryFolderType:
        if (foreign)
            return fnfErr;
        return temporaryFolder(create, foundVRefNum, foundDirID);
    case kDesktopFolderType:
        if (foreign || vRefNum == kSystemDomain || vRefNum == kLocalDomain)
            return fnfErr;
        return desktop(create, foundVRefNum, foundDirID);
    default:
        std::fprintf(stderr, "toolbox: FindFolder does not know the folder type %08X\n",
                     unsigned(folderType));
        return fnfErr;
    }
}
