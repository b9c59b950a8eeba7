#include <Files.h>

#include "Catalog.h"
#include "FileMeta.h"
#include "FileNames.h"
#include "ForkStore.h"

#include <MacRoman.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using catalog::Item;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

struct OpenFork {
    int fd;
    bool canRead;
    bool canWrite;
    catalog::Volume* vol;
    SInt32 parID;
    std::string disk;
};

std::map<short, OpenFork>& openForks() {
    static std::map<short, OpenFork> forks;
    return forks;
}

OpenFork* fork(short refNum) {
    auto it = openForks().find(refNum);
    return it == openForks().end() ? nullptr : &it->second;
}

bool isOpen(const Item& item) {
    for (auto& [ref, f] : openForks())
        if (f.vol == item.vol && f.parID == item.parID && f.disk == item.disk)
            return true;
    return false;
}

void putName(StringPtr dst, const std::string& name) {
    size_t n = std::min<size_t>(name.size(), filenames::kMaxSpecName);
    dst[0] = UInt8(n);
    std::memcpy(dst + 1, name.data(), n);
}

OSErr resolveSpec(const FSSpec* spec, Item& item, bool mustExist) {
    if (!spec)
        return paramErr;
    return catalog::resolve(spec->vRefNum, spec->parID, spec->name, item, mustExist);
}

UInt32 clamp32(long long v) {
    return v < 0 ? 0 : v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : UInt32(v);
}

// The resource fork lies in the sidecar, so the fork's physical length is what the sidecar
// takes, in 512-byte units; an item with Finder information or a comment alone has one too.
unsigned long long physicalForkLength(const forks::Metadata& m) {
    unsigned long long stored = std::max<unsigned long long>(m.storedBytes, m.resourceForkLength);
    return (stored + 511) / 512 * 512;
}

OSErr createFile(Item& item, OSType creator, OSType fileType) {
    if (item.exists)
        return dupFNErr;
    if (forks::store().isStorageName(item.disk))
        return bdNamErr;
    int fd = openat(item.parent->fd, item.disk.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return catalog::fromErrno(errno);
    fstat(fd, &item.st);
    close(fd);
    item.exists = true;
    item.id = catalog::idOf(item.vol, item.st);
    catalog::changed(item.vol, item.parID);
    if (creator || fileType) {
        forks::Metadata m;
        FInfo f{};
        FXInfo x{};
        f.fdType = fileType;
        f.fdCreator = creator;
        filemeta::setFileInfo(m, f, x);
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
    if (mkdirat(item.parent->fd, item.disk.c_str(), 0777) != 0)
        return catalog::fromErrno(errno);
    catalog::changed(item.vol, item.parID);
    struct stat st;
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
    int fd = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    std::vector<std::string> names;
    while (struct dirent* e = readdir(dir))
        if (forks::store().isStorageName(e->d_name))
            names.push_back(e->d_name);
    for (const auto& n : names)
        unlinkat(fd, n.c_str(), 0);
    closedir(dir);
}

OSErr deleteItem(Item& item) {
    if (item.isRoot)
        return fBsyErr;
    if (isOpen(item))
        return fBsyErr;
    forks::Metadata m;
    if (OSErr err = filemeta::read(item, m, false))
        return err;
    if (m.locked)
        return fLckdErr;
    if (item.isDir()) {
        UInt32 count = 0;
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
            if (unlinkat(item.parent->fd, item.disk.c_str(), AT_REMOVEDIR) != 0)
                return catalog::fromErrno(errno);
        }
        catalog::forget(item.vol, item.id);
    } else if (unlinkat(item.parent->fd, item.disk.c_str(), 0) != 0) {
        return catalog::fromErrno(errno);
    }
    forks::store().remove(item.place());
    catalog::changed(item.vol, item.parID);
    return noErr;
}

OSErr setLock(short vRefNum, long dirID, ConstStr255Param fileName, bool locked) {
    Guard g(catalog::lock());
    Item item;
    if (OSErr err = catalog::resolve(vRefNum, SInt32(dirID), fileName, item, true))
        return err;
    forks::Metadata m;
    if (OSErr err = filemeta::read(item, m, false))
        return err;
    if (m.locked == locked)
        return noErr;
    m.locked = locked;
    return filemeta::write(item, m);
}

void fillCatInfo(const Item& item, const forks::Metadata& m, CInfoPBRec* pb) {
    HFileInfo& f = pb->hFileInfo;
    f.ioVRefNum = catalog::vRefNumOf(item.vol);
    f.ioFRefNum = 0;
    f.ioFlAttrib =
        SInt8((item.isDir() ? kioFlAttribDirMask : 0) | (m.locked ? kioFlAttribLockedMask : 0) |
              (isOpen(item) ? kioFlAttribFileOpenMask | kioFlAttribDataOpenMask : 0));
    f.ioACUser = 0;
    UInt32 created = filemeta::createDate(item, m);
    UInt32 modified = filemeta::modDate(item);
    if (item.isDir()) {
        DirInfo& d = pb->dirInfo;
        filemeta::folderInfo(m, d.ioDrUsrWds, d.ioDrFndrInfo);
        d.ioDrDirID = item.id;
        UInt32 count = 0;
        catalog::countItems(item.vol, item.id, count);
        d.ioDrNmFls = UInt16(std::min<UInt32>(count, 0xFFFF));
        d.ioDrCrDat = created;
        d.ioDrMdDat = modified;
        d.ioDrBkDat = m.backupDate;
        d.ioDrParID = item.parID;
        // A folder's sidecar, in the same place as a file's (the folder view has filler there).
        f.ioFlRPyLen = clamp32((long long)physicalForkLength(m));
    } else {
        filemeta::fileInfo(item, m, f.ioFlFndrInfo, f.ioFlXFndrInfo);
        f.ioDirID = item.id;
        f.ioFlStBlk = 0;
        f.ioFlLgLen = clamp32(item.st.st_size);
        f.ioFlPyLen = clamp32((long long)item.st.st_blocks * 512);
        f.ioFlRStBlk = 0;
        f.ioFlRLgLen = clamp32((long long)m.resourceForkLength);
        f.ioFlRPyLen = clamp32((long long)physicalForkLength(m));
        f.ioFlCrDat = created;
        f.ioFlMdDat = modified;
        f.ioFlBkDat = m.backupDate;
        f.ioFlParID = item.parID;
        f.ioFlClpSiz = 0;
    }
}

// FSRef: a tag, the volume, the parent folder and the item's own ID.
constexpr UInt32 kRefTag = FOUR_CHAR_CODE("fsRf");

void encodeRef(const Item& item, FSRef* ref) {
    std::memset(ref, 0, sizeof *ref);
    SInt16 vol = catalog::vRefNumOf(item.vol);
    std::memcpy(ref->hidden, &kRefTag, 4);
    std::memcpy(ref->hidden + 4, &vol, 2);
    std::memcpy(ref->hidden + 8, &item.parID, 4);
    std::memcpy(ref->hidden + 12, &item.id, 4);
}

OSErr decodeRef(const FSRef* ref, Item& item) {
    if (!ref)
        return paramErr;
    UInt32 tag;
    SInt16 vol;
    SInt32 parID, id;
    std::memcpy(&tag, ref->hidden, 4);
    std::memcpy(&vol, ref->hidden + 4, 2);
    std::memcpy(&parID, ref->hidden + 8, 4);
    std::memcpy(&id, ref->hidden + 12, 4);
    if (tag != kRefTag)
        return paramErr;
    catalog::Volume* v = catalog::volume(vol);
    if (!v)
        return nsvErr;
    return catalog::byID(v, parID, id, item);
}

UTCDateTime utc(UInt32 macDate) {
    UTCDateTime t{};
    t.lowSeconds = macDate;
    return t;
}

} // namespace

OSErr FSMakeFSSpec(short vRefNum, long dirID, ConstStr255Param fileName, FSSpec* spec) {
    Guard g(catalog::lock());
    if (!spec)
        return paramErr;
    Item item;
    if (OSErr err = catalog::resolve(vRefNum, SInt32(dirID), fileName, item, false))
        return err;
    if (OSErr err = filemeta::makeSpec(item, spec))
        return err;
    return item.exists ? OSErr(noErr) : OSErr(fnfErr);
}

OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, short* refNum) {
    Guard g(catalog::lock());
    if (!refNum)
        return paramErr;
    Item item;
    if (OSErr err = resolveSpec(spec, item, true))
        return err;
    if (item.isDir())
        return notAFileErr;
    forks::Metadata m;
    if (OSErr err = filemeta::read(item, m, false))
        return err;
    bool wantWrite =
        permission == fsWrPerm || permission == fsRdWrPerm || permission == fsRdWrShPerm;
    if (wantWrite && m.locked)
        return permErr;
    const int common = O_NONBLOCK | O_CLOEXEC;
    int fd = -1;
    bool canRead = true, canWrite = false;
    switch (permission) {
    case fsRdPerm:
        fd = openat(item.parent->fd, item.disk.c_str(), O_RDONLY | common);
        break;
    case fsWrPerm:
        fd = openat(item.parent->fd, item.disk.c_str(), O_WRONLY | O_NOFOLLOW | common);
        canRead = false;
        canWrite = true;
        break;
    case fsRdWrPerm:
    case fsRdWrShPerm:
        fd = openat(item.parent->fd, item.disk.c_str(), O_RDWR | O_NOFOLLOW | common);
        canWrite = true;
        break;
    case fsCurPerm:
        if (!m.locked) {
            fd = openat(item.parent->fd, item.disk.c_str(), O_RDWR | O_NOFOLLOW | common);
            canWrite = fd >= 0;
        }
        if (fd < 0)
            fd = openat(item.parent->fd, item.disk.c_str(), O_RDONLY | common);
        break;
    default:
        return paramErr;
    }
    if (fd < 0)
        return catalog::fromErrno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return S_ISDIR(st.st_mode) ? notAFileErr : paramErr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    short ref = 1;
    while (openForks().count(ref))
        ++ref;
    if (ref <= 0) {
        close(fd);
        return tmfoErr;
    }
    openForks()[ref] = {fd, canRead, canWrite, item.vol, item.parID, item.disk};
    *refNum = ref;
    return noErr;
}

OSErr HOpenDF(short vRefNum, long dirID, ConstStr255Param fileName, SInt8 permission,
              short* refNum) {
    FSSpec spec;
    OSErr err = FSMakeFSSpec(vRefNum, dirID, fileName, &spec);
    if (err)
        return err;
    return FSpOpenDF(&spec, permission, refNum);
}

OSErr FSClose(short refNum) {
    Guard g(catalog::lock());
    OpenFork* f = fork(refNum);
    if (!f)
        return rfNumErr;
    int rc = close(f->fd);
    openForks().erase(refNum);
    return rc == 0 ? OSErr(noErr) : OSErr(ioErr);
}

OSErr FSRead(short refNum, long* count, void* buffPtr) {
    Guard g(catalog::lock());
    OpenFork* f = fork(refNum);
    if (!f)
        return rfNumErr;
    if (!count || *count < 0 || (*count > 0 && !buffPtr))
        return paramErr;
    if (!f->canRead)
        return permErr;
    long want = *count, got = 0;
    auto* p = static_cast<char*>(buffPtr);
    while (got < want) {
        ssize_t n = read(f->fd, p + got, size_t(want - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *count = got;
            return ioErr;
        }
        if (n == 0)
            break;
        got += n;
    }
    *count = got;
    return got < want ? OSErr(eofErr) : OSErr(noErr);
}

OSErr FSWrite(short refNum, long* count, const void* buffPtr) {
    Guard g(catalog::lock());
    OpenFork* f = fork(refNum);
    if (!f)
        return rfNumErr;
    if (!count || *count < 0 || (*count > 0 && !buffPtr))
        return paramErr;
    if (!f->canWrite)
        return wrPermErr;
    long want = *count, done = 0;
    const auto* p = static_cast<const char*>(buffPtr);
    while (done < want) {
        ssize_t n = write(f->fd, p + done, size_t(want - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *count = done;
            return n < 0 ? catalog::fromErrno(errno) : OSErr(ioErr);
        }
        done += n;
    }
    *count = done;
    return noErr;
}

OSErr GetEOF(short refNum, long* logEOF) {
    Guard g(catalog::lock());
    OpenFork* f = fork(refNum);
    if (!f)
        return rfNumErr;
    struct stat st;
    if (!logEOF || fstat(f->fd, &st) != 0)
        return paramErr;
    *logEOF = long(st.st_size);
    return noErr;
}

OSErr SetEOF(short refNum, long logEOF) {
    Guard g(catalog::lock());
    OpenFork* f = fork(refNum);
    if (!f)
        return rfNumErr;
    if (logEOF < 0)
        return paramErr;
    if (!f->canWrite)
        return wrPermErr;
    if (ftruncate(f->fd, off_t(logEOF)) != 0)
        return catalog::fromErrno(errno);
    return noErr;
}

OSErr GetFPos(short refNum, long* filePos) {
    Guard g(catalog::lock());
    OpenFork* f = fork(refNum);
    if (!f)
        return rfNumErr;
    if (!filePos)
        return paramErr;
    *filePos = long(lseek(f->fd, 0, SEEK_CUR));
    return noErr;
}

OSErr SetFPos(short refNum, short posMode, long posOff) {
    Guard g(catalog::lock());
    OpenFork* f = fork(refNum);
    if (!f)
        return rfNumErr;
    struct stat st;
    if (fstat(f->fd, &st) != 0)
        return ioErr;
    long long mark = lseek(f->fd, 0, SEEK_CUR);
    long long target;
    switch (posMode) {
    case fsAtMark:
        return noErr;
    case fsFromStart:
        target = posOff;
        break;
    case fsFromLEOF:
        target = (long long)st.st_size + posOff;
        break;
    case fsFromMark:
        target = mark + posOff;
        break;
    default:
        return paramErr;
    }
    if (target < 0)
        return posErr;
    if (target > st.st_size) {
        lseek(f->fd, st.st_size, SEEK_SET);
        return eofErr;
    }
    lseek(f->fd, off_t(target), SEEK_SET);
    return noErr;
}

OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode) {
    Guard g(catalog::lock());
    Item item;
    if (OSErr err = resolveSpec(spec, item, false))
        return err;
    return createFile(item, creator, fileType);
}

OSErr HCreate(short vRefNum, long dirID, ConstStr255Param fileName, OSType creator,
              OSType fileType) {
    Guard g(catalog::lock());
    Item item;
    if (OSErr err = catalog::resolve(vRefNum, SInt32(dirID), fileName, item, false))
        return err;
    return createFile(item, creator, fileType);
}

OSErr FSpDirCreate(const FSSpec* spec, ScriptCode, long* createdDirID) {
    Guard g(catalog::lock());
    Item item;
    if (OSErr err = resolveSpec(spec, item, false))
        return err;
    return createDir(item, createdDirID);
}

OSErr DirCreate(short vRefNum, long parentDirID, ConstStr255Param directoryName,
                long* createdDirID) {
    Guard g(catalog::lock());
    if (!directoryName || directoryName[0] == 0)
        return bdNamErr;
    Item item;
    if (OSErr err = catalog::resolve(vRefNum, SInt32(parentDirID), directoryName, item, false))
        return err;
    return createDir(item, createdDirID);
}

OSErr HDelete(short vRefNum, long dirID, ConstStr255Param fileName) {
    Guard g(catalog::lock());
    Item item;
    if (OSErr err = catalog::resolve(vRefNum, SInt32(dirID), fileName, item, true))
        return err;
    return deleteItem(item);
}

OSErr FSpDelete(const FSSpec* spec) {
    Guard g(catalog::lock());
    Item item;
    if (OSErr err = resolveSpec(spec, item, true))
        return err;
    return deleteItem(item);
}

OSErr FSpGetFInfo(const FSSpec* spec, FInfo* fndrInfo) {
    Guard g(catalog::lock());
    Item item;
    if (OSErr err = resolveSpec(spec, item, true))
        return err;
    if (item.isDir())
        return notAFileErr;
    forks::Metadata m;
    if (OSErr err = filemeta::read(item, m, false))
        return err;
    FXInfo x;
    filemeta::fileInfo(item, m, *fndrInfo, x);
    return noErr;
}

OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* fndrInfo) {
    Guard g(catalog::lock());
    Item item;
    if (OSErr err = resolveSpec(spec, item, true))
        return err;
    if (item.isDir())
        return notAFileErr;
    forks::Metadata m;
    if (OSErr err = filemeta::read(item, m, false))
        return err;
    FInfo f;
    FXInfo x;
    filemeta::fileInfo(item, m, f, x);
    filemeta::setFileInfo(m, *fndrInfo, x);
    return filemeta::write(item, m);
}

OSErr HSetFLock(short vRefNum, long dirID, ConstStr255Param fileName) {
    return setLock(vRefNum, dirID, fileName, true);
}

OSErr HRstFLock(short vRefNum, long dirID, ConstStr255Param fileName) {
    return setLock(vRefNum, dirID, fileName, false);
}

OSErr PBGetCatInfoSync(CInfoPBPtr pb) {
    Guard g(catalog::lock());
    if (!pb)
        return paramErr;
    HFileInfo& f = pb->hFileInfo;
    Item item;
    OSErr err;
    if (f.ioFDirIndex > 0) {
        catalog::Volume* v = catalog::volume(f.ioVRefNum);
        err =
            v ? catalog::indexed(v, f.ioDirID ? f.ioDirID : SInt32(fsRtDirID), f.ioFDirIndex, item)
              : OSErr(nsvErr);
    } else if (f.ioFDirIndex < 0 || !f.ioNamePtr || f.ioNamePtr[0] == 0) {
        err = catalog::resolve(f.ioVRefNum, f.ioDirID, nullptr, item, true);
    } else {
        err = catalog::resolve(f.ioVRefNum, f.ioDirID, f.ioNamePtr, item, true);
    }
    forks::Metadata m;
    if (!err)
        err = filemeta::read(item, m, false);
    if (!err) {
        if (f.ioNamePtr && f.ioFDirIndex != 0)
            putName(f.ioNamePtr, item.macName());
        fillCatInfo(item, m, pb);
    }
    f.ioResult = err;
    return err;
}

OSErr PBSetCatInfoSync(CInfoPBPtr pb) {
    Guard g(catalog::lock());
    if (!pb)
        return paramErr;
    HFileInfo& f = pb->hFileInfo;
    Item item;
    OSErr err = catalog::resolve(f.ioVRefNum, f.ioDirID, f.ioNamePtr, item, true);
    forks::Metadata m;
    if (!err)
        err = filemeta::read(item, m, false);
    if (!err) {
        UInt32 mod;
        if (item.isDir()) {
            const DirInfo& d = pb->dirInfo;
            filemeta::setFolderInfo(m, d.ioDrUsrWds, d.ioDrFndrInfo);
            m.hasCreateDate = true;
            m.createDate = d.ioDrCrDat;
            m.backupDate = d.ioDrBkDat;
            mod = d.ioDrMdDat;
        } else {
            filemeta::setFileInfo(m, f.ioFlFndrInfo, f.ioFlXFndrInfo);
            m.hasCreateDate = true;
            m.createDate = f.ioFlCrDat;
            m.backupDate = f.ioFlBkDat;
            mod = f.ioFlMdDat;
        }
        err = filemeta::write(item, m, mod);
    }
    f.ioResult = err;
    return err;
}

OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef) {
    Guard g(catalog::lock());
    if (!newRef)
        return paramErr;
    Item item;
    if (OSErr err = resolveSpec(source, item, true))
        return err;
    encodeRef(item, newRef);
    return noErr;
}

OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) {
    Guard g(catalog::lock());
    if (!path || !ref)
        return paramErr;
    Item item;
    if (OSErr err = catalog::fromPath(reinterpret_cast<const char*>(path), item))
        return err;
    if (!item.exists)
        return fnfErr;
    encodeRef(item, ref);
    if (isDirectory)
        *isDirectory = item.isDir();
    return noErr;
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef) {
    Guard g(catalog::lock());
    Item item;
    if (OSErr err = decodeRef(ref, item))
        return err;
    forks::Metadata m;
    if (OSErr err = filemeta::read(item, m, false))
        return err;
    if (catalogInfo && whichInfo) {
        FSCatalogInfo& c = *catalogInfo;
        if (whichInfo & kFSCatInfoNodeFlags)
            c.nodeFlags = UInt16((item.isDir() ? kFSNodeIsDirectoryMask : 0) |
                                 (m.locked ? kFSNodeLockedMask : 0));
        if (whichInfo & kFSCatInfoVolume)
            c.volume = catalog::vRefNumOf(item.vol);
        if (whichInfo & kFSCatInfoParentDirID)
            c.parentDirID = UInt32(item.parID);
        if (whichInfo & kFSCatInfoNodeID)
            c.nodeID = UInt32(item.id);
        if (whichInfo & kFSCatInfoCreateDate)
            c.createDate = utc(filemeta::createDate(item, m));
        if (whichInfo & kFSCatInfoContentMod)
            c.contentModDate = utc(filemeta::modDate(item));
        if (whichInfo & kFSCatInfoPermissions) {
            c.permissions[0] = item.st.st_uid;
            c.permissions[1] = item.st.st_gid;
            c.permissions[2] = item.st.st_mode & 0xFFFF;
            c.permissions[3] = 0;
        }
        if (whichInfo & kFSCatInfoDataSizes) {
            c.dataLogicalSize = item.isDir() ? 0 : UInt64(item.st.st_size);
            c.dataPhysicalSize = item.isDir() ? 0 : UInt64(item.st.st_blocks) * 512;
        }
        if (whichInfo & kFSCatInfoRsrcSizes) {
            c.rsrcLogicalSize = m.resourceForkLength;
            c.rsrcPhysicalSize = physicalForkLength(m);
        }
    }
    if (outName) {
        std::u16string name = item.isRoot ? filenames::unicodeName(macroman::toUtf8(item.macName()))
                                          : filenames::unicodeName(item.disk);
        outName->length = UInt16(name.size());
        std::copy(name.begin(), name.end(), outName->unicode);
    }
    if (fsSpec)
        filemeta::makeSpec(item, fsSpec);
    if (parentRef) {
        Item parent;
        if (!item.isRoot && catalog::folder(item.vol, item.parID, parent) == noErr)
            encodeRef(parent, parentRef);
        else
            std::memset(parentRef, 0, sizeof *parentRef);
    }
    return noErr;
}

OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                       const FSCatalogInfo* catalogInfo) {
    Guard g(catalog::lock());
    if (!catalogInfo)
        return paramErr;
    if (whichInfo & ~kFSCatInfoPermissions) {
        std::fprintf(stderr, "toolbox: FSSetCatalogInfo writes only permissions (asked %08X)\n",
                     unsigned(whichInfo));
        return paramErr;
    }
    Item item;
    if (OSErr err = decodeRef(ref, item))
        return err;
    if (!(whichInfo & kFSCatInfoPermissions) || item.isLink())
        return noErr; // a link has no mode of its own
    int fd = item.isRoot
                 ? dup(item.parent->fd)
                 : openat(item.parent->fd, item.disk.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return catalog::fromErrno(errno);
    catalog::Fd holder(fd);
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_ino != item.st.st_ino)
        return fnfErr;
    uid_t uid = catalogInfo->permissions[0];
    gid_t gid = catalogInfo->permissions[1];
    if ((uid != st.st_uid || gid != st.st_gid) && fchownat(fd, "", uid, gid, AT_EMPTY_PATH) != 0)
        return catalog::fromErrno(errno);
    mode_t mode = mode_t(catalogInfo->permissions[2] & 07777);
    if (mode != (st.st_mode & 07777)) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        if (chmod(path, mode) != 0)
            return catalog::fromErrno(errno);
    }
    return noErr;
}

OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize) {
    Guard g(catalog::lock());
    if (!path || maxPathSize == 0)
        return paramErr;
    path[0] = 0;
    Item item;
    if (OSErr err = decodeRef(ref, item))
        return err;
    std::string p;
    if (OSErr err = catalog::pathOf(item, p))
        return err;
    if (p.size() + 1 > maxPathSize)
        return paramErr;
    std::memcpy(path, p.c_str(), p.size() + 1);
    return noErr;
}

OSErr FlushVol(ConstStr63Param volName, short vRefNum) {
    Guard g(catalog::lock());
    catalog::Volume* v = volName && volName[0]
                             ? catalog::volumeByName(std::string(
                                   reinterpret_cast<const char*>(volName + 1), volName[0]))
                             : catalog::volume(vRefNum);
    if (!v)
        return nsvErr;
    return syncfs(catalog::rootFd(v)->fd) == 0 ? OSErr(noErr) : OSErr(ioErr);
}

OSErr PBXGetVolInfoSync(XVolumeParamPtr pb) {
    Guard g(catalog::lock());
    if (!pb)
        return paramErr;
    catalog::Volume* v = pb->ioVolIndex > 0 ? catalog::volumeByIndex(pb->ioVolIndex)
                                            : catalog::volume(pb->ioVRefNum);
    if (!v) {
        pb->ioResult = nsvErr;
        return nsvErr;
    }
    struct statvfs fs;
    if (fstatvfs(catalog::rootFd(v)->fd, &fs) != 0) {
        pb->ioResult = ioErr;
        return ioErr;
    }
    unsigned long long unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    UInt32 block = UInt32(std::max<unsigned long long>(512, (unit + 511) / 512 * 512));
    unsigned long long freeBytes = (unsigned long long)fs.f_bavail * unit;
    catalog::freeBytesOverride(catalog::vRefNumOf(v), freeBytes);
    unsigned long long total = (unsigned long long)fs.f_blocks * unit;
    if (pb->ioNamePtr) {
        std::string name = catalog::volumeName(v);
        pb->ioNamePtr[0] = UInt8(name.size());
        std::memcpy(pb->ioNamePtr + 1, name.data(), name.size());
    }
    pb->ioVRefNum = catalog::vRefNumOf(v);
    struct stat st;
    fstat(catalog::rootFd(v)->fd, &st);
    pb->ioVCrDate = catalog::macDate(st.st_ctim);
    pb->ioVLsMod = catalog::macDate(st.st_mtim);
    pb->ioVAtrb = SInt16((fs.f_flag & ST_RDONLY) ? 0x8000 : 0);
    pb->ioVAlBlkSiz = block;
    pb->ioVNmAlBlks = UInt16(std::min<unsigned long long>(total / block, 0xFFFF));
    pb->ioVFrBlk = UInt16(std::min<unsigned long long>(freeBytes / block, 0xFFFF));
    pb->ioVSigWord = 0x482B; // 'H+'
    pb->ioVTotalBytes = total;
    pb->ioVFreeBytes = freeBytes;
    pb->ioResult = noErr;
    return noErr;
}

OSErr HGetVol(StringPtr volName, short* vRefNum, long* dirID) {
    Guard g(catalog::lock());
    char cwd[PATH_MAX];
    Item item;
    if (!getcwd(cwd, sizeof cwd))
        return ioErr;
    if (OSErr err = catalog::fromPath(cwd, item))
        return err;
    if (volName) {
        std::string name = catalog::volumeName(item.vol);
        volName[0] = UInt8(name.size());
        std::memcpy(volName + 1, name.data(), name.size());
    }
    if (vRefNum)
        *vRefNum = catalog::vRefNumOf(item.vol);
    if (dirID)
        *dirID = item.id;
    return noErr;
}
