// Pascal strings: LString holds the shared operations, LStr255 a Str255 of its own.
#pragma once

#include <MacTypes.h>

#include <string>
#include <string_view>

class LString {
public:
    // Copies a Pascal string into a buffer of inDestSize bytes (length byte included),
    // cutting it to fit. Returns inDest.
    static StringPtr CopyPStr(ConstStringPtr inSource, StringPtr inDest, SInt16 inDestSize = 256);
};

class LStr255 : public LString {
public:
    LStr255();
    LStr255(const LStr255& inOther);
    LStr255(ConstStringPtr inPString);
    LStr255(const char* inCString);
    LStr255(SInt16 inNumber);
    LStr255(SInt32 inNumber);
    LStr255(long inNumber);
    LStr255& operator=(const LStr255& inOther);
    LStr255& operator=(ConstStringPtr inPString);
    LStr255& operator=(const char* inCString);

    operator StringPtr() { return mString; }
    operator ConstStringPtr() const { return mString; }
    StringPtr TextPtr() { return mString; }
    UInt8 Length() const { return mString[0]; }
    // The characters, MacRoman, without the length byte.
    std::string_view View() const {
        return {reinterpret_cast<const char*>(mString + 1), mString[0]};
    }
    LStr255& operator+=(ConstStringPtr inPString);
    bool operator==(const LStr255& inOther) const { return View() == inOther.View(); }

private:
    void Assign(std::string_view inText);
    Str255 mString;
};

namespace PP {
// The text of a Pascal string as a std::string (MacRoman bytes).
std::string PStrToString(ConstStringPtr inPString);
// Fills a Str255 from bytes, cut to 255.
void StringToPStr(std::string_view inText, StringPtr outPString);
} // namespace PP
