// QuickDraw's inner helpers, shared by the drawing, picture and text sources.
#pragma once

#include <QDPixels.h>

#include <cstdint>

namespace qd {

void setError(OSErr err);

// A 32-bit source for scaled transfers: a pixel buffer with the coordinates of its
// first pixel, or a 1-bit bitmap (set bits are black).
struct Source {
    const uint8_t* base = nullptr;
    long rowBytes = 0;
    int depth = 32; // 32 or 1
    IRect bounds{};
};

struct TransferColors {
    uint32_t fore = 0x000000;
    uint32_t back = 0xFFFFFF;
};

// Copies srcRect of src onto dstRect of dst (scaled by nearest pixel), writing only
// inside clip (destination local coordinates). Returns false for an unknown mode.
bool transfer(const Source& src, const Surface& dst, const IRect& srcRect, const IRect& dstRect,
              const IRect& clip, short mode, const TransferColors& colors);

} // namespace qd
