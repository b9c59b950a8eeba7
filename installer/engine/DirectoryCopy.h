// Copies a folder tree, or merges a folder's contents into another folder, on the File
// Manager's catalog: both forks and Finder information of every file, and the comments and
// attributes of the folders. The room is counted before anything is written and the first
// failure ends the copy.
#pragma once

#include <Files.h>
#include <MacTypes.h>

struct EnumerateGlobals {
    Ptr buffer;
    SInt32 bufferSize;
    OSErr result;
    Boolean stop;
    SInt16 dstVol;
    Str63 itemName;
    CInfoPBRec catInfo;
};

struct PreflightGlobals {
    OSErr result;
    Str63 itemName;
    CInfoPBRec catInfo;
    UInt32 blocksPerAllocBlock;
    UInt32 allocBlocksNeeded;
    UInt32 forkBlocks;
};

// Called for each failing step; the copy goes on only when it returns false.
typedef Boolean (*CopyErrProcPtr)(OSErr error, short failedOperation, short srcVRefNum,
                                  long srcDirID, ConstStr255Param srcName, short dstVRefNum,
                                  long dstDirID, ConstStr255Param dstName);
// Called for each item before it is copied; true leaves the item out.
typedef Boolean (*CopyFilterProcPtr)(const CInfoPBRec* item);

// With `copyName` the source's contents go into a new folder of that name inside the
// destination; without it they are merged into the destination folder itself.
OSErr DirectoryCopy(SInt16 srcVol, long srcDir, ConstStr255Param srcName, SInt16 dstVol,
                    long dstDir, ConstStr255Param dstName, ConstStr255Param copyName, void* buffer,
                    SInt32 bufferSize, Boolean preflight, CopyErrProcPtr errorHandler);

OSErr FilteredDirectoryCopy(SInt16 srcVol, long srcDir, ConstStr255Param srcName, SInt16 dstVol,
                            long dstDir, ConstStr255Param dstName, ConstStr255Param copyName,
                            void* buffer, SInt32 bufferSize, Boolean preflight,
                            CopyErrProcPtr errorHandler, CopyFilterProcPtr filter);

// Whether the destination volume has room for every fork of the source tree and for the
// sidecars that carry them and the items' Finder information and comments (a folder's
// twice, as it is written twice; the top folder's included).
OSErr PreflightDirectoryCopySpace(SInt16 srcVol, long srcDir, SInt16 dstVol, Boolean* spaceOK);

// Adds the allocation blocks of one folder level, and of the levels below it, to the total:
// both forks of every file and, beside them, what the items' sidecars take beyond the fork.
void GetLevelSize(long dirID, PreflightGlobals* g);

// Copies one folder level, and the levels below it, into `dstDirID`. New folders get the
// source folders' full names and permission bits.
void CopyLevel(long srcDirID, long dstDirID, EnumerateGlobals* g);

// Takes the place of NewPtr for the copy buffer when set, so that tests can refuse it.
extern Ptr (*gCopyBufferAllocator)(Size size);

// 512-byte blocks of a fork of that logical length, rounded up.
UInt32 ForkBlocks(UInt32 logicalLength);
// Allocation blocks that hold that many 512-byte blocks, rounded up; blocksPerAllocBlock > 0.
UInt32 AllocBlocks(UInt32 blocks, UInt32 blocksPerAllocBlock);
