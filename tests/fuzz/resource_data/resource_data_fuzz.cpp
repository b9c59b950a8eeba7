// The same bytes as every kind of resource the toolbox reads: a string list, an alert,
// an item list, a menu, a menu bar and a command list. Each either parses or reports an
// error; none reads outside the bytes.
#include <Dialogs.h>
#include <MenuResources.h>
#include <Resources.h>
#include <TextUtils.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    dialogs::AlertTemplate alert;
    dialogs::parseALRT(data, size, alert, error);
    std::vector<dialogs::DialogItem> items;
    dialogs::parseDITL(data, size, items, error);
    menus::MenuData menu;
    menus::parseMENU(data, size, menu, error);
    std::vector<SInt16> ids;
    menus::parseMBAR(data, size, ids, error);
    std::vector<CommandT> commands;
    menus::parseMenuCommands(data, size, commands, error);

    resmap::ResourceFile file;
    resmap::Resource list;
    list.type = 'STR#';
    list.id = 1;
    list.data.assign(data, data + size);
    file.resources.push_back(std::move(list));
    SInt16 saved = CurResFile();
    SInt16 ref = resources::registerFile(std::move(file), "fuzz", nullptr);
    for (SInt16 i = 0; i < 8; ++i) {
        Str255 s;
        GetIndString(s, 1, i);
    }
    resources::closeFile(ref);
    UseResFile(saved);
    return 0;
}
