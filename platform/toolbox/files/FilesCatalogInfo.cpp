// What the catalog says of an item: Finder information, the lock, the catalog record of
// PBGetCatInfoSync and PBSetCatInfoSync, and FSRef catalog information.
#include <Files.h>

#include "FileMeta.h"
#include "FileNames.h"
#include "FilesCall.h"

#include <MacRoman.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using catalog::Item;
using files::ItemCall;
using files::Need;

namespace {

// Writes a Pascal string, so dst needs room for a length byte and up to kMaxSpecName characters.
void putName(StringPtr dst, const std::string& name) {
    size_t n = std::min<size_t>(name.size(), filenames::kMaxSpecName);
    dst[0] = UInt8(n);
    std::memcpy(dst + 1, name.data(), n);
}

// Sizes outside 32 bits stick at the ends instead of wrapping: a 5 GiB file reports 0xFFFFFFFF,
// and a negative value reports 0.
UInt32 clamp32(long long v) {
    return v < 0 ? 0 : v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : UInt32(v);
}

// The resource fork lies in the sidecar, so the fork's physical length is what the sidecar
// takes, in 512-byte units; an item with Finder information or a comment alone has one too.
unsigned long long physicalForkLength(const forks::Metadata& m) {
    unsigned long long stored = std::max<unsigned long long>(m.storedBytes, m.resourceForkLength);
    // Rounds up to whole units: 700 bytes give (700 + 511) / 512 = 2 units, or 1024, while 0 stays
    // 0.
    return (stored + 511) / 512 * 512;
}

// Serves both lock calls. The lock is a flag in the stored metadata; the item's POSIX mode is not
// touched.
OSErr setLock(short vRefNum, long dirID, ConstStr255Param fileName, bool locked) {
    ItemCall call;
    if (OSErr err = call.find(vRefNum, dirID, fileName, Need::metadata))
        return err;
    // Nothing is written when the lock is already as asked.
    if (call.meta.locked == locked)
        return noErr;
    call.meta.locked = locked;
    return filemeta::write(call.item, call.meta);
}

// Fills the record through two views of the same memory, so which fields may be set depends on
// whether the item is a folder. The item's own ID replaces the folder ID that the caller passed
// in.
void fillCatInfo(const Item& item, const forks::Metadata& m, CInfoPBRec* pb) {
    HFileInfo& f = pb->hFileInfo;
    f.ioVRefNum = catalog::vRefNumOf(item.vol);
    f.ioFRefNum = 0;
    f.ioFlAttrib =
        SInt8((item.isDir() ? kioFlAttribDirMask : 0) | (m.locked ? kioFlAttribLockedMask : 0) |
              (files::isOpen(item) ? kioFlAttribFileOpenMask | kioFlAttribDataOpenMask : 0));
    f.ioACUser = 0;
    UInt32 created = filemeta::createDate(item, m);
    UInt32 modified = filemeta::modDate(item);
    if (item.isDir()) {
        DirInfo& d = pb->dirInfo;
        filemeta::folderInfo(m, d.ioDrUsrWds, d.ioDrFndrInfo);
        d.ioDrDirID = item.id;
        UInt32 count = 0;
        catalog::countItems(item.vol, item.id, count);
        // Capped because the field has 16 bits: 70000 items report 65535, where a plain cast would
        // give 4464.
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
        // st_blocks counts units of 512 bytes, so 8 blocks make 4096. The product is formed in 64
        // bits before it is clamped.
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

// A 32-bit date fits lowSeconds whole; the high part and the fraction stay zero.
UTCDateTime utc(UInt32 macDate) {
    UTCDateTime t{};
    t.lowSeconds = macDate;
    return t;
}

} // namespace

OSErr FSpGetFInfo(const FSSpec* spec, FInfo* fndrInfo) {
    ItemCall call;
    if (OSErr err = call.find(spec, Need::fileMetadata))
        return err;
    // Both halves are unpacked together, so the extended half needs somewhere to go and is then
    // dropped.
    FXInfo x;
    filemeta::fileInfo(call.item, call.meta, *fndrInfo, x);
    return noErr;
}

OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* fndrInfo) {
    ItemCall call;
    if (OSErr err = call.find(spec, Need::fileMetadata))
        return err;
    // The extended information stays as it is.
    FInfo f;
    FXInfo x;
    // setFileInfo packs all 32 bytes anew, so the current extended half must be unpacked first and
    // handed back. The old f is not used.
    filemeta::fileInfo(call.item, call.meta, f, x);
    filemeta::setFileInfo(call.meta, *fndrInfo, x);
    return filemeta::write(call.item, call.meta);
}

OSErr HSetFLock(short vRefNum, long dirID, ConstStr255Param fileName) {
    return setLock(vRefNum, dirID, fileName, true);
}

OSErr HRstFLock(short vRefNum, long dirID, ConstStr255Param fileName) {
    return setLock(vRefNum, dirID, fileName, false);
}

// Finds the item by index, as the folder itself or by name, then overwrites the caller's record.
// Since ioDirID comes back as the item's own ID, a loop over a folder's items must set it again
// before each call.
OSErr PBGetCatInfoSync(CInfoPBPtr pb) {
    ItemCall call;
    if (!pb)
        return paramErr;
    HFileInfo& f = pb->hFileInfo;
    OSErr err;
    if (f.ioFDirIndex > 0) {
        catalog::Volume* v = catalog::volume(f.ioVRefNum);
        // For indexed lookups a folder ID of 0 means the volume's root folder.
        SInt32 dirID = f.ioDirID ? f.ioDirID : SInt32(fsRtDirID);
        err = v ? catalog::indexed(v, dirID, f.ioFDirIndex, call.item) : OSErr(nsvErr);
        // The indexed lookup yields just the item, whereas find with Need::metadata loads the
        // metadata as well.
        if (!err)
            err = call.readMeta();
    } else if (f.ioFDirIndex < 0 || !f.ioNamePtr || f.ioNamePtr[0] == 0) {
        // A null name selects the folder ioDirID itself.
        err = call.find(f.ioVRefNum, f.ioDirID, nullptr, Need::metadata);
    } else {
        err = call.find(f.ioVRefNum, f.ioDirID, f.ioNamePtr, Need::metadata);
    }
    if (!err) {
        // With index 0 the name buffer is input and keeps what the caller put there.
        if (f.ioNamePtr && f.ioFDirIndex != 0)
            putName(f.ioNamePtr, call.item.macName());
        fillCatInfo(call.item, call.meta, pb);
    }
    // The result goes into the record as well as being returned. After an error it is the one
    // field set here.
    f.ioResult = err;
    return err;
}

// Takes Finder information and dates from the record without asking which were meant to change, so
// the caller should start from a filled record, as PBGetCatInfoSync leaves it.
OSErr PBSetCatInfoSync(CInfoPBPtr pb) {
    ItemCall call;
    if (!pb)
        return paramErr;
    HFileInfo& f = pb->hFileInfo;
    OSErr err = call.find(f.ioVRefNum, f.ioDirID, f.ioNamePtr, Need::metadata);
    if (!err) {
        const Item& item = call.item;
        forks::Metadata& m = call.meta;
        UInt32 mod;
        if (item.isDir()) {
            const DirInfo& d = pb->dirInfo;
            filemeta::setFolderInfo(m, d.ioDrUsrWds, d.ioDrFndrInfo);
            // The creation date is marked as stored here, but filemeta::write drops the mark again
            // when the date equals mod.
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

// Each output is optional, and catalogInfo fields whose bit is not in whichInfo keep their old
// contents.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef) {
    ItemCall call;
    if (OSErr err = call.find(ref, Need::metadata))
        return err;
    const Item& item = call.item;
    const forks::Metadata& m = call.meta;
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
            // The file type bits are included, so a regular file with mode 0644 reads as octal
            // 100644. FSSetCatalogInfo masks them off, so the value can be passed back as it is.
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
        // The root takes its name from macName, converted to UTF-8 first because unicodeName
        // expects that; other items use their full disk name, not the shortened one.
        std::u16string name = item.isRoot ? filenames::unicodeName(macroman::toUtf8(item.macName()))
                                          : filenames::unicodeName(item.disk);
        outName->length = UInt16(name.size());
        std::copy(name.begin(), name.end(), outName->unicode);
    }
    if (fsSpec)
        filemeta::makeSpec(item, fsSpec);
    if (parentRef) {
        Item parent;
        // If there is no parent to refer to, the reference is zeroed. It then lacks the tag that
        // decodeRef checks, and using it gives paramErr.
        if (!item.isRoot && catalog::folder(item.vol, item.parID, parent) == noErr)
            files::encodeRef(parent, parentRef);
        else
            std::memset(parentRef, 0, sizeof *parentRef);
    }
    return noErr;
}

OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                       const FSCatalogInfo* catalogInfo) {
    ItemCall call;
    if (!catalogInfo)
        return paramErr;
    // Other bits are refused before the item is looked up, so a mixed request changes nothing.
    if (whichInfo & ~kFSCatInfoPermissions) {
        std::fprintf(stderr, "toolbox: FSSetCatalogInfo writes only permissions (asked %08X)\n",
                     unsigned(whichInfo));
        return paramErr;
    }
    if (OSErr err = call.find(ref, Need::existing))
        return err;
    const Item& item = call.item;
    if (!(whichInfo & kFSCatInfoPermissions) || item.isLink())
        return noErr; // a link has no mode of its own
    // O_PATH needs no read permission on the item, and O_NOFOLLOW keeps a link from leading
    // elsewhere. The root's descriptor is duplicated so that holder gets one of its own.
    int fd = item.isRoot
                 ? dup(item.parent->fd)
                 : openat(item.parent->fd, item.disk.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return catalog::fromErrno(errno);
    catalog::Fd holder(fd);
    struct stat st;
    // The name may have come to mean another item since the lookup; a different inode number is
    // reported as not found.
    if (fstat(fd, &st) != 0 || st.st_ino != item.st.st_ino)
        return fnfErr;
    uid_t uid = catalogInfo->permissions[0];
    gid_t gid = catalogInfo->permissions[1];
    // The owner is changed only when it differs, so a caller without the right to do so can still
    // pass back the current IDs and set the mode.
    if ((uid != st.st_uid || gid != st.st_gid) && fchownat(fd, "", uid, gid, AT_EMPTY_PATH) != 0)
        return catalog::fromErrno(errno);
    mode_t mode = mode_t(catalogInfo->permissions[2] & 07777);
    if (mode != (st.st_mode & 07777)) {
        char path[64];
        // fchmod does not accept an O_PATH descriptor, so the mode is set through its /proc link,
        // which leads to the item already opened and not to whatever has its name now.
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        if (chmod(path, mode) != 0)
            return catalog::fromErrno(errno);
    }
    return noErr;
}
