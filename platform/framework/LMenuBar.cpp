/*
 * Builds the menu list in the constructor and answers lookups on it by key or by command. Items
 * come from the menu resources and are paired with their commands by position; a fixed set of
 * menus is used when the bar resource cannot be read. A new bar makes itself the current one.
 * Command 0 means "no command".
 */
#include "LMenuBar.h"

#include "LException.h"

#include <MacMemory.h>
#include <MenuResources.h>
#include <PP_Messages.h>
#include <Resources.h>

#include <cctype>
#include <cstdio>

LMenuBar* LMenuBar::sMenuBar = nullptr;

namespace {
std::vector<PP_Menu> StandardMenus() {
    return {
        {128, "\x14", {{"About\xC9", 0, cmd_About}}},
        {129,
         "File",
         {{"New", 'N', cmd_New}, {"Close", 'W', cmd_Close}, {"-", 0, 0}, {"Quit", 'Q', cmd_Quit}}}};
}

} // namespace

LMenuBar::LMenuBar(ResIDT inMBARid) {
    std::vector<UInt8> bytes;
    std::vector<SInt16> ids;
    std::string error;
    if (resources::copyResource(FOUR_CHAR_CODE("MBAR"), inMBARid, bytes) &&
        menus::parseMBAR(bytes.data(), bytes.size(), ids, error)) {
        for (SInt16 id : ids) {
            menus::MenuData data;
            if (!resources::copyResource(FOUR_CHAR_CODE("MENU"), id, bytes) ||
                !menus::parseMENU(bytes.data(), bytes.size(), data, error)) {
                std::fprintf(stderr, "framework: menu %d cannot be read%s%s\n", id,
                             error.empty() ? "" : ": ", error.c_str());
                // The other menus still load. The standard menus are not used here, even if no
                // menu is left.
                continue;
            }
            std::vector<CommandT> commands;
            if (resources::copyResource(kMenuCommandsType, id, bytes))
                menus::parseMenuCommands(bytes.data(), bytes.size(), commands, error);
            PP_Menu menu{id, data.title, {}};
            // Item i takes commands[i]: with five items and three commands, the last two get 0 and
            // FindKeyCommand passes over them.
            for (size_t i = 0; i < data.items.size(); ++i)
                menu.items.push_back({data.items[i].text, data.items[i].keyEquivalent,
                                      i < commands.size() ? commands[i] : 0});
            mMenus.push_back(std::move(menu));
        }
    } else {
        mMenus = StandardMenus();
    }
    sMenuBar = this;
}

LMenuBar::~LMenuBar() {
    // A newer bar may have taken over, and its registration must survive this one.
    if (sMenuBar == this)
        sMenuBar = nullptr;
}

CommandT LMenuBar::FindKeyCommand(UInt8 inChar) const {
    if (inChar == 0)
        return 0;
    // The first match in menu order wins; a matching key with command 0 does not end the search.
    for (const PP_Menu& m : mMenus)
        for (const PP_MenuItem& item : m.items)
            if (item.key && std::toupper(item.key) == std::toupper(inChar) && item.command)
                return item.command;
    return 0;
}

Boolean LMenuBar::HasCommand(CommandT inCommand) const {
    for (const PP_Menu& m : mMenus)
        for (const PP_MenuItem& item : m.items)
            if (item.command == inCommand && inCommand != 0)
                return true;
    return false;
}
