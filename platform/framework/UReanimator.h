// Builds panes from layout resources ('PPob').
#pragma once

#include <LStream.h>
#include <MacTypes.h>

class LView;
class LPane;
class LCommander;

class UReanimator {
public:
    // Builds the layout inside inSuperView (may be nil) with inSuperCommander as the
    // commander of what it builds; FinishCreateSelf has run for every pane when it
    // returns. Errors (missing or malformed layout, unknown class) raise LException and
    // leave nothing behind.
    static LView* CreateView(ResIDT inLayoutID, LView* inSuperView, LCommander* inSuperCommander);

    // The parsed layout resource; LException for a missing or malformed one.
    static LayoutNode ReadLayout(ResIDT inLayoutID);
    // The parsed layout bytes; LException when malformed.
    static LayoutNode ParseLayout(const UInt8* inData, size_t inSize, ResIDT inLayoutID = 0);
    // Builds the objects of a parsed layout (without FinishCreate). With inIsWindow the
    // root must be a window.
    static LPane* BuildTree(const LayoutNode& inRoot, ResIDT inLayoutID, LView* inSuperView,
                            LCommander* inSuperCommander, bool inIsWindow = false);
};
