/*
 * Translates host errno values into Mac result codes by a linear search through a fixed table.
 */
#include "ErrnoMap.h"

#include <Files.h>
#include <MacMemory.h>

#include <cerrno>

namespace errnomap {

namespace {

struct Entry {
    int error;
    OSErr code;
};

// Several host errors may share one code, so the mapping cannot be reversed.
constexpr Entry kTable[] = {
    {0, noErr},
    {ENOENT, fnfErr},
    {EEXIST, dupFNErr},
    {ENOTDIR, dirNFErr},
    {ENOSPC, dskFulErr},
    {EDQUOT, dskFulErr},
    {EFBIG, dskFulErr},
    {EACCES, afpAccessDenied},
    {EPERM, afpAccessDenied},
    {EROFS, wPrErr},
    {ENAMETOOLONG, bdNamErr},
    {ELOOP, permErr},
    {ENOTEMPTY, fBsyErr},
    {EBUSY, fBsyErr},
    {ETXTBSY, fBsyErr},
    {EISDIR, notAFileErr},
    {ENOMEM, memFullErr},
    {EMFILE, tmfoErr},
    {ENFILE, tmfoErr},
    {EINVAL, paramErr},
};

} // namespace

// An error without a row, such as EIO, becomes ioErr.
OSErr toOSErr(int error) {
    for (const Entry& e : kTable)
        if (e.error == error)
            return e.code;
    return ioErr;
}

} // namespace errnomap
