/*
 * Implements the text class on a heap buffer that holds a NUL-terminated text from construction
 * on. Constructors go through init, and those given a text then call assign, which later
 * assignments and format use too. Lengths are measured with strlen at need and not stored, so a
 * write to the buffer has to leave a NUL at the end. Capacity counts bytes including that NUL. The
 * Pascal copy is made on the first request and is refreshed by getPascalStr, not by changes to the
 * text.
 */
#include "String.h"

#include "XMox.h"

#include <TextUtils.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
constexpr SInt32 kStep = 256;
}

void String::init() {
    pascalBuf = nullptr;
    buf = new char[kStep];
    buf[0] = 0;
    capacity = kStep;
}

String::String() {
    init();
}

String::String(const char* text) {
    init();
    assign(text);
}

String::String(const Str255& text) {
    init();
    char work[256];
    CopyPascalStringToC(text, work);
    assign(work);
}

String::String(const String& other) {
    // The new object gets a buffer of its own and no Pascal copy, so the two destructors never
    // free the same memory.
    init();
    assign(other.buf);
}

String::~String() {
    delete[] buf;
    delete[] pascalBuf;
}

void String::reserve(SInt32 need, bool keepText) {
    if (need <= capacity)
        return;
    // Rounds up to a whole step with room to spare: 300 bytes become 512, and exactly 512 become
    // 768.
    SInt32 size = (need / kStep + 1) * kStep;
    char* grown = new char[size];
    if (keepText)
        std::memcpy(grown, buf, std::strlen(buf) + 1);
    else
        grown[0] = 0;
    delete[] buf;
    buf = grown;
    capacity = size;
}

void String::assign(const char* text) {
    if (text == nullptr) {
        buf[0] = 0;
        return;
    }
    size_t len = std::strlen(text);
    if (SInt32(len + 1) > capacity) {
        // The text cannot lie in our own buffer when it does not fit in it.
        reserve(SInt32(len + 1), false);
    }
    // memmove, because the text may be part of this buffer, as when a string is assigned to
    // itself.
    std::memmove(buf, text, len + 1);
}

String& String::operator=(const char* text) {
    assign(text);
    return *this;
}

String& String::operator=(const String& other) {
    assign(other.buf);
    return *this;
}

String& String::operator+=(const char* text) {
    if (text == nullptr)
        return *this;
    size_t add = std::strlen(text);
    size_t cur = std::strlen(buf);
    SInt32 need = SInt32(add + cur + 1);
    if (need > capacity) {
        // `text` may point into the old buffer, so append before letting it go.
        SInt32 size = (need / kStep + 1) * kStep;
        char* grown = new char[size];
        std::memcpy(grown, buf, cur);
        std::memcpy(grown + cur, text, add + 1);
        delete[] buf;
        buf = grown;
        capacity = size;
    } else {
        // Appending a string to itself works here as well: the lengths were taken first and
        // memmove allows the overlap.
        std::memmove(buf + cur, text, add + 1);
    }
    return *this;
}

String String::operator+(const char* text) const {
    String result(buf);
    result += text;
    return result;
}

bool String::operator==(const char* text) const {
    return std::strcmp(buf, text ? text : "") == 0;
}

bool String::operator!=(const char* text) const {
    return !(*this == text);
}

char String::operator[](int index) const {
    if (index < 0 || index >= getLength())
        throw XMox("Invalid string index");
    return buf[index];
}

int String::getLength() const {
    return int(std::strlen(buf));
}

bool String::isEmpty() const {
    return buf[0] == 0;
}

StringPtr String::getPascalStr() {
    if (pascalBuf == nullptr)
        pascalBuf = new unsigned char[256];
    // A Str255 holds at most 255 characters; longer texts are cut there.
    size_t len = std::strlen(buf);
    if (len > 255)
        len = 255;
    pascalBuf[0] = UInt8(len);
    std::memcpy(pascalBuf + 1, buf, len);
    return pascalBuf;
}

void String::format(const char* fmt, ...) {
    char work[512];
    va_list args;
    va_start(args, fmt);
    // Cuts the result at 511 characters. The separate buffer lets an argument point at this
    // object's own text.
    std::vsnprintf(work, sizeof work, fmt, args);
    va_end(args);
    assign(work);
}

void String::makeLower() {
    // The system call counts in 16 bits; longer texts go in pieces.
    char* p = buf;
    size_t left = std::strlen(buf);
    while (left > 0) {
        SInt16 n = SInt16(left > 32767 ? 32767 : left);
        LowercaseText(p, n, smSystemScript);
        p += n;
        left -= size_t(n);
    }
}

void String::trim() {
    size_t len = std::strlen(buf);
    size_t lead = 0;
    while (lead < len && isWhiteSpace(buf[lead]))
        ++lead;
    if (lead > 0) {
        // The extra byte moves the NUL along with the text.
        std::memmove(buf, buf + lead, len - lead + 1);
        len -= lead;
    }
    while (len > 0 && isWhiteSpace(buf[len - 1]))
        buf[--len] = 0;
}

bool String::isWhiteSpace(char c) {
    return c == 9 || c == 10 || c == 13 || c == 32;
}
