/*
 * Folder, volume and Finder attribute calls built on the catalog, the fork store and POSIX calls
 * relative to open folders. They turn the caller's volume, directory ID and name into a catalog
 * item or volume under the recursive catalog lock, then work on that. DeleteDirectory empties a
 * folder through its open descriptor with removeContents before it removes the folder itself, and
 * XGetVolumeInfoNoName finds its volume through DetermineVRefNum.
 */
#include <MoreFilesExtras.h>

#include <Catalog.h>
#include <FileMeta.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using catalog::Item;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Empties an open folder, depth first. Links are removed, never followed; a folder of
// another file system mounted inside stops the deletion.
OSErr removeContents(int fd, dev_t dev) {
    // A second descriptor for the same folder: fdopendir takes over the one it is given and
    // closedir closes it, while `fd` is still needed for the removals below.
    int listFd = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return catalog::fromErrno(errno);
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return catalog::fromErrno(errno);
    }
    // The names are collected first, so that no entry is removed while the folder is being read
    // and the listing is closed before the recursion goes deeper.
    std::vector<std::string> names;
    while (struct dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(dir);
    for (const std::string& name : names) {
        struct stat st;
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry that has vanished since the listing counts as removed.
            if (errno == ENOENT)
                continue;
            return catalog::fromErrno(errno);
        }
        if (S_ISDIR(st.st_mode)) {
            if (st.st_dev != dev)
                return fBsyErr;
            // O_NOFOLLOW makes this fail if a link has taken the folder's place since fstatat
            // looked at it.
            int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0)
                return catalog::fromErrno(errno);
            OSErr err = removeContents(sub, dev);
            close(sub);
            if (err)
                return err;
            if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
                return catalog::fromErrno(errno);
        } else if (unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
            return catalog::fromErrno(errno);
        }
    }
    return noErr;
}

// Writes a Pascal string for a Str63, a length byte and at most 63 bytes: a name of 70 bytes is
// stored with length 63.
void putName(StringPtr dst, const std::string& name) {
    size_t n = std::min<size_t>(name.size(), 63);
    dst[0] = UInt8(n);
    std::memcpy(dst + 1, name.data(), n);
}

// "Disk:Folder" names the volume Disk. ":Folder" and "File" are partial, so vRefNum decides. An
// unknown volume name does not fall back to vRefNum.
catalog::Volume* volumeOf(ConstStr255Param pathname, short vRefNum) {
    if (pathname && pathname[0]) {
        std::string path(reinterpret_cast<const char*>(pathname + 1), pathname[0]);
        size_t colon = path.find(':');
        if (colon != std::string::npos && colon > 0)
            return catalog::volumeByName(path.substr(0, colon));
    }
    return catalog::volume(vRefNum);
}

} // namespace

OSErr GetDirectoryID(short vRefNum, long dirID, ConstStr255Param name, long* theDirID,
                     Boolean* isDirectory) {
    Guard g(catalog::lock());
    Item item;
    if (OSErr err = catalog::resolve(vRefNum, SInt32(dirID), name, item, true))
        return err;
    if (theDirID)
        *theDirID = item.isDir() ? item.id : item.parID;
    if (isDirectory)
        *isDirectory = item.isDir();
    return noErr;
}

OSErr DeleteDirectory(short vRefNum, long dirID, ConstStr255Param name) {
    Guard g(catalog::lock());
    Item item;
    if (OSErr err = catalog::resolve(vRefNum, SInt32(dirID), name, item, true))
        return err;
    if (!item.isDir())
        return dirNFErr;
    if (item.isRoot)
        return fBsyErr;
    int fd =
        openat(item.parent->fd, item.disk.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return catalog::fromErrno(errno);
    // Compares the opened folder with the resolved one: if another has taken its name, the call
    // gives fnfErr and deletes nothing.
    struct stat st;
    OSErr err = fstat(fd, &st) != 0 || st.st_ino != item.st.st_ino ? OSErr(fnfErr)
                                                                   : removeContents(fd, st.st_dev);
    close(fd);
    // Done even after an error, since part of the contents may be gone already.
    catalog::forget(item.vol, item.id);
    catalog::changed(item.vol, item.parID);
    if (err)
        return err;
    if (unlinkat(item.parent->fd, item.disk.c_str(), AT_REMOVEDIR) != 0)
        return catalog::fromErrno(errno);
    // Only once the folder itself is gone; if its removal fails, it keeps its stored metadata.
    forks::store().remove(item.place());
    return noErr;
}

OSErr DetermineVRefNum(ConstStr255Param pathname, short vRefNum, short* realVRefNum) {
    Guard g(catalog::lock());
    catalog::Volume* v = volumeOf(pathname, vRefNum);
    if (!v)
        return nsvErr;
    if (realVRefNum)
        *realVRefNum = catalog::vRefNumOf(v);
    return noErr;
}

OSErr XGetVolumeInfoNoName(ConstStr255Param pathname, short vRefNum, XVolumeParamPtr pb) {
    if (!pb)
        return paramErr;
    short real = 0;
    if (OSErr err = DetermineVRefNum(pathname, vRefNum, &real))
        return err;
    // With index 0 the volume is chosen by ioVRefNum, and the nil name pointer asks for no name.
    pb->ioNamePtr = nullptr;
    pb->ioVRefNum = real;
    pb->ioVolIndex = 0;
    return PBXGetVolInfoSync(pb);
}

OSErr GetDirName(short vRefNum, long dirID, Str63 name) {
    Guard g(catalog::lock());
    if (!name)
        return paramErr;
    catalog::Volume* v = catalog::volume(vRefNum);
    if (!v)
        return nsvErr;
    Item item;
    if (OSErr err = catalog::folder(v, SInt32(dirID), item))
        return err;
    putName(name, item.macName());
    return noErr;
}

OSErr CopyFileMgrAttributes(short srcVRefNum, long srcDirID, ConstStr255Param srcName,
                            short dstVRefNum, long dstDirID, ConstStr255Param dstName,
                            Boolean copyLockBit) {
    Guard g(catalog::lock());
    Item src, dst;
    if (OSErr err = catalog::resolve(srcVRefNum, SInt32(srcDirID), srcName, src, true))
        return err;
    if (OSErr err = catalog::resolve(dstVRefNum, SInt32(dstDirID), dstName, dst, true))
        return err;
    forks::Metadata from, to;
    if (OSErr err = filemeta::read(src, from, false))
        return err;
    // The destination's own record is the base, so whatever is not overwritten below, such as its
    // comment, is kept.
    if (OSErr err = filemeta::read(dst, to, false))
        return err;
    std::memcpy(to.finderInfo, from.finderInfo, sizeof to.finderInfo);
    to.hasCreateDate = true;
    to.createDate = filemeta::createDate(src, from);
    to.backupDate = from.backupDate;
    // The lock is only ever added: an unlocked source leaves a locked destination locked.
    if (copyLockBit && from.locked)
        to.locked = true;
    return filemeta::write(dst, to, filemeta::modDate(src));
}
