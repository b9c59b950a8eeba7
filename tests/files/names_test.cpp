#include <FileNames.h>
#include <Files.h>

#include <gtest/gtest.h>

TEST(FileNames, MacNamesToDisk) {
    struct Case {
        std::string mac;
        OSErr err;
        std::string disk;
    } cases[] = {
        {"Read Me", noErr, "Read Me"},
        {"a/b", noErr, "a:b"}, // a slash in a Mac name is a colon on disk
        {"\x8A"
         "bc",
         noErr,
         "\xC3\xA4"
         "bc"},                            // MacRoman ä
        {"\xC4mod", noErr, "\xC6\x92mod"}, // ƒ
        {"", bdNamErr, ""},
        {".", bdNamErr, ""},
        {"..", bdNamErr, ""},
        {std::string("a\0b", 3), bdNamErr, ""},
    };
    for (const Case& c : cases) {
        std::string disk;
        EXPECT_EQ(filenames::toDisk(c.mac, disk), c.err) << c.mac;
        if (c.err == noErr) {
            EXPECT_EQ(disk, c.disk) << c.mac;
        }
    }
}

TEST(FileNames, DiskNamesToMac) {
    std::string long70(70, 'x');
    struct Case {
        std::string disk;
        uint32_t id;
        std::string mac;
    } cases[] = {
        {"Installer.ini", 20, "Installer.ini"},
        {"a:b", 20, "a/b"},
        {"\xC3\xA4", 20, "\x8A"},
        {std::string(63, 'y'), 20, std::string(63, 'y')}, // fits as it is
        {long70, 0x1F, std::string(28, 'x') + "#1F"},
        {long70 + ".txt", 0x2A, std::string(24, 'x') + "#2A.txt"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", 0x10, "#10.txt"}, // no MacRoman spelling
        {"ab\xE6\x97\xA5"
         "cd",
         0xABC, "ab#ABC"}, // prefix up to the first
        {"a:\xE6\x97\xA5", 0x11, "a/#11"},
        {"Su\xCC\x88"
         "b Ordner",
         0x16,
         "S\x9F"
         "b Ordner"}, // decomposed, as a Mac writes it: spelled by its composed letters
        {"u\xCC\x88" + std::string(70, 'z'), 0x13,
         "\x9F" + std::string(27, 'z') + "#13"}, // the prefix keeps a decomposed letter
    };
    for (const Case& c : cases) {
        std::string mac = filenames::toMac(c.disk, c.id);
        EXPECT_EQ(mac, c.mac) << c.disk;
        EXPECT_LE(mac.size(), filenames::kMaxSpecName);
    }
}

TEST(FileNames, ShortenedIDs) {
    struct Case {
        std::string mac;
        std::optional<uint32_t> id;
    } cases[] = {
        {"abc#1F", 0x1F},
        {"abc#1F.txt", 0x1F},
        {"#10.txt", 0x10},
        {"abc#", std::nullopt},
        {"abc", std::nullopt},
        {"abc#1g", std::nullopt},
        {"abc#123456789", std::nullopt}, // more than 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(filenames::shortenedID(c.mac), c.id) << c.mac;
}
