// The installer's own text: a NUL-terminated 8-bit text in a heap buffer that grows in
// whole 256-byte steps and never shrinks.
#pragma once

#include <MacTypes.h>

class String {
public:
    String();
    String(const char* text);
    String(const Str255& text);
    String(const String& other);
    ~String();

    void assign(const char* text);
    String& operator=(const char* text);
    String& operator=(const String& other);
    String& operator+=(const char* text);
    String operator+(const char* text) const;
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const;
    bool operator==(const String& other) const { return *this == other.buf; }
    bool operator!=(const String& other) const { return *this != other.buf; }
    char operator[](int index) const;

    int getLength() const;
    bool isEmpty() const;
    operator const char*() const { return buf; }
    SInt32 getCapacity() const { return capacity; }

    // The Str255 copy lives as long as the object and shows the text of the last call.
    StringPtr getPascalStr();

    void format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void makeLower();
    void trim();

    static bool isWhiteSpace(char c);

private:
    void init();
    // Makes room for a text of `need` bytes including its NUL; keeps the text when asked.
    void reserve(SInt32 need, bool keepText);

    char* buf;
    SInt32 capacity;
    unsigned char* pascalBuf;
};
