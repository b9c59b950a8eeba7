// Volumes: flushing, what a volume holds and has free, and the default volume.
#include <Files.h>

#include "FilesCall.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using files::Guard;

OSErr FlushVol(ConstStr63Param volName, short vRefNum) {
    Guard g(catalog::lock());
    // A name that is not empty wins, and vRefNum is then ignored. The name is a Pascal string:
    // length in byte 0, text from byte 1.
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
    // Without a block there is nowhere to put ioResult; the later exits set it as well as
    // returning it.
    if (!pb)
        return paramErr;
    // A positive index picks the volume and ioVRefNum is not read; it is filled in below with the
    // number of the volume found.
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
    // f_blocks and f_bavail are counted in f_frsize units; f_bsize serves only when that is zero.
    unsigned long long unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    // Rounds up to a multiple of 512, and to at least 512: 4096 stays 4096, while 1000 becomes
    // 1024.
    UInt32 block = UInt32(std::max<unsigned long long>(512, (unit + 511) / 512 * 512));
    unsigned long long freeBytes = (unsigned long long)fs.f_bavail * unit;
    // Has to come before the free figures are stored, so that ioVFrBlk and ioVFreeBytes agree.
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
    // The 16-bit counts stop at 65535. With 4096-byte blocks that is 268,431,360 bytes;
    // ioVTotalBytes and ioVFreeBytes carry the figures without this cap.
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
    catalog::Item item;
    if (!getcwd(cwd, sizeof cwd))
        return ioErr;
    // The default folder is worked out from the working directory on each call, so a chdir shows
    // at once. item.id is that folder's directory ID.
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
