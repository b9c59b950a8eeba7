/*
 * Copies and converts Pascal strings, whose first byte holds the length and so caps the text at
 * 255 bytes. LStr255 sends C strings, numbers and appended text through Assign to
 * PP::StringToPStr, and Pascal string pointers through CopyPStr, so cutting to size happens in
 * those two functions.
 */
#include "LString.h"

#include <algorithm>
#include <cstring>

StringPtr LString::CopyPStr(ConstStringPtr inSource, StringPtr inDest, SInt16 inDestSize) {
    if (inDest == nullptr || inDestSize <= 0)
        return inDest;
    if (inSource == nullptr) {
        inDest[0] = 0;
        return inDest;
    }
    // One byte of the buffer goes to the length: a 40-character source with an inDestSize of 32
    // leaves 31 characters.
    int len = std::min<int>(inSource[0], inDestSize - 1);
    // The buffers may overlap, hence memmove, and the length was read before any byte is written.
    std::memmove(inDest + 1, inSource + 1, len);
    inDest[0] = UInt8(len);
    return inDest;
}

LStr255::LStr255() {
    mString[0] = 0;
}
LStr255::LStr255(const LStr255& inOther) {
    // Only the length byte and the characters in use are copied; the bytes beyond them stay unset.
    std::memcpy(mString, inOther.mString, inOther.mString[0] + 1);
}
LStr255::LStr255(ConstStringPtr inPString) {
    CopyPStr(inPString, mString);
}
LStr255::LStr255(const char* inCString) {
    Assign(inCString ? std::string_view(inCString) : std::string_view());
}
// Formatted as NumToString does: a minus sign, then the digits without leading zeros.
LStr255::LStr255(SInt16 inNumber) : LStr255(long(inNumber)) {}
LStr255::LStr255(SInt32 inNumber) : LStr255(long(inNumber)) {}
LStr255::LStr255(long inNumber) {
    Assign(std::to_string(inNumber));
}
LStr255& LStr255::operator=(const LStr255& inOther) {
    // memcpy must not be given overlapping memory, so self-assignment is skipped.
    if (this != &inOther)
        std::memcpy(mString, inOther.mString, inOther.mString[0] + 1);
    return *this;
}
LStr255& LStr255::operator=(ConstStringPtr inPString) {
    CopyPStr(inPString, mString);
    return *this;
}
LStr255& LStr255::operator=(const char* inCString) {
    Assign(inCString ? std::string_view(inCString) : std::string_view());
    return *this;
}
LStr255& LStr255::operator+=(ConstStringPtr inPString) {
    if (inPString) {
        // Joining in a separate string lets a string be appended to itself. The result is cut: 200
        // characters plus 100 end as 255.
        std::string s(View());
        s.append(reinterpret_cast<const char*>(inPString + 1), inPString[0]);
        Assign(s);
    }
    return *this;
}
void LStr255::Assign(std::string_view inText) {
    PP::StringToPStr(inText, mString);
}

namespace PP {
std::string PStrToString(ConstStringPtr inPString) {
    if (inPString == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(inPString + 1), inPString[0]);
}
void StringToPStr(std::string_view inText, StringPtr outPString) {
    size_t len = std::min<size_t>(inText.size(), 255);
    std::memmove(outPString + 1, inText.data(), len);
    outPString[0] = UInt8(len);
}
} // namespace PP
