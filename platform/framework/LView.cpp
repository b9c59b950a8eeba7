/*
 * Keeps a view's sub panes in one list and passes drawing, hit tests and lookups down to them.
 * List order is drawing order, so later panes lie on top and FindHitPane walks the list backwards.
 * AddSubPane and RemoveSubPane change the list and the pane's back pointer together, and
 * DeleteAllSubPanes ends only because each pane takes itself off the list.
 */
#include "LView.h"

#include "LStream.h"

#include <algorithm>

LView::LView() = default;

LView::LView(LStream* inStream) : LPane(inStream) {}

LView::~LView() {
    DeleteAllSubPanes();
}

void LView::DeleteAllSubPanes() {
    while (!mSubPanes.empty())
        delete mSubPanes.back(); // each removes itself
}

LPane* LView::FindPaneByID(PaneIDT inPaneID) {
    if (mPaneID == inPaneID)
        return this;
    for (LPane* p : mSubPanes)
        if (LPane* found = p->FindPaneByID(inPaneID))
            return found;
    return nullptr;
}

LPane* LView::FindShallowPaneByID(PaneIDT inPaneID) {
    for (LPane* p : mSubPanes)
        if (p->GetPaneID() == inPaneID)
            return p;
    return nullptr;
}

void LView::AddSubPane(LPane* inSub) {
    if (std::find(mSubPanes.begin(), mSubPanes.end(), inSub) != mSubPanes.end())
        return;
    mSubPanes.push_back(inSub);
    inSub->mSuperView = this;
}

void LView::RemoveSubPane(LPane* inSub) {
    auto at = std::find(mSubPanes.begin(), mSubPanes.end(), inSub);
    if (at != mSubPanes.end()) {
        mSubPanes.erase(at);
        inSub->mSuperView = nullptr;
    }
}

void LView::Draw(RgnHandle inSuperDrawRgnH) {
    if (!IsVisible())
        return;
    LPane::Draw(inSuperDrawRgnH);
    // A copy, so the loop's iterators stay valid if drawing adds a pane to mSubPanes.
    std::vector<LPane*> subs = mSubPanes;
    for (LPane* p : subs)
        p->Draw(inSuperDrawRgnH);
}

LPane* LView::FindHitPane(Point inWhereLocal) {
    if (!mVisible || !Contains(inWhereLocal.h, inWhereLocal.v))
        return nullptr;
    // The point goes down unchanged: panes at every depth share the window's coordinates.
    for (auto it = mSubPanes.rbegin(); it != mSubPanes.rend(); ++it)
        if (LPane* hit = (*it)->FindHitPane(inWhereLocal))
            return hit;
    return this;
}

void LView::Show() {
    LPane::Show();
}

void LView::Hide() {
    LPane::Hide();
}

void LView::FinishCreateSubs() {
    std::vector<LPane*> subs = mSubPanes;
    for (LPane* p : subs)
        p->FinishCreate();
}
