// A radio group: of its buttons at most one is on. In a layout it sits under the view
// that holds the buttons, with "buttons": [pane IDs]; without that list it takes every
// radio button of that view.
#pragma once

#include <LAttachable.h>

#include <vector>

class LRadioButton;

class LRadioGroup : public LAttachment {
public:
    enum { class_ID = FOUR_CHAR_CODE("radg") };
    LRadioGroup();
    explicit LRadioGroup(LStream* inStream);
    ~LRadioGroup() override;

    void AddRadio(LRadioButton* inRadio);
    void RemoveRadio(LRadioButton* inRadio);
    LRadioButton* GetCurrentRadio() const;
    PaneIDT GetCurrentRadioID() const;
    const std::vector<LRadioButton*>& GetRadios() const { return mRadios; }
    // Finds the buttons in the host view once the layout is built.
    void CollectButtons();
    void TurnOthersOff(LRadioButton* inOn);

private:
    std::vector<PaneIDT> mButtonIDs;
    std::vector<LRadioButton*> mRadios;
};
