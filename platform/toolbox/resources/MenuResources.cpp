#include "MenuResources.h"

namespace menus {

namespace {

SInt16 be16(const UInt8* p) {
    return SInt16((p[0] << 8) | p[1]);
}
UInt32 be32(const UInt8* p) {
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3];
}

} // namespace

bool parseMENU(const UInt8* data, size_t size, MenuData& out, std::string& error) {
    // ID, width, height, definition ID, filler (2 each), enable flags 4, title.
    if (size < 15 || size < 15 + size_t(data[14])) {
        error = "menu shorter than its header and title";
        return false;
    }
    MenuData m;
    m.id = be16(data);
    m.procID = be16(data + 6);
    m.enableFlags = be32(data + 10);
    m.enabled = m.enableFlags & 1;
    m.title.assign(reinterpret_cast<const char*>(data + 15), data[14]);
    size_t at = 15 + data[14];
    for (;;) {
        if (at >= size) {
            error = "menu without the zero byte that ends its items";
            return false;
        }
        const size_t len = data[at];
        if (len == 0)
            break;
        if (at + 1 + len + 4 > size) {
            error = "menu item " + std::to_string(m.items.size() + 1) + " runs past the menu";
            return false;
        }
        MenuItemData item;
        item.text.assign(reinterpret_cast<const char*>(data + at + 1), len);
        at += 1 + len;
        item.icon = data[at];
        item.keyEquivalent = data[at + 1];
        item.mark = data[at + 2];
        item.style = data[at + 3];
        at += 4;
        // Items past the 31st have no flag and are always enabled.
        const size_t number = m.items.size() + 1;
        item.enabled = number > 31 || (m.enableFlags >> number) & 1;
        m.items.push_back(std::move(item));
    }
    out = std::move(m);
    return true;
}

bool parseMBAR(const UInt8* data, size_t size, std::vector<SInt16>& menuIDs, std::string& error) {
    if (size < 2 || size < 2 + 2 * size_t(UInt16(be16(data)))) {
        error = "menu bar shorter than its list of menus";
        return false;
    }
    const size_t count = UInt16(be16(data));
    std::vector<SInt16> ids;
    for (size_t i = 0; i < count; ++i)
        ids.push_back(be16(data + 2 + 2 * i));
    menuIDs = std::move(ids);
    return true;
}

bool parseMenuCommands(const UInt8* data, size_t size, std::vector<CommandT>& commands,
                       std::string& error) {
    if (size < 2 || size < 2 + 4 * size_t(UInt16(be16(data)))) {
        error = "menu command list shorter than its count";
        return false;
    }
    const size_t count = UInt16(be16(data));
    std::vector<CommandT> list;
    for (size_t i = 0; i < count; ++i)
        list.push_back(CommandT(be32(data + 2 + 4 * i)));
    commands = std::move(list);
    return true;
}

} // namespace menus
