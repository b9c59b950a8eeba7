/*
 * Turns the bytes of menu resources into plain data. Each parser works on a local result and moves
 * it to the caller's variable only on success, so a failure sets the error text and leaves the
 * output as it was. Counts and lengths are compared with the bytes available before the entries
 * are read.
 */
#include "MenuResources.h"

#include <BigEndian.h>

namespace menus {

// The size test comes first in the condition because data[14], the title's length, exists only
// from 15 bytes on.
bool parseMENU(const UInt8* data, size_t size, MenuData& out, std::string& error) {
    // ID, width, height, definition ID, filler (2 each), enable flags 4, title.
    if (size < 15 || size < 15 + size_t(data[14])) {
        error = "menu shorter than its header and title";
        return false;
    }
    support::BigEndianReader in(data, size);
    MenuData m;
    m.id = in.i16();
    m.procID = in.at(6).i16();
    m.enableFlags = in.at(10).u32();
    // Bit 0 stands for the whole menu; bits 1 to 31 belong to the items of those numbers.
    m.enabled = m.enableFlags & 1;
    m.title.assign(reinterpret_cast<const char*>(data + 15), data[14]);
    size_t at = 15 + data[14];
    for (;;) {
        if (at >= size) {
            error = "menu without the zero byte that ends its items";
            return false;
        }
        // A zero length ends the list, so an item's text has at least one byte.
        const size_t len = data[at];
        if (len == 0)
            break;
        // An item takes its length byte, its text and four more bytes: "Open" needs 1 + 4 + 4 = 9.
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
        // The test for 31 must come first, since shifting a 32-bit value by 32 or more is
        // undefined. With flags 0xFFFFFFFB bit 2 is clear, so only item 2 is disabled.
        item.enabled = number > 31 || (m.enableFlags >> number) & 1;
        m.items.push_back(std::move(item));
    }
    out = std::move(m);
    return true;
}

bool parseMBAR(const UInt8* data, size_t size, std::vector<SInt16>& menuIDs, std::string& error) {
    support::BigEndianReader in(data, size);
    const size_t count = in.u16();
    // The count is already consumed here, so this asks for the IDs alone: 3 menus need 6 more
    // bytes.
    if (!in.has(2 * count)) {
        error = "menu bar shorter than its list of menus";
        return false;
    }
    std::vector<SInt16> ids;
    for (size_t i = 0; i < count; ++i)
        ids.push_back(in.i16());
    menuIDs = std::move(ids);
    return true;
}

bool parseMenuCommands(const UInt8* data, size_t size, std::vector<CommandT>& commands,
                       std::string& error) {
    support::BigEndianReader in(data, size);
    const size_t count = in.u16();
    if (!in.has(4 * count)) {
        error = "menu command list shorter than its count";
        return false;
    }
    std::vector<CommandT> list;
    for (size_t i = 0; i < count; ++i)
        list.push_back(CommandT(in.u32()));
    commands = std::move(list);
    return true;
}

} // namespace menus
