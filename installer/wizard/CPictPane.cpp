/*
 * Loads a PICT file into an off-screen world and copies that world to the window at each draw. The
 * loaded flag ties the methods together: load sets it as its last step, and DrawSelf and unload do
 * nothing without it. The world belongs to the pane from a successful load until unload, which the
 * destructor calls.
 */
#include "CPictPane.h"

#include "Settings.h"
#include "String.h"
#include "messageBox.h"

#include <Files.h>
#include <MacMemory.h>
#include <PictUtils.h>

#include <cstring>

namespace {

// logo.pct starts with the 512-byte header of a PICT file; the picture follows it.
constexpr long kPictHeaderSize = 512;

} // namespace

CPictPane::CPictPane(LStream* inStream)
    : LPane(inStream), loaded(false), transparent(false),
      gworld(nullptr), bounds{0, 0, 0, 0}, backColor{0, 0, 0} {
    initialize();
}

CPictPane::~CPictPane() {
    if (loaded)
        unload();
}

// Meant for a pane with no picture, since clearing the flag does not dispose of a world. Called
// from the constructor, it reaches this class's load even when the object is of a derived class.
void CPictPane::initialize() {
    loaded = false;
    bool clear = getIniInt("MakeBitmapTransparent", "SystemInfo", 0) != 0;
    if (load(":InstallerFiles:logo.pct", clear))
        messageBox("Can't load logo.pct");
}

bool CPictPane::load(const char* path, bool inTransparent) {
    // Refusing a second load keeps the current world from being overwritten and lost; call unload
    // first.
    if (loaded)
        return true;
    transparent = inTransparent;

    String name(path);
    // A Pascal string holds at most 255 characters.
    if (name.getLength() > 255)
        return true;
    long dir = getAppDir();
    short vol = getAppVolume();
    FSSpec spec;
    std::memset(&spec, 0, sizeof spec);
    if (FSMakeFSSpec(vol, dir, name.getPascalStr(), &spec) != noErr)
        return true;
    short ref = 0;
    if (FSpOpenDF(&spec, fsCurPerm, &ref) != noErr)
        return true;

    long eof = 0;
    // A file of 512 bytes or fewer has no picture after its header.
    if (GetEOF(ref, &eof) != noErr || eof <= kPictHeaderSize) {
        (void)FSClose(ref);
        return true;
    }
    long size = eof - kPictHeaderSize;
    Handle picture = NewHandle(Size(size));
    if (picture == nullptr) {
        (void)FSClose(ref);
        return true;
    }
    long count = size;
    // A short read counts as failure, so a truncated picture is never parsed. From here on each
    // exit has to dispose of the handle.
    bool read = SetFPos(ref, fsFromStart, kPictHeaderSize) == noErr &&
                FSRead(ref, &count, *picture) == noErr && count == size;
    (void)FSClose(ref);
    PicHandle pict = reinterpret_cast<PicHandle>(picture);
    PictInfo info;
    std::memset(&info, 0, sizeof info);
    if (!read || GetPictInfo(pict, &info, 0, 0, 0, 0) != noErr) {
        DisposeHandle(picture);
        return true;
    }
    bounds = info.sourceRect;
    // The pane takes the picture's size, which must be one a pane can have.
    long width = long(bounds.right) - bounds.left;
    long height = long(bounds.bottom) - bounds.top;
    // Rect edges are 16-bit, but their difference may not be: left -20000 and right 20000 give
    // 40000, which would turn negative in the SInt16 casts below.
    if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) {
        DisposeHandle(picture);
        return true;
    }

    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    // The current port is shared by all drawing, so it is saved here and restored once the picture
    // is drawn.
    GetGWorld(&savedPort, &savedDevice);
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 0, &bounds, nullptr, nullptr, 0) != noErr || world == nullptr) {
        DisposeHandle(picture);
        return true;
    }
    gworld = world;
    SetGWorld(gworld, nullptr);
    DrawPicture(pict, &bounds);
    DisposeHandle(picture);
    // Reads from the current port, so it must come before the old port is restored.
    GetCPixel(0, 0, &backColor);
    SetGWorld(savedPort, savedDevice);

    ResizeFrameTo(SInt16(bounds.right - bounds.left), SInt16(bounds.bottom - bounds.top), false);
    loaded = true;
    return false;
}

void CPictPane::unload() {
    if (loaded) {
        DisposeGWorld(gworld);
        gworld = nullptr;
        loaded = false;
    }
}

void CPictPane::DrawSelf() {
    if (!loaded)
        return;
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    PixMapHandle pixels = GetGWorldPixMap(gworld);
    // The pixels must stay locked while CopyBits uses them, as their memory may otherwise move.
    LockPixels(pixels);
    // In transparent mode CopyBits skips source pixels that match the port's background colour, so
    // that colour is set first.
    RGBBackColor(&backColor);
    Rect frame;
    CalcLocalFrameRect(frame);
    CopyBits(GetPortBitMapForCopyBits(gworld), GetPortBitMapForCopyBits(port), &bounds, &frame,
             transparent ? ::transparent : srcOr, nullptr);
    UnlockPixels(pixels);
}

void CPictPane::FinishCreateSelf() {
    LPane::FinishCreateSelf();
}
