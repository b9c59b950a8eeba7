#include "TextUtils.h"

#include <BigEndian.h>
#include <MacMemory.h>
#include <Resources.h>

#include <cstdio>
#include <cstring>

namespace textutils {

namespace {

// Capital MacRoman letters beyond A-Z and their small forms.
constexpr UInt8 kPairs[][2] = {
    {0x80, 0x8A}, // Ä ä
    {0x81, 0x8C}, // Å å
    {0x82, 0x8D}, // Ç ç
    {0x83, 0x8E}, // É é
    {0x84, 0x96}, // Ñ ñ
    {0x85, 0x9A}, // Ö ö
    {0x86, 0x9F}, // Ü ü
    {0xAE, 0xBE}, // Æ æ
    {0xAF, 0xBF}, // Ø ø
    {0xCB, 0x88}, // À à
    {0xCC, 0x8B}, // Ã ã
    {0xCD, 0x9B}, // Õ õ
    {0xCE, 0xCF}, // Œ œ
    {0xD9, 0xD8}, // Ÿ ÿ
    {0xE5, 0x89}, // Â â
    {0xE6, 0x90}, // Ê ê
    {0xE7, 0x87}, // Á á
    {0xE8, 0x91}, // Ë ë
    {0xE9, 0x8F}, // È è
    {0xEA, 0x92}, // Í í
    {0xEB, 0x94}, // Î î
    {0xEC, 0x95}, // Ï ï
    {0xED, 0x93}, // Ì ì
    {0xEE, 0x97}, // Ó ó
    {0xEF, 0x99}, // Ô ô
    {0xF1, 0x98}, // Ò ò
    {0xF2, 0x9C}, // Ú ú
    {0xF3, 0x9E}, // Û û
    {0xF4, 0x9D}, // Ù ù
};

struct LowerTable {
    UInt8 map[256];
    constexpr LowerTable() : map() {
        for (int i = 0; i < 256; ++i)
            map[i] = UInt8(i);
        for (int c = 'A'; c <= 'Z'; ++c)
            map[c] = UInt8(c + 32);
        for (const auto& p : kPairs)
            map[p[0]] = p[1];
    }
};

constexpr LowerTable kLower;

} // namespace

UInt8 lowerMacRoman(UInt8 c) {
    return kLower.map[c];
}

} // namespace textutils

void LowercaseText(Ptr textPtr, SInt16 len, ScriptCode) {
    if (!textPtr)
        return;
    for (SInt16 i = 0; i < len; ++i)
        textPtr[i] = char(textutils::lowerMacRoman(UInt8(textPtr[i])));
}

void GetIndString(Str255 theString, SInt16 strListID, SInt16 index) {
    theString[0] = 0;
    Handle h = GetResource('STR#', strListID);
    if (!h || index < 1)
        return;
    const auto* p = reinterpret_cast<const UInt8*>(*h);
    const size_t size = size_t(GetHandleSize(h));
    if (size < 2)
        return;
    const size_t count = support::BigEndianReader(p, size).u16();
    if (size_t(index) > count)
        return;
    size_t at = 2;
    for (SInt16 i = 1; i < index; ++i) {
        if (at >= size)
            return;
        at += 1 + p[at];
    }
    if (at >= size || at + 1 + p[at] > size)
        return;
    std::memcpy(theString, p + at, size_t(p[at]) + 1);
}

void NumToString(SInt32 theNum, Str255 theString) {
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%ld", long(theNum));
    theString[0] = UInt8(n);
    std::memcpy(theString + 1, buf, size_t(n));
}

void CopyPascalStringToC(ConstStr255Param src, char* dst) {
    if (!dst)
        return;
    if (!src) {
        dst[0] = 0;
        return;
    }
    const size_t n = src[0];
    std::memmove(dst, src + 1, n);
    dst[n] = 0;
}

void CopyCStringToPascal(const char* src, Str255 dst) {
    if (!dst)
        return;
    const size_t n = src ? strnlen(src, 255) : 0;
    if (n)
        std::memmove(dst + 1, src, n);
    dst[0] = UInt8(n);
}
