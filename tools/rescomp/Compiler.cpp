/*
 * Compiles JSON descriptions of Mac resources into their binary form and collects them in a
 * ResourceFile. compileFiles reads the sources one by one; compileSource parses a text, fills in
 * the ${NAME} definitions and passes the entries to compileEntry, which picks the encoder by
 * resource type. The encoders write big-endian fields through Bytes and check lengths and ranges
 * as they go. A problem is thrown as a Fault whose text holds its place in the source, and
 * compileSource turns it into the error string. A source adds either all of its resources or none.
 */
#include "Compiler.h"

#include <BigEndian.h>
#include <LayoutStream.h>
#include <MacRoman.h>
#include <MenuResources.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

using nlohmann::json;

namespace rescomp {

namespace {

// The message is complete when thrown, with the place in front. compileSource catches it, so code
// outside this file sees only the error string.
struct Fault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where in a source a value lies, for messages: "items[2].key".
std::string at(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + "." + key;
}
std::string at(const std::string& where, size_t index) {
    return where + "[" + std::to_string(index) + "]";
}

// MacRoman bytes of a JSON text; a line feed becomes the Mac's carriage return.
std::string macText(const json& v, const std::string& where) {
    if (!v.is_string())
        throw Fault(where + ": must be a text");
    auto mac = macroman::fromUtf8(v.get<std::string>());
    if (!mac)
        throw Fault(where + ": text cannot be spelled in MacRoman");
    for (char& c : *mac)
        if (c == '\n')
            c = '\r';
    return *mac;
}

// A 'XXXX' code, when the text is one.
bool fourCharCode(const json& v, UInt32& code) {
    if (!v.is_string())
        return false;
    auto mac = macroman::fromUtf8(v.get<std::string>());
    // The length is taken after conversion to MacRoman, where each character is one byte: two
    // quotes plus four characters make 6. An accented letter therefore counts once, although it
    // takes more bytes in the JSON text.
    if (!mac || mac->size() != 6 || (*mac)[0] != '\'' || (*mac)[5] != '\'')
        return false;
    code = 0;
    // The first character ends up in the highest byte: 'STR#' gives 0x53545223. The cast to UInt8
    // keeps characters above 0x7F from being sign-extended over the bytes already gathered.
    for (int i = 1; i <= 4; ++i)
        code = (code << 8) | UInt8((*mac)[size_t(i)]);
    return true;
}

UInt32 codeOf(const json& v, const std::string& where) {
    UInt32 code;
    if (!fourCharCode(v, code))
        throw Fault(where + ": must be a four-character code written as 'XXXX'");
    return code;
}

// An integer (or a 'XXXX' code) within [lo, hi].
long long integer(const json& v, const std::string& where, long long lo, long long hi) {
    UInt32 code;
    long long n;
    // A code is read as a signed 32-bit number, so one whose first character is above 0x7F turns
    // negative. An unsigned number too large for long long is replaced by hi + 1, so that it fails
    // the range test below and does not wrap to a negative value; hi must therefore be less than
    // the largest long long.
    if (fourCharCode(v, code))
        n = SInt32(code);
    else if (v.is_number_integer())
        n = v.is_number_unsigned() && v.get<unsigned long long>() > 0x7FFFFFFFFFFFFFFFull
                ? hi + 1
                : v.get<long long>();
    else
        throw Fault(where + ": must be a whole number");
    if (n < lo || n > hi)
        throw Fault(where + ": " + std::to_string(n) + " lies outside " + std::to_string(lo) +
                    " to " + std::to_string(hi));
    return n;
}

// Resource IDs and coordinates are signed. Where a caller casts the result to UInt16 the bits stay
// the same, so ID -1 is written as FF FF.
SInt16 int16(const json& v, const std::string& where) {
    return SInt16(integer(v, where, -32768, 32767));
}

bool boolean(const json& v, const std::string& where) {
    if (!v.is_boolean())
        throw Fault(where + ": must be true or false");
    return v.get<bool>();
}

// [left, top, width, height] to a Mac rectangle.
Rect frame(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 4)
        throw Fault(where + ": must be [left, top, width, height]");
    // The sums are made in long long, so the edge test below sees their true value before the
    // narrowing. [10, 20, 100, 50] becomes top 20, left 10, bottom 70, right 110. Left and top may
    // be negative, and a width or height of 0 is allowed.
    const long long l = int16(v[0], at(where, 0)), t = int16(v[1], at(where, 1));
    const long long w = integer(v[2], at(where, 2), 0, 32767);
    const long long h = integer(v[3], at(where, 3), 0, 32767);
    if (l + w > 32767 || t + h > 32767)
        throw Fault(where + ": the rectangle's far edge lies past 32767");
    return Rect{SInt16(t), SInt16(l), SInt16(t + h), SInt16(l + w)};
}

// One character of MacRoman, for key equivalents and marks.
UInt8 character(const json& v, const std::string& where) {
    std::string s = macText(v, where);
    // Counts MacRoman bytes, so an accented letter is one character here.
    if (s.size() != 1)
        throw Fault(where + ": must be exactly one character");
    return UInt8(s[0]);
}

// The shared writer, with the two compound fields that resources hold.
class Bytes : public support::BigEndianWriter {
public:
    // Writes the sides in the order of the Mac's Rect, top before left, unlike the left-first
    // order of the JSON form. Takes 8 bytes.
    void rect(const Rect& r) {
        i16(r.top);
        i16(r.left);
        i16(r.bottom);
        i16(r.right);
    }
    // Writes a Pascal string: one length byte, then the characters without a terminator, so "ab"
    // is 02 61 62 and an empty text is a single 0. The length byte sets the limit of 255.
    void pstr(const std::string& s, const std::string& where) {
        if (s.size() > 255)
            throw Fault(where + ": text longer than 255 characters");
        u8(UInt8(s.size()));
        append(s);
    }
};

// Rejects keys that the entry's kind does not know, so typing errors are caught.
void onlyKeys(const json& obj, const std::set<std::string>& known, const std::string& where) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (!known.count(it.key()))
            throw Fault(at(where, it.key()) + ": unknown key");
}

// Returns a reference into obj, so obj must outlive it and stay unchanged while it is used.
const json& need(const json& obj, const std::string& key, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end())
        throw Fault(where + ": missing \"" + key + "\"");
    return *it;
}

// Like need, returns a reference into obj. An empty list passes, so callers that need at least one
// element test for that themselves.
const json& array(const json& obj, const std::string& key, const std::string& where) {
    const json& v = need(obj, key, where);
    if (!v.is_array())
        throw Fault(at(where, key) + ": must be a list");
    return v;
}

// Replaces ${NAME} in every text below `v` by its definition; comments stay as written.
void expand(json& v, const Definitions& definitions, const std::string& where) {
    // Works in place and from the outside in. Only values are rewritten; the keys themselves are
    // left alone.
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it.key() != "comment")
                expand(it.value(), definitions, at(where, it.key()));
        return;
    }
    if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i)
            expand(v[i], definitions, at(where, i));
        return;
    }
    if (!v.is_string())
        return;
    // This refers to the text inside v, so the result is built in a separate string and v is
    // assigned only after the last read of it.
    const std::string& text = v.get_ref<const std::string&>();
    size_t start = text.find("${");
    if (start == std::string::npos)
        return;
    std::string out;
    size_t from = 0;
    // For "v${A}!" with A defined as "1.2", start is 1 and end is 4: "v" is copied, "1.2" is
    // added, from becomes 5 and the tail "!" follows after the loop, giving "v1.2!". The search
    // resumes behind the closing brace in the source text, so a ${...} inside a definition is not
    // expanded again and cannot loop.
    for (; start != std::string::npos; start = text.find("${", from)) {
        const size_t end = text.find('}', start + 2);
        if (end == std::string::npos)
            throw Fault(where + ": \"${\" without its closing \"}\"");
        const std::string name = text.substr(start + 2, end - start - 2);
        auto d = definitions.find(name);
        if (d == definitions.end())
            throw Fault(where + ": ${" + name + "} is not defined");
        out.append(text, from, start - from);
        out += d->second;
        from = end + 1;
    }
    out.append(text, from);
    v = out;
}

// --- the kinds of resources -------------------------------------------------------------

std::vector<uint8_t> stringList(const json& e, const std::string& where) {
    const json& list = array(e, "strings", where);
    if (list.size() > 0xFFFF)
        throw Fault(at(where, "strings") + ": more than 65535 texts");
    Bytes b;
    b.u16(UInt16(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string w = at(at(where, "strings"), i);
        b.pstr(macText(list[i], w), w);
    }
    return b.take();
}

std::vector<uint8_t> singleString(const json& e, const std::string& where) {
    Bytes b;
    b.pstr(macText(need(e, "string", where), at(where, "string")), at(where, "string"));
    return b.take();
}

// Builds one pane and, by calling itself, the panes below it. "class" and "children" have fixed
// meanings; any other key becomes a field whose type follows from its JSON value. No list of known
// field names is consulted here, so a misspelled one is stored like the rest.
layout::Object pane(const json& p, const std::string& where, int depth) {
    if (!p.is_object())
        throw Fault(where + ": a pane must be an object");
    // The roots come in with depth 1 and their children with 2. Testing before anything else
    // bounds the recursion for deeply nested input.
    if (depth > layout::kMaxDepth)
        throw Fault(where + ": panes nested deeper than " + std::to_string(layout::kMaxDepth));
    layout::Object obj;
    obj.classID = codeOf(need(p, "class", where), at(where, "class"));
    for (auto it = p.begin(); it != p.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        const std::string w = at(where, key);
        if (key == "class")
            continue;
        if (key == "children") {
            if (!v.is_array())
                throw Fault(w + ": must be a list of panes");
            for (size_t i = 0; i < v.size(); ++i)
                obj.children.push_back(pane(v[i], at(w, i), depth + 1));
            continue;
        }
        if (key.empty() || key.size() > 255)
            throw Fault(w + ": a field name must have 1 to 255 characters");
        layout::Value value;
        // Only receives the output of the test below; integer decodes the code again.
        UInt32 code;
        if (v.is_boolean()) {
            value.type = layout::Value::Bool;
            value.b = v.get<bool>();
        } else if (v.is_number_integer() || fourCharCode(v, code)) {
            // This branch stands before the one for texts, so a text of the form 'XXXX', quotes
            // included, is stored as a number and not as a string.
            value.type = layout::Value::Int;
            // The upper bound is the unsigned one, so a 32-bit pattern may be written either way:
            // 4294967295 and -1 are both stored as -1.
            value.i = SInt32(integer(v, w, std::numeric_limits<SInt32>::min(),
                                     std::numeric_limits<UInt32>::max()));
        } else if (v.is_string()) {
            value.type = layout::Value::String;
            value.s = macText(v, w);
            if (value.s.size() > 0xFFFF)
                throw Fault(w + ": text longer than 65535 characters");
        } else if (v.is_array()) {
            value.type = layout::Value::IntArray;
            if (v.size() > 0xFFFF)
                throw Fault(w + ": list longer than 65535 numbers");
            // Unlike a single number, a list element must fit the signed range, so 4294967295 is
            // refused here. Codes in the form 'XXXX' are accepted, since integer reads them as
            // signed.
            for (size_t i = 0; i < v.size(); ++i)
                value.a.push_back(SInt32(integer(v[i], at(w, i), std::numeric_limits<SInt32>::min(),
                                                 std::numeric_limits<SInt32>::max())));
        } else {
            throw Fault(w + ": must be a number, true or false, a text or a list of numbers");
        }
        obj.fields[key] = std::move(value);
    }
    return obj;
}

// A single pane may stand without a list around it; both forms reach the writer as a list of
// roots.
std::vector<uint8_t> layoutStream(const json& e, const std::string& where) {
    const json& l = need(e, "layout", where);
    std::vector<layout::Object> roots;
    if (l.is_array()) {
        for (size_t i = 0; i < l.size(); ++i)
            roots.push_back(pane(l[i], at(at(where, "layout"), i), 1));
    } else {
        roots.push_back(pane(l, at(where, "layout"), 1));
    }
    return layout::writeLayout(roots);
}

// Writes the frame, the ID of the item list and the stages, 12 bytes in all. A given position adds
// 2 more.
std::vector<uint8_t> alert(const json& e, const std::string& where) {
    Bytes b;
    b.rect(frame(need(e, "frame", where), at(where, "frame")));
    b.u16(UInt16(int16(need(e, "ditl", where), at(where, "ditl"))));
    // Each stage: draw the alert, beep once, item 1 the default.
    b.u16(e.contains("stages") ? UInt16(integer(e["stages"], at(where, "stages"), 0, 0xFFFF))
                               : UInt16(0x5555));
    // Left out entirely when not given, not written as 0, so that the length of the data shows
    // whether there is one.
    if (e.contains("position"))
        b.u16(UInt16(integer(e["position"], at(where, "position"), 0, 0xFFFF)));
    return b.take();
}

std::vector<uint8_t> itemList(const json& e, const std::string& where) {
    static const std::map<std::string, UInt8> kinds = {
        {"user", 0},    {"help", 1},   {"button", 4}, {"checkbox", 5}, {"radio", 6},
        {"control", 7}, {"static", 8}, {"edit", 16},  {"icon", 32},    {"picture", 64}};
    const json& items = array(e, "items", where);
    // The format stores the count less one, so an empty list has no spelling, and 65536 items
    // still fit as FF FF.
    if (items.empty() || items.size() > 0x10000)
        throw Fault(at(where, "items") + ": must hold 1 to 65536 items");
    Bytes b;
    b.u16(UInt16(items.size() - 1));
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string w = at(at(where, "items"), i);
        const json& it = items[i];
        if (!it.is_object())
            throw Fault(w + ": an item must be an object");
        onlyKeys(it, {"kind", "frame", "text", "resource", "enabled", "comment"}, w);
        const json& kindName = need(it, "kind", w);
        // A kind that is not a text is treated like an unknown name, so both get the message that
        // lists the choices.
        auto k = kindName.is_string() ? kinds.find(kindName.get<std::string>()) : kinds.end();
        if (k == kinds.end())
            throw Fault(at(w, "kind") + ": must be one of user, help, button, checkbox, radio, "
                                        "control, static, edit, icon, picture");
        const UInt8 kind = k->second;
        // Texts, icons and pictures show but take no clicks unless told.
        const bool passive = kind == 8 || kind == 32 || kind == 64;
        const bool enabled =
            it.contains("enabled") ? boolean(it["enabled"], at(w, "enabled")) : !passive;
        // Room that the Dialog Manager fills in when the dialog is in memory; in the resource it
        // is 0.
        b.u32(0);
        b.rect(frame(need(it, "frame", w), at(w, "frame")));
        // The high bit marks an item as disabled: an ordinary button is 04, a disabled one 84, and
        // a static text without "enabled" is 88.
        b.u8(UInt8(kind | (enabled ? 0 : 0x80)));
        std::string data;
        // These kinds hold the ID of another resource in place of a text. The ID goes out as two
        // bytes behind the length byte, so picture 128 gives 02 00 80.
        if (kind == 7 || kind == 32 || kind == 64) {
            const SInt16 id = int16(need(it, "resource", w), at(w, "resource"));
            Bytes idBytes;
            idBytes.i16(id);
            data.assign(idBytes.bytes().begin(), idBytes.bytes().end());
        } else if (kind == 0) {
            data.clear();
        } else {
            data = it.contains("text") ? macText(it["text"], at(w, "text")) : "";
        }
        b.pstr(data, at(w, "text"));
        // The fixed part of an item, length byte included, takes 14 bytes, so an odd number of
        // data bytes needs one more to start the next item on an even offset. "Yes" makes 17 bytes
        // and is padded to 18. The length byte does not count the padding.
        if (data.size() & 1)
            b.u8(0);
    }
    return b.take();
}

// A menu entry can produce two resources: the menu itself and a table of command numbers, which
// have no place in the menu's own item records.
struct MenuOut {
    std::vector<uint8_t> menu;
    std::vector<uint8_t> commands; // empty when no item has a command
};

// Builds the menu and its command table in one pass over the items. The menu starts with its ID,
// which must equal the resource's ID, so it is handed in by compileEntry and not read again.
MenuOut menuResource(const json& e, SInt16 id, const std::string& where) {
    const json& items = array(e, "items", where);
    Bytes b;
    b.u16(UInt16(id));
    b.u16(0); // width and height: worked out when the menu is shown
    b.u16(0);
    b.u16(UInt16(e.contains("procID") ? int16(e["procID"], at(where, "procID")) : 0));
    b.u16(0);
    // Bit 0 stands for the menu as a whole; the loop adds the bits of the items from bit 1 up.
    UInt32 flags = e.contains("enabled") && !boolean(e["enabled"], at(where, "enabled")) ? 0 : 1;
    // Items are gathered apart because the flags and the title come before them in the resource,
    // and the flags are known only after the last item.
    Bytes items_;
    Bytes commands;
    bool anyCommand = false;
    commands.u16(UInt16(items.size()));
    if (items.size() > 0xFFFF)
        throw Fault(at(where, "items") + ": more than 65535 items");
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string w = at(at(where, "items"), i);
        const json& it = items[i];
        if (!it.is_object())
            throw Fault(w + ": an item must be an object");
        onlyKeys(it, {"text", "key", "mark", "icon", "style", "command", "enabled", "comment"}, w);
        const std::string text = macText(need(it, "text", w), at(w, "text"));
        // An empty text would be written as a length byte of 0, which is the mark that ends the
        // item list, and the items after it would be lost.
        if (text.empty())
            throw Fault(at(w, "text") + ": an item needs a text (\"-\" for a line)");
        const bool separator = text == "-";
        const bool enabled =
            it.contains("enabled") ? boolean(it["enabled"], at(w, "enabled")) : !separator;
        // Item i has bit i + 1, so the 32-bit word covers items 0 to 30. Two enabled items
        // followed by a separator give 1 + 2 + 4 = 7, with bit 3 left clear. The bound on i also
        // keeps the shift below 32.
        if (i < 31 && enabled)
            flags |= UInt32(1) << (i + 1);
        // A separator is disabled by default, so one past the 31st place is refused as well unless
        // it says "enabled": true.
        if (i >= 31 && !enabled)
            throw Fault(w + ": only the first 31 items can be disabled");
        items_.pstr(text, at(w, "text"));
        // Four bytes follow the text of an item, in this order: icon, key equivalent, mark and
        // style. 0 means none.
        items_.u8(it.contains("icon") ? UInt8(integer(it["icon"], at(w, "icon"), 0, 255)) : 0);
        items_.u8(it.contains("key") ? character(it["key"], at(w, "key")) : 0);
        items_.u8(it.contains("mark") ? character(it["mark"], at(w, "mark")) : 0);
        items_.u8(it.contains("style") ? UInt8(integer(it["style"], at(w, "style"), 0, 127)) : 0);
        // A number is written for each item, 0 where none is given, so that the table stays in
        // step with the items.
        SInt32 command = 0;
        if (it.contains("command")) {
            command =
                SInt32(integer(it["command"], at(w, "command"), std::numeric_limits<SInt32>::min(),
                               std::numeric_limits<SInt32>::max()));
            // Set even for an explicit command of 0, so such a menu still gets its table.
            anyCommand = true;
        }
        commands.u32(UInt32(command));
    }
    b.u32(flags);
    b.pstr(macText(need(e, "title", where), at(where, "title")), at(where, "title"));
    b.append(items_.bytes());
    b.u8(0);
    MenuOut out;
    out.menu = b.take();
    if (anyCommand)
        out.commands = commands.take();
    return out;
}

// Writes a 16-bit count followed by the menu IDs in the order they are listed.
std::vector<uint8_t> menuBar(const json& e, const std::string& where) {
    const json& list = array(e, "menus", where);
    if (list.size() > 0xFFFF)
        throw Fault(at(where, "menus") + ": more than 65535 menus");
    Bytes b;
    b.u16(UInt16(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        b.u16(UInt16(int16(list[i], at(at(where, "menus"), i))));
    return b.take();
}

// Gives the bytes of an entry as they are, with no length or terminator added. "hex" is looked at
// first; the caller has already refused an entry with both forms.
std::vector<uint8_t> rawData(const json& e, const std::string& where) {
    if (e.contains("hex")) {
        const json& h = e["hex"];
        if (!h.is_string())
            throw Fault(at(where, "hex") + ": must be a text of hexadecimal digits");
        std::vector<uint8_t> out;
        // Holds the first digit of a pair until the second one arrives, with -1 for none. For "4b
        // 4" the first two digits give 4B and the last one stays here, which the test after the
        // loop reports. Blanks are skipped wherever they stand, even inside a pair.
        int high = -1;
        for (char c : h.get<std::string>()) {
            if (c == ' ' || c == '\n' || c == '\t')
                continue;
            int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0)
                throw Fault(at(where, "hex") + ": '" + std::string(1, c) + "' is no hex digit");
            if (high < 0) {
                high = d;
            } else {
                out.push_back(UInt8(high * 16 + d));
                high = -1;
            }
        }
        if (high >= 0)
            throw Fault(at(where, "hex") + ": odd number of hex digits");
        return out;
    }
    // Goes through macText, so line feeds become carriage returns here too. Data that needs a real
    // 0A byte has to be given as hex.
    const std::string t = macText(need(e, "text", where), at(where, "text"));
    return std::vector<uint8_t>(t.begin(), t.end());
}

// The way back from a code to its quoted form, highest byte first. The code holds MacRoman
// characters, so the text is converted to UTF-8 for the messages.
std::string typeText(ResType t) {
    std::string s = "'";
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char((t >> shift) & 0xFF);
    return macroman::toUtf8(s + "'");
}

void add(resmap::ResourceFile& out, ResType type, SInt16 id, const json& e,
         std::vector<uint8_t> data, const std::string& where) {
    // out also holds the resources of the sources compiled before, so a clash between two files is
    // found as well. The same ID under another type is no clash.
    for (const resmap::Resource& r : out.resources)
        if (r.type == type && r.id == id)
            throw Fault(where + ": resource " + typeText(type) + " " + std::to_string(id) +
                        " is defined twice");
    resmap::Resource r;
    r.type = type;
    r.id = id;
    r.data = std::move(data);
    if (e.contains("name")) {
        // An empty name still counts as a name; only a missing key leaves the resource without
        // one.
        r.hasName = true;
        r.name = macText(e["name"], at(where, "name"));
        if (r.name.size() > 255)
            throw Fault(at(where, "name") + ": longer than 255 characters");
    }
    out.resources.push_back(std::move(r));
}

void compileEntry(const json& e, const std::string& where, resmap::ResourceFile& out) {
    if (!e.is_object())
        throw Fault(where + ": a resource must be an object");
    const ResType type = codeOf(need(e, "type", where), at(where, "type"));
    const SInt16 id = int16(need(e, "id", where), at(where, "id"));
    // From here on messages also give the type and ID, as in "resources[3] ('MENU' 128)", which
    // helps to find an entry in a long list.
    const std::string w = where + " (" + typeText(type) + " " + std::to_string(id) + ")";
    std::set<std::string> keys = {"type", "id", "name", "comment"};
    // Adds the keys of one kind to the common ones and checks the entry at once. Call it once for
    // an entry, after its kind is known and before its encoder runs, so that a misspelled optional
    // key is reported and not silently ignored.
    auto allow = [&](std::initializer_list<const char*> more) {
        for (const char* k : more)
            keys.insert(k);
        onlyKeys(e, keys, w);
    };
    // Raw data comes before the choice by type, so it works for any type, including those with an
    // encoder. Keys of the structured form, such as "strings", are then refused as unknown.
    if (e.contains("hex") || e.contains("text")) {
        allow({"hex", "text"});
        if (e.contains("hex") && e.contains("text"))
            throw Fault(w + ": give either \"hex\" or \"text\"");
        add(out, type, id, e, rawData(e, w), w);
        return;
    }
    // The labels are multi-character constants. They match because the compiler is expected to put
    // the first character in the highest byte, as fourCharCode does.
    switch (type) {
    case 'STR#':
        allow({"strings"});
        add(out, type, id, e, stringList(e, w), w);
        break;
    case 'STR ':
        allow({"string"});
        add(out, type, id, e, singleString(e, w), w);
        break;
    case 'PPob':
        allow({"layout"});
        add(out, type, id, e, layoutStream(e, w), w);
        break;
    case 'ALRT':
        allow({"frame", "ditl", "stages", "position"});
        add(out, type, id, e, alert(e, w), w);
        break;
    case 'DITL':
        allow({"items"});
        add(out, type, id, e, itemList(e, w), w);
        break;
    case 'MENU': {
        allow({"title", "items", "enabled", "procID"});
        MenuOut m = menuResource(e, id, w);
        add(out, type, id, e, std::move(m.menu), w);
        // The table is stored under the ID of its menu, which ties the two together. It gets an
        // empty entry object, so it does not inherit the menu's name. A source that also defines
        // this table itself is refused as a duplicate.
        if (!m.commands.empty())
            add(out, kMenuCommandsType, id, json::object(), std::move(m.commands), w);
        break;
    }
    case 'MBAR':
        allow({"menus"});
        add(out, type, id, e, menuBar(e, w), w);
        break;
    default:
        throw Fault(w + ": no source form for this type; give its data as \"hex\" or \"text\"");
    }
}

} // namespace

bool compileSource(const std::string& text, const std::string& origin, resmap::ResourceFile& out,
                   std::string& error, const Definitions& definitions) {
    json doc;
    // A key written twice in one object would silently lose the first value.
    std::vector<std::set<std::string>> keys;
    std::string repeated;
    // The parser calls this as it reads. An object that opens pushes an empty set and one that
    // closes pops it, so the same key may occur in different objects. For {"a": 1, "a": 2} the
    // second insert fails and "a" is noted. Only the first repeated key is kept for the message.
    auto watch = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) {
            keys.emplace_back();
        } else if (event == json::parse_event_t::object_end) {
            keys.pop_back();
        } else if (event == json::parse_event_t::key && !keys.empty() &&
                   !keys.back().insert(parsed.get<std::string>()).second && repeated.empty()) {
            repeated = parsed.get<std::string>();
        }
        // Returning false would make the parser drop the value it has just read.
        return true;
    };
    try {
        doc = json::parse(text, watch);
    } catch (const json::parse_error& e) {
        error = origin + ": not valid JSON: " + e.what();
        return false;
    }
    if (!repeated.empty()) {
        error = origin + ": the key \"" + repeated + "\" appears twice in one object";
        return false;
    }
    // Work goes on in a copy, so out keeps its old contents if a later entry fails. It starts from
    // out and not from empty, because add looks for duplicates among the earlier resources too.
    resmap::ResourceFile result = out;
    try {
        if (!doc.is_object())
            throw Fault(origin + ": must be an object with a \"resources\" list");
        onlyKeys(doc, {"resources", "comment"}, origin);
        // Called only for its checks. The list is fetched again below because expand needs to
        // change it.
        array(doc, "resources", origin);
        json& list = doc["resources"];
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string where = origin + ": " + at(std::string("resources"), i);
            // Definitions go in before the entry is compiled, so lengths and forms are checked on
            // the final text. A replaced value is still a text: "id": "${N}" with N as 128 is
            // refused, since an ID must be a number.
            expand(list[i], definitions, where);
            compileEntry(list[i], where, result);
        }
    } catch (const Fault& f) {
        error = f.what();
        return false;
    } catch (const layout::LayoutError& f) {
        // Errors from the layout code do not know the source, so its name is put in front here; a
        // Fault already has it.
        error = origin + ": " + f.what();
        return false;
    }
    out = std::move(result);
    return true;
}

// Stops at the first source that fails. The resources of the sources before it stay in out, so
// after a false result out may be partly filled and should not be taken as complete.
bool compileFiles(const std::vector<std::string>& paths, resmap::ResourceFile& out,
                  std::string& error, const Definitions& definitions) {
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = path + ": cannot be read";
            return false;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (!compileSource(text.str(), path, out, error, definitions))
            return false;
    }
    return true;
}

} // namespace rescomp
