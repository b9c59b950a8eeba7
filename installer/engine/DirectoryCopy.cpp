#include "DirectoryCopy.h"

#include <FileCopy.h>
#include <MacMemory.h>
#include <MoreDesktopMgr.h>
#include <MoreFilesExtras.h>

#include <cstring>

namespace {

constexpr SInt32 kBigBuffer = 16384;
constexpr SInt32 kSmallBuffer = 512;
constexpr UInt8 kFolderBit = 0x10;
// Catalog indexes are 16-bit; a negative one would name the folder itself.
constexpr int kLastIndex = 32767;

Ptr allocateBuffer(Size size) {
    return gCopyBufferAllocator ? gCopyBufferAllocator(size) : NewPtr(size);
}

} // namespace

Ptr (*gCopyBufferAllocator)(Size size) = nullptr;

UInt32 ForkBlocks(UInt32 logicalLength) {
    return (logicalLength >> 9) + ((logicalLength & 0x1FF) ? 1 : 0);
}

UInt32 AllocBlocks(UInt32 blocks, UInt32 blocksPerAllocBlock) {
    return blocks / blocksPerAllocBlock + ((blocks % blocksPerAllocBlock) ? 1 : 0);
}

namespace {

UInt32 addFork(PreflightGlobals* g, UInt32 logicalLength) {
    g->forkBlocks = ForkBlocks(logicalLength);
    UInt32 blocks = AllocBlocks(g->forkBlocks, g->blocksPerAllocBlock);
    g->allocBlocksNeeded += blocks;
    return blocks;
}

// Every item with Finder information, a comment or a resource fork carries a sidecar on
// disk, which holds the resource fork. The File Manager gives its length as the physical
// length of the resource fork, in folder records too.
UInt32 sidecarBlocks(const CInfoPBRec& pb, UInt32 blocksPerAllocBlock) {
    return AllocBlocks(ForkBlocks(pb.hFileInfo.ioFlRPyLen), blocksPerAllocBlock);
}

// A copied folder's sidecar is written twice (comment, then attributes), and the second
// write needs room beside the first until it takes its place.
UInt32 folderSidecarBlocks(SInt16 vol, long dirID, UInt32 blocksPerAllocBlock) {
    CInfoPBRec pb;
    Str63 name;
    std::memset(&pb, 0, sizeof pb);
    pb.dirInfo.ioNamePtr = name;
    pb.dirInfo.ioVRefNum = vol;
    pb.dirInfo.ioFDirIndex = -1;
    pb.dirInfo.ioDrDirID = dirID;
    if (PBGetCatInfoSync(&pb) != noErr)
        return 0;
    return sidecarBlocks(pb, blocksPerAllocBlock);
}

} // namespace

void GetLevelSize(long dirID, PreflightGlobals* g) {
    for (int index = 1; index <= kLastIndex; ++index) {
        g->catInfo.dirInfo.ioFDirIndex = SInt16(index);
        g->catInfo.dirInfo.ioDrDirID = dirID;
        g->result = PBGetCatInfoSync(&g->catInfo);
        if (g->result != noErr)
            return;
        UInt32 sidecar = sidecarBlocks(g->catInfo, g->blocksPerAllocBlock);
        if (g->catInfo.hFileInfo.ioFlAttrib & kFolderBit) {
            GetLevelSize(g->catInfo.dirInfo.ioDrDirID, g);
            g->result = noErr;
            g->allocBlocksNeeded += 2 * sidecar;
        } else {
            addFork(g, g->catInfo.hFileInfo.ioFlLgLen);
            UInt32 fork = addFork(g, g->catInfo.hFileInfo.ioFlRLgLen);
            // The fork is counted already; the rest of its sidecar is not.
            if (sidecar > fork)
                g->allocBlocksNeeded += sidecar - fork;
        }
    }
}

namespace {

// The room test. When merging, the destination folder's own sidecar is rewritten with the
// source folder's comment and attributes added to it.
OSErr preflightSpace(SInt16 srcVol, long srcDir, SInt16 dstVol, long mergeDir, Boolean* spaceOK) {
    XVolumeParam pb;
    std::memset(&pb, 0, sizeof pb);
    OSErr err = XGetVolumeInfoNoName(nullptr, dstVol, &pb);
    if (err != noErr)
        return err;

    PreflightGlobals g;
    std::memset(&g, 0, sizeof g);
    g.blocksPerAllocBlock = UInt32(pb.ioVAlBlkSiz) >> 9;
    if (g.blocksPerAllocBlock == 0)
        g.blocksPerAllocBlock = 1;
    g.allocBlocksNeeded = 0;
    // Volumes with more than 2 TB free would wrap a 32-bit count of 512-byte blocks.
    UInt64 freeBlocks = UInt64(pb.ioVFreeBytes) >> 9;
    g.catInfo.dirInfo.ioNamePtr = g.itemName;
    g.catInfo.dirInfo.ioVRefNum = srcVol;

    GetLevelSize(srcDir, &g);
    UInt64 needed = UInt64(g.allocBlocksNeeded) +
                    2 * UInt64(folderSidecarBlocks(srcVol, srcDir, g.blocksPerAllocBlock));
    if (mergeDir != 0)
        needed += folderSidecarBlocks(dstVol, mergeDir, g.blocksPerAllocBlock);

    *spaceOK = needed * g.blocksPerAllocBlock <= freeBlocks;
    return noErr;
}

// A copied folder keeps the source folder's permission bits, without set-ID bits, whatever
// the umask.
OSErr copyPermissions(SInt16 srcVol, long srcDir, SInt16 dstVol, long dstDir) {
    FSSpec spec;
    FSRef src, dst;
    FSCatalogInfo from, to;
    OSErr err = FSMakeFSSpec(srcVol, srcDir, nullptr, &spec);
    if (err == noErr)
        err = FSpMakeFSRef(&spec, &src);
    if (err == noErr)
        err = FSMakeFSSpec(dstVol, dstDir, nullptr, &spec);
    if (err == noErr)
        err = FSpMakeFSRef(&spec, &dst);
    if (err == noErr)
        err = FSGetCatalogInfo(&src, kFSCatInfoPermissions, &from, nullptr, nullptr, nullptr);
    if (err == noErr)
        err = FSGetCatalogInfo(&dst, kFSCatInfoPermissions, &to, nullptr, nullptr, nullptr);
    if (err != noErr)
        return err;
    to.permissions[2] = (to.permissions[2] & ~0xFFFFu) | (from.permissions[2] & 01777);
    return FSSetCatalogInfo(&dst, kFSCatInfoPermissions, &to);
}

} // namespace

OSErr PreflightDirectoryCopySpace(SInt16 srcVol, long srcDir, SInt16 dstVol, Boolean* spaceOK) {
    return preflightSpace(srcVol, srcDir, dstVol, 0, spaceOK);
}

void CopyLevel(long srcDirID, long dstDirID, EnumerateGlobals* g) {
    int index = 1;
    do {
        if (index > kLastIndex) {
            // More items than the catalog can count: fail rather than copy part of them.
            g->result = dirFulErr;
            g->stop = true;
            return;
        }
        g->catInfo.dirInfo.ioFDirIndex = SInt16(index);
        g->catInfo.dirInfo.ioDrDirID = srcDirID;
        g->result = PBGetCatInfoSync(&g->catInfo);
        if (g->result != noErr) {
            if (g->result != fnfErr)
                g->stop = true;
            return;
        }
        if (g->catInfo.hFileInfo.ioFlAttrib & kFolderBit) {
            long srcSubDir = g->catInfo.dirInfo.ioDrDirID;
            long newDir = 0;
            g->result = DirCreate(g->dstVol, dstDirID, g->itemName, &newDir);
            if (g->result == noErr) {
                CopyLevel(srcSubDir, newDir, g);
                SInt16 srcVol = g->catInfo.dirInfo.ioVRefNum;
                if (!g->stop) {
                    g->result = copyPermissions(srcVol, srcSubDir, g->dstVol, newDir);
                    g->stop = g->result != noErr;
                }
                if (!g->stop) {
                    (void)DTCopyComment(srcVol, srcSubDir, nullptr, g->dstVol, newDir, nullptr);
                    g->result = CopyFileMgrAttributes(srcVol, srcSubDir, nullptr, g->dstVol, newDir,
                                                      nullptr, true);
                    if (g->result != noErr)
                        g->stop = true;
                }
            } else {
                g->stop = true;
            }
            if (!g->stop)
                g->result = noErr;
        } else {
            g->result = FileCopy(g->catInfo.hFileInfo.ioVRefNum, g->catInfo.hFileInfo.ioFlParID,
                                 g->itemName, g->dstVol, dstDirID, nullptr, nullptr, g->buffer,
                                 g->bufferSize, false);
            if (g->result != noErr)
                g->stop = true;
        }
        ++index;
    } while (g->result == noErr && !g->stop);
}

OSErr DirectoryCopy(SInt16 srcVol, long srcDir, ConstStr255Param srcName, SInt16 dstVol,
                    long dstDir, ConstStr255Param dstName, ConstStr255Param copyName, void* buffer,
                    SInt32 bufferSize, Boolean preflight, CopyErrProcPtr errorHandler) {
    return FilteredDirectoryCopy(srcVol, srcDir, srcName, dstVol, dstDir, dstName, copyName, buffer,
                                 bufferSize, preflight, errorHandler, nullptr);
}

OSErr FilteredDirectoryCopy(SInt16 srcVol, long srcDir, ConstStr255Param srcName, SInt16 dstVol,
                            long dstDir, ConstStr255Param dstName, ConstStr255Param copyName,
                            void* buffer, SInt32 bufferSize, Boolean preflight,
                            CopyErrProcPtr errorHandler, CopyFilterProcPtr filter) {
    // The installer copies every item and stops at the first failure; a caller that asks
    // for anything else is told so rather than silently ignored.
    if (errorHandler != nullptr || filter != nullptr)
        return paramErr;

    // The new folder's name comes from the package's settings: it must stay one name in the
    // destination folder, never a path that climbs out of it.
    if (copyName != nullptr &&
        (copyName[0] == 0 || std::memchr(copyName + 1, ':', copyName[0]) != nullptr))
        return bdNamErr;

    // A buffer of the caller's is used as given; otherwise the copy makes its own.
    Ptr ownBuffer = nullptr;
    if (buffer == nullptr || bufferSize < kSmallBuffer) {
        ownBuffer = allocateBuffer(kBigBuffer);
        bufferSize = kBigBuffer;
        if (ownBuffer == nullptr) {
            ownBuffer = allocateBuffer(kSmallBuffer);
            bufferSize = kSmallBuffer;
        }
        if (ownBuffer == nullptr)
            return memFullErr;
        buffer = ownBuffer;
    }
    auto finish = [&](OSErr err) {
        if (ownBuffer != nullptr)
            DisposePtr(ownBuffer);
        return err;
    };

    long id = 0;
    Boolean isFolder = false;
    OSErr err = GetDirectoryID(srcVol, srcDir, srcName, &id, &isFolder);
    if (err != noErr)
        return finish(err);
    if (!isFolder)
        return finish(dirNFErr);
    srcDir = id;

    err = GetDirectoryID(dstVol, dstDir, dstName, &id, &isFolder);
    if (err != noErr)
        return finish(err);
    if (!isFolder)
        return finish(dirNFErr);
    dstDir = id;

    short realVol = 0;
    err = DetermineVRefNum(srcName, srcVol, &realVol);
    if (err != noErr)
        return finish(err);
    srcVol = realVol;
    err = DetermineVRefNum(dstName, dstVol, &realVol);
    if (err != noErr)
        return finish(err);
    dstVol = realVol;

    if (preflight) {
        Boolean spaceOK = false;
        err = preflightSpace(srcVol, srcDir, dstVol, copyName ? 0 : dstDir, &spaceOK);
        if (err != noErr)
            return finish(err);
        if (!spaceOK)
            return finish(dskFulErr);
    }

    Str63 srcDirName;
    err = GetDirName(srcVol, srcDir, srcDirName);
    if (err != noErr)
        return finish(err);

    long target = dstDir;
    if (copyName != nullptr) {
        long newDir = 0;
        err = DirCreate(dstVol, dstDir, copyName, &newDir);
        if (err != noErr)
            return finish(err);
        target = newDir;
    }

    EnumerateGlobals g;
    std::memset(&g, 0, sizeof g);
    g.buffer = static_cast<Ptr>(buffer);
    g.bufferSize = bufferSize;
    g.stop = false;
    g.dstVol = dstVol;
    g.catInfo.dirInfo.ioNamePtr = g.itemName;
    g.catInfo.dirInfo.ioVRefNum = srcVol;
    CopyLevel(srcDir, target, &g);
    if (g.stop)
        return finish(g.result);
    // A merge leaves the destination folder's own permissions alone.
    if (copyName != nullptr && (err = copyPermissions(srcVol, srcDir, dstVol, target)) != noErr)
        return finish(err);

    (void)DTCopyComment(srcVol, srcDir, nullptr, dstVol, target, nullptr);
    return finish(CopyFileMgrAttributes(srcVol, srcDir, nullptr, dstVol, target, nullptr, true));
}
