// Making and deleting files and folders. New items are made exclusively, so an existing
// name (a link included) is dupFNErr; an item goes with its sidecar.
#include <Files.h>

#include "FileMeta.h"
#include "FilesCall.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using catalog::Item;
using files::ItemCall;
using files::Need;

namespace {

OSErr createFile(Item& item, OSType creator, OSType fileType) {
    if (item.exists)
        return dupFNErr;
    if (forks::store().isStorageName(item.disk))
        return bdNamErr;
    // O_EXCL makes the kernel repeat the existence test, so a name that appears after the lookup
    // fails with EEXIST instead of being opened. Working from the parent's descriptor keeps the
    // new file in the folder that was looked up, even if that folder's path changes meanwhile.
    int fd = openat(item.parent->fd, item.disk.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return catalog::fromErrno(errno);
    fstat(fd, &item.st);
    close(fd);
    item.exists = true;
    item.id = catalog::idOf(item.vol, item.st);
    catalog::changed(item.vol, item.parID);
    // With both codes zero no metadata is written here; one nonzero code is enough to write both.
    if (creator || fileType) {
        forks::Metadata m;
        FInfo f{};
        FXInfo x{};
        f.fdType = fileType;
        f.fdCreator = creator;
        filemeta::setFileInfo(m, f, x);
        // A file whose type and creator could not be stored is taken away again, so an error from
        // here does not leave a half-made file behind.
        if (OSErr err = filemeta::write(item, m)) {
            unlinkat(item.parent->fd, item.disk.c_str(), 0);
            return err;
        }
    }
    return noErr;
}

OSErr createDir(Item& item, long* createdDirID) {
    if (item.exists)
        return dupFNErr;
    if (forks::store().isStorageName(item.disk))
        return bdNamErr;
    // Needs no exclusive flag: mkdirat fails with EEXIST on an existing name of whatever kind.
    if (mkdirat(item.parent->fd, item.disk.c_str(), 0777) != 0)
        return catalog::fromErrno(errno);
    catalog::changed(item.vol, item.parID);
    struct stat st;
    // The name is looked at again without following a link, since it may have been replaced after
    // mkdirat. Only a real directory is registered and given an ID.
    if (fstatat(item.parent->fd, item.disk.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode))
        return ioErr;
    SInt32 id = catalog::noteFolder(item.vol, item.parID, item.disk, st);
    if (createdDirID)
        *createdDirID = id;
    return noErr;
}

// Removes sidecars left inside a folder whose items are all gone.
void removeOrphans(int dirfd) {
    // Opening "." gives a second descriptor with its own read position. The DIR takes it over and
    // closedir closes it, while the caller's dirfd stays open.
    int fd = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    // Names are collected first and removed afterwards, because changing a directory during
    // readdir leaves it unspecified what the walk still returns.
    std::vector<std::string> names;
    while (struct dirent* e = readdir(dir))
        if (forks::store().isStorageName(e->d_name))
            names.push_back(e->d_name);
    // Must come before closedir, which closes fd. Failures are ignored here; a sidecar that stays
    // makes the second rmdir in deleteItem fail.
    for (const auto& n : names)
        unlinkat(fd, n.c_str(), 0);
    closedir(dir);
}

// A volume root or an open file is busy; the metadata is read only after those checks.
OSErr deleteItem(ItemCall& call) {
    Item& item = call.item;
    if (item.isRoot)
        return fBsyErr;
    if (files::isOpen(item))
        return fBsyErr;
    if (OSErr err = call.readMeta())
        return err;
    if (call.meta.locked)
        return fLckdErr;
    if (item.isDir()) {
        UInt32 count = 0;
        // Counts catalog items, so zero does not prove the host directory empty: sidecars may
        // remain, and then the rmdir below fails with ENOTEMPTY.
        if (OSErr err = catalog::countItems(item.vol, item.id, count))
            return err;
        if (count > 0)
            return fBsyErr;
        if (unlinkat(item.parent->fd, item.disk.c_str(), AT_REMOVEDIR) != 0) {
            if (errno != ENOTEMPTY)
                return catalog::fromErrno(errno);
            catalog::FdPtr fd;
            if (catalog::openFolder(item.vol, item.id, fd) == noErr)
                removeOrphans(fd->fd);
            // This second try decides the result. If removeOrphans left anything behind, it fails
            // again and the folder stays.
            if (unlinkat(item.parent->fd, item.disk.c_str(), AT_REMOVEDIR) != 0)
                return catalog::fromErrno(errno);
        }
        catalog::forget(item.vol, item.id);
    } else if (unlinkat(item.parent->fd, item.disk.c_str(), 0) != 0) {
        return catalog::fromErrno(errno);
    }
    // Runs only once the item itself is gone, so a failed removal above returns with the metadata
    // still in place.
    forks::store().remove(item.place());
    catalog::changed(item.vol, item.parID);
    return noErr;
}

} // namespace

OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode) {
    ItemCall call;
    if (OSErr err = call.find(spec, Need::mayBeMissing))
        return err;
    return createFile(call.item, creator, fileType);
}

OSErr HCreate(short vRefNum, long dirID, ConstStr255Param fileName, OSType creator,
              OSType fileType) {
    ItemCall call;
    if (OSErr err = call.find(vRefNum, dirID, fileName, Need::mayBeMissing))
        return err;
    return createFile(call.item, creator, fileType);
}

OSErr FSpDirCreate(const FSSpec* spec, ScriptCode, long* createdDirID) {
    ItemCall call;
    if (OSErr err = call.find(spec, Need::mayBeMissing))
        return err;
    return createDir(call.item, createdDirID);
}

OSErr DirCreate(short vRefNum, long parentDirID, ConstStr255Param directoryName,
                long* createdDirID) {
    ItemCall call;
    // Byte 0 of a Pascal string is its length, so this turns away nil and the empty name before
    // the lookup; a new folder needs a name.
    if (!directoryName || directoryName[0] == 0)
        return bdNamErr;
    if (OSErr err = call.find(vRefNum, parentDirID, directoryName, Need::mayBeMissing))
        return err;
    return createDir(call.item, createdDirID);
}

OSErr HDelete(short vRefNum, long dirID, ConstStr255Param fileName) {
    ItemCall call;
    // deleteItem does not test whether the item exists; it relies on this lookup having demanded
    // it.
    if (OSErr err = call.find(vRefNum, dirID, fileName, Need::existing))
        return err;
    return deleteItem(call);
}

OSErr FSpDelete(const FSSpec* spec) {
    ItemCall call;
    if (OSErr err = call.find(spec, Need::existing))
        return err;
    return deleteItem(call);
}
