// Text utilities: string lists, number formatting, Pascal and C strings, lower-casing.
#pragma once

#include <MacTypes.h>

// Item `index` (from 1) of string list 'STR#' `strListID`, searched along the resource
// chain; the empty text when the list or the item is missing or malformed.
void GetIndString(Str255 theString, SInt16 strListID, SInt16 index);

// Decimal text of a 32-bit number: a minus sign when negative, no leading zeros.
void NumToString(SInt32 theNum, Str255 theString);

// dst receives the text and a NUL; it must hold 256 bytes.
void CopyPascalStringToC(ConstStr255Param src, char* dst);
// Cut to 255 characters.
void CopyCStringToPascal(const char* src, Str255 dst);

// Lower-cases MacRoman text in place as the Roman script does: accents are kept
// ('Ä' 0x80 becomes 'ä' 0x8A); ß and the fi/fl ligatures have no capitals and stay.
// Every script code is taken as Roman, the only script here.
void LowercaseText(Ptr textPtr, SInt16 len, ScriptCode script);

namespace textutils {
// The lower-case form of one MacRoman byte.
UInt8 lowerMacRoman(UInt8 c);
} // namespace textutils
