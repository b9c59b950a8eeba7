// One object of a layout, as its class's stream constructor reads it: typed fields by
// key, each with the default the class gives when the layout leaves it out.
#pragma once

#include <LayoutStream.h>
#include <MacTypes.h>

#include <string>
#include <vector>

typedef layout::Object LayoutNode;

class LStream {
public:
    LStream(const LayoutNode& inNode, ResIDT inLayoutID = 0)
        : mNode(inNode), mLayoutID(inLayoutID) {}

    ClassIDT GetClassID() const { return mNode.classID; }
    ResIDT GetLayoutID() const { return mLayoutID; }
    const LayoutNode& GetNode() const { return mNode; }
    bool Has(const char* inKey) const { return mNode.fields.count(inKey) != 0; }

    // Each throws the framework's exception when the field has the wrong type.
    SInt32 ReadInt(const char* inKey, SInt32 inDefault) const;
    bool ReadBool(const char* inKey, bool inDefault) const;
    std::string ReadText(const char* inKey, const std::string& inDefault = {}) const;
    void ReadPStr(const char* inKey, StringPtr outText, const char* inDefault = "") const;
    std::vector<SInt32> ReadInts(const char* inKey) const;
    // A four-number field [left, top, width, height]; the default when absent.
    void ReadFrame(const char* inKey, SInt32 outFrame[4], const SInt32 inDefault[4]) const;

private:
    [[noreturn]] void Fail(const char* inKey, const char* inWant) const;
    const LayoutNode& mNode;
    ResIDT mLayoutID;
};
