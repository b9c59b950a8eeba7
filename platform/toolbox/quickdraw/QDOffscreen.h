// Off-screen graphics worlds: ports with pixels of their own, or over a caller's
// buffer (how a window's port is made over its pixel buffer).
#pragma once

#include <QuickDraw.h>

typedef CGrafPtr GWorldPtr;
typedef UInt32 GWorldFlags;
typedef Handle CTabHandle;

enum : UInt32 { k32ARGBPixelFormat = 0x00000020 };

// depth 0 (the screen's depth) and 32 make a 32-bit world; other depths are refused
// with cDepthErr. The world's pixels start out white, its port rectangle is boundsRect.
QDErr NewGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect,
                CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags);
// A world over `buffer` (32-bit 0x00RRGGBB pixels, rows top-down, rowBytes apart),
// which stays the caller's; boundsRect gives the size and the local coordinates.
QDErr NewGWorldFromPtr(GWorldPtr* offscreenGWorld, UInt32 pixelFormat, const Rect* boundsRect,
                       CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags, Ptr buffer,
                       long rowBytes);
// Moves a world made by NewGWorldFromPtr onto another buffer (a resized window),
// keeping its colours, pen and text settings; port rectangle and clip become
// boundsRect.
QDErr SetGWorldBuffer(GWorldPtr world, const Rect* boundsRect, Ptr buffer, long rowBytes);
void DisposeGWorld(GWorldPtr offscreenGWorld);
void GetGWorld(CGrafPtr* port, GDHandle* gdh);
void SetGWorld(CGrafPtr port, GDHandle gdh);
PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld);
Boolean LockPixels(PixMapHandle pm);
void UnlockPixels(PixMapHandle pm);
Ptr GetPixBaseAddr(PixMapHandle pm);
GDHandle GetGDevice();
GDHandle GetMainDevice();
