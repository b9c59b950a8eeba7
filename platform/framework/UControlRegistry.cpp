/*
 * Fills the registry that turns a layout's class IDs into objects. One of these methods must run
 * before a layout naming the classes is built, or the build ends in an unknown-class exception.
 * Running them again just replaces the entries under the same IDs.
 */
#include "UControlRegistry.h"

#include "LControl.h"
#include "LPanes.h"
#include "LRadioGroup.h"
#include "LWindow.h"
#include "URegistrar.h"

void UControlRegistry::RegisterClasses() {
    TRegistrar<LControlView>::Register();
    TRegistrar<LPushButton>::Register();
    TRegistrar<LStdButton>::Register();
    TRegistrar<LRadioButton>::Register();
    TRegistrar<LTabsControl>::Register();
    TRegistrar<LStaticText>::Register();
    TRegistrar<LCaption>::Register();
    TRegistrar<LEditField>::Register();
}

void UControlRegistry::RegisterAMClasses() {
    // Included here, so a caller needs only this one call for both sets.
    RegisterClasses();
    TRegistrar<LPane>::Register();
    TRegistrar<LView>::Register();
    TRegistrar<LWindow>::Register();
    TRegistrar<LTextEditView>::Register();
    TRegistrar<LScrollerView>::Register();
    TRegistrar<LGroupBox>::Register();
    TRegistrar<LPicture>::Register();
    TRegistrar<LIconPane>::Register();
    TRegistrar<LPlaceHolder>::Register();
    TRegistrar<LMultiPanelView>::Register();
    TRegistrar<LTabGroup>::Register();
    TRegistrar<LRadioGroup>::Register();
    TRegistrar<LUndoer>::Register();
    TRegistrar<LPaintAttachment>::Register();
    TRegistrar<LBorderAttachment>::Register();
}
