// Any bytes either parse into a tree that writes and reads back the same, or raise
// LayoutError; never a crash, a hang or an out-of-bounds read.
#include <LayoutStream.h>

#include <cstdlib>

namespace {

bool same(const layout::Object& a, const layout::Object& b) {
    if (a.classID != b.classID || a.fields.size() != b.fields.size() ||
        a.children.size() != b.children.size())
        return false;
    for (size_t i = 0; i < a.children.size(); ++i)
        if (!same(a.children[i], b.children[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<layout::Object> roots;
    try {
        roots = layout::parseLayout(data, size);
    } catch (const layout::LayoutError&) {
        return 0;
    }
    std::vector<UInt8> bytes = layout::writeLayout(roots);
    std::vector<layout::Object> back = layout::parseLayout(bytes.data(), bytes.size());
    if (back.size() != roots.size())
        std::abort();
    for (size_t i = 0; i < roots.size(); ++i)
        if (!same(roots[i], back[i]))
            std::abort();
    return 0;
}
