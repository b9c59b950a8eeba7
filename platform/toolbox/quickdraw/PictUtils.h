// Picture Utilities: what a picture holds, read without drawing it.
#pragma once

#include <QuickDraw.h>

struct PictInfo {
    short version;
    long uniqueColors;
    Handle thePalette;
    Handle theColorTable;
    Fixed hRes;
    Fixed vRes;
    short depth;
    Rect sourceRect;
    long textCount;
    long lineCount;
    long rectCount;
    long rRectCount;
    long ovalCount;
    long arcCount;
    long polyCount;
    long regionCount;
    long bitMapCount;
    long pixMapCount;
    long commentCount;
    long uniqueComments;
    Handle commentHandle;
    long uniqueFonts;
    Handle fontHandle;
    Handle fontNamesHandle;
    long reserved1;
    long reserved2;
};

// Reads the whole picture. sourceRect is its frame, depth the deepest bitmap's pixel
// size, hRes and vRes from a version 2 header (72 dpi otherwise). A picture that
// cannot be read answers pictureDataErr. Colour and comment lists are not gathered:
// their handles stay nil whatever the verb.
OSErr GetPictInfo(PicHandle thePictHandle, PictInfo* thePictInfo, short verb, short colorsRequested,
                  short colorPickMethod, short version);
