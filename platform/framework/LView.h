// Views hold sub panes; deleting a view deletes them.
#pragma once

#include <LPane.h>

#include <vector>

class LView : public LPane {
public:
    enum { class_ID = FOUR_CHAR_CODE("view") };

    LView();
    explicit LView(LStream* inStream);
    ~LView() override;

    LPane* FindPaneByID(PaneIDT inPaneID) override;
    // Only among the direct sub panes.
    LPane* FindShallowPaneByID(PaneIDT inPaneID);
    const std::vector<LPane*>& GetSubPanes() const { return mSubPanes; }
    virtual void AddSubPane(LPane* inSub);
    virtual void RemoveSubPane(LPane* inSub);
    void DeleteAllSubPanes();

    void Draw(RgnHandle inSuperDrawRgnH) override;
    LPane* FindHitPane(Point inWhereLocal) override;
    void Show() override;
    void Hide() override;

protected:
    void FinishCreateSubs() override;
    std::vector<LPane*> mSubPanes;
};
