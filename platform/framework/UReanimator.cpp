/*
 * Turns a layout resource into a tree of live panes. CreateView reads and parses the bytes,
 * BuildTree makes each parent before its children through the class registry, and FinishCreate
 * runs only when the whole tree stands. The registry and the default commander are shared static
 * state: classes must be registered before a build, and the commander is swapped for its length
 * and then put back. Errors found here are raised as LException, after the objects involved are
 * deleted.
 */
#include "UReanimator.h"

#include "LAttachable.h"
#include "LCommander.h"
#include "LException.h"
#include "LPane.h"
#include "LRadioGroup.h"
#include "LView.h"
#include "LWindow.h"
#include "URegistrar.h"

#include <MacMemory.h>
#include <Resources.h>

#include <map>

namespace {

// Being local to the function, the map is made on first use, so classes can be registered even
// while other static objects are still being constructed.
std::map<ClassIDT, std::function<PP_Created(LStream*)>>& Registry() {
    static std::map<ClassIDT, std::function<PP_Created(LStream*)>> registry;
    return registry;
}

// The member initializer reads the old commander before the constructor body replaces it.
// Restoring in the destructor also covers the exits by exception.
struct StDefaultCommander {
    LCommander* saved = LCommander::GetDefaultCommander();
    explicit StDefaultCommander(LCommander* c) { LCommander::SetDefaultCommander(c); }
    ~StDefaultCommander() { LCommander::SetDefaultCommander(saved); }
};

std::string Where(ResIDT inLayoutID) {
    return "layout " + std::to_string(inLayoutID);
}

// Builds one object and its sub-objects inside inSuper. Attachments attach to the
// object they are listed under.
LPane* BuildNode(const LayoutNode& inNode, ResIDT inLayoutID, LView* inSuper, LAttachable* inHost,
                 std::vector<LRadioGroup*>& ioGroups, int inDepth) {
    // The root is at depth 0, so 65 levels are accepted and the next one throws. This bounds the
    // recursion whatever the layout holds.
    if (inDepth > 64)
        throw LException(err_BadLayout, Where(inLayoutID) + ": nested too deeply");
    LStream stream(inNode, inLayoutID);
    PP_Created made = URegistrar::CreateObject(inNode.classID, &stream);
    // An attachment is no pane: it goes to its host and the result is nullptr. Until AddAttachment
    // has run nothing else owns it, so the error paths delete it themselves.
    if (made.attachment) {
        if (!inNode.children.empty()) {
            delete made.attachment;
            throw LException(err_BadLayout, Where(inLayoutID) + ": an attachment of class " +
                                                PP::ErrorCodeText(SInt32(inNode.classID)) +
                                                " cannot hold sub-objects");
        }
        if (inHost == nullptr) {
            delete made.attachment;
            throw LException(err_BadLayout,
                             Where(inLayoutID) + ": an attachment needs an object to attach to");
        }
        // Only noted here, since the group's buttons may come later in the layout; BuildTree
        // collects them at the end.
        if (auto* group = dynamic_cast<LRadioGroup*>(made.attachment))
            ioGroups.push_back(group);
        inHost->AddAttachment(made.attachment, nullptr, true);
        return nullptr;
    }
    LPane* pane = made.pane;
    if (pane == nullptr)
        throw LException(err_NilPointer, Where(inLayoutID) + ": a class creator gave nil");
    // The root has neither host nor superview. A host without a superview therefore means that the
    // parent pane failed the cast to LView.
    if (inHost && inSuper == nullptr) {
        delete pane;
        throw LException(err_BadLayout, Where(inLayoutID) + ": a pane of class " +
                                            PP::ErrorCodeText(SInt32(inNode.classID)) +
                                            " sits under an object that is no view");
    }
    if (inSuper)
        pane->PutInside(inSuper);
    if (inNode.children.empty())
        return pane;
    auto* view = dynamic_cast<LView*>(pane);
    try {
        // Objects made under a commander get it as their default commander. Under any other pane
        // the one already set stays in force, so it passes down through plain views.
        auto* asCommander = dynamic_cast<LCommander*>(pane);
        StDefaultCommander commander(asCommander ? asCommander : LCommander::GetDefaultCommander());
        for (const LayoutNode& child : inNode.children)
            BuildNode(child, inLayoutID, view, pane, ioGroups, inDepth + 1);
    } catch (...) {
        delete pane;
        throw;
    }
    return pane;
}

} // namespace

void URegistrar::RegisterClass(ClassIDT inClassID, ClassCreatorFunc inCreatorFunc) {
    RegisterCreator(inClassID, [inCreatorFunc](LStream* inStream) {
        PP_Created made;
        // The void pointer is cast without adjustment, so the creator must return the address of
        // the LPane part. A class with LPane as a later base must convert to LPane* first;
        // TRegistrar does so by assigning to a typed field.
        made.pane = static_cast<LPane*>(inCreatorFunc(inStream));
        return made;
    });
}

void URegistrar::RegisterCreator(ClassIDT inClassID,
                                 std::function<PP_Created(LStream*)> inCreator) {
    // A second registration under the same ID replaces the first.
    Registry()[inClassID] = std::move(inCreator);
}

Boolean URegistrar::IsRegistered(ClassIDT inClassID) {
    return Registry().count(inClassID) != 0;
}

PP_Created URegistrar::CreateObject(ClassIDT inClassID, LStream* inStream) {
    auto at = Registry().find(inClassID);
    if (at == Registry().end())
        throw LException(err_UnknownClass, Where(inStream->GetLayoutID()) +
                                               ": no class registered for class ID " +
                                               PP::ErrorCodeText(SInt32(inClassID)));
    return at->second(inStream);
}

void URegistrar::UnregisterAll() {
    Registry().clear();
}

LayoutNode UReanimator::ParseLayout(const UInt8* inData, size_t inSize, ResIDT inLayoutID) {
    std::vector<layout::Object> roots;
    try {
        roots = layout::parseLayout(inData, inSize);
    } catch (const layout::LayoutError& e) {
        throw LException(err_BadLayout, Where(inLayoutID) + ": " + e.what());
    }
    if (roots.empty())
        throw LException(err_BadLayout, Where(inLayoutID) + ": holds no object");
    // Only the first top-level object is used; further ones are ignored.
    return roots.front();
}

LayoutNode UReanimator::ReadLayout(ResIDT inLayoutID) {
    std::vector<UInt8> bytes; // the parse works on its own copy
    if (!resources::copyResource(FOUR_CHAR_CODE("PPob"), inLayoutID, bytes))
        throw LException(err_ResNotFound, Where(inLayoutID) + ": no such resource");
    return ParseLayout(bytes.data(), bytes.size(), inLayoutID);
}

LPane* UReanimator::BuildTree(const LayoutNode& inRoot, ResIDT inLayoutID, LView* inSuperView,
                              LCommander* inSuperCommander, bool inIsWindow) {
    // Set before the root is made, so that its constructor already sees inSuperCommander; the old
    // default returns when this method exits.
    StDefaultCommander commander(inSuperCommander);
    if (inIsWindow && inSuperView)
        throw LException(err_WrongClass, Where(inLayoutID) + ": a window cannot sit in a view");
    std::vector<LRadioGroup*> groups;
    LPane* root = BuildNode(inRoot, inLayoutID, inSuperView, nullptr, groups, 0);
    if (root == nullptr)
        throw LException(err_WrongClass, Where(inLayoutID) + ": the top object is no pane");
    if (!inIsWindow && dynamic_cast<LWindow*>(root)) {
        delete root;
        throw LException(err_WrongClass,
                         Where(inLayoutID) + ": a window layout cannot be built into a view");
    }
    try {
        // The tree is complete now, so a group can find buttons that were listed after it.
        for (LRadioGroup* g : groups)
            g->CollectButtons();
    } catch (...) {
        delete root;
        throw;
    }
    return root;
}

LView* UReanimator::CreateView(ResIDT inLayoutID, LView* inSuperView,
                               LCommander* inSuperCommander) {
    LayoutNode node = ReadLayout(inLayoutID);
    LPane* root = BuildTree(node, inLayoutID, inSuperView, inSuperCommander);
    auto* view = dynamic_cast<LView*>(root);
    if (view == nullptr) {
        delete root;
        throw LException(err_WrongClass, Where(inLayoutID) + ": the top object is no view");
    }
    // FinishCreate may delete the view. The token outlives it and tells whether the pointer still
    // holds: if not, the catch block skips the delete and a normal return gives nullptr.
    std::shared_ptr<bool> alive = view->AliveToken();
    try {
        view->FinishCreate();
    } catch (...) {
        if (*alive)
            delete view;
        throw;
    }
    return *alive ? view : nullptr;
}
