// String lists, alerts, item lists and menus read from their resource bytes.
#include <Dialogs.h>
#include <MenuResources.h>
#include <Resources.h>
#include <TextUtils.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Elements are plain ints so that values such as 0x88 and characters can stand in one list; the
// cast then keeps the low eight bits of each.
std::vector<UInt8> bytes(std::initializer_list<int> list) {
    std::vector<UInt8> v;
    for (int b : list)
        v.push_back(UInt8(b));
    return v;
}

// A Pascal string holds its length in byte 0 and its text from byte 1 on. Passing that length to
// the constructor keeps any zero bytes in the text.
std::string pstr(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

} // namespace

TEST(GetIndString, ReadsItemsAndGivesTheEmptyTextForAnythingElse) {
    resmap::ResourceFile f;
    resmap::Resource good;
    good.type = 'STR#';
    good.id = 130;
    // The length is passed because the first byte is zero; without it the string would be built as
    // empty.
    std::string data("\0\3\4Down\2Up\0", 10);
    good.data.assign(data.begin(), data.end());
    resmap::Resource lying = good; // claims three items, holds one and a half
    lying.id = 131;
    // Length byte 9 is followed by a single byte, so item 2 runs past the end, and item 3 cannot
    // be reached except across it.
    lying.data = bytes({0, 3, 2, 'o', 'k', 9, 'x'});
    f.resources = {good, lying};
    // Taken before the registration and restored after the close, so that the tests that follow
    // start from the same current file.
    SInt16 saved = CurResFile();
    SInt16 ref = resources::registerFile(f, "strings", nullptr);

    struct Case {
        SInt16 list, index;
        const char* text;
    };
    // Indexes count from one. The cases try both sides of the range, a list ID that does not exist
    // (999) and the items of the short list.
    const Case cases[] = {{130, 1, "Down"}, {130, 2, "Up"}, {130, 3, ""}, {130, 4, ""},
                          {130, 0, ""},     {130, -1, ""},  {999, 1, ""}, {131, 1, "ok"},
                          {131, 2, ""},     {131, 3, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.list) + "/" + std::to_string(c.index));
        // The old text makes a call that leaves the buffer untouched fail: an absent item has to
        // set the length byte to 0.
        Str255 s = {3, 'o', 'l', 'd'};
        GetIndString(s, c.list, c.index);
        EXPECT_EQ(pstr(s), c.text);
    }
    resources::closeFile(ref);
    UseResFile(saved);
}

TEST(AlertData, ParsesTemplatesAndItemLists) {
    dialogs::AlertTemplate a;
    std::string err;
    // Twelve bytes are six big-endian words: top, left, bottom, right, item list ID and stages.
    // The right edge is the pair 1, 64, which is 256 + 64 = 320.
    ASSERT_TRUE(dialogs::parseALRT(bytes({0, 40, 0, 20, 0, 140, 1, 64, 0, 130, 0x55, 0x55}).data(),
                                   12, a, err));
    EXPECT_EQ(a.bounds.top, 40);
    EXPECT_EQ(a.bounds.left, 20);
    EXPECT_EQ(a.bounds.bottom, 140);
    EXPECT_EQ(a.bounds.right, 320);
    EXPECT_EQ(a.itemsID, 130);
    EXPECT_EQ(a.stages, 0x5555);
    // The twelve bytes end with the stages word, so there is no position to read.
    EXPECT_FALSE(a.hasPosition);
    EXPECT_FALSE(dialogs::parseALRT(bytes({0, 40, 0, 20}).data(), 4, a, err));

    // OK button, a disabled static text of odd length (padded), an icon.
    const std::vector<UInt8> ditl =
        bytes({0, 2, // three items
               0, 0, 0, 0, 0,  70, 0,  230, 0,  90, 1,  40,   4,  2,   'O', 'K', 0,
               0, 0, 0, 0, 10, 0,  60, 0,   60, 1,  60, 0x88, 3,  '^', '0', '!', 0,
               0, 0, 0, 0, 0,  10, 0,  10,  0,  42, 0,  42,   32, 2,   0,   1});
    std::vector<dialogs::DialogItem> items;
    // The count word holds the last index, so 2 means three items. An item has four zero bytes, a
    // rectangle of eight, a type byte, a length byte and its data, padded to an even size. "OK"
    // needs no pad, while the three bytes of "^0!" take one more, which the parser must skip to
    // find the icon.
    ASSERT_TRUE(dialogs::parseDITL(ditl.data(), ditl.size(), items, err)) << err;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, dialogs::btnCtrl);
    EXPECT_EQ(items[0].text, "OK");
    EXPECT_TRUE(items[0].enabled);
    // The pair 1, 40 is 256 + 40 = 296.
    EXPECT_EQ(items[0].bounds.right, 296);
    EXPECT_EQ(items[1].kind, dialogs::statText);
    // Type byte 0x88 is 0x80, the disabled flag, plus 8, the static text kind; the flag has to be
    // stripped before kinds are compared.
    EXPECT_FALSE(items[1].enabled);
    EXPECT_EQ(items[1].text, "^0!");
    EXPECT_EQ(items[2].kind, dialogs::iconItem);
    // An icon's two data bytes are a big-endian resource ID, not text.
    EXPECT_EQ(items[2].resID, 1);

    // Every cut inside an item is an error; the output stays as it was.
    for (size_t n = 0; n < ditl.size() - 1; ++n) {
        if (n == 0)
            continue;
        // One item is put in beforehand, so that a parser that clears the list or appends to it
        // before it fails shows up as a changed size.
        std::vector<dialogs::DialogItem> out(1);
        err.clear();
        EXPECT_FALSE(dialogs::parseDITL(ditl.data(), n, out, err)) << n;
        EXPECT_EQ(out.size(), 1u);
        EXPECT_FALSE(err.empty());
    }
}

TEST(MenuData, ParsesMenusMenuBarsAndCommands) {
    // Menu 129 "File": New (Cmd-N), a disabled separator, Quit (Cmd-Q).
    const std::vector<UInt8> menu =
        bytes({0,   129, 0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0x0B, 4,
               'F', 'i', 'l', 'e', 3,   'N', 'e', 'w', 0, 'N', 0, 0, 1, '-',  0,
               0,   0,   0,   4,   'Q', 'u', 'i', 't', 0, 'Q', 0, 0, 0});
    menus::MenuData m;
    std::string err;
    // The flags word 0x0B is binary 1011: bit 0 enables the menu, bit 1 New and bit 3 Quit, while
    // the clear bit 2 disables the separator. Four bytes follow each item's text, the second of
    // them the command key.
    ASSERT_TRUE(menus::parseMENU(menu.data(), menu.size(), m, err)) << err;
    EXPECT_EQ(m.id, 129);
    EXPECT_EQ(m.title, "File");
    EXPECT_TRUE(m.enabled);
    ASSERT_EQ(m.items.size(), 3u);
    EXPECT_EQ(m.items[0].text, "New");
    EXPECT_EQ(m.items[0].keyEquivalent, 'N');
    EXPECT_TRUE(m.items[0].enabled);
    EXPECT_FALSE(m.items[1].enabled);
    EXPECT_TRUE(m.items[2].enabled);
    EXPECT_EQ(m.items[2].keyEquivalent, 'Q');
    // The longest prefix lacks just the final zero byte. That byte ends the item list, so even
    // this cut is an error.
    for (size_t n = 0; n < menu.size(); ++n)
        EXPECT_FALSE(menus::parseMENU(menu.data(), n, m, err)) << n;

    std::vector<SInt16> ids;
    ASSERT_TRUE(menus::parseMBAR(bytes({0, 2, 0, 128, 0, 129}).data(), 6, ids, err));
    EXPECT_EQ(ids, (std::vector<SInt16>{128, 129}));
    // A count of three needs eight bytes; the six given hold two IDs.
    EXPECT_FALSE(menus::parseMBAR(bytes({0, 3, 0, 128, 0, 129}).data(), 6, ids, err));

    std::vector<CommandT> commands;
    // A count word and three 32-bit commands make 2 + 3 * 4 = 14 bytes. An item without a command
    // keeps its place as 0, so that positions match the menu items.
    ASSERT_TRUE(menus::parseMenuCommands(bytes({0, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 10}).data(),
                                         14, commands, err));
    EXPECT_EQ(commands, (std::vector<CommandT>{2, 0, 10}));
    EXPECT_FALSE(menus::parseMenuCommands(bytes({0, 3, 0, 0, 0, 2}).data(), 6, commands, err));
}
