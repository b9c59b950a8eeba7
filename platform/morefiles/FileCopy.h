// Single-file copy with both forks, Finder information, dates and comment.
#pragma once

#include <Files.h>
#include <MacTypes.h>

// Copies the file (srcVRefNum, srcDirID, srcName) into the folder named by dstPathname
// relative to (dstVRefNum, dstDirID) (the folder dstDirID itself when nil), under copyName
// or, when nil, its own name. dupFNErr when that name is taken; with preflight, dskFulErr
// when the destination volume lacks room. A symbolic link is copied as a link. A copy that
// fails part way is removed. The buffer (nil: one of its own) serves when the kernel
// cannot copy the data itself.
OSErr FileCopy(short srcVRefNum, long srcDirID, ConstStr255Param srcName, short dstVRefNum,
               long dstDirID, ConstStr255Param dstPathname, ConstStr255Param copyName,
               void* copyBufferPtr, long copyBufferSize, Boolean preflight);
