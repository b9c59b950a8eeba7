// The data of menus: menu bars (MBAR), menus (MENU) and the command numbers of their
// items ('Cmds', same ID as its MENU). The menu bar itself belongs to the framework.
#pragma once

#include <MacTypes.h>

#include <cstddef>
#include <string>
#include <vector>

// Resource type that maps each item of the MENU of the same ID to a command number.
constexpr ResType kMenuCommandsType = 'Cmds';

namespace menus {

struct MenuItemData {
    std::string text; // MacRoman; "-" is a separator line
    UInt8 icon = 0;
    UInt8 keyEquivalent = 0; // the character typed with the Command key, 0 for none
    UInt8 mark = 0;
    UInt8 style = 0;
    bool enabled = true;
};

struct MenuData {
    SInt16 id = 0;
    SInt16 procID = 0;
    UInt32 enableFlags = 0;
    bool enabled = true; // the whole menu
    std::string title;   // MacRoman
    std::vector<MenuItemData> items;
};

// Parsers over resource bytes; false with `error` when the data is malformed.
bool parseMENU(const UInt8* data, size_t size, MenuData& out, std::string& error);
bool parseMBAR(const UInt8* data, size_t size, std::vector<SInt16>& menuIDs, std::string& error);
// Command numbers of the items in order; items past the list have none (0).
bool parseMenuCommands(const UInt8* data, size_t size, std::vector<CommandT>& commands,
                       std::string& error);

} // namespace menus
