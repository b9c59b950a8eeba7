// Layout resources ('PPob'): a self-describing stream of pane objects, big-endian.
//   "LAYO", u16 version 1, then records of tag u32, length u32, body:
//   'objd' class ID u32, u16 field count, fields (u8 key length, key, u8 type, value);
//   'begs' / 'ends' open and close the sub-objects of the last object; 'end.' ends it.
// Value types: 'i' i32; 'b' u8 0/1; 's' u16 length + MacRoman; 'a' u16 count + i32s.
#pragma once

#include <MacTypes.h>

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace layout {

struct LayoutError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Value {
    enum Type : char { Int = 'i', Bool = 'b', String = 's', IntArray = 'a' };
    Type type = Int;
    SInt32 i = 0;
    bool b = false;
    std::string s; // MacRoman
    std::vector<SInt32> a;
};

struct Object {
    ClassIDT classID = 0;
    std::map<std::string, Value> fields;
    std::vector<Object> children;

    // The field, when present with that type; nil otherwise.
    const Value* find(const std::string& key, Value::Type type) const;
    SInt32 getInt(const std::string& key, SInt32 fallback = 0) const;
    bool getBool(const std::string& key, bool fallback = false) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    std::vector<SInt32> getInts(const std::string& key) const;
};

constexpr UInt16 kVersion = 1;
// Deeper nesting than any window needs is refused.
constexpr int kMaxDepth = 64;

// The top-level objects of a stream (normally one window or view). Throws LayoutError
// saying what is wrong and where.
std::vector<Object> parseLayout(const UInt8* data, size_t size);

// The stream of the given top-level objects. Throws LayoutError for what the format
// cannot hold (a key over 255 bytes, a text or list over 65535 entries).
std::vector<UInt8> writeLayout(const std::vector<Object>& objects);

} // namespace layout
