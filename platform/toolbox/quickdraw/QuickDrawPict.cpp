// DrawPicture and GetPictInfo over the PICT decoder.
#include <MacMemory.h>
#include <PictUtils.h>
#include <QuickDraw.h>

#include "Pict.h"
#include "QDInternal.h"

using namespace qd;

namespace {

// Decodes the picture whose bytes are the handle's whole block.
OSErr decodeHandle(PicHandle pic, pict::Picture* out, bool keepPixels) {
    // The block pointer is checked as well as the handle, because the decoder reads the bytes
    // through it.
    if (!pic || !*pic)
        return pictureDataErr;
    Size size = GetHandleSize(reinterpret_cast<Handle>(pic));
    if (size <= 0)
        return pictureDataErr;
    // keepPixels goes straight to the decoder: DrawPicture needs the pixels, while GetPictInfo
    // reads only the header values and counts.
    switch (pict::decode(reinterpret_cast<const uint8_t*>(*pic), size_t(size), out, nullptr,
                         keepPixels)) {
    case pict::Status::ok:
        return noErr;
    case pict::Status::noMemory:
        return noMemForPictPlaybackErr;
    default:
        return pictureDataErr;
    }
}

// Maps a rectangle of the picture's frame onto the destination rectangle.
IRect mapRect(const Rect& r, const Rect& frame, const Rect& dst) {
    // Both frame extents are divisors below and must not be zero; DrawPicture returns on an empty
    // frame before it gets here. The 64-bit type keeps the product of two 16-bit extents from
    // overflowing an int.
    const int64_t fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    const int64_t dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    // With a frame from 0 to 200 and a destination from 10 to 110, x = 50 gives 10 + 50 * 100 /
    // 200 = 35. Edges are mapped, not widths, so rectangles that share an edge in the picture
    // still share it once scaled.
    auto mapX = [&](int x) { return int(dst.left + (x - frame.left) * dw / fw); };
    auto mapY = [&](int y) { return int(dst.top + (y - frame.top) * dh / fh); };
    return IRect{mapY(r.top), mapX(r.left), mapY(r.bottom), mapX(r.right)};
}

} // namespace

void DrawPicture(PicHandle pic, const Rect* dstRect) {
    pict::Picture picture;
    OSErr err = decodeHandle(pic, &picture, true);
    // Recorded on success too, so an earlier error does not linger. A missing port or an empty
    // rectangle then draws nothing and leaves noErr.
    setError(err);
    GrafPtr port = currentPort();
    if (err != noErr || !port || !dstRect || EmptyRect(&picture.frame) || EmptyRect(dstRect))
        return;
    Surface dst = surfaceOf(port->pixMap);
    IRect portClip = toI(drawableRect(port));
    // A picture draws in its own colours: black and white, whatever the port's are.
    TransferColors colors;
    for (const pict::Bitmap& bm : picture.bitmaps) {
        Source src;
        src.base = reinterpret_cast<const uint8_t*>(bm.pixels.data());
        src.rowBytes = long(bm.width) * 4;
        src.depth = 32;
        src.bounds = toI(bm.bounds);
        // Starts again from the port's clip, so that one bitmap's mask or clip box does not narrow
        // the next.
        IRect clip = portClip;
        if (bm.hasMask)
            clip = sect(clip, mapRect(bm.maskBox, picture.frame, *dstRect));
        if (bm.hasClip)
            clip = sect(clip, mapRect(bm.clipBox, picture.frame, *dstRect));
        // Dropping the dither bit turns 64 into srcCopy (0) and 100 into transparent (36).
        short mode = short(bm.mode & ~ditherCopy);
        if (mode != srcOr && mode != transparent)
            mode = srcCopy;
        transfer(src, dst, toI(bm.srcRect), mapRect(bm.dstRect, picture.frame, *dstRect), clip,
                 mode, colors);
    }
}

void KillPicture(PicHandle pic) {
    DisposeHandle(reinterpret_cast<Handle>(pic));
}

OSErr GetPictInfo(PicHandle pic, PictInfo* info, short, short, short, short version) {
    if (!info)
        return pictureDataErr;
    *info = PictInfo{};
    // The result is already zeroed here, so a caller that gets an error finds no stale values in
    // it.
    if (version != 0)
        return pictInfoVersionErr;
    pict::Picture picture;
    OSErr err = decodeHandle(pic, &picture, false);
    if (err != noErr)
        return err;
    info->version = short(picture.version);
    info->hRes = picture.hRes;
    info->vRes = picture.vRes;
    info->depth = short(picture.depth);
    info->sourceRect = picture.frame;
    info->textCount = picture.textCount;
    info->lineCount = picture.lineCount;
    info->rectCount = picture.rectCount;
    info->rRectCount = picture.rRectCount;
    info->ovalCount = picture.ovalCount;
    info->arcCount = picture.arcCount;
    info->polyCount = picture.polyCount;
    info->regionCount = picture.regionCount;
    info->bitMapCount = picture.bitMapCount;
    info->pixMapCount = picture.pixMapCount;
    info->commentCount = picture.commentCount;
    return noErr;
}
