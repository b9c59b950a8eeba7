/*
 * Copies one file or symbolic link to a new name: its data or link target first, then what the
 * fork store keeps for it, then, for a link, its dates. FileCopy resolves both ends and makes its
 * checks under the catalog lock before it creates anything, then hands over to copyLink or
 * copyFile. Both tell through `created` whether the new name is their own work, and that flag
 * decides whether a later failure may delete it.
 */
#include <FileCopy.h>

#include <Catalog.h>
#include <FileMeta.h>
#include <MacMemory.h>
#include <MoreFilesExtras.h>
#include <PosixIO.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using catalog::Item;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr size_t kOwnBuffer = 64 * 1024;

// Rounds up to whole blocks: with 4096-byte blocks, 4096 bytes take 1 and 4097 take 2. Zero bytes
// take none; blockSize must not be 0.
UInt64 blocks(UInt64 bytes, UInt32 blockSize) {
    return (bytes + blockSize - 1) / blockSize;
}

// Rounds each fork up by itself: with 4096-byte blocks, 5000 data bytes and 100 fork bytes need 2
// + 1 blocks, 12288 bytes.
OSErr room(const Item& dst, UInt64 dataBytes, UInt64 forkBytes) {
    XVolumeParam pb{};
    if (OSErr err = XGetVolumeInfoNoName(nullptr, catalog::vRefNumOf(dst.vol), &pb))
        return err;
    // A volume that reports block size 0 is counted in 512-byte blocks, which also keeps blocks()
    // from dividing by zero.
    UInt32 block = pb.ioVAlBlkSiz ? pb.ioVAlBlkSiz : 512;
    UInt64 need = (blocks(dataBytes, block) + blocks(forkBytes, block)) * block;
    return need <= pb.ioVFreeBytes ? OSErr(noErr) : OSErr(dskFulErr);
}

// Moves the data in the kernel where it can, else through the buffer.
OSErr copyData(int in, int out, UInt64 size, char* buffer, size_t bufferSize) {
    UInt64 done = 0;
    bool kernel = true;
    while (kernel && done < size) {
        ssize_t n = copy_file_range(in, nullptr, out, nullptr, size_t(size - done), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // These errors are taken to mean that the kernel cannot copy between this pair, not
            // that the copy has failed. What it has moved so far stays, and the buffered loop goes
            // on from `done`.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                errno == EBADF || errno == EPERM) {
                kernel = false;
                break;
            }
            return catalog::fromErrno(errno);
        }
        if (n == 0)
            break; // the file shrank while it was copied
        done += UInt64(n);
    }
    if (kernel)
        return noErr;
    // With null offsets, copy_file_range moves the descriptors' own positions. Both are set to
    // `done` here so that the loop starts right after the last byte the kernel copied.
    if (lseek(in, off_t(done), SEEK_SET) < 0 || lseek(out, off_t(done), SEEK_SET) < 0)
        return ioErr;
    // Declared outside the `if` because `buffer` may point into it until the function returns.
    std::vector<char> own;
    if (!buffer || bufferSize == 0) {
        own.resize(kOwnBuffer);
        buffer = own.data();
        bufferSize = own.size();
    }
    while (true) {
        ssize_t n = read(in, buffer, bufferSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return catalog::fromErrno(errno);
        if (n == 0)
            return noErr;
        support::IoResult put = support::writeAll(out, buffer, size_t(n));
        if (put != support::IoResult::ok)
            return put == support::IoResult::failed ? catalog::fromErrno(errno) : OSErr(ioErr);
    }
}

OSErr copyLink(const Item& src, const Item& dst, bool& created) {
    // One spare byte is for the terminator, which readlinkat does not write, the other shows a
    // target that has grown. For a recorded size of 10 the call may read 11 bytes, and getting all
    // 11 is refused as possibly cut short.
    std::vector<char> target(size_t(src.st.st_size) + 2);
    ssize_t n = readlinkat(src.parent->fd, src.disk.c_str(), target.data(), target.size() - 1);
    if (n < 0 || size_t(n) >= target.size() - 1)
        return n < 0 ? catalog::fromErrno(errno) : OSErr(ioErr);
    target[size_t(n)] = 0;
    if (symlinkat(target.data(), dst.parent->fd, dst.disk.c_str()) != 0)
        return catalog::fromErrno(errno);
    created = true;
    return noErr;
}

OSErr copyFile(const Item& src, const Item& dst, char* buffer, size_t bufferSize, bool& created) {
    // O_NONBLOCK keeps the open from hanging should the name now be a FIFO, and O_NOFOLLOW refuses
    // a link. The type is then checked on the open file, not on the name.
    int in =
        openat(src.parent->fd, src.disk.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return catalog::fromErrno(errno);
    catalog::Fd inHolder(in);
    struct stat st;
    if (fstat(in, &st) != 0)
        return ioErr;
    if (!S_ISREG(st.st_mode))
        return notAFileErr;
    // The copy belongs to whoever makes it and keeps the source's permission bits whatever
    // the umask; set-ID bits are not carried over.
    int out = openat(dst.parent->fd, dst.disk.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return catalog::fromErrno(errno);
    // O_EXCL has made sure that the file is new, so from here on the caller may delete it after a
    // failure.
    created = true;
    catalog::Fd outHolder(out);
    // The mask keeps the sticky bit and the nine permission bits: 04755 becomes 0755.
    if (fchmod(out, st.st_mode & 01777) != 0)
        return catalog::fromErrno(errno);
    if (OSErr err = copyData(in, out, UInt64(st.st_size), buffer, bufferSize))
        return err;
    // Set after the data, since writing would change the modification date again. `st` was taken
    // before the first read, so the access date is the one from before the copy.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out, times) != 0)
        return catalog::fromErrno(errno);
    // Closed by hand because close can still report a failed write. The holder then gives up the
    // descriptor, so that it is not closed twice.
    if (close(out) != 0) {
        outHolder.fd = -1;
        return catalog::fromErrno(errno);
    }
    outHolder.fd = -1;
    return noErr;
}

} // namespace

OSErr FileCopy(short srcVRefNum, long srcDirID, ConstStr255Param srcName, short dstVRefNum,
               long dstDirID, ConstStr255Param dstPathname, ConstStr255Param copyName,
               void* copyBufferPtr, long copyBufferSize, Boolean preflight) {
    // Held for the whole copy. It has to be recursive, since room() takes it again by way of
    // DetermineVRefNum.
    Guard g(catalog::lock());
    Item src;
    if (OSErr err = catalog::resolve(srcVRefNum, SInt32(srcDirID), srcName, src, true))
        return err;
    if (src.isDir())
        return notAFileErr;
    Item folder;
    if (OSErr err = catalog::resolve(dstVRefNum, SInt32(dstDirID), dstPathname, folder, true))
        return err;
    if (!folder.isDir())
        return dirNFErr;

    Item dst;
    OSErr err;
    if (copyName && copyName[0])
        err = catalog::resolve(catalog::vRefNumOf(folder.vol), folder.id, copyName, dst, false);
    else
        err = catalog::child(folder.vol, folder.id, src.disk, dst); // the name as it lies on disk
    if (err)
        return err;
    if (dst.exists)
        return dupFNErr;
    if (forks::store().isStorageName(dst.disk))
        return bdNamErr;

    // Read even without preflight, so that unreadable metadata stops the copy before anything is
    // created.
    forks::Metadata meta;
    if ((err = filemeta::read(src, meta, false)))
        return err;
    if (preflight &&
        (err = room(folder, src.isLink() ? 0 : UInt64(src.st.st_size), meta.resourceForkLength)))
        return err;

    bool created = false;
    err = src.isLink() ? copyLink(src, dst, created)
                       : copyFile(src, dst, static_cast<char*>(copyBufferPtr),
                                  copyBufferSize > 0 ? size_t(copyBufferSize) : 0, created);
    catalog::changed(dst.vol, dst.parID);
    // Nothing was made here, so a file that now has the name belongs to someone else and must not
    // reach the clean-up below.
    if (!created)
        return err;
    if (!err)
        err = forks::store().copy(src.place(), dst.place());
    if (!err && src.isLink()) {
        // copyFile has already dated a regular file. AT_SYMLINK_NOFOLLOW dates the link itself,
        // not its target.
        struct timespec times[2] = {src.st.st_atim, src.st.st_mtim};
        if (utimensat(dst.parent->fd, dst.disk.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
            err = catalog::fromErrno(errno);
    }
    if (err) {
        unlinkat(dst.parent->fd, dst.disk.c_str(), 0);
        forks::store().remove(dst.place());
    }
    return err;
}
