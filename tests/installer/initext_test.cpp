/*
 * Pins down the text rules of the ini reader with tables of input and expected result: cutting a
 * buffer into lines, finding a key in a section, reading a number and splitting a comma list. One
 * helper drains a buffer line by line and reports where reading stopped; the other looks up a key
 * with a default that no table stores as a value. The line rules carry over to the lookups, so a
 * key or header on a last line without a break is not found.
 */
#include <IniText.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every line readLineFromBuf yields from `text`, and where it stopped.
std::vector<std::string> allLines(const std::string& text, int* endPos = nullptr) {
    std::vector<std::string> lines;
    String line("untouched");
    int pos = 0;
    // A true result means no further line. Each false result has moved pos past one line and its
    // break, so the same pos must go into the next call or the loop would not end.
    while (!readLineFromBuf(&line, text.data(), int(text.size()), &pos))
        lines.emplace_back(line);
    if (endPos)
        *endPos = pos;
    return lines;
}

// The default makes a missing key visible: "<default>" means no match, while "" means the key was
// found with nothing after it.
std::string lookup(const std::string& file, const char* key, const char* section = "SystemInfo",
                   const char* def = "<default>") {
    return std::string(findIniValue(file.data(), int(file.size()), key, section, def));
}

} // namespace

TEST(ReadLineFromBuf, LineBreaks) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
        int endPos;
    };
    // Order matters in a two-character break. LF CR counts as one, so "one\n\rtwo\n\r" gives two
    // lines, but in CR LF the CR ends "one" and the LF then ends an empty line, giving four. The
    // end position stays at the start of an unfinished last line: "a\nlast" stops at 2. The NUL
    // case needs its explicit length of 16, or the string would be built from "nul" alone.
    const Case cases[] = {
        {"one\r\ntwo\r\n", {"one", "", "two", ""}, 10},
        {"one\n\rtwo\n\r", {"one", "two"}, 10},
        {"a\rb\nc\r", {"a", "b", "c"}, 6},
        {"a\nlast", {"a"}, 2},
        {"", {}, 0},
        {"no break", {}, 0},
        {" \t \t\n", {""}, 5},
        {"  padded\t\n", {"padded"}, 10},
        {"\n\n", {"", ""}, 2},
        // A line feed and a carriage return at the very end are still one break.
        {"x\n\r", {"x"}, 3},
        {std::string("nul\0inside\nnext\n", 16), {"nul", "next"}, 16},
    };
    for (const Case& c : cases) {
        int end = -1;
        EXPECT_EQ(allLines(c.text, &end), c.lines) << c.text;
        EXPECT_EQ(end, c.endPos) << c.text;
    }
}

TEST(ReadLineFromBuf, NoLineLeavesLineAndPositionAlone) {
    const char buf[] = "abc\n";
    String line("keep");
    // With a length of 4, these starts are the exact end, two positions beyond it and one before
    // the buffer.
    for (int start : {4, 5, 100, -3}) {
        int pos = start;
        EXPECT_TRUE(readLineFromBuf(&line, buf, 4, &pos));
        EXPECT_EQ(pos, start);
        EXPECT_EQ(line, "keep");
    }
    // A null buffer is acceptable when its length is 0.
    int pos = 0;
    EXPECT_TRUE(readLineFromBuf(&line, nullptr, 0, &pos));
}

TEST(FindIniValue, Headers) {
    struct Case {
        const char* name;
        std::string file;
        std::string value;
    };
    // The search stays in the first section whose name matches: where the header occurs twice, the
    // second one ends that section and its Language is not seen.
    const Case cases[] = {
        {"plain", "[SystemInfo]\nLanguage=English\n", "English"},
        {"blanks around header", "  \t[SystemInfo]  \nLanguage=English\n", "English"},
        {"any case", "[SYSTEMinfo]\nLanguage=English\n", "English"},
        {"text after bracket", "[SystemInfo] x\nLanguage=English\n", "<default>"},
        {"blanks inside", "[ SystemInfo ]\nLanguage=English\n", "<default>"},
        {"byte-order mark", "\xEF\xBB\xBF[SystemInfo]\nLanguage=English\n", "<default>"},
        {"later section", "[Other]\nLanguage=No\n[SystemInfo]\nLanguage=Yes\n", "Yes"},
        {"second of same name unused",
         "[SystemInfo]\nDriverType=LAN\n[SystemInfo]\nLanguage=Late\n", "<default>"},
        {"no section", "Language=English\n", "<default>"},
        {"header is last line without break", "[SystemInfo]", "<default>"},
        {"empty file", "", "<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup(c.file, "Language"), c.value) << c.name;
}

TEST(FindIniValue, KeysAndValues) {
    struct Case {
        const char* name;
        std::string body;
        const char* key;
        std::string value;
    };
    // A line behaves as pieces separated by runs of equals signs: "==Version=3" gives Version and
    // 3, and "Version=1=2" gives 1 because the third piece is dropped. Blanks are trimmed from the
    // line before its first character is tested, so "  #Version=9" is still a comment.
    const Case cases[] = {
        {"blanks around =", "  Language  =  English  \n", "Language", "English"},
        {"key in any case, value keeps case", "LANGUAGE=EnGlish\n", "language", "EnGlish"},
        {"second = ends value", "Version=1=2\n", "Version", "1"},
        {"== is one separator", "Version==1.2\n", "Version", "1.2"},
        {"nothing after =", "Version=\n", "Version", ""},
        {"only blanks after =", "Version=  \t\n", "Version", ""},
        {"no = at all", "Version\n", "Version", ""},
        {"leading = skipped", "==Version=3\n", "Version", "3"},
        {"comment skipped", "#Version=old\nVersion=new\n", "Version", "new"},
        {"# after the value belongs to it", "Version=1 # two\n", "Version", "1 # two"},
        {"first of two keys", "Version=1\nVersion=2\n", "Version", "1"},
        {"empty lines skipped", "\n\r\n  \nVersion=4\n", "Version", "4"},
        {"wanted key is not trimmed", "Version=5\n", " Version", "<default>"},
        {"prefix is no match", "Versions=6\n", "Version", "<default>"},
        {"key on last line without break", "Version=7", "Version", "<default>"},
        {"bracket line ends section", "[not a header\nVersion=8\n", "Version", "<default>"},
        {"comment-looking key after blanks", "  #Version=9\n", "#Version", "<default>"},
        {"only = signs", "===\nVersion=10\n", "Version", "10"},
        {"nul hides the rest", std::string("Ver\0sion=11\nVersion=12\n", 24), "Version", "12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup("[SystemInfo]\n" + c.body, c.key), c.value) << c.name;
}

TEST(FindIniValue, LineBreakStyles) {
    // With CR LF an empty line follows each real one, and the lookup has to pass over it without
    // leaving the section.
    for (const char* br : {"\r", "\n", "\n\r", "\r\n"}) {
        std::string file = std::string("[Other]") + br + "Language=Other" + br + "[SystemInfo]" +
                           br + "DriverType=WAN" + br + "Language=Deutsch" + br;
        EXPECT_EQ(lookup(file, "Language"), "Deutsch");
        EXPECT_EQ(lookup(file, "DriverType"), "WAN");
    }
}

TEST(FindIniValue, EmptySectionNameAndAccents) {
    // In the second lookup the bytes 0x80 and 0x8A are Mac Roman, so lower-casing only A to Z
    // would miss the section.
    EXPECT_EQ(lookup("[]\nCAPTION=Setup\n", "caption", ""), "Setup");
    // Section names lower-case by the system script: Ä and ä are one letter.
    EXPECT_EQ(lookup("[\x80sterreich]\nNEXT=Weiter\n", "NEXT", "\x8Asterreich"), "Weiter");
}

TEST(ScanIniInt, ReadsAsPercentDDoes) {
    struct Case {
        const char* text;
        int value;
    };
    // Values beyond the range of int stop at its limits instead of wrapping, and text without
    // leading digits gives 0.
    const Case cases[] = {
        {"0", 0},
        {"1", 1},
        {"-12", -12},
        {"+7", 7},
        {"42abc", 42},
        {"  3", 3},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"1 2", 1},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanIniInt(c.text), c.value) << c.text;
}

TEST(GetStrTokens, SplitsAtCommaRuns) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a, b, c", {"a", " b", " c"}},
        {",,a,,b,", {"a", "b"}},
        {"", {}},
        {",,,", {}},
        {"one", {"one"}},
        {" , ", {" ", " "}},
    };
    for (const Case& c : cases) {
        std::vector<String> list;
        // This entry shows that the pieces are appended and the list is not cleared first, hence
        // the offset of one below.
        list.emplace_back("kept");
        getStrTokens(list, c.text);
        // Has to be an assertion that stops the test, since the loop below indexes the list by the
        // expected count.
        ASSERT_EQ(list.size(), c.pieces.size() + 1) << c.text;
        EXPECT_EQ(list[0], "kept");
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(std::string(list[i + 1]), c.pieces[i]) << c.text;
    }
}
