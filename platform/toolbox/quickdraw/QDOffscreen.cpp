/*
 * Builds graphics ports over 32-bit pixel buffers and keeps the current device. NewGWorld
 * allocates its buffer and NewGWorldFromPtr borrows one; both go through makePort, which sets up
 * the port and hands the buffer to bindPixels. SetGWorldBuffer calls bindPixels again to move a
 * borrowed world. The ownsPixels flag decides whether DisposeGWorld frees the buffer, and
 * livePorts holds each port from creation to disposal so that IsValidPort can answer.
 */
#include "QDOffscreen.h"

#include "QDInternal.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <unordered_set>

namespace {

constexpr OSErr kParamErr = -50;
// The largest world made with its own pixels (256 MB): a bigger request, such as a
// picture's frame that lies, is memFullErr rather than an exhausted machine.
constexpr long kMaxWorldPixels = 64L * 1024 * 1024;

// The rectangle is in top, left, bottom, right order: 1024 wide and 768 tall.
GDevice gMainDevice{0, nil, Rect{0, 0, 768, 1024}};
// Null stands for the main device; the getters substitute it.
GDHandle gCurrentDevice = nullptr;
GDPtr gMainDevicePtr = &gMainDevice;

std::unordered_set<GrafPtr>& livePorts() {
    static std::unordered_set<GrafPtr> ports;
    return ports;
}

// Points the port's pixel map at buffer with the given bounds, and resets the port
// rectangle, visible region and clip to those bounds.
void bindPixels(GrafPtr port, const Rect& bounds, Ptr buffer, long rowBytes) {
    PixMap& pm = port->pixMap;
    pm.baseAddr = buffer;
    pm.pixelRowBytes = rowBytes;
    // The high bit marks a PixMap, which CopyBits tests. Only 14 bits of the row size fit: 20000
    // bytes would be stored as 3616, so surfaceOf reads pixelRowBytes instead.
    pm.rowBytes = SInt16(0x8000 | (rowBytes & 0x3FFF));
    pm.bounds = bounds;
    port->portRect = bounds;
    RectRgn(port->visRgn, &bounds);
    RectRgn(port->clipRgn, &bounds);
}

// Returns null when memory runs out and leaves the buffer alone, so the caller still has to free
// it.
GrafPtr makePort(const Rect& bounds, Ptr buffer, long rowBytes, bool owns) {
    auto* port = new (std::nothrow) GrafPort{};
    if (!port)
        return nullptr;
    port->visRgn = NewRgn();
    port->clipRgn = NewRgn();
    if (!port->visRgn || !port->clipRgn) {
        DisposeRgn(port->visRgn);
        DisposeRgn(port->clipRgn);
        delete port;
        return nullptr;
    }
    PixMap& pm = port->pixMap;
    pm.pmVersion = 4;
    pm.pixelType = 16; // direct
    pm.pixelSize = 32;
    pm.cmpCount = 3;
    pm.cmpSize = 8;
    pm.pixelFormat = k32ARGBPixelFormat;
    pm.hRes = pm.vRes = 72 << 16;
    port->pixMapPtr = &port->pixMap;
    port->portPixMap = &port->pixMapPtr;
    bindPixels(port, bounds, buffer, rowBytes);
    port->rgbFgColor = RGBColor{0, 0, 0};
    port->rgbBkColor = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    port->pnSize = Point{1, 1};
    port->pnMode = patCopy;
    port->txFont = 0;
    port->txFace = normal;
    port->txMode = srcOr;
    port->txSize = 0;
    port->ownsPixels = owns;
    livePorts().insert(port);
    return port;
}

bool validBounds(const Rect* r) {
    return r && r->right > r->left && r->bottom > r->top;
}

} // namespace

QDErr NewGWorld(GWorldPtr* world, short depth, const Rect* boundsRect, CTabHandle, GDHandle,
                GWorldFlags) {
    *world = nullptr;
    if (depth != 0 && depth != 32) {
        qd::setError(cDepthErr);
        return cDepthErr;
    }
    if (!validBounds(boundsRect)) {
        qd::setError(kParamErr);
        return kParamErr;
    }
    long width = boundsRect->right - boundsRect->left;
    long height = boundsRect->bottom - boundsRect->top;
    if (width * height > kMaxWorldPixels) {
        qd::setError(memFullErr);
        return memFullErr;
    }
    long rowBytes = width * 4;
    // Paired with the std::free in DisposeGWorld.
    auto* pixels = static_cast<uint32_t*>(std::malloc(size_t(rowBytes) * size_t(height)));
    GrafPtr port =
        pixels ? makePort(*boundsRect, reinterpret_cast<Ptr>(pixels), rowBytes, true) : nullptr;
    if (!port) {
        std::free(pixels);
        qd::setError(memFullErr);
        return memFullErr;
    }
    std::fill(pixels, pixels + width * height, 0x00FFFFFFu);
    *world = port;
    qd::setError(noErr);
    return noErr;
}

QDErr NewGWorldFromPtr(GWorldPtr* world, UInt32 pixelFormat, const Rect* boundsRect, CTabHandle,
                       GDHandle, GWorldFlags, Ptr buffer, long rowBytes) {
    *world = nullptr;
    if (pixelFormat != k32ARGBPixelFormat) {
        qd::setError(cDepthErr);
        return cDepthErr;
    }
    // surfaceOf counts rows in whole pixels, hence the multiple of 4. A world 100 wide needs at
    // least 400 bytes: 416 passes, 402 does not.
    if (!validBounds(boundsRect) || !buffer ||
        rowBytes < 4L * (boundsRect->right - boundsRect->left) || rowBytes % 4 != 0) {
        qd::setError(kParamErr);
        return kParamErr;
    }
    GrafPtr port = makePort(*boundsRect, buffer, rowBytes, false);
    if (!port) {
        qd::setError(memFullErr);
        return memFullErr;
    }
    *world = port;
    qd::setError(noErr);
    return noErr;
}

QDErr SetGWorldBuffer(GWorldPtr world, const Rect* boundsRect, Ptr buffer, long rowBytes) {
    // A world that owns its pixels is refused: its allocated block would be lost, and
    // DisposeGWorld would later free the caller's buffer.
    if (!world || world->ownsPixels || !validBounds(boundsRect) || !buffer ||
        rowBytes < 4L * (boundsRect->right - boundsRect->left) || rowBytes % 4 != 0)
        return kParamErr;
    bindPixels(world, *boundsRect, buffer, rowBytes);
    return noErr;
}

void DisposeGWorld(GWorldPtr world) {
    if (!world)
        return;
    // The current port is cleared before the delete, or later drawing calls would use a dead
    // pointer.
    if (qd::currentPort() == world)
        SetPort(nullptr);
    livePorts().erase(world);
    if (world->ownsPixels)
        std::free(world->pixMap.baseAddr);
    DisposeRgn(world->visRgn);
    DisposeRgn(world->clipRgn);
    delete world;
}

// Looks the address up without reading through it, so a disposed port can be asked about. A new
// port at the same address counts as valid.
Boolean IsValidPort(CGrafPtr port) {
    return port && livePorts().count(port) != 0;
}

void GetGWorld(CGrafPtr* port, GDHandle* gdh) {
    GetPort(port);
    if (gdh)
        *gdh = gCurrentDevice ? gCurrentDevice : GetMainDevice();
}

void SetGWorld(CGrafPtr port, GDHandle gdh) {
    SetPort(port);
    gCurrentDevice = gdh;
}

PixMapHandle GetGWorldPixMap(GWorldPtr world) {
    return world ? world->portPixMap : nil;
}

// Pixels never move here; locking only has to succeed.
Boolean LockPixels(PixMapHandle pm) {
    return pm != nil;
}

void UnlockPixels(PixMapHandle) {}

// Reads the address afresh; a pointer fetched earlier is out of date once SetGWorldBuffer has run.
Ptr GetPixBaseAddr(PixMapHandle pm) {
    return pm ? (*pm)->baseAddr : nil;
}

GDHandle GetGDevice() {
    return gCurrentDevice ? gCurrentDevice : GetMainDevice();
}

GDHandle GetMainDevice() {
    return &gMainDevicePtr;
}
