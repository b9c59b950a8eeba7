// The AppleDouble sidecar storage: "._name" beside each item, "._." inside a volume root.
#include "AppleDouble.h"
#include "ErrnoMap.h"
#include "FileNames.h"
#include "ForkStore.h"

#include <BigEndian.h>
#include <Files.h>
#include <PosixIO.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forks {

// Decides whether a sidecar is needed at all: write() removes it when this is true. The fork's
// length is tested as well as its bytes, so a fork that exists but was not loaded still counts.
bool Metadata::empty() const {
    for (uint8_t b : finderInfo)
        if (b)
            return false;
    return finderInfoTail.empty() && resourceForkLength == 0 && resourceFork.empty() &&
           comment.empty() && !hasCreateDate && backupDate == 0 && !locked && kept.empty();
}

namespace {

// Sidecar dates count signed seconds from 2000; the File Manager's from 1904.
constexpr UInt32 kFrom2000To1904 = 3029529600u;
// Stands for "no date" in a sidecar; in Metadata that is hasCreateDate being false or backupDate
// being 0.
constexpr uint32_t kUnknownDate = 0x80000000u;
// Sidecars larger than this are refused rather than read into memory.
constexpr uint64_t kMaxRead = 64u << 20;

std::string sidecarName(const std::string& name) {
    return "._" + name;
}

// A failure's code; one that left no errno behind is an I/O error.
OSErr fromErrno(int e) {
    return e == 0 ? OSErr(ioErr) : errnomap::toOSErr(e);
}

// Opens an existing sidecar for reading; -1 with errno ENOENT when there is none. A
// sidecar that is a link or not a plain file is never read.
int openSidecar(const Place& item, struct stat& st) {
    // O_NONBLOCK keeps the open from hanging on a FIFO, which the fstat check below then turns
    // away. With O_NOFOLLOW a link fails with ELOOP.
    int fd = openat(item.dirfd, sidecarName(item.name).c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP) {
        // Not one of ours: a link is never read through, and a write replaces it.
        std::fprintf(stderr, "toolbox: ignoring the link \"._%s\"\n", item.name.c_str());
        errno = ENOENT;
    }
    if (fd < 0)
        return -1;
    // errno is set after close(), which could overwrite it.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    if (st.st_size == 0) { // holds nothing
        close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

void complain(const Place& item, const std::string& what) {
    std::fprintf(stderr, "toolbox: sidecar of \"%s\" unreadable: %s\n", item.name.c_str(),
                 what.c_str());
}

// Spreads the entries over the fields of `m`, which must be freshly reset: fields without an entry
// are not touched, and unknown entries are appended to `kept`.
void decode(const appledouble::File& file, Metadata& m) {
    m.present = true;
    for (const appledouble::Entry& e : file.entries) {
        switch (e.id) {
        case appledouble::kFinderInfo:
            // A shorter entry leaves the remaining bytes as they were, zero after read()'s reset.
            std::memcpy(m.finderInfo, e.data.data(), std::min<size_t>(32, e.data.size()));
            if (e.data.size() > 32) {
                m.finderInfoTail.assign(e.data.begin() + 32, e.data.end());
                // Attributes in the tail hold offsets from the start of the file, so the old
                // position must travel with them until serialise() corrects them.
                m.finderInfoAt = e.offset;
            }
            break;
        case appledouble::kResourceFork:
            m.resourceFork = e.data;
            m.resourceForkLength = e.data.size();
            break;
        case appledouble::kComment:
            m.comment.assign(e.data.begin(), e.data.end());
            break;
        case appledouble::kFileDates:
            // Twelve bytes reach through the third date, the last one used. The second, skipped
            // below, is not kept.
            if (e.data.size() >= 12) {
                support::BigEndianReader r(e.data.data(), e.data.size());
                uint32_t create = r.u32();
                r.skip(4);
                uint32_t backup = r.u32();
                if (create != kUnknownDate) {
                    m.hasCreateDate = true;
                    // Unsigned wraparound handles dates before 2000: a stored 0xFFFFFFFF, meaning
                    // -1, becomes 3029529599, one second before the 2000 mark.
                    m.createDate = create + kFrom2000To1904;
                }
                m.backupDate = backup == kUnknownDate ? 0 : backup + kFrom2000To1904;
            }
            break;
        case appledouble::kMacFileInfo:
            // The lock is the lowest bit of the entry's fourth byte, the low end of a big-endian
            // word.
            if (e.data.size() >= 4)
                m.locked = e.data[3] & 0x01;
            break;
        default:
            // Kept as raw bytes, so that rewriting the sidecar does not lose entries this code has
            // no use for.
            m.kept.push_back({e.id, e.data});
        }
    }
}

// The reverse of decode(). Fields at their default produce no entry. The fork is taken from its
// bytes and not from resourceForkLength, so a caller whose fork was not loaded must fetch it
// first, as write() does.
appledouble::File encode(const Metadata& m) {
    appledouble::File file;
    // A tail alone is enough to need the entry, even when all 32 leading bytes are zero.
    bool finder = !m.finderInfoTail.empty();
    for (uint8_t b : m.finderInfo)
        finder = finder || b;
    if (finder) {
        std::vector<uint8_t> fi(m.finderInfo, m.finderInfo + 32);
        fi.insert(fi.end(), m.finderInfoTail.begin(), m.finderInfoTail.end());
        file.set(appledouble::kFinderInfo, std::move(fi));
        // back() is the entry just set, as the file was empty before. Without a tail there are no
        // offsets to correct, and 0 tells serialise() so.
        file.entries.back().offset = m.finderInfoTail.empty() ? 0 : m.finderInfoAt;
    }
    if (!m.comment.empty())
        file.set(appledouble::kComment, std::vector<uint8_t>(m.comment.begin(), m.comment.end()));
    if (m.hasCreateDate || m.backupDate) {
        support::BigEndianWriter dates;
        // The subtraction undoes the one in decode() and wraps the same way for dates before 2000.
        dates.u32(m.hasCreateDate ? m.createDate - kFrom2000To1904 : kUnknownDate);
        dates.u32(kUnknownDate);
        dates.u32(m.backupDate ? m.backupDate - kFrom2000To1904 : kUnknownDate);
        dates.u32(kUnknownDate);
        file.set(appledouble::kFileDates, dates.take());
    }
    if (m.locked)
        file.set(appledouble::kMacFileInfo, {0, 0, 0, 0x01});
    // Entries that decode() put here have IDs it does not handle, so they do not replace those set
    // above.
    for (const Opaque& o : m.kept)
        file.set(o.tag, o.bytes);
    if (!m.resourceFork.empty())
        file.set(appledouble::kResourceFork, m.resourceFork);
    return file;
}

// A sidecar is as readable as its item and writable by its owner, whatever the umask.
mode_t sidecarMode(const Place& item) {
    struct stat st;
    // An item that is missing or is a link has no useful mode of its own, hence the default.
    if (fstatat(item.dirfd, item.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISLNK(st.st_mode))
        return 0644;
    // Execute bits and group or other write bits are dropped: 0755 gives 0644, and 0500 gives
    // 0600.
    return (st.st_mode & 0444) | 0200;
}

// Gives the sidecar being written its mode and its bytes; on failure `err` is its errno,
// or 0 for a write that took nothing, which leaves none.
bool fill(int fd, const Place& item, const std::vector<uint8_t>& bytes, int& err) {
    err = 0;
    // fchmod is not subject to the umask, unlike the mode given to openat.
    if (fchmod(fd, sidecarMode(item)) != 0) {
        err = errno;
        return false;
    }
    support::IoResult r = support::writeAll(fd, bytes.data(), bytes.size());
    if (r == support::IoResult::ok)
        return true;
    if (r == support::IoResult::failed)
        err = errno;
    return false;
}

// Writes `bytes` as the sidecar through a fresh hidden file renamed into place, so that a
// reader never sees half a sidecar and a link planted under the name is replaced, not
// followed.
OSErr replaceSidecar(const Place& item, const std::vector<uint8_t>& bytes) {
    // With the process ID this gives each write its own temporary name, for example "._#812-0"
    // then "._#812-1", also between threads. O_EXCL refuses a name that is already there.
    static std::atomic<unsigned> counter{0};
    char tmp[64];
    std::snprintf(tmp, sizeof tmp, "._#%d-%u", int(getpid()), counter++);
    int fd = openat(item.dirfd, tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fromErrno(errno);
    int err;
    bool ok = fill(fd, item, bytes, err);
    // close() can report a delayed write error, so it counts as a failure. It runs in either case,
    // but an error from fill() keeps its own code.
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // Both names are in the same directory, so the rename is a single atomic step on one file
    // system.
    if (ok && renameat(item.dirfd, tmp, item.dirfd, sidecarName(item.name).c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        // After a failure the temporary file is removed and the previous sidecar is still in
        // place.
        unlinkat(item.dirfd, tmp, 0);
        return fromErrno(err);
    }
    return noErr;
}

// Holds no state: each call finds the sidecar by the item's directory descriptor and name. Reading
// goes through openSidecar, readOpen and decode; writing goes through encode, serialise and
// replaceSidecar. An item without a sidecar is normal and reads as default metadata.
class AppleDoubleStore final : public ForkStore {
public:
    OSErr read(const Place& item, Metadata& out, bool withFork) override {
        // Reset first, so that an item without a sidecar returns defaults along with noErr.
        out = Metadata{};
        struct stat st;
        int fd = openSidecar(item, st);
        if (fd < 0) {
            // A name too long to carry the "._" prefix cannot have a sidecar, so it counts as
            // having none.
            if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG)
                return noErr;
            complain(item, std::strerror(errno));
            return ioErr;
        }
        OSErr err = readOpen(fd, uint64_t(st.st_size), item, out, withFork);
        close(fd);
        return err;
    }

    OSErr write(const Place& item, const Metadata& in) override {
        // Nothing worth storing means no file, rather than an empty one.
        if (in.empty())
            return remove(item);
        // The caller read the metadata without the fork and is now saving it. The stored fork is
        // read back and merged in, since encode() would otherwise leave it out and the rewrite
        // would lose it. If that read fails, the old sidecar is left alone.
        if (!in.forkLoaded && in.resourceForkLength > 0) {
            Metadata stored;
            if (OSErr err = read(item, stored, true))
                return err;
            Metadata merged = in;
            merged.resourceFork = std::move(stored.resourceFork);
            return replaceSidecar(item, appledouble::serialise(encode(merged)));
        }
        return replaceSidecar(item, appledouble::serialise(encode(in)));
    }

    OSErr remove(const Place& item) override {
        // Removing a sidecar that does not exist is a success.
        if (unlinkat(item.dirfd, sidecarName(item.name).c_str(), 0) != 0 && errno != ENOENT &&
            errno != ENAMETOOLONG)
            return fromErrno(errno);
        return noErr;
    }

    // Copies the bytes as they are, without decoding, so entry positions and the attribute offsets
    // that depend on them remain correct. A source without a sidecar succeeds and leaves the
    // destination untouched.
    OSErr copy(const Place& from, const Place& to) override {
        struct stat st;
        int in = openSidecar(from, st);
        if (in < 0) {
            if (errno == ENOENT || errno == ENAMETOOLONG)
                return noErr;
            complain(from, std::strerror(errno));
            return ioErr;
        }
        std::vector<uint8_t> bytes;
        // The source is read and checked in full before anything is created at the destination.
        OSErr err = readBytes(in, uint64_t(st.st_size), from, bytes);
        close(in);
        if (err)
            return err;
        std::string name = sidecarName(to.name);
        int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        int out = openat(to.dirfd, name.c_str(), flags, 0644);
        // A second EEXIST, from a file created in between, is returned as an error; there is one
        // retry only.
        if (out < 0 && errno == EEXIST) {
            // Left over from an item that is gone: the new item has none yet.
            unlinkat(to.dirfd, name.c_str(), 0);
            out = openat(to.dirfd, name.c_str(), flags, 0644);
        }
        if (out < 0)
            return fromErrno(errno);
        int e;
        bool ok = fill(out, to, bytes, e);
        if (close(out) != 0 && ok) {
            ok = false;
            e = errno;
        }
        if (!ok) {
            // A partly written copy is not left behind.
            unlinkat(to.dirfd, name.c_str(), 0);
            return fromErrno(e);
        }
        return noErr;
    }

    bool isStorageName(std::string_view diskName) const override {
        return filenames::isSidecarName(diskName);
    }

private:
    // The whole sidecar, checked to be one.
    OSErr readBytes(int fd, uint64_t size, const Place& item, std::vector<uint8_t>& bytes) {
        // Checked before the resize, so the file's size cannot force a huge allocation.
        if (size > kMaxRead) {
            complain(item, "too large");
            return ioErr;
        }
        bytes.resize(size_t(size));
        if (support::preadAll(fd, bytes.data(), bytes.size(), 0) != support::IoResult::ok) {
            complain(item, "short read");
            return ioErr;
        }
        // Parsed only to validate; the result is discarded and the caller gets the raw bytes.
        appledouble::File file;
        std::string error;
        if (!appledouble::parse(bytes.data(), bytes.size(), file, error)) {
            complain(item, error);
            return ioErr;
        }
        return noErr;
    }

    // Reads the header and table first, then each entry on its own, so a large resource fork costs
    // nothing when only its length is wanted.
    OSErr readOpen(int fd, uint64_t size, const Place& item, Metadata& out, bool withFork) {
        // The entry count has 16 bits, so this covers the largest possible table: 26 + 65535 * 12
        // = 786446 bytes, or the whole file if it is shorter.
        std::vector<uint8_t> head(
            size_t(std::min<uint64_t>(size, appledouble::kHeaderSize + 65535 * 12)));
        std::vector<appledouble::Descriptor> descs;
        std::string error;
        if (support::preadAll(fd, head.data(), head.size(), 0) != support::IoResult::ok ||
            !appledouble::parseHeader(head.data(), head.size(), size, descs, error)) {
            complain(item, error.empty() ? "short read" : error);
            return ioErr;
        }
        appledouble::File file;
        uint64_t total = 0;
        uint64_t forkLength = 0;
        for (const auto& d : descs) {
            // The first of duplicate entries wins, as in appledouble::parse().
            if (file.find(d.id))
                continue;
            if (d.id == appledouble::kResourceFork && !withFork) {
                forkLength = d.length;
                // An empty placeholder, so that a later duplicate fork is skipped and its length
                // does not replace this one.
                file.entries.push_back({d.id, {}});
                continue;
            }
            // Summed over the entries, because descriptors may overlap and together ask for more
            // than the file holds. The test comes before the allocation.
            total += d.length;
            if (total > kMaxRead) {
                complain(item, "too large");
                return ioErr;
            }
            std::vector<uint8_t> data(d.length);
            if (support::preadAll(fd, data.data(), data.size(), d.offset) !=
                support::IoResult::ok) {
                complain(item, "short read");
                return ioErr;
            }
            file.entries.push_back({d.id, std::move(data), d.offset});
        }
        decode(file, out);
        out.storedBytes = size;
        // write() relies on this flag to know whether the fork's bytes are in `out`.
        out.forkLoaded = withFork;
        // Must follow decode(), which set the length to 0 from the empty placeholder.
        if (!withFork)
            out.resourceForkLength = forkLength;
        return noErr;
    }
};

} // namespace

ForkStore& store() {
    // Built on first use and shared by all callers; C++ makes that initialisation thread-safe.
    static AppleDoubleStore s;
    return s;
}

} // namespace forks
