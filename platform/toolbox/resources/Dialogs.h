// Dialog Manager: the parameter texts ^0 to ^3 and the data of alerts (ALRT and DITL).
// The modal alert itself belongs to the framework.
#pragma once

#include <MacTypes.h>

#include <cstddef>
#include <string>
#include <vector>

typedef SInt16 DialogItemIndex;
typedef struct OpaqueModalFilterProc* ModalFilterUPP;

// Sets ^0 to ^3; a nil argument keeps that text as it was.
void ParamText(ConstStr255Param param0, ConstStr255Param param1, ConstStr255Param param2,
               ConstStr255Param param3);

namespace dialogs {

// The parameter text `index` (0 to 3) as MacRoman bytes; empty for any other index.
std::string paramText(int index);
// `text` with every ^0 to ^3 replaced by its parameter text; any other ^ stays.
std::string substituteParamText(const std::string& text);

// Item kinds of an item list, without the disabled bit (0x80).
enum ItemKind : UInt8 {
    userItem = 0,
    helpItem = 1,
    btnCtrl = 4,
    chkCtrl = 5,
    radCtrl = 6,
    resCtrl = 7,
    statText = 8,
    editText = 16,
    iconItem = 32,
    picItem = 64,
};

struct AlertTemplate {
    Rect bounds{};
    ResIDT itemsID = 0;
    UInt16 stages = 0;
    bool hasPosition = false;
    UInt16 position = 0;
};

struct DialogItem {
    Rect bounds{};
    UInt8 kind = userItem; // an ItemKind
    bool enabled = true;
    std::string text;  // MacRoman: title or text of buttons, boxes and texts
    ResIDT resID = 0;  // icon, picture and control items
    std::string extra; // the item's data, for kinds that hold neither
};

// Parsers over resource bytes; false with `error` when the data is malformed.
bool parseALRT(const UInt8* data, size_t size, AlertTemplate& out, std::string& error);
bool parseDITL(const UInt8* data, size_t size, std::vector<DialogItem>& out, std::string& error);

} // namespace dialogs
