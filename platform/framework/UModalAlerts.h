// Modal alerts of the Dialog Manager, served by the framework's own modal loop.
#pragma once

#include <MacTypes.h>

typedef SInt16 DialogItemIndex;
typedef struct OpaqueModalFilterProc* ModalFilterUPP;

// A modal note alert built from ALRT alertID and its DITL, ^0 to ^3 substituted; it
// returns the item that closed it, or -1 when the alert cannot be built. Automation
// keeps being served while it shows; other threads do not run.
DialogItemIndex NoteAlert(SInt16 alertID, ModalFilterUPP modalFilter);
DialogItemIndex StopAlert(SInt16 alertID, ModalFilterUPP modalFilter);
DialogItemIndex CautionAlert(SInt16 alertID, ModalFilterUPP modalFilter);
DialogItemIndex Alert(SInt16 alertID, ModalFilterUPP modalFilter);
