// QuickDraw: ports, rectangles, colours, shapes, bit transfer, pictures and text.
// Every port draws into 32-bit pixels 0x00RRGGBB, rows top-down, rowBytes apart.
// Regions are rectangles only (their bounding box).
#pragma once

#include <MacMemory.h>
#include <MacTypes.h>

// ---- errors ----
enum : OSErr {
    noMemForPictPlaybackErr = -145,
    cDepthErr = -157,
    pictInfoVersionErr = -11000,
    pictInfoVerbErr = -11002,
    pictureDataErr = -11005
};
typedef OSErr QDErr;

// The result of the last QuickDraw call that can fail (NewGWorld, DrawPicture, ...).
OSErr QDError();

// ---- colours ----
struct RGBColor {
    unsigned short red;
    unsigned short green;
    unsigned short blue;
};

// Old-style colour constants for ForeColor and BackColor.
enum : long {
    blackColor = 33,
    whiteColor = 30,
    redColor = 205,
    greenColor = 341,
    blueColor = 409,
    cyanColor = 273,
    magentaColor = 137,
    yellowColor = 69
};

// ---- transfer modes ----
enum : short {
    srcCopy = 0,
    srcOr = 1,
    srcXor = 2,
    srcBic = 3,
    patCopy = 8,
    patOr = 9,
    patXor = 10,
    patBic = 11,
    transparent = 36,
    ditherCopy = 64
};

// ---- text face ----
typedef unsigned char Style;
enum : Style {
    normal = 0,
    bold = 1,
    italic = 2,
    underline = 4,
    outline = 8,
    shadow = 16,
    condense = 32,
    extend = 64
};

// ---- regions (rectangular) ----
struct MacRegion {
    UInt16 rgnSize;
    Rect rgnBBox;
};
typedef MacRegion* RgnPtr;
typedef RgnPtr* RgnHandle;

// ---- bitmaps and pixel maps ----
struct BitMap {
    Ptr baseAddr;
    SInt16 rowBytes; // bit 15 set: this is a PixMap
    Rect bounds;
};
typedef BitMap* BitMapPtr;

struct PixMap {
    Ptr baseAddr;
    SInt16 rowBytes; // 0x8000 | low 14 bits of pixelRowBytes
    Rect bounds;
    SInt16 pmVersion;
    SInt16 packType;
    SInt32 packSize;
    Fixed hRes;
    Fixed vRes;
    SInt16 pixelType;
    SInt16 pixelSize; // always 32 here
    SInt16 cmpCount;
    SInt16 cmpSize;
    UInt32 pixelFormat;
    Handle pmTable;
    void* pmExt;
    long pixelRowBytes; // the real distance between rows, which may exceed 14 bits
};
typedef PixMap* PixMapPtr;
typedef PixMapPtr* PixMapHandle;

// ---- ports ----
struct GDevice {
    SInt16 gdRefNum;
    PixMapHandle gdPMap;
    Rect gdRect;
};
typedef GDevice* GDPtr;
typedef GDPtr* GDHandle;

struct GrafPort {
    PixMap pixMap; // the port's pixels; portPixMap points here
    PixMapPtr pixMapPtr;
    PixMapHandle portPixMap;
    Rect portRect; // in local coordinates
    RgnHandle visRgn;
    RgnHandle clipRgn; // in local coordinates
    RGBColor rgbFgColor;
    RGBColor rgbBkColor;
    Point pnLoc;
    Point pnSize;
    short pnMode;
    short pnVis;
    short txFont;
    Style txFace;
    short txMode;
    short txSize;
    bool ownsPixels; // an off-screen world that allocated its own buffer
};
typedef GrafPort* GrafPtr;
typedef GrafPtr CGrafPtr;
typedef GrafPort CGrafPort;

// ---- rectangles and points ----
void SetRect(Rect* r, short left, short top, short right, short bottom);
void OffsetRect(Rect* r, short dh, short dv);
void InsetRect(Rect* r, short dh, short dv);
// The intersection; false (and an empty rectangle) when they do not meet.
Boolean SectRect(const Rect* a, const Rect* b, Rect* result);
void UnionRect(const Rect* a, const Rect* b, Rect* result);
Boolean PtInRect(Point pt, const Rect* r);
Boolean EqualRect(const Rect* a, const Rect* b);
Boolean EmptyRect(const Rect* r);
void SetPt(Point* pt, short h, short v);
Boolean EqualPt(Point a, Point b);
void AddPt(Point src, Point* dst);
void SubPt(Point src, Point* dst);
void LocalToGlobal(Point* pt);
void GlobalToLocal(Point* pt);

// ---- regions ----
RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);
void RectRgn(RgnHandle rgn, const Rect* r);
void SetRectRgn(RgnHandle rgn, short left, short top, short right, short bottom);
void SetEmptyRgn(RgnHandle rgn);
void CopyRgn(RgnHandle src, RgnHandle dst);
void OffsetRgn(RgnHandle rgn, short dh, short dv);
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle result);
Boolean EmptyRgn(RgnHandle rgn);
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds);

// ---- the current port ----
void SetPort(GrafPtr port);
void GetPort(GrafPtr* port);
Boolean IsValidPort(CGrafPtr port);
// Moves the port's local coordinates so that its top-left is (h, v); the clip keeps
// its local coordinates.
void SetOrigin(short h, short v);
void ClipRect(const Rect* r);
void GetClip(RgnHandle rgn);
void SetClip(RgnHandle rgn);
Rect* GetPortBounds(CGrafPtr port, Rect* bounds);
PixMapHandle GetPortPixMap(CGrafPtr port);
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);
RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle clip);

// ---- colours of the current port ----
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);
void GetBackColor(RGBColor* color);
void ForeColor(long color);
void BackColor(long color);
// Reads or writes one pixel of the current port, in local coordinates. Outside the
// port's pixels GetCPixel answers white.
void GetCPixel(short h, short v, RGBColor* color);
void SetCPixel(short h, short v, const RGBColor* color);

// ---- the pen and shapes ----
void PenNormal();
void PenSize(short width, short height);
void PenMode(short mode);
void GetPen(Point* pt);
void MoveTo(short h, short v);
void Move(short dh, short dv);
void LineTo(short h, short v);
void Line(short dh, short dv);
void EraseRect(const Rect* r);
void PaintRect(const Rect* r);
void FrameRect(const Rect* r);
void InvertRect(const Rect* r);
void FillRect(const Rect* r, const void* pattern); // paints with the foreground colour
void EraseOval(const Rect* r);
void PaintOval(const Rect* r);
void FrameOval(const Rect* r);
void EraseRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void PaintRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void FrameRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void EraseRgn(RgnHandle rgn);
void PaintRgn(RgnHandle rgn);

// ---- bit transfer ----
// Copies srcRect of src onto dstRect of dst, scaled when the two differ, clipped to
// dst's bounds, to the current port's clip when dst is the current port's pixels, and
// to maskRgn. Modes: srcCopy, srcOr (the source's darkness brings in the foreground
// colour), transparent (source pixels of the current port's background colour are
// left out), ditherCopy (as srcCopy). Sources: 32-bit PixMaps and 1-bit BitMaps.
void CopyBits(const BitMap* src, const BitMap* dst, const Rect* srcRect, const Rect* dstRect,
              short mode, RgnHandle maskRgn);

// ---- pictures ----
struct Picture {
    SInt16 picSize; // not to be trusted; the handle's size is the picture's length
    Rect picFrame;
};
typedef Picture* PicPtr;
typedef PicPtr* PicHandle;

// Draws a version 1 or 2 bitmap picture scaled from its frame onto dstRect. A
// picture that cannot be read draws nothing and QDError answers pictureDataErr.
void DrawPicture(PicHandle pic, const Rect* dstRect);
void KillPicture(PicHandle pic);

// ---- text (MacRoman bytes; DejaVu Sans through FreeType) ----
struct FontInfo {
    short ascent;
    short descent;
    short widMax;
    short leading;
};
void TextFont(short font);
void TextFace(short face);
void TextSize(short size);
void TextMode(short mode);
void DrawChar(short ch);
void DrawString(ConstStr255Param s);
void DrawText(const void* textBuf, short firstByte, short byteCount);
short CharWidth(short ch);
short StringWidth(ConstStr255Param s);
short TextWidth(const void* textBuf, short firstByte, short byteCount);
void GetFontInfo(FontInfo* info);
