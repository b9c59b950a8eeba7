/*
 * Checks the resource compiler from both ends. The CompiledSample tests open a resource file that
 * is already built and read it back through the toolbox calls and the parsers for layouts, alerts,
 * dialogs and menus. The Rescomp tests feed small JSON sources to compileSource in memory, or run
 * the command line program and look at its exit status and its output file. The sample file is
 * opened once for the whole suite, and the tests share its reference number.
 */
#include "Compiler.h"
#include "TempDir.h"

#include <Dialogs.h>
#include <LayoutStream.h>
#include <MacMemory.h>
#include <MacRoman.h>
#include <MenuResources.h>
#include <Resources.h>
#include <TextUtils.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Goes by the length byte and not by a terminator, so zero bytes inside the text survive.
std::string pstr(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Follows the handle without a check, so the tests assert that it is not nil first. The pointer is
// into the block itself and is of use only while the block stays where it is.
const UInt8* bytesOf(Handle h) {
    return reinterpret_cast<const UInt8*>(*h);
}
size_t sizeOf(Handle h) {
    return size_t(GetHandleSize(h));
}

// The sample bundle's resource file, opened as the application's own.
class CompiledSample : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(OpenApplicationResFile(SAMPLE_EXE), noErr);
        // The file just opened is the current one, which is how its reference number is learnt.
        ref = CurResFile();
    }
    static void TearDownTestSuite() { resources::closeFile(ref); }
    // Makes the sample the current file again before each test, whichever file an earlier test
    // left current.
    void SetUp() override { UseResFile(ref); }
    // Static because SetUpTestSuite runs before there is a fixture object, and each test gets an
    // object of its own.
    static SInt16 ref;
};
SInt16 CompiledSample::ref = 0;

} // namespace

TEST_F(CompiledSample, LayoutsReadBackAsTheirSourceTree) {
    Handle h = GetResource('PPob', 1500);
    ASSERT_NE(h, nil);
    Str255 name;
    GetResInfo(h, nullptr, nullptr, name);
    EXPECT_EQ(pstr(name), "Status window");

    std::vector<layout::Object> roots = layout::parseLayout(bytesOf(h), sizeOf(h));
    ASSERT_EQ(roots.size(), 1u);
    const layout::Object& w = roots[0];
    EXPECT_EQ(w.classID, ClassIDT('Cmox'));
    EXPECT_EQ(w.getInts("frame"), (std::vector<SInt32>{40, 60, 480, 320}));
    EXPECT_EQ(w.getString("title"), "BrellwickOravel ADSL Setup");
    EXPECT_TRUE(w.getBool("closeBox"));
    // These two keys turn into structure, the children list and classID, and so must not show up a
    // second time among the plain fields.
    EXPECT_EQ(w.fields.count("children"), 0u);
    EXPECT_EQ(w.fields.count("class"), 0u);
    ASSERT_EQ(w.children.size(), 2u);
    // Four-character codes become numbers.
    EXPECT_EQ(w.children[0].getInt("id"), SInt32('SMPT'));
    EXPECT_EQ(w.children[0].getInt("message"), SInt32('SMPT'));
    ASSERT_EQ(w.children[1].children.size(), 1u);
    // Texts are MacRoman, line feeds the Mac's carriage return.
    EXPECT_EQ(macroman::toUtf8(w.children[1].children[0].getString("text")),
              "Ligne coupée\rà nouveau");
}

TEST_F(CompiledSample, StringsAlertsAndRawData) {
    Str255 s;
    // Strings in a list are counted from 1, so this is the second one of list 128.
    GetIndString(s, 128, 2);
    EXPECT_EQ(pstr(s), "System Info");
    Handle one = GetResource('STR ', 1);
    ASSERT_NE(one, nil);
    // The euro sign takes three bytes in UTF-8 but one in MacRoman, so the length byte has to
    // count the converted text: 3, not 5.
    EXPECT_EQ(macroman::toUtf8(pstr(bytesOf(one))), "€ 5");

    Handle a = GetResource('ALRT', 130);
    ASSERT_NE(a, nil);
    dialogs::AlertTemplate alert;
    std::string err;
    ASSERT_TRUE(dialogs::parseALRT(bytesOf(a), sizeOf(a), alert, err)) << err;
    // A source frame is left, top, width and height, while the compiled alert holds edges. A frame
    // of 80, 60, 360, 120 gives bottom 60 + 120 = 180 and right 80 + 360 = 440.
    EXPECT_EQ(alert.bounds.top, 60);
    EXPECT_EQ(alert.bounds.left, 80);
    EXPECT_EQ(alert.bounds.bottom, 180);
    EXPECT_EQ(alert.bounds.right, 440);
    EXPECT_EQ(alert.itemsID, 130);

    // Looks the items up by the ID read from the alert, so the link between the two resources is
    // tested as well.
    Handle d = GetResource('DITL', alert.itemsID);
    ASSERT_NE(d, nil);
    std::vector<dialogs::DialogItem> items;
    ASSERT_TRUE(dialogs::parseDITL(bytesOf(d), sizeOf(d), items, err)) << err;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, dialogs::btnCtrl);
    EXPECT_EQ(items[0].text, "OK");
    EXPECT_TRUE(items[0].enabled);
    EXPECT_EQ(items[1].kind, dialogs::statText);
    // A ParamText placeholder is filled in when the dialog is shown, so it has to pass through the
    // compiler unchanged.
    EXPECT_EQ(items[1].text, "^0");
    EXPECT_FALSE(items[1].enabled);
    EXPECT_EQ(items[2].kind, dialogs::iconItem);
    EXPECT_EQ(items[2].resID, 1);

    Handle raw = GetResource('TEXT', 5);
    ASSERT_NE(raw, nil);
    // A zero byte and bytes above 0x7F show that raw data is neither cut short nor converted as
    // text would be, and that no length is put before it.
    EXPECT_EQ(std::vector<UInt8>(bytesOf(raw), bytesOf(raw) + sizeOf(raw)),
              (std::vector<UInt8>{0, 1, 0xFE, 0xFF}));
}

TEST_F(CompiledSample, MenusCarryKeysAndCommands) {
    Handle bar = GetResource('MBAR', 128);
    ASSERT_NE(bar, nil);
    std::vector<SInt16> ids;
    std::string err;
    ASSERT_TRUE(menus::parseMBAR(bytesOf(bar), sizeOf(bar), ids, err));
    EXPECT_EQ(ids, (std::vector<SInt16>{128, 129}));

    Handle m = GetResource('MENU', 129);
    ASSERT_NE(m, nil);
    menus::MenuData menu;
    ASSERT_TRUE(menus::parseMENU(bytesOf(m), sizeOf(m), menu, err)) << err;
    EXPECT_EQ(menu.id, 129);
    EXPECT_EQ(menu.title, "File");
    ASSERT_EQ(menu.items.size(), 4u);
    EXPECT_EQ(menu.items[0].keyEquivalent, 'N');
    EXPECT_FALSE(menu.items[2].enabled); // the separator
    EXPECT_TRUE(menu.items[3].enabled);

    // The commands lie in a resource of their own, tied to the menu by having the same ID.
    Handle c = GetResource(kMenuCommandsType, 129);
    ASSERT_NE(c, nil);
    std::vector<CommandT> commands;
    ASSERT_TRUE(menus::parseMenuCommands(bytesOf(c), sizeOf(c), commands, err));
    // There is one command per item, in item order. The separator at index 2 keeps its place with
    // command 0; without that entry, 10 would move to the wrong item.
    EXPECT_EQ(commands, (std::vector<CommandT>{2, 4, 0, 10}));

    Handle apple = GetResource('MENU', 128);
    ASSERT_NE(apple, nil);
    // The menu still holds the File menu from above. Finding the About item at index 0 shows that
    // parsing replaces the old items and does not append to them.
    ASSERT_TRUE(menus::parseMENU(bytesOf(apple), sizeOf(apple), menu, err));
    EXPECT_EQ(macroman::toUtf8(menu.items[0].text), "About linkwatch…");
}

TEST(Rescomp, FaultySourcesAreRefusedWithWhereAndWhy) {
    struct Case {
        std::string source;
        const char* message; // a part of the error
    };
    // One character more than the 255 a length byte can count.
    const std::string tooLong =
        std::string(R"({"resources": [{"type": "'STR '", "id": 1, "string": ")") +
        std::string(256, 'x') + "\"}]}";
    // Where a message has a path, it leads to the faulty value with indexes counted from 0: in the
    // list "ok", "日本" the second text is strings[1], and the "a" in a child's frame is
    // layout.children[0].frame[1].
    const Case cases[] = {
        {tooLong, "longer than 255"},
        {"{\"resources\": [", "not valid JSON"},
        {"[]", "must be an object"},
        {R"({"resources": [{"type": "'STR '", "id": 1, "string": "a", "string": "b"}]})",
         "\"string\" appears twice"},
        {R"({"resources": [{"type": "STR#", "id": 1, "strings": []}]})", "four-character code"},
        {R"({"resources": [{"type": "'STR#'", "id": 40000, "strings": []}]})",
         "resources[0].id: 40000 lies outside"},
        {R"({"resources": [{"type": "'STR#'", "id": 1, "strings": ["ok", "日本"]}]})",
         "strings[1]: text cannot be spelled in MacRoman"},
        {R"({"resources": [{"type": "'STR#'", "id": 1, "strngs": []}]})", "strngs: unknown key"},
        {R"({"resources": [{"type": "'STR '", "id": 1, "string": 5}]})", "must be a text"},
        {R"({"resources": [{"type": "'STR#'", "id": 1, "strings": []},
                           {"type": "'STR#'", "id": 1, "strings": []}]})",
         "defined twice"},
        {R"({"resources": [{"type": "'PPob'", "id": 1, "layout": {"id": 1}}]})",
         "layout: missing \"class\""},
        {R"({"resources": [{"type": "'PPob'", "id": 1, "layout": {"class": "'view'", "x": 1.5}}]})",
         "layout.x: must be"},
        {R"({"resources": [{"type": "'PPob'", "id": 1,
             "layout": {"class": "'view'", "children": [{"class": "'stxt'", "frame": [1, "a"]}]}}]})",
         "layout.children[0].frame[1]: must be a whole number"},
        {R"({"resources": [{"type": "'ALRT'", "id": 1, "frame": [0, 0, 10], "ditl": 1}]})",
         "frame: must be [left, top, width, height]"},
        {R"({"resources": [{"type": "'DITL'", "id": 1, "items": [{"kind": "knob", "frame": [0,0,1,1]}]}]})",
         "items[0].kind: must be one of"},
        {R"({"resources": [{"type": "'MENU'", "id": 1, "title": "F", "items": [{"text": "New", "key": "Nn"}]}]})",
         "items[0].key: must be exactly one character"},
        {R"({"resources": [{"type": "'ICN#'", "id": 1}]})", "no source form"},
        {R"({"resources": [{"type": "'DATA'", "id": 1, "hex": "abc"}]})", "odd number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        resmap::ResourceFile out;
        out.resources.resize(1); // what earlier sources gave stays as it was
        std::string err;
        EXPECT_FALSE(rescomp::compileSource(c.source, "src.json", out, err));
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // Finding the name at position 0 means that the error begins with it, so a reader sees at
        // once which source is at fault.
        EXPECT_EQ(err.rfind("src.json", 0), 0u) << err;
        // Nothing may be added by a refused source, not even its good parts: in the "defined
        // twice" case the first resource is valid by itself, and still the count stays 1.
        EXPECT_EQ(out.resources.size(), 1u);
    }
}

TEST(Rescomp, AFailedRunLeavesNoOutputBehind) {
    namespace fs = std::filesystem;
    testsupport::TempDir sandbox("rescomp");
    fs::path dir = sandbox.path();
    // The resource has neither an ID nor strings, so the program must fail after it has read valid
    // JSON.
    std::ofstream(dir / "bad.json") << R"({"resources": [{"type": "'STR#'"}]})";
    // The single quotes keep a path with spaces together in the shell. The expected error text is
    // sent away to keep the test output readable.
    std::string cmd = std::string("'") + RESCOMP_EXE + "' -o '" + (dir / "out.rsrc").string() +
                      "' '" + (dir / "bad.json").string() + "' 2>/dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0);
    // A leftover output would pass for a finished one in a build that goes by files, so neither it
    // nor a temporary file beside it may remain.
    EXPECT_FALSE(fs::exists(dir / "out.rsrc"));
    EXPECT_FALSE(fs::exists(dir / "out.rsrc.tmp"));
}

TEST(Rescomp, DefinedNamesStandInForTheirReferencesInTexts) {
    const rescomp::Definitions defs = {{"VERSION", "1.2.3"}, {"NAME", "linkwatch"}};
    struct Case {
        const char* text;
        const char* compiled; // nil: refused
        const char* message;
    };
    const Case cases[] = {
        {"${NAME} ${VERSION}", "linkwatch 1.2.3", nullptr},
        {"v${VERSION}, again ${VERSION}.", "v1.2.3, again 1.2.3.", nullptr},
        {"$5 and {braces}", "$5 and {braces}", nullptr},
        {"${VERSOIN}", nullptr, "strings[0]: ${VERSOIN} is not defined"},
        {"${VERSION", nullptr, "strings[0]: \"${\" without its closing \"}\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The comment holds an undefined reference in each case. The cases that compile therefore
        // also show that references are replaced only in texts that reach the resource.
        const std::string source =
            std::string(R"({"resources": [{"type": "'STR#'", "id": 1, "comment": "${NONE}",
                         "strings": [")") +
            c.text + R"("]}]})";
        resmap::ResourceFile out;
        std::string err;
        bool compiled = rescomp::compileSource(source, "src.json", out, err, defs);
        ASSERT_EQ(compiled, c.compiled != nullptr) << err;
        if (compiled) {
            ASSERT_EQ(out.resources.size(), 1u);
            const std::vector<uint8_t>& d = out.resources[0].data;
            ASSERT_GE(d.size(), 3u);
            // A 'STR#' begins with a two-byte count, and each string with its length byte, so the
            // first text starts at offset 3. "linkwatch 1.2.3" has 15 characters and follows the
            // bytes 0, 1, 15.
            EXPECT_EQ(std::string(d.begin() + 3, d.end()), c.compiled)
                << "comments stay as written";
        } else {
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
        }
    }
}

TEST(Rescomp, VersionIsTheProjectsUnlessTheCommandLineDefinesIt) {
    namespace fs = std::filesystem;
    // The process ID keeps test runs that happen at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("rescomp-version-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "v.json")
        << R"({"resources": [{"type": "'STR '", "id": 1, "string": "v${VERSION}"}]})";
    // The options go into the command as they are, so the second one needs its closing space to
    // stay apart from -o.
    const std::pair<std::string, std::string> cases[] = {{"", std::string("v") + PROJECT_VERSION},
                                                         {"-D VERSION=9.8 ", "v9.8"}};
    for (const auto& [options, shown] : cases) {
        SCOPED_TRACE(options);
        // Both runs write to the same path, so the second must also replace an output that already
        // exists.
        fs::path out = dir / "out.rsrc";
        std::string cmd = std::string("'") + RESCOMP_EXE + "' " + options + "-o '" + out.string() +
                          "' '" + (dir / "v.json").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(out, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        resmap::ResourceFile file;
        std::string err;
        ASSERT_TRUE(resmap::parseResourceFile(bytes.data(), bytes.size(), file, err)) << err;
        ASSERT_EQ(file.resources.size(), 1u);
        const std::vector<uint8_t>& d = file.resources[0].data;
        ASSERT_FALSE(d.empty());
        // A 'STR ' holds one string and no count, so its text starts right after the length byte,
        // at offset 1 instead of 3.
        EXPECT_EQ(std::string(d.begin() + 1, d.end()), shown);
    }
    std::string bad = std::string("'") + RESCOMP_EXE + "' -D VERSION -o '" + (dir / "x").string() +
                      "' '" + (dir / "v.json").string() + "' 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0) << "a definition without its value";
    fs::remove_all(dir);
}
