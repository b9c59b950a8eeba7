/*
 * Checks that a layout tree survives being written and read back, and that damaged streams raise
 * LayoutError. The helpers build a small tree of objects with typed fields, which writeLayout
 * turns into bytes. The first test parses those bytes and compares the tree; the second alters
 * them, or puts records together by hand, so that each case is wrong in a chosen way.
 */
#include <LayoutStream.h>

#include <gtest/gtest.h>

#include <functional>

using namespace layout;

namespace {

Value intValue(SInt32 i) {
    Value v;
    v.type = Value::Int;
    v.i = i;
    return v;
}

// Children are taken by value and moved in, so nested calls can build a whole tree in one
// expression.
Object pane(ClassIDT cls, SInt32 id, std::vector<Object> children = {}) {
    Object o;
    o.classID = cls;
    o.fields["id"] = intValue(id);
    o.children = std::move(children);
    return o;
}

// A window with a tabs control and a placeholder holding a text.
std::vector<Object> sample() {
    // IDs may be plain numbers or four-character codes; both are stored as 32-bit integers, which
    // is why 'SMPT' is read back through getInt.
    Object window =
        pane('Cmox', 1500, {pane('tabs', 'SMPT'), pane('plhd', 'PHST', {pane('stxt', 1006)})});
    Value title;
    title.type = Value::String;
    title.s = "BrellwickOravel ADSL Setup";
    window.fields["title"] = title;
    Value frame;
    frame.type = Value::IntArray;
    // The negative entry shows that list items keep their sign.
    frame.a = {10, 40, 500, -3};
    window.fields["frame"] = frame;
    Value visible;
    visible.type = Value::Bool;
    visible.b = true;
    window.fields["visible"] = visible;
    return {window};
}

} // namespace

TEST(LayoutStream, WrittenStreamsReadBackAsTheSameTree) {
    std::vector<UInt8> bytes = writeLayout(sample());
    std::vector<Object> roots = parseLayout(bytes.data(), bytes.size());
    ASSERT_EQ(roots.size(), 1u);
    const Object& w = roots[0];
    EXPECT_EQ(w.classID, ClassIDT('Cmox'));
    EXPECT_EQ(w.getInt("id"), 1500);
    EXPECT_EQ(w.getString("title"), "BrellwickOravel ADSL Setup");
    EXPECT_EQ(w.getInts("frame"), (std::vector<SInt32>{10, 40, 500, -3}));
    EXPECT_TRUE(w.getBool("visible"));
    // Missing fields and fields of another type give the fallback.
    EXPECT_EQ(w.getInt("title", 7), 7);
    EXPECT_EQ(w.getString("nothing", "x"), "x");
    ASSERT_EQ(w.children.size(), 2u);
    EXPECT_EQ(w.children[0].getInt("id"), SInt32('SMPT'));
    ASSERT_EQ(w.children[1].children.size(), 1u);
    EXPECT_EQ(w.children[1].children[0].classID, ClassIDT('stxt'));
}

TEST(LayoutStream, MalformedStreamsRaiseLayoutError) {
    const std::vector<UInt8> good = writeLayout(sample());
    // Hands f a fresh copy of the good stream, so damage from one case cannot reach the next.
    auto with = [&](std::function<void(std::vector<UInt8>&)> f) {
        std::vector<UInt8> v = good;
        f(v);
        return v;
    };
    // Appends a record head: four tag bytes without the terminating zero, then the length in
    // big-endian order. A body, if there is one, is added by the caller. An "end." record of
    // length 0 is therefore eight bytes, the amount cut off in the cases below.
    auto rec = [](std::vector<UInt8>& v, const char* tag, UInt32 len) {
        v.insert(v.end(), tag, tag + 4);
        for (int s = 24; s >= 0; s -= 8)
            v.push_back(UInt8(len >> s));
    };
    // Four bytes of magic and a two-byte version. The first record's tag thus starts at offset 6
    // and its length at 10, where 0x7F makes the length far larger than the data.
    const std::vector<UInt8> header = {'L', 'A', 'Y', 'O', 0, 1};
    struct Case {
        const char* what;
        std::vector<UInt8> data;
    };
    std::vector<Case> cases = {
        {"wrong magic", with([](auto& v) { v[0] = 'X'; })},
        {"wrong version", with([](auto& v) { v[5] = 2; })},
        {"no end record", std::vector<UInt8>(good.begin(), good.end() - 8)},
        {"bytes after the end", with([](auto& v) { v.push_back(0); })},
        {"unknown tag", with([](auto& v) { v[6] = 'X'; })},
        {"object length past the data", with([](auto& v) { v[10] = 0x7F; })},
        {"ends without begs",
         [&] {
             auto v = header;
             rec(v, "ends", 0);
             rec(v, "end.", 0);
             return v;
         }()},
        {"begs before any object",
         [&] {
             auto v = header;
             rec(v, "begs", 0);
             rec(v, "ends", 0);
             rec(v, "end.", 0);
             return v;
         }()},
        {"end inside begs",
         [&] {
             // The finished stream loses its end record, so that a begs can follow the object and
             // stay open when the end comes.
             auto v = writeLayout({pane('view', 1)});
             v.resize(v.size() - 8);
             rec(v, "begs", 0);
             rec(v, "end.", 0);
             return v;
         }()},
        {"end record with a body",
         [&] {
             // The one byte promised is really there, so the error is that the end record has a
             // body at all.
             auto v = header;
             rec(v, "end.", 1);
             v.push_back(0);
             return v;
         }()},
    };
    // Object bodies that lie about what they hold.
    auto object = [&](std::vector<UInt8> body) {
        // The record length is taken from the body's real size, so the only fault is inside the
        // body.
        auto v = header;
        rec(v, "objd", UInt32(body.size()));
        v.insert(v.end(), body.begin(), body.end());
        rec(v, "end.", 0);
        return v;
    };
    // A body is a four-byte class, a two-byte field count, then for each field a key length, the
    // key, a type letter and the value. In 1, 'x', 'b', 2 the key is "x", the type is boolean and
    // the value is 2, which is neither false nor true.
    cases.push_back({"field count past the body", object({'v', 'i', 'e', 'w', 0, 1})});
    cases.push_back({"key past the body", object({'v', 'i', 'e', 'w', 0, 1, 9, 'i', 'd'})});
    cases.push_back({"empty key", object({'v', 'i', 'e', 'w', 0, 1, 0, 'i', 0, 0, 0, 1})});
    cases.push_back({"unknown type", object({'v', 'i', 'e', 'w', 0, 1, 1, 'x', 'q', 0})});
    cases.push_back({"boolean of 2", object({'v', 'i', 'e', 'w', 0, 1, 1, 'x', 'b', 2})});
    cases.push_back(
        {"text past the body", object({'v', 'i', 'e', 'w', 0, 1, 1, 'x', 's', 0, 9, 'a'})});
    // The list announces two items of four bytes but holds one.
    cases.push_back(
        {"list past the body", object({'v', 'i', 'e', 'w', 0, 1, 1, 'x', 'a', 0, 2, 0, 0, 0, 1})});
    cases.push_back({"bytes after the fields", object({'v', 'i', 'e', 'w', 0, 0, 0})});
    cases.push_back(
        {"repeated field", object({'v', 'i', 'e', 'w', 0, 2, 1, 'x', 'b', 1, 1, 'x', 'b', 0})});
    {
        std::vector<UInt8> deep = header;
        // Runs kMaxDepth + 1 times, one level more than the limit. Each object body is six bytes,
        // a class and a field count of zero, followed by a begs that stays open.
        for (int i = 0; i <= kMaxDepth; ++i) {
            rec(deep, "objd", 6);
            deep.insert(deep.end(), {'v', 'i', 'e', 'w', 0, 0});
            rec(deep, "begs", 0);
        }
        cases.push_back({"nested too deeply", deep});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(parseLayout(c.data.data(), c.data.size()), LayoutError);
    }
    // Every cut of a good stream is an error too.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(parseLayout(good.data(), n), LayoutError) << n;
}
