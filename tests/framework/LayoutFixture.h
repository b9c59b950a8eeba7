// Layout resources made in memory for tests, and a pane that counts its instances.
#pragma once

#include <LException.h>
#include <LPane.h>
#include <LStream.h>
#include <LayoutStream.h>
#include <ResourceMap.h>
#include <MacMemory.h>
#include <Resources.h>

#include <algorithm>
#include <functional>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace testlayout {

// These helpers set the type tag together with the one member it selects; a tag that disagrees
// with the filled member would be read wrongly.
inline layout::Value Int(SInt32 i) {
    layout::Value v;
    v.type = layout::Value::Int;
    v.i = i;
    return v;
}
inline layout::Value Bool(bool b) {
    layout::Value v;
    v.type = layout::Value::Bool;
    v.b = b;
    return v;
}
inline layout::Value Text(std::string s) {
    layout::Value v;
    v.type = layout::Value::String;
    v.s = std::move(s);
    return v;
}
inline layout::Value Ints(std::vector<SInt32> a) {
    layout::Value v;
    v.type = layout::Value::IntArray;
    v.a = std::move(a);
    return v;
}

inline layout::Object
Obj(ClassIDT inClass, PaneIDT inID, std::vector<SInt32> inFrame,
    std::vector<layout::Object> inChildren = {},
    std::initializer_list<std::pair<const std::string, layout::Value>> inFields = {}) {
    layout::Object o;
    o.classID = inClass;
    o.fields = inFields;
    // Set after inFields is copied, so inID replaces any "id" given there.
    o.fields["id"] = Int(inID);
    // An empty frame adds no "frame" field, which leaves one passed through inFields in place.
    if (!inFrame.empty())
        o.fields["frame"] = Ints(std::move(inFrame));
    o.children = std::move(inChildren);
    return o;
}

// A resource file on top of the chain for the life of the object.
class ResourceScope {
public:
    // Starts with an empty resource file; layouts are added to it afterwards.
    ResourceScope() {
        setenv("PP_DISPLAY", "headless", 1);
        mRef = resources::registerFile(resmap::ResourceFile{}, "test layouts", nullptr);
    }
    ~ResourceScope() { resources::closeFile(mRef); }
    void AddLayout(ResIDT inID, const layout::Object& inRoot) {
        AddRaw(inID, layout::writeLayout({inRoot}));
    }
    void AddRaw(ResIDT inID, std::vector<UInt8> inBytes, ResType inType = FOUR_CHAR_CODE("PPob")) {
        // Another file may have become current since the constructor ran, and the new resource
        // must go into this one.
        UseResFile(mRef);
        Handle h = NewHandle(Size(inBytes.size()));
        std::copy(inBytes.begin(), inBytes.end(), reinterpret_cast<UInt8*>(*h));
        resources::addResource(h, inType, inID, nullptr);
    }

private:
    SInt16 mRef;
};

// Counts live instances and the order of FinishCreateSelf calls.
class CountedPane : public LPane {
public:
    enum { class_ID = FOUR_CHAR_CODE("cntp") };
    explicit CountedPane(LStream* inStream) : LPane(inStream) { ++sLive; }
    ~CountedPane() override { --sLive; }
    // Both statics outlast a single test and nothing here resets them, so a test that needs a
    // known start must set them itself.
    static int sLive;
    static std::vector<PaneIDT> sFinished;

protected:
    void FinishCreateSelf() override { sFinished.push_back(GetPaneID()); }
};

// Turns a thrown LException into its code so that tests can compare it. The result 0 means that
// nothing was thrown; exceptions of other types pass through.
inline ExceptionCode CodeOf(const std::function<void()>& inCall) {
    try {
        inCall();
    } catch (const LException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

} // namespace testlayout
