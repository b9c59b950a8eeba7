// The catalog record's two views must overlay field for field, as callers write through
// one and read through the other.
#include <Files.h>

#include <cstddef>

#define SAME_OFFSET(a, b) static_assert(offsetof(HFileInfo, a) == offsetof(DirInfo, b), #a)
SAME_OFFSET(ioNamePtr, ioNamePtr);
SAME_OFFSET(ioVRefNum, ioVRefNum);
SAME_OFFSET(ioFDirIndex, ioFDirIndex);
SAME_OFFSET(ioFlAttrib, ioFlAttrib);
SAME_OFFSET(ioFlFndrInfo, ioDrUsrWds);
SAME_OFFSET(ioDirID, ioDrDirID);
SAME_OFFSET(ioFlCrDat, ioDrCrDat);
SAME_OFFSET(ioFlMdDat, ioDrMdDat);
SAME_OFFSET(ioFlBkDat, ioDrBkDat);
SAME_OFFSET(ioFlXFndrInfo, ioDrFndrInfo);
SAME_OFFSET(ioFlParID, ioDrParID);
#undef SAME_OFFSET
// A folder's record carries its sidecar's length where a file's has ioFlRPyLen, inside the
// folder view's filler.
static_assert(offsetof(HFileInfo, ioFlRPyLen) >= offsetof(DirInfo, filler3) &&
              offsetof(HFileInfo, ioFlRPyLen) + 4 <= offsetof(DirInfo, ioDrCrDat));
static_assert(sizeof(FInfo) == 16 && sizeof(FXInfo) == 16 && sizeof(DInfo) == 16 &&
              sizeof(DXInfo) == 16);
