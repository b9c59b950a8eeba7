// Basic Mac types shared by every stand-in and by both programs.
#pragma once

#include <cstddef>
#include <cstdint>

// Gives the Mac names for integers, pointers, strings and rectangles in terms of standard C++
// types. The scalar names are plain typedefs, so those with the same base are one type to the
// compiler: a ResIDT passes for a ScriptCode unnoticed, and overloads cannot tell them apart.
typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;

typedef unsigned char Boolean;
typedef unsigned char Byte;
typedef signed char SignedByte;
typedef char* Ptr;
// The extra level lets a block's data change address: *h gives the present one while h itself
// stays the same.
typedef Ptr* Handle;
typedef long Size;
typedef SInt16 OSErr;
typedef SInt32 OSStatus;
typedef UInt32 FourCharCode;
typedef FourCharCode OSType;
typedef FourCharCode ResType;
typedef SInt32 Fixed;
typedef UInt16 UniChar;
typedef unsigned long ItemCount;
typedef unsigned long ByteCount;
typedef SInt16 ScriptCode;
typedef SInt16 LangCode;
typedef SInt16 RegionCode;
typedef UInt32 OptionBits;
typedef SInt32 MessageT;
typedef SInt32 CommandT;
typedef SInt32 PaneIDT;
typedef SInt16 ResIDT;
typedef FourCharCode ClassIDT;
typedef FourCharCode DataIDT;
typedef void (*ProcPtr)();

// Pascal strings: byte 0 holds the length and the text follows, so Str255 has room for 255
// characters.
typedef unsigned char Str255[256];
typedef unsigned char Str63[64];
typedef unsigned char Str32[33];
typedef unsigned char Str31[32];
typedef unsigned char Str27[28];
typedef unsigned char Str15[16];
typedef unsigned char* StringPtr;
typedef StringPtr* StringHandle;
typedef const unsigned char* ConstStringPtr;
typedef const unsigned char* ConstStr255Param;
typedef const unsigned char* ConstStr63Param;
typedef const unsigned char* ConstStr31Param;

struct Point {
    // Vertical comes first, so {10, 20} means v = 10 and h = 20.
    SInt16 v;
    SInt16 h;
};
typedef Point* PointPtr;

struct Rect {
    SInt16 top;
    SInt16 left;
    SInt16 bottom;
    SInt16 right;
};
typedef Rect* RectPtr;

#ifndef nil
#define nil nullptr
#endif

enum : OSErr { noErr = 0 };

// Script codes, taken by file creation and text calls alike.
enum : ScriptCode { smSystemScript = -1, smCurrentScript = -2, smRoman = 0 };

// A four-character code from its text, most significant byte first.
constexpr FourCharCode FOUR_CHAR_CODE(const char (&s)[5]) {
    // The UInt8 casts stop a character above 0x7F from sign-extending over the other bytes. "STR#"
    // gives 0x53545223.
    return (FourCharCode(UInt8(s[0])) << 24) | (FourCharCode(UInt8(s[1])) << 16) |
           (FourCharCode(UInt8(s[2])) << 8) | FourCharCode(UInt8(s[3]));
}
