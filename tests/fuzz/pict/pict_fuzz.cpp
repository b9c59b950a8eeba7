// Any bytes either decode as a picture or give an error, the same way whether or not the
// pixels are kept; drawing what decodes stays inside the destination's pixels.
#include <MacMemory.h>
#include <Pict.h>
#include <PictUtils.h>
#include <QDOffscreen.h>
#include <QuickDraw.h>

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pict::Picture kept, checked;
    pict::Status a = pict::decode(data, size, &kept, nullptr, true);
    pict::Status b = pict::decode(data, size, &checked, nullptr, false);
    if (a != b || kept.bitmaps.size() != checked.bitmaps.size())
        std::abort();
    for (const pict::Bitmap& bm : kept.bitmaps)
        if (bm.pixels.size() != size_t(bm.width) * size_t(bm.height))
            std::abort();

    Handle h = NewHandle(Size(size));
    if (!h)
        return 0;
    if (size)
        std::memcpy(*h, data, size);
    auto pic = reinterpret_cast<PicHandle>(h);
    PictInfo info;
    OSErr infoErr = GetPictInfo(pic, &info, 0, 0, 0, 0);
    if ((infoErr == noErr) != (a == pict::Status::ok))
        std::abort();
    GWorldPtr world;
    Rect bounds{0, 0, 24, 32};
    if (NewGWorld(&world, 0, &bounds, nil, nil, 0) == noErr) {
        CGrafPtr saved;
        GDHandle device;
        GetGWorld(&saved, &device);
        SetGWorld(world, nil);
        DrawPicture(pic, &bounds);
        Rect other{-7, 5, 40, 19}; // another size, partly outside
        DrawPicture(pic, &other);
        SetGWorld(saved, device);
        DisposeGWorld(world);
    }
    DisposeHandle(h);
    return 0;
}
