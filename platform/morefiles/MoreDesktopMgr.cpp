/*
 * Reads, sets and copies the comment in an item's metadata. Each call holds the catalog lock while
 * it resolves its items and reads their metadata records. The two that make changes replace only
 * the comment in the record they have read and write that record back, so its other fields are
 * carried along. They write nothing when the comment would stay the same.
 */
#include <MoreDesktopMgr.h>

#include <Catalog.h>
#include <FileMeta.h>

#include <algorithm>
#include <cstring>

using catalog::Item;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The Finder keeps comments to this length.
constexpr size_t kMaxComment = 200;

} // namespace

OSErr DTGetComment(short vRefNum, long dirID, ConstStr255Param name, Str255 comment) {
    Guard g(catalog::lock());
    if (!comment)
        return paramErr;
    // Emptied before the first step that can fail, so after such an error the caller holds a valid
    // empty string.
    comment[0] = 0;
    Item item;
    if (OSErr err = catalog::resolve(vRefNum, SInt32(dirID), name, item, true))
        return err;
    forks::Metadata m;
    if (OSErr err = filemeta::read(item, m, false))
        return err;
    if (m.comment.empty())
        return afpItemNotFound;
    // A stored comment of 230 bytes gives a length byte of 200 and its first 200 bytes.
    size_t n = std::min(m.comment.size(), kMaxComment);
    comment[0] = UInt8(n);
    std::memcpy(comment + 1, m.comment.data(), n);
    return noErr;
}

OSErr DTSetComment(short vRefNum, long dirID, ConstStr255Param name, ConstStr255Param comment) {
    Guard g(catalog::lock());
    Item item;
    if (OSErr err = catalog::resolve(vRefNum, SInt32(dirID), name, item, true))
        return err;
    forks::Metadata m;
    if (OSErr err = filemeta::read(item, m, false))
        return err;
    // Stays empty for a nil or zero-length comment, which clears the stored one.
    std::string text;
    if (comment)
        text.assign(reinterpret_cast<const char*>(comment + 1),
                    std::min<size_t>(comment[0], kMaxComment));
    if (text == m.comment)
        return noErr;
    m.comment = text;
    return filemeta::write(item, m);
}

OSErr DTCopyComment(short srcVRefNum, long srcDirID, ConstStr255Param srcName, short dstVRefNum,
                    long dstDirID, ConstStr255Param dstName) {
    Guard g(catalog::lock());
    Item src, dst;
    if (OSErr err = catalog::resolve(srcVRefNum, SInt32(srcDirID), srcName, src, true))
        return err;
    if (OSErr err = catalog::resolve(dstVRefNum, SInt32(dstDirID), dstName, dst, true))
        return err;
    forks::Metadata from, to;
    if (OSErr err = filemeta::read(src, from, false))
        return err;
    if (from.comment.empty())
        return afpItemNotFound;
    if (OSErr err = filemeta::read(dst, to, false))
        return err;
    if (to.comment == from.comment)
        return noErr;
    to.comment = from.comment; // whole, even past what the Finder would show
    return filemeta::write(dst, to);
}
