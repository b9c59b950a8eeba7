/*
 * Reads typed fields out of one layout object. A reader looks its key up with Find, falls back on
 * a default when the key is absent, and goes to Fail, which throws, when the stored type does not
 * fit. Defaults are handed back unchecked, so the calling class must give one that is already
 * valid.
 */
#include "LStream.h"

#include "LException.h"
#include "LString.h"

namespace {
// Null means the key is absent. Otherwise the pointer leads into the node's own map, so it holds
// only while the node lives unchanged.
const layout::Value* Find(const LayoutNode& inNode, const char* inKey) {
    auto at = inNode.fields.find(inKey);
    return at == inNode.fields.end() ? nullptr : &at->second;
}
} // namespace

void LStream::Fail(const char* inKey, const char* inWant) const {
    std::string msg = "layout " + std::to_string(mLayoutID) + ": field \"" + inKey +
                      "\" of class " + PP::ErrorCodeText(SInt32(mNode.classID)) + " must be " +
                      inWant;
    throw LException(err_BadLayout, msg);
}

// A boolean passes as 1 or 0, the mirror of ReadBool, where a number other than 0 counts as true.
SInt32 LStream::ReadInt(const char* inKey, SInt32 inDefault) const {
    const layout::Value* v = Find(mNode, inKey);
    if (v == nullptr)
        return inDefault;
    if (v->type == layout::Value::Bool)
        return v->b ? 1 : 0;
    if (v->type != layout::Value::Int)
        Fail(inKey, "a number");
    return v->i;
}

bool LStream::ReadBool(const char* inKey, bool inDefault) const {
    const layout::Value* v = Find(mNode, inKey);
    if (v == nullptr)
        return inDefault;
    if (v->type == layout::Value::Bool)
        return v->b;
    if (v->type != layout::Value::Int)
        Fail(inKey, "a boolean");
    return v->i != 0;
}

std::string LStream::ReadText(const char* inKey, const std::string& inDefault) const {
    const layout::Value* v = Find(mNode, inKey);
    if (v == nullptr)
        return inDefault;
    if (v->type != layout::Value::String)
        Fail(inKey, "a text");
    return v->s;
}

// outText needs room for 256 bytes, since up to 255 characters follow the length byte. inDefault
// is turned into a std::string and so must not be null.
void LStream::ReadPStr(const char* inKey, StringPtr outText, const char* inDefault) const {
    PP::StringToPStr(ReadText(inKey, inDefault), outText);
}

std::vector<SInt32> LStream::ReadInts(const char* inKey) const {
    const layout::Value* v = Find(mNode, inKey);
    if (v == nullptr)
        return {};
    if (v->type != layout::Value::IntArray)
        Fail(inKey, "a list of numbers");
    return v->a;
}

void LStream::ReadFrame(const char* inKey, SInt32 outFrame[4], const SInt32 inDefault[4]) const {
    const layout::Value* v = Find(mNode, inKey);
    if (v == nullptr) {
        for (int i = 0; i < 4; ++i)
            outFrame[i] = inDefault[i];
        return;
    }
    if (v->type != layout::Value::IntArray || v->a.size() != 4)
        Fail(inKey, "four numbers [left, top, width, height]");
    for (int i = 0; i < 4; ++i)
        outFrame[i] = v->a[i];
    // Each number that passes fits an SInt16, and a width or height of 0 is accepted. outFrame is
    // already overwritten when this throws.
    if (outFrame[2] < 0 || outFrame[3] < 0 || outFrame[2] > 32000 || outFrame[3] > 32000 ||
        outFrame[0] < -32000 || outFrame[0] > 32000 || outFrame[1] < -32000 || outFrame[1] > 32000)
        Fail(inKey, "a frame within -32000 to 32000 with no negative size");
}
