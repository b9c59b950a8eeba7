/*
 * Moves Finder information, dates and names between catalog items, their stored metadata and the
 * records that callers see. A change runs as read, edit the Metadata in memory with setFileInfo or
 * setFolderInfo, then write, which stores it and reports the change to the catalog. The unpacking
 * and packing functions walk the same 32 big-endian bytes in the same field order, so a change to
 * one side needs the matching change on the other.
 */
#include "FileMeta.h"

#include "FileNames.h"

#include <BigEndian.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace filemeta {

namespace {

using support::BigEndianReader;
using support::BigEndianWriter;

// Finder information is written whole: 16 bytes of FInfo or DInfo, 16 of the extension.
void storeFinderInfo(forks::Metadata& m, const BigEndianWriter& w) {
    // The smaller of the two sizes bounds the copy, so it cannot run past finderInfo; both callers
    // pack exactly 32 bytes.
    std::copy_n(w.bytes().begin(), std::min(w.size(), sizeof m.finderInfo), m.finderInfo);
}

// The vertical coordinate comes first in the stored bytes. The cast restores the sign, so 0xFFFF
// reads as -1.
Point point(BigEndianReader& r) {
    Point pt;
    pt.v = SInt16(r.u16());
    pt.h = SInt16(r.u16());
    return pt;
}

void point(BigEndianWriter& w, Point pt) {
    w.u16(UInt16(pt.v));
    w.u16(UInt16(pt.h));
}

} // namespace

OSErr read(const catalog::Item& item, forks::Metadata& out, bool withFork) {
    return forks::store().read(item.place(), out, withFork);
}

UInt32 modDate(const catalog::Item& item) {
    return catalog::macDate(item.st.st_mtim);
}

UInt32 createDate(const catalog::Item& item, const forks::Metadata& m) {
    // Without a stored creation date the modification date stands in, so that a copy
    // that keeps the one keeps the other.
    return m.hasCreateDate ? m.createDate : modDate(item);
}

OSErr setModDate(const catalog::Item& item, UInt32 macDate) {
    struct timespec times[2];
    // UTIME_OMIT leaves the access time alone; only times[1], the modification time, is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[0].tv_sec = 0;
    times[1] = catalog::hostTime(macDate);
    int rc;
    // The root has no name to look up under a parent, so its open descriptor is reached through
    // /proc, with flags 0 so that the link there is followed.
    if (item.isRoot) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", item.parent->fd);
        rc = utimensat(AT_FDCWD, path, times, 0);
    } else {
        // Without AT_SYMLINK_NOFOLLOW the date of a link's target would change instead of the
        // link's own.
        rc = utimensat(item.parent->fd, item.disk.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    return rc == 0 ? OSErr(noErr) : catalog::fromErrno(errno);
}

// Takes meta by value, so dropping the creation date below does not alter the caller's copy. The
// date is set last; if that fails, the metadata has already been stored.
OSErr write(const catalog::Item& item, forks::Metadata meta, std::optional<UInt32> newModDate) {
    UInt32 mod = newModDate ? *newModDate : modDate(item);
    // A creation date equal to the modification date need not be stored, since createDate falls
    // back to the latter.
    if (meta.hasCreateDate && meta.createDate == mod)
        meta.hasCreateDate = false;
    if (OSErr err = forks::store().write(item.place(), meta))
        return err;
    catalog::changed(item.vol, item.isRoot ? fsRtDirID : item.parID);
    if (newModDate)
        return setModDate(item, *newModDate);
    return noErr;
}

void fileInfo(const catalog::Item& item, const forks::Metadata& m, FInfo& f, FXInfo& x) {
    BigEndianReader r(m.finderInfo, sizeof m.finderInfo);
    f.fdType = r.u32();
    f.fdCreator = r.u32();
    f.fdFlags = r.u16();
    f.fdLocation = point(r);
    f.fdFldr = SInt16(r.u16());
    x.fdIconID = SInt16(r.u16());
    for (SInt16& v : x.fdReserved)
        v = SInt16(r.u16());
    x.fdScript = SInt8(r.u8());
    x.fdXFlags = SInt8(r.u8());
    x.fdComment = SInt16(r.u16());
    x.fdPutAway = SInt32(r.u32());
    // Stored codes win; a link gets this pair only when both its type and creator are zero.
    if (item.isLink() && f.fdType == 0 && f.fdCreator == 0) {
        f.fdType = FOUR_CHAR_CODE("slnk");
        f.fdCreator = FOUR_CHAR_CODE("rhap");
    }
}

void folderInfo(const forks::Metadata& m, DInfo& d, DXInfo& x) {
    BigEndianReader r(m.finderInfo, sizeof m.finderInfo);
    d.frRect.top = SInt16(r.u16());
    d.frRect.left = SInt16(r.u16());
    d.frRect.bottom = SInt16(r.u16());
    d.frRect.right = SInt16(r.u16());
    d.frFlags = r.u16();
    d.frLocation = point(r);
    d.frView = SInt16(r.u16());
    x.frScroll = point(r);
    x.frOpenChain = SInt32(r.u32());
    x.frScript = SInt8(r.u8());
    x.frXFlags = SInt8(r.u8());
    x.frComment = SInt16(r.u16());
    x.frPutAway = SInt32(r.u32());
}

void setFileInfo(forks::Metadata& m, const FInfo& f, const FXInfo& x) {
    BigEndianWriter w;
    w.u32(f.fdType);
    w.u32(f.fdCreator);
    w.u16(f.fdFlags);
    point(w, f.fdLocation);
    w.u16(UInt16(f.fdFldr));
    w.u16(UInt16(x.fdIconID));
    for (SInt16 v : x.fdReserved)
        w.u16(UInt16(v));
    w.u8(UInt8(x.fdScript));
    w.u8(UInt8(x.fdXFlags));
    w.u16(UInt16(x.fdComment));
    w.u32(UInt32(x.fdPutAway));
    storeFinderInfo(m, w);
}

void setFolderInfo(forks::Metadata& m, const DInfo& d, const DXInfo& x) {
    BigEndianWriter w;
    w.u16(UInt16(d.frRect.top));
    w.u16(UInt16(d.frRect.left));
    w.u16(UInt16(d.frRect.bottom));
    w.u16(UInt16(d.frRect.right));
    w.u16(d.frFlags);
    point(w, d.frLocation);
    w.u16(UInt16(d.frView));
    point(w, x.frScroll);
    w.u32(UInt32(x.frOpenChain));
    w.u8(UInt8(x.frScript));
    w.u8(UInt8(x.frXFlags));
    w.u16(UInt16(x.frComment));
    w.u32(UInt32(x.frPutAway));
    storeFinderInfo(m, w);
}

// Takes the name from the item itself if it exists, else from the name asked for, else from the
// disk name. On bdNamErr the spec is untouched.
OSErr makeSpec(const catalog::Item& item, FSSpec* spec) {
    std::string name;
    if (item.exists) {
        name = item.macName();
    } else if (!item.asked.empty()) {
        name = item.asked;
    } else {
        auto mac = filenames::spelled(item.disk);
        if (!mac)
            return bdNamErr;
        name = *mac;
    }
    spec->vRefNum = catalog::vRefNumOf(item.vol);
    spec->parID = item.parID;
    // Str63 holds a length byte and 63 characters, so a longer name is cut here.
    size_t n = std::min<size_t>(name.size(), 63);
    spec->name[0] = UInt8(n);
    std::memcpy(spec->name + 1, name.data(), n);
    return noErr;
}

} // namespace filemeta
