// Data forks: opening, reading, writing, their length and their mark.
#include <Files.h>

#include "FilesCall.h"

#include <PosixIO.h>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using catalog::Item;
using files::Guard;
using files::ItemCall;
using files::Need;

namespace {

// One open data fork. The entry owns fd from FSpOpenDF until FSClose. The two flags let calls
// refuse a transfer before it reaches the kernel, and vol, parID and disk are what isOpen
// compares.
struct OpenFork {
    int fd;
    bool canRead;
    bool canWrite;
    catalog::Volume* vol;
    SInt32 parID;
    std::string disk;
};

// Keyed by reference number. A map keeps an entry's address steady while other entries come and
// go, so a pointer from fork() holds until that entry is erased.
std::map<short, OpenFork>& openForks() {
    static std::map<short, OpenFork> forks;
    return forks;
}

OpenFork* fork(short refNum) {
    auto it = openForks().find(refNum);
    return it == openForks().end() ? nullptr : &it->second;
}

// Runs `body` on the fork that refNum names, under the catalog lock; rfNumErr when it names
// none.
template <class Body> OSErr withFork(short refNum, Body&& body) {
    // Held until the body returns, so another thread's FSClose cannot close the descriptor in the
    // middle of a transfer.
    Guard g(catalog::lock());
    OpenFork* f = fork(refNum);
    return f ? body(*f) : OSErr(rfNumErr);
}

// A transfer's count and buffer: a count that is there and not negative, and a buffer
// whenever there is something to move.
bool validTransfer(const long* count, const void* buffPtr) {
    // A count of 0 passes with a nil buffer; 5 with a nil buffer fails, and so does -1.
    return count && *count >= 0 && (*count == 0 || buffPtr);
}

} // namespace

// Matches by volume, folder ID and disk name, not by inode, so a second hard link to an open file
// does not count as open. It takes no lock itself; the caller must hold the catalog lock.
bool files::isOpen(const Item& item) {
    for (auto& [ref, f] : openForks())
        if (f.vol == item.vol && f.parID == item.parID && f.disk == item.disk)
            return true;
    return false;
}

OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, short* refNum) {
    ItemCall call;
    if (!refNum)
        return paramErr;
    if (OSErr err = call.find(spec, Need::fileMetadata))
        return err;
    const Item& item = call.item;
    const bool locked = call.meta.locked;
    // fsCurPerm is left out on purpose: on a locked file it settles for reading instead of failing
    // with permErr.
    bool wantWrite =
        permission == fsWrPerm || permission == fsRdWrPerm || permission == fsRdWrShPerm;
    if (wantWrite && locked)
        return permErr;
    // Non-blocking, so that a FIFO cannot hang the open; writing never follows a link.
    auto openAs = [&](int flags) {
        return openat(item.parent->fd, item.disk.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    };
    int fd = -1;
    bool canRead = true, canWrite = false;
    switch (permission) {
    case fsRdPerm:
        fd = openAs(O_RDONLY);
        break;
    case fsWrPerm:
        fd = openAs(O_WRONLY | O_NOFOLLOW);
        canRead = false;
        canWrite = true;
        break;
    case fsRdWrPerm:
    case fsRdWrShPerm:
        fd = openAs(O_RDWR | O_NOFOLLOW);
        canWrite = true;
        break;
    case fsCurPerm:
        // An unlocked file is tried for reading and writing first. If that fails, for instance on
        // a file without write permission or on a link, the read-only open below takes over and
        // canWrite stays false.
        if (!locked) {
            fd = openAs(O_RDWR | O_NOFOLLOW);
            canWrite = fd >= 0;
        }
        if (fd < 0)
            fd = openAs(O_RDONLY);
        break;
    default:
        return paramErr;
    }
    if (fd < 0)
        return catalog::fromErrno(errno);
    // The check is made on the descriptor, so it judges what was really opened. A directory opens
    // without error under O_RDONLY and has to be caught here.
    struct stat st;
    if (fstat(fd, &st) != 0) {
        OSErr err = catalog::fromErrno(errno);
        close(fd);
        return err;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return S_ISDIR(st.st_mode) ? notAFileErr : paramErr;
    }
    // Non-blocking mode was wanted for the open alone; later reads and writes use the ordinary
    // mode.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Takes the lowest free number from 1: with 1 and 3 open, the next is 2. Numbers are therefore
    // reused soon after FSClose.
    short ref = 1;
    while (openForks().count(ref))
        ++ref;
    // With 1 to 32767 all taken, the increment wraps to -32768. That is not in the table, so the
    // loop ends and the case is caught here.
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
    return withFork(refNum, [&](OpenFork& f) -> OSErr {
        // The result is kept first because erase destroys the entry that f refers to. The number
        // is given up even when close reports an error.
        int rc = close(f.fd);
        openForks().erase(refNum);
        return rc == 0 ? OSErr(noErr) : OSErr(ioErr);
    });
}

OSErr FSRead(short refNum, long* count, void* buffPtr) {
    return withFork(refNum, [&](OpenFork& f) -> OSErr {
        if (!validTransfer(count, buffPtr))
            return paramErr;
        if (!f.canRead)
            return permErr;
        size_t got = 0;
        support::IoResult r = support::readAll(f.fd, buffPtr, size_t(*count), -1, &got);
        *count = long(got);
        // The count is stored before the result is judged, so a short read reports both: asking
        // for 100 bytes with 40 left gives a count of 40 and eofErr.
        if (r == support::IoResult::ended)
            return eofErr;
        return r == support::IoResult::ok ? OSErr(noErr) : OSErr(ioErr);
    });
}

OSErr FSWrite(short refNum, long* count, const void* buffPtr) {
    return withFork(refNum, [&](OpenFork& f) -> OSErr {
        if (!validTransfer(count, buffPtr))
            return paramErr;
        if (!f.canWrite)
            return wrPermErr;
        size_t done = 0;
        support::IoResult r = support::writeAll(f.fd, buffPtr, size_t(*count), -1, &done);
        *count = long(done);
        // errno is consulted only for an outright failure; other incomplete results become ioErr.
        // The count already holds what was written.
        if (r == support::IoResult::failed)
            return catalog::fromErrno(errno);
        return r == support::IoResult::ok ? OSErr(noErr) : OSErr(ioErr);
    });
}

OSErr GetEOF(short refNum, long* logEOF) {
    return withFork(refNum, [&](OpenFork& f) -> OSErr {
        struct stat st;
        if (!logEOF || fstat(f.fd, &st) != 0)
            return paramErr;
        *logEOF = long(st.st_size);
        return noErr;
    });
}

OSErr SetEOF(short refNum, long logEOF) {
    return withFork(refNum, [&](OpenFork& f) -> OSErr {
        if (logEOF < 0)
            return paramErr;
        if (!f.canWrite)
            return wrPermErr;
        // Growing the fork this way fills the new part with zeros.
        if (ftruncate(f.fd, off_t(logEOF)) != 0)
            return catalog::fromErrno(errno);
        return noErr;
    });
}

OSErr GetFPos(short refNum, long* filePos) {
    // The mark is the descriptor's own offset in the kernel. OpenFork holds no copy, so there is
    // nothing to keep in step.
    return withFork(refNum, [&](OpenFork& f) -> OSErr {
        if (!filePos)
            return paramErr;
        *filePos = long(lseek(f.fd, 0, SEEK_CUR));
        return noErr;
    });
}

OSErr SetFPos(short refNum, short posMode, long posOff) {
    return withFork(refNum, [&](OpenFork& f) -> OSErr {
        struct stat st;
        if (fstat(f.fd, &st) != 0)
            return ioErr;
        long long mark = lseek(f.fd, 0, SEEK_CUR);
        long long target;
        switch (posMode) {
        // posOff is ignored in this mode and the mark stays put.
        case fsAtMark:
            return noErr;
        case fsFromStart:
            target = posOff;
            break;
        case fsFromLEOF:
            // With 100 bytes in the fork, an offset of -10 gives 90. An offset of 10 gives 110,
            // which ends below with the mark at 100 and eofErr.
            target = (long long)st.st_size + posOff;
            break;
        case fsFromMark:
            target = mark + posOff;
            break;
        default:
            return paramErr;
        }
        // A target before the start leaves the mark where it was, unlike one past the end, which
        // moves it to the end.
        if (target < 0)
            return posErr;
        if (target > st.st_size) {
            lseek(f.fd, st.st_size, SEEK_SET);
            return eofErr;
        }
        lseek(f.fd, off_t(target), SEEK_SET);
        return noErr;
    });
}
