/*
 * Converts layout streams to trees of objects and back. On reading, Reader checks the length
 * before each read and raises LayoutError; parseLayout walks the records and hands each object
 * body to readObject, while a stack of child lists tracks where the next object goes. On writing,
 * writeObject emits an object and then recurses into its children between 'begs' and 'ends'. The
 * typed getters work on the finished tree and fall back to a default instead of throwing.
 */
#include "LayoutStream.h"

#include <BigEndian.h>

namespace layout {

namespace {

constexpr UInt32 kObjectTag = 'objd';
constexpr UInt32 kBeginTag = 'begs';
constexpr UInt32 kEndSubTag = 'ends';
constexpr UInt32 kEndTag = 'end.';

// Takes the tag apart from the high byte down, so 0x6F626A64 gives "objd". Bytes outside printable
// ASCII become '?', which keeps a damaged tag readable in an error message.
std::string tagText(UInt32 tag) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((tag >> shift) & 0xFF);
        s += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return s;
}

// The shared reader, with each field named for the message when it runs short.
class Reader {
public:
    Reader(const UInt8* data, size_t size) : r(data, size) {}
    size_t pos() const { return r.pos(); }
    size_t left() const { return r.left(); }
    // Throws before anything is consumed, so the position in the message is where the field
    // starts. The typed reads below all call this first and therefore never hand back a value from
    // a short read.
    void need(size_t count, const char* what) {
        if (!r.need(count))
            throw LayoutError(std::string(what) + " runs past the end of the layout at byte " +
                              std::to_string(r.pos()));
    }
    UInt8 u8(const char* what) {
        need(1, what);
        return r.u8();
    }
    UInt16 u16(const char* what) {
        need(2, what);
        return r.u16();
    }
    UInt32 u32(const char* what) {
        need(4, what);
        return r.u32();
    }
    std::string bytes(size_t count, const char* what) {
        need(count, what);
        return r.text(count);
    }
    // The next `count` bytes as a reader of their own.
    Reader sub(size_t count, const char* what) {
        // The slice has to be taken at the current position before skip moves past it. The new
        // reader ends after count bytes, so a field in it cannot run on into the next record.
        need(count, what);
        Reader body(r.slice(r.pos(), count));
        r.skip(count);
        return body;
    }

private:
    explicit Reader(const support::BigEndianReader& whole) : r(whole) {}
    support::BigEndianReader r;
};

// Expects body to hold exactly one object. Its children are not in there; parseLayout adds them
// later from the records that follow.
Object readObject(Reader& body) {
    Object obj;
    obj.classID = body.u32("class ID");
    const size_t count = body.u16("field count");
    for (size_t i = 0; i < count; ++i) {
        const size_t keyLen = body.u8("field key");
        if (keyLen == 0)
            throw LayoutError("empty field key in object '" + tagText(obj.classID) + "'");
        std::string key = body.bytes(keyLen, "field key");
        Value v;
        const char type = char(body.u8("field type"));
        switch (type) {
        case Value::Int:
            v.type = Value::Int;
            // Reads the bits unsigned and reinterprets them, so 0xFFFFFFFF becomes -1.
            v.i = SInt32(body.u32("integer field"));
            break;
        case Value::Bool: {
            v.type = Value::Bool;
            const UInt8 b = body.u8("boolean field");
            // Only 0 and 1 are accepted; a byte of 2 is an error rather than another way to say
            // true.
            if (b > 1)
                throw LayoutError("boolean field '" + key + "' holds " + std::to_string(b));
            v.b = b == 1;
            break;
        }
        case Value::String:
            v.type = Value::String;
            // The inner call reads the two length bytes first, because an argument is evaluated
            // before the function is entered.
            v.s = body.bytes(body.u16("text length"), "text field");
            break;
        case Value::IntArray: {
            v.type = Value::IntArray;
            const size_t len = body.u16("list length");
            // Checks the whole list at once, before the vector grows. A count of 3 needs 12 bytes,
            // and a count the body cannot hold fails here with no entry read.
            body.need(len * 4, "list field");
            for (size_t j = 0; j < len; ++j)
                v.a.push_back(SInt32(body.u32("list field")));
            break;
        }
        default:
            throw LayoutError("field '" + key + "' of object '" + tagText(obj.classID) +
                              "' has unknown type " + std::to_string(UInt8(type)));
        }
        // emplace leaves the map alone when the key exists, so a repeat is an error and not a
        // silent overwrite. The message leaves the key out because it may already have been moved
        // from.
        if (!obj.fields.emplace(std::move(key), std::move(v)).second)
            throw LayoutError("object '" + tagText(obj.classID) + "' repeats a field");
    }
    // The field count and the record length must agree; leftover bytes mean that one of them is
    // wrong.
    if (body.left() != 0)
        throw LayoutError("object '" + tagText(obj.classID) + "' has " +
                          std::to_string(body.left()) + " bytes after its fields");
    return obj;
}

// Appends the record of obj and then those of its children to out. Top-level objects have depth 1,
// and each level of children adds one.
void writeObject(support::BigEndianWriter& out, const Object& obj, int depth) {
    if (depth > kMaxDepth)
        throw LayoutError("layout nested deeper than " + std::to_string(kMaxDepth) + " levels");
    // The body goes into a buffer of its own because the record's length comes before it and is
    // known only once all fields are written.
    support::BigEndianWriter body;
    body.u32(obj.classID);
    if (obj.fields.size() > 0xFFFF)
        throw LayoutError("object with more than 65535 fields");
    body.u16(UInt16(obj.fields.size()));
    // The map iterates in key order, so equal objects give equal bytes, and fields read in another
    // order come out sorted.
    for (const auto& [key, v] : obj.fields) {
        // The key length is stored in one byte, and readObject rejects a length of 0.
        if (key.empty() || key.size() > 255)
            throw LayoutError("field key '" + key + "' is empty or longer than 255 bytes");
        body.u8(UInt8(key.size()));
        body.append(key);
        body.u8(UInt8(v.type));
        switch (v.type) {
        case Value::Int:
            body.i32(v.i);
            break;
        case Value::Bool:
            body.u8(v.b ? 1 : 0);
            break;
        case Value::String:
            // The limit counts bytes, as the length field does.
            if (v.s.size() > 0xFFFF)
                throw LayoutError("text of field '" + key + "' longer than 65535 bytes");
            body.u16(UInt16(v.s.size()));
            body.append(v.s);
            break;
        case Value::IntArray:
            if (v.a.size() > 0xFFFF)
                throw LayoutError("list of field '" + key + "' longer than 65535 entries");
            body.u16(UInt16(v.a.size()));
            for (SInt32 x : v.a)
                body.i32(x);
            break;
        }
    }
    out.u32(kObjectTag);
    out.u32(UInt32(body.size()));
    out.append(body.bytes());
    // An object without children gets no 'begs' and 'ends' pair at all. The zero after each tag is
    // the record length, which parseLayout requires for these records.
    if (!obj.children.empty()) {
        out.u32(kBeginTag);
        out.u32(0);
        for (const Object& child : obj.children)
            writeObject(out, child, depth + 1);
        out.u32(kEndSubTag);
        out.u32(0);
    }
}

} // namespace

// A field stored with another type counts as missing, so getInt on a text field returns the
// fallback.
const Value* Object::find(const std::string& key, Value::Type type) const {
    auto it = fields.find(key);
    return it != fields.end() && it->second.type == type ? &it->second : nullptr;
}

SInt32 Object::getInt(const std::string& key, SInt32 fallback) const {
    const Value* v = find(key, Value::Int);
    return v ? v->i : fallback;
}

bool Object::getBool(const std::string& key, bool fallback) const {
    const Value* v = find(key, Value::Bool);
    return v ? v->b : fallback;
}

std::string Object::getString(const std::string& key, const std::string& fallback) const {
    const Value* v = find(key, Value::String);
    return v ? v->s : fallback;
}

// An absent list and an empty one look the same to the caller; find tells them apart.
std::vector<SInt32> Object::getInts(const std::string& key) const {
    const Value* v = find(key, Value::IntArray);
    return v ? v->a : std::vector<SInt32>();
}

// Reads the header and then one record per turn until 'end.'. For the records A, 'begs', B,
// 'ends', 'end.' the stack grows from 1 to 2 and back to 1, leaving A in roots with B as its
// child.
std::vector<Object> parseLayout(const UInt8* data, size_t size) {
    Reader in(data, size);
    if (in.bytes(4, "layout header") != "LAYO")
        throw LayoutError("not a layout stream (no LAYO header)");
    const UInt16 version = in.u16("layout version");
    if (version != kVersion)
        throw LayoutError("layout stream version " + std::to_string(version) + " is unknown");

    std::vector<Object> roots;
    // The lists being filled, outermost first; objects never move while they are open
    // because only the innermost list grows.
    std::vector<std::vector<Object>*> open{&roots};
    for (;;) {
        // Running out of bytes is not a normal end; only the 'end.' record finishes the loop.
        if (in.left() == 0)
            throw LayoutError("layout stream ends without its end record");
        // Remembered before the tag is read, so that messages point at the start of the record.
        const size_t recordAt = in.pos();
        const UInt32 tag = in.u32("record tag");
        const UInt32 length = in.u32("record length");
        // Checked before the tag is looked at, so a record that is too long is reported as such
        // even when its tag is unknown.
        in.need(length, ("'" + tagText(tag) + "' record").c_str());
        const bool empty = length == 0;
        switch (tag) {
        case kObjectTag: {
            Reader body = in.sub(length, "object");
            open.back()->push_back(readObject(body));
            break;
        }
        case kBeginTag:
            if (!empty)
                throw LayoutError("'begs' record with a body at byte " + std::to_string(recordAt));
            // The sub-objects belong to the last object of the innermost list, so that list needs
            // at least one; back() on an empty vector would be undefined.
            if (open.back()->empty())
                throw LayoutError("'begs' without an object before it at byte " +
                                  std::to_string(recordAt));
            if (int(open.size()) > kMaxDepth)
                throw LayoutError("layout nested deeper than " + std::to_string(kMaxDepth) +
                                  " levels");
            open.push_back(&open.back()->back().children);
            break;
        case kEndSubTag:
            if (!empty)
                throw LayoutError("'ends' record with a body at byte " + std::to_string(recordAt));
            // The first list is roots, which no 'begs' opened. Popping it would leave the stack
            // empty for the next open.back().
            if (open.size() == 1)
                throw LayoutError("'ends' without a 'begs' at byte " + std::to_string(recordAt));
            open.pop_back();
            break;
        case kEndTag:
            if (!empty)
                throw LayoutError("'end.' record with a body at byte " + std::to_string(recordAt));
            // Each list above roots is a 'begs' still waiting for its 'ends', hence the size less
            // one in the message.
            if (open.size() != 1)
                throw LayoutError("layout stream ends inside " + std::to_string(open.size() - 1) +
                                  " open 'begs'");
            if (in.left() != 0)
                throw LayoutError(std::to_string(in.left()) + " bytes after the end record");
            return roots;
        default:
            throw LayoutError("unknown record '" + tagText(tag) + "' at byte " +
                              std::to_string(recordAt));
        }
    }
}

// An empty list still gives a valid stream of header and end record: 4 + 2 + 8 = 14 bytes.
std::vector<UInt8> writeLayout(const std::vector<Object>& objects) {
    support::BigEndianWriter out;
    out.append("LAYO");
    out.u16(kVersion);
    for (const Object& obj : objects)
        writeObject(out, obj, 1);
    out.u32(kEndTag);
    out.u32(0);
    return out.take();
}

} // namespace layout
