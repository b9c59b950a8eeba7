// The menu bar: menus from MBAR 128 and their MENU and 'Cmds' resources, or, when the
// program has none, a standard bar (About; New, Close, Quit). Each window draws it as a
// strip above its content (LWindow); it turns key equivalents into commands and tells
// automation which commands have an item.
#pragma once

#include <MacTypes.h>

#include <string>
#include <vector>

struct PP_MenuItem {
    std::string text; // MacRoman
    UInt8 key = 0;    // Command-key equivalent, 0 for none
    CommandT command = 0;
};

struct PP_Menu {
    SInt16 id = 0;
    std::string title;
    std::vector<PP_MenuItem> items;
};

class LMenuBar {
public:
    explicit LMenuBar(ResIDT inMBARid = 128);
    static LMenuBar* GetCurrentMenuBar() { return sMenuBar; }
    ~LMenuBar();

    // The command of a Command-key equivalent (matched without regard to case), 0 if none.
    CommandT FindKeyCommand(UInt8 inChar) const;
    Boolean HasCommand(CommandT inCommand) const;
    const std::vector<PP_Menu>& GetMenus() const { return mMenus; }

private:
    std::vector<PP_Menu> mMenus;
    static LMenuBar* sMenuBar;
};
