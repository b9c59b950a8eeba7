// The uninstaller bundle, the property-list rewrite and the desktop alias, on real trees
// under a private TOOLBOX_ROOT. The bundle and the alias are made by a probe program copied
// into a fake installer bundle, since both find their settings through the running program.
#include "AppleDoubleFixture.h"
#include "SandboxFiles.h"
#include "TempDir.h"

#include <Uninstaller.h>

#include <Files.h>
#include <MacMemory.h>
#include <ResourceMap.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using fixture::kFinderInfo;
using fixture::kResourceFork;
using sandbox::listing;
using sandbox::placeOf;
using sandbox::readFile;
using sandbox::sidecar;
using sandbox::writeFile;

namespace {

// Each key stands alone on its line with the value on the next, the shape replaceXmlValue works
// on. Values are indented by one tab, as the rewrite indents them, so a rewritten list differs
// from this one in the values alone.
const char kPlist[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<plist version=\"1.0\">\n"
                      "<dict>\n"
                      "\t<key>CFBundleExecutable</key>\n"
                      "\t<string>Installer</string>\n"
                      "\t<key>CFBundleIconFile</key>\n"
                      "\t<string>Installer.icns</string>\n"
                      "\t<key>CFBundleName</key>\n"
                      "\t<string>Installer</string>\n"
                      "\t<key>CFBundlePackageType</key>\n"
                      "\t<string>APPL</string>\n"
                      "</dict>\n"
                      "</plist>\n";

// Common ground of all the tests here: a temporary root, the paths below it and the environment
// that points the file calls at it. The variables serve both the direct calls in this process and
// the probe started from it.
class Sandbox : public ::testing::Test {
protected:
    // Sets paths and variables but makes no folders. Derived fixtures create what they need, which
    // lets a test run without a Desktop or an Applications folder.
    void SetUp() override {
        root = sandbox.path();
        setenv("TOOLBOX_ROOT", root.c_str(), 1);
        desktop = root / "Desktop";
        setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
        // Root makes the alias for root here, even in a test run started through sudo.
        for (const char* name : {"AUTHORIZATION_INVOKING_UID", "SUDO_UID", "PKEXEC_UID"})
            unsetenv(name);
        apps = root / "Applications";
        program = apps / "ADSL USB Modem";
        contents = root / "Source" / "Installer.app" / "Contents";
    }
    // The invoking user is cleared here as well, because one test sets it and may leave early
    // through a failed assertion; the next test would then act for that user.
    void TearDown() override {
        unsetenv("TOOLBOX_ROOT");
        unsetenv("XDG_DESKTOP_DIR");
        unsetenv("AUTHORIZATION_INVOKING_UID");
    }

    // The running installer's bundle, with the probe as its executable.
    void makeInstallerBundle() {
        writeFile(contents / "PkgInfo", "APPLMoxI");
        writeFile(contents / "Info.plist", kPlist);
        writeFile(contents / "Resources" / "Installer.rsrc", std::string(600, 'R'));
        writeFile(contents / "Resources" / "Uninstall.icns", "icns-bytes");
        writeFile(contents / "Resources" / "Installer.icns", "not copied");
        // UNINSTALL in the section for this Language names the bundle and its executable.
        // DesktopAliases holds the name that the alias tests look for in Applications and on the
        // Desktop.
        writeFile(contents / "InstallerFiles" / "Installer.ini",
                  "[SystemInfo]\nLanguage=English\nDesktopAliases=ADSL USB Modem, x\n");
        writeFile(contents / "InstallerFiles" / "Strings.ini",
                  "[English]\nUNINSTALL=Uninstall Modem\n");
        writeFile(contents / "InstallerFiles" / "license.txt", "licence\n");
        // Larger on its own than the 16384 free bytes of one failure case, so copying
        // InstallerFiles is what runs out of room there.
        writeFile(contents / "InstallerFiles" / "logo.pct", std::string(65536, 'P'));
        writeFile(contents / "InstallerFiles" / "More" / "extra.txt", "extra");
        writeFile(contents / "Drivers" / "LAN" / "driver", "not copied");
        writeFile(contents / "Apps" / "linkwatch.app" / "Contents" / "PkgInfo", "not copied");
        exe = contents / "MacOS" / "Installer";
        fs::create_directories(exe.parent_path());
        // Overwriting is needed because a test calls this again for each case, to put back source
        // files that an earlier case removed.
        fs::copy_file(UNINSTALLER_PROBE, exe, fs::copy_options::overwrite_existing);
        // The type and creator live in the sidecar and not in the program file. The bundle test
        // expects the copied executable to carry the same eight bytes.
        writeFile(sidecar(exe), fixture::makeAppleDouble(
                                    {{kFinderInfo, fixture::fileFinderInfo("APPL", "MoxI", 0)}}));
    }

    // The probe's output lines.
    std::vector<std::string> run(const std::vector<std::string>& args) {
        return sandbox::runLines(exe, args);
    }

    testsupport::TempDir sandbox{"uninstaller"};
    fs::path root, desktop, apps, program, contents, exe;
};

// --- Property-list rewrite -------------------------------------------------------------

class XmlValue : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        fs::create_directories(program);
        // The folder must exist by now, since its numbers are looked up from the real directory.
        placeOf(program, &vol, &dir);
    }
    // Writes the text anew before each call, so cases do not build on each other. The result is
    // true for a failure and false for a rewritten file.
    bool replace(const std::string& text, const char* key, const char* value) {
        writeFile(program / "Info.plist", text);
        return replaceXmlValue(vol, dir, "Info.plist", key, value);
    }
    std::string plist() { return readFile(program / "Info.plist"); }

    short vol = 0;
    long dir = 0;
};

TEST_F(XmlValue, ReplacesTheLineAfterTheFirstKeyLine) {
    struct Case {
        const char* what;
        std::string before;
        const char* key;
        const char* value;
        std::string after;
    };
    const std::string tail = "<key>B</key>\n<string>b</string>\n";
    // The value line goes out with its own break and comes back as a tab, the element and a single
    // LF, while all other bytes stay, odd breaks included. LF CR counts as one break, so in the
    // fifth case the value line takes the first LF CR with it and the LF after that remains as an
    // empty line. Blank lines between key and value are kept, and a key line at the end gets a
    // value line added. The NUL case shows that a line is measured by length and not up to a zero
    // byte.
    const Case cases[] = {
        {"first key, longer old value", "<key>A</key>\n<string>a long old value</string>\n" + tail,
         "A", "n", "<key>A</key>\n\t<string>n</string>\n" + tail},
        {"later key, last value", "<dict>\n<key>A</key>\n<string>a</string>\n" + tail, "B", "new",
         "<dict>\n<key>A</key>\n<string>a</string>\n<key>B</key>\n\t<string>new</string>\n"},
        {"indented key, value line of any shape, CR breaks",
         " \t <key>A</key>\t \r      <string>x</string>   \r<key>B</key>\r", "A", "v",
         " \t <key>A</key>\t \r\t<string>v</string>\n<key>B</key>\r"},
        {"LF CR is one break", "<key>A</key>\n\r<string>x</string>\n\r<key>B</key>\n\r", "A", "v",
         "<key>A</key>\n\r\t<string>v</string>\n<key>B</key>\n\r"},
        {"LF CR, then an empty line", "<key>A</key>\n\r<string>x</string>\n\r\n<key>B</key>\n\r",
         "A", "v", "<key>A</key>\n\r\t<string>v</string>\n\n<key>B</key>\n\r"},
        {"CR LF breaks", "<key>A</key>\r\n\t<string>x</string>\r\n<key>B</key>\r\n", "A", "v",
         "<key>A</key>\r\n\t<string>v</string>\n<key>B</key>\r\n"},
        {"blank line before the value", "<key>A</key>\n\n  \n<string>x</string>\n" + tail, "A", "v",
         "<key>A</key>\n\n  \n\t<string>v</string>\n" + tail},
        {"key line is the last line", "<dict>\n<key>A</key>\n", "A", "v",
         "<dict>\n<key>A</key>\n\t<string>v</string>\n"},
        {"key twice", "<key>A</key>\n<string>1</string>\n<key>A</key>\n<string>2</string>\n", "A",
         "v", "<key>A</key>\n\t<string>v</string>\n<key>A</key>\n<string>2</string>\n"},
        {"value escaped", "<key>A</key>\n<string>x</string>\n", "A", "Modem & <Drivers>",
         "<key>A</key>\n\t<string>Modem &amp; &lt;Drivers&gt;</string>\n"},
        {"value line holds a NUL", "<key>A</key>\n<str" + std::string(1, '\0') + "ing>\n" + tail,
         "A", "v", "<key>A</key>\n\t<string>v</string>\n" + tail},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(replace(c.before, c.key, c.value)) << c.what;
        EXPECT_EQ(plist(), c.after) << c.what;
    }
}

// A key line holds the key in its exact case, with nothing but white space around it, and ends in
// a break. If none is found, the call reports failure and the bytes of the file do not change.
TEST_F(XmlValue, FileWithoutThatKeyLineStaysAsItWas) {
    struct Case {
        const char* what;
        std::string text;
    };
    // The last case differs from the key that ends its file in the test above by the missing break
    // alone: there a value line is added, here the line is not taken as a key line.
    const Case cases[] = {
        {"empty file", ""},
        {"key missing", "<key>B</key>\n<string>b</string>\n"},
        {"key and value on one line", "<key>A</key><string>a</string>\n"},
        {"key in another case", "<key>a</key>\n<string>a</string>\n"},
        {"more on the key line", "<key>A</key> <!-- -->\n<string>a</string>\n"},
        {"key line without a break", "<key>B</key>\n<string>b</string>\n<key>A</key>"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(replace(c.text, "A", "v")) << c.what;
        EXPECT_EQ(plist(), c.text) << c.what;
    }
}

TEST_F(XmlValue, MissingFileOrFolderIsAFailure) {
    // Nothing has been written into the folder yet, so the file itself is missing.
    EXPECT_TRUE(replaceXmlValue(vol, dir, "Info.plist", "A", "v"));
    fs::create_directories(program / "Folder");
    EXPECT_TRUE(replaceXmlValue(vol, dir, "Folder", "A", "v"));
    // A partial path through a folder that does not exist. The listing below proves that neither
    // this call nor the first one creates anything.
    EXPECT_TRUE(replaceXmlValue(vol, dir, ":No:Info.plist", "A", "v"));
    EXPECT_EQ(sandbox::listing(program), std::vector<std::string>{"Folder/"});
}

TEST_F(XmlValue, LargeFileIsRewrittenWhole) {
    std::string head;
    // Each pair of lines takes 38 bytes and the digits of its number, which comes to about 1.7
    // million bytes in all. The wanted key stands behind them, so both the search and the rewrite
    // must get through the whole text.
    for (int i = 0; i < 40000; ++i)
        head += "\t<key>K" + std::to_string(i) + "</key>\n\t<string>value</string>\n";
    ASSERT_GT(head.size(), size_t(1) << 20);
    const std::string tail = "</dict>\n</plist>\n";
    EXPECT_FALSE(replace(head + "<key>A</key>\n<string>x</string>\n" + tail, "A", "v"));
    EXPECT_EQ(plist(), head + "<key>A</key>\n\t<string>v</string>\n" + tail);
}

// --- Uninstaller bundle ----------------------------------------------------------------

const char kBundle[] = "Uninstall Modem.app";

// What each step of the bundle leaves in the program folder, in the order of the steps.
const std::vector<std::vector<std::string>> kStepItems = {
    {"Uninstall Modem.app/"},
    {"Uninstall Modem.app/Contents/"},
    {"Uninstall Modem.app/Contents/MacOS/"},
    {"Uninstall Modem.app/Contents/Resources/"},
    {"Uninstall Modem.app/Contents/PkgInfo"},
    {"Uninstall Modem.app/Contents/Info.plist"},
    {"Uninstall Modem.app/Contents/Resources/Uninstall Modem.rsrc"},
    {"Uninstall Modem.app/Contents/Resources/Uninstall.icns"},
    {"Uninstall Modem.app/Contents/InstallerFiles/",
     "Uninstall Modem.app/Contents/InstallerFiles/Installer.ini",
     "Uninstall Modem.app/Contents/InstallerFiles/More/",
     "Uninstall Modem.app/Contents/InstallerFiles/More/extra.txt",
     "Uninstall Modem.app/Contents/InstallerFiles/Strings.ini",
     "Uninstall Modem.app/Contents/InstallerFiles/license.txt",
     "Uninstall Modem.app/Contents/InstallerFiles/logo.pct"},
    {"Uninstall Modem.app/Contents/MacOS/._Uninstall Modem",
     "Uninstall Modem.app/Contents/MacOS/Uninstall Modem"},
    {"Uninstall Modem.app/Contents/IsUninstaller/"},
};

// Joins the items of the first steps and sorts them, since the result is compared with a listing
// in name order and not in the order of creation. The count must not exceed the number of entries
// in kStepItems.
std::vector<std::string> itemsOfSteps(size_t done) {
    std::vector<std::string> out;
    for (size_t i = 0; i < done; ++i)
        out.insert(out.end(), kStepItems[i].begin(), kStepItems[i].end());
    std::sort(out.begin(), out.end());
    return out;
}

// Starts from a complete installer bundle and an empty program folder, so whatever a listing of
// that folder shows was made by the probe or by the test itself.
class UninstallerBundle : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        makeInstallerBundle();
        fs::create_directories(program);
    }
    fs::path bundleContents() const { return program / kBundle / "Contents"; }
};

TEST_F(UninstallerBundle, MakesTheMarkedBundleFromTheInstallersFiles) {
    // The line reads: result 0 for success, failed 0, then an empty error text, which leaves the
    // space at the end.
    EXPECT_EQ(run({"bundle", program.string()}), std::vector<std::string>{"0 0 "});
    // Comparing the full listing also shows what must not come along: Drivers, Apps and the
    // installer's own icon are in the source but have no entry in kStepItems.
    EXPECT_EQ(listing(program), itemsOfSteps(kStepItems.size()));

    fs::path out = bundleContents();
    EXPECT_EQ(readFile(out / "PkgInfo"), "APPLMoxI");
    EXPECT_EQ(readFile(out / "Resources" / "Uninstall Modem.rsrc"), std::string(600, 'R'));
    EXPECT_EQ(readFile(out / "Resources" / "Uninstall.icns"), "icns-bytes");
    EXPECT_EQ(readFile(out / "InstallerFiles" / "logo.pct"), std::string(65536, 'P'));
    EXPECT_EQ(readFile(out / "InstallerFiles" / "More" / "extra.txt"), "extra");
    // The executable is copied byte for byte under the new name, which is the UNINSTALL text
    // without the .app ending.
    EXPECT_EQ(readFile(out / "MacOS" / "Uninstall Modem"), readFile(exe));
    auto finder = fixture::readAppleDouble(readFile(sidecar(out / "MacOS" / "Uninstall Modem")));
    ASSERT_TRUE(finder);
    EXPECT_EQ((*finder)[kFinderInfo].substr(0, 8), "APPLMoxI");

    std::string expected = kPlist;
    // Searches for key and value together, because the value Installer occurs under two keys. A
    // failed assertion leaves only this lambda, so the remaining swaps still run.
    auto swap = [&](const std::string& from, const std::string& to) {
        size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    swap("<key>CFBundleExecutable</key>\n\t<string>Installer</string>",
         "<key>CFBundleExecutable</key>\n\t<string>Uninstall Modem</string>");
    swap("<key>CFBundleIconFile</key>\n\t<string>Installer.icns</string>",
         "<key>CFBundleIconFile</key>\n\t<string>Uninstall.icns</string>");
    swap("<key>CFBundleName</key>\n\t<string>Installer</string>",
         "<key>CFBundleName</key>\n\t<string>Uninstall Modem</string>");
    EXPECT_EQ(readFile(out / "Info.plist"), expected);
    // The installer's own bundle is left as it was.
    EXPECT_EQ(readFile(contents / "Info.plist"), kPlist);
}

// A bundle that stops halfway is no uninstaller: the failure is recorded for the wizard's
// failure step and nothing of the bundle is left behind.
TEST_F(UninstallerBundle, FailingStepIsRecordedAndLeavesNoBundle) {
    // Holds for all the cases, as makeInstallerBundle copies the same probe each time.
    const auto exeSize = fs::file_size(exe);
    struct Case {
        const char* what;
        const char* removeFromSource;
        long long freeBytes; // < 0: the disk's own
        std::string output;
    };
    // The codes are those of Mac OS: -43 for a file not found, -34 for a full disk. With 16384
    // bytes free the small files fit but the 65536 bytes of logo.pct do not, so the directory copy
    // fails with its own message. Half of an executable of more than 400000 bytes leaves over
    // 200000, enough for InstallerFiles but not for the executable, which comes after it.
    const Case cases[] = {
        {"no Info.plist in the installer", "Info.plist", -1, "1 1 Can't make uninstaller (-43)"},
        {"no uninstaller icon in the installer", "Resources/Uninstall.icns", -1,
         "1 1 Can't make uninstaller (-43)"},
        {"no room for InstallerFiles", nullptr, 16384, "1 1 Can't copy directory (-34)"},
        {"no room for the executable", nullptr, (long long)(exeSize / 2),
         "1 1 Can't make uninstaller (-34)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts back what the case before removed; otherwise the second case would still lack
        // Info.plist and fail for the wrong reason.
        makeInstallerBundle();
        fs::remove_all(program);
        fs::create_directories(program);
        // A neighbour in the program folder. Clearing up after a failure may take away the new
        // bundle but not this.
        writeFile(program / "linkwatch.app" / "Contents" / "PkgInfo", "APPL????");
        if (c.removeFromSource)
            fs::remove(contents / c.removeFromSource);
        if (c.freeBytes >= 0) {
            // The limit must fall between the steps the case names: every single file
            // before InstallerFiles fits, and InstallerFiles fits in half the executable.
            ASSERT_GT(exeSize, 400000u);
            ASSERT_LT(c.freeBytes, (long long)exeSize);
        }
        std::vector<std::string> args = {"bundle", program.string()};
        // Without this argument the probe sets no limit and the real free space counts.
        if (c.freeBytes >= 0)
            args.push_back(std::to_string(c.freeBytes));
        EXPECT_EQ(run(args), std::vector<std::string>{c.output});
        // The program folder's own items stay.
        EXPECT_EQ(listing(program),
                  (std::vector<std::string>{"linkwatch.app/", "linkwatch.app/Contents/",
                                            "linkwatch.app/Contents/PkgInfo"}));
    }
}

TEST_F(UninstallerBundle, ExistingBundleStaysAsItWas) {
    // A folder that already has the bundle's name makes the first step fail with -48, the Mac OS
    // code for a duplicate name. The clearing up after a failure must not touch it, as this run
    // did not make it.
    writeFile(program / kBundle / "Contents" / "Info.plist", "old");
    const auto before = listing(program);
    EXPECT_EQ(run({"bundle", program.string()}),
              std::vector<std::string>{"1 1 Can't make uninstaller (-48)"});
    EXPECT_EQ(listing(program), before);
    EXPECT_EQ(readFile(bundleContents() / "Info.plist"), "old");
}

// Names from the settings that cannot name the bundle or its executable, and a language
// with no texts: a failure like any other, with nothing made.
TEST_F(UninstallerBundle, NameThatCannotNameABundleIsAFailureAndMakesNothing) {
    struct Case {
        const char* strings; // nullptr: no Strings.ini
        const char* language;
        const char* output;
    };
    // The first case has no UNINSTALL text, so the name is empty. A colon separates folders in a
    // Mac path, and the dot names stand for existing folders. For the language named by two dots
    // the file has no section, which again leaves the name empty. With no Strings.ini the lookup
    // throws, so the probe prints the exception and no result line.
    const Case cases[] = {
        {"[English]\nCAPTION=Modem\n", "English", "1 1 Can't make uninstaller (-37)"},
        {"[English]\nUNINSTALL=Un:install\n", "English", "1 1 Can't make uninstaller (-37)"},
        {"[English]\nUNINSTALL=..\n", "English", "1 1 Can't make uninstaller (-37)"},
        {"[English]\nUNINSTALL=.\n", "English", "1 1 Can't make uninstaller (-37)"},
        {"[English]\nUNINSTALL=Uninstall Modem\n", "..", "1 1 Can't make uninstaller (-37)"},
        {nullptr, "English", "XMox: Can't open Strings.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strings ? c.strings : "no Strings.ini");
        SCOPED_TRACE(c.language);
        fs::path strings = contents / "InstallerFiles" / "Strings.ini";
        // Both settings files are set for every case, because those of the case before are still
        // in the bundle.
        if (c.strings)
            writeFile(strings, c.strings);
        else
            fs::remove(strings);
        writeFile(contents / "InstallerFiles" / "Installer.ini",
                  std::string("[SystemInfo]\nLanguage=") + c.language + "\n");
        EXPECT_EQ(run({"bundle", program.string()}), std::vector<std::string>{c.output});
        // The program folder is not cleared between cases, so anything left by one of them would
        // also show in the next.
        EXPECT_TRUE(listing(program).empty());
    }
}

TEST_F(UninstallerBundle, PlistWithoutAKeyStillGivesACompleteBundle) {
    std::string plist = kPlist;
    const std::string icon = "\t<key>CFBundleIconFile</key>\n\t<string>Installer.icns</string>\n";
    // Takes out the key together with its value line, so that a single one of the three
    // replacements finds nothing.
    plist.erase(plist.find(icon), icon.size());
    writeFile(contents / "Info.plist", plist);
    EXPECT_EQ(run({"bundle", program.string()}), std::vector<std::string>{"0 0 "});
    // The marker is the last step, so its presence shows that the failed replacement did not stop
    // the ones after it.
    EXPECT_TRUE(fs::is_directory(bundleContents() / "IsUninstaller"));
    std::string out = readFile(bundleContents() / "Info.plist");
    // A missing key is not added: the icon's name appears nowhere in the copy, while the bundle
    // name is still replaced.
    EXPECT_EQ(out.find("Uninstall.icns"), std::string::npos);
    EXPECT_NE(out.find("<key>CFBundleName</key>\n\t<string>Uninstall Modem</string>\n"),
              std::string::npos);
}

// --- Desktop alias ---------------------------------------------------------------------

class DesktopAlias : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        makeInstallerBundle();
        fs::create_directories(apps);
        fs::create_directories(desktop);
    }
    fs::path aliasFile() const { return desktop / "ADSL USB Modem"; }
};

TEST_F(DesktopAlias, AliasFileCarriesTheRecordAndTheTargetsFinderInfo) {
    struct Case {
        const char* what;
        bool folder;
        std::string finderInfo; // the target's, 16 bytes
        std::string expected;   // the alias file's
    };
    // The length is given because the text holds zero bytes, which would end it early. These six
    // bytes must pass from the target to the alias unchanged.
    const std::string where = std::string("\x00\x28\x00\x50\x00\x00", 6);
    // An application's type becomes adrp and its creator stays; a document keeps both. A folder
    // has no type or creator in its first eight bytes, so the alias gets fdrp and MACS instead.
    // The flags gain 8000, the alias bit: 2401 becomes A001, which keeps 2000 and 0001 and drops
    // 0400.
    const Case cases[] = {
        {"application", false, std::string("APPLMoxI\x24\x01", 10) + where,
         std::string("adrpMoxI\xA0\x01", 10) + where},
        {"document", false, std::string("TEXTttxt\x00\x00", 10) + where,
         std::string("TEXTttxt\x80\x00", 10) + where},
        {"folder", true, std::string(8, '\x07') + std::string("\x00\x00", 2) + where,
         std::string("fdrpMACS\x80\x00", 10) + where},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(desktop);
        fs::create_directories(desktop);
        fs::path target = apps / "ADSL USB Modem";
        fs::remove_all(target);
        // The sidecar lies beside the target and not inside it, so removing the target leaves it
        // behind, and the kind of target changes between cases.
        fs::remove(sidecar(target));
        if (c.folder)
            fs::create_directories(target / "linkwatch.app");
        else
            writeFile(target, "target data");
        // A Finder info entry has 32 bytes. The case gives the first 16 and the rest are zero.
        writeFile(sidecar(target),
                  fixture::makeAppleDouble({{kFinderInfo, c.finderInfo + std::string(16, '\0')}}));
        const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(50);
        // Set after the target is filled, because writing a file or adding an item to a folder
        // would bring its time up to now.
        fs::last_write_time(target, stamp);

        EXPECT_EQ(run({"alias"}), std::vector<std::string>{"0 0 "});
        ASSERT_TRUE(fs::is_regular_file(aliasFile()));
        // The alias has no data of its own; its Finder info and resource fork are both in the
        // sidecar.
        EXPECT_EQ(fs::file_size(aliasFile()), 0u);
        // Whole seconds are compared, so a difference below one second passes.
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(
                      fs::last_write_time(aliasFile()) - stamp)
                      .count(),
                  0);
        auto entries = fixture::readAppleDouble(readFile(sidecar(aliasFile())));
        ASSERT_TRUE(entries);
        EXPECT_EQ((*entries)[kFinderInfo].substr(0, 16), c.expected);

        const std::string& fork = (*entries)[kResourceFork];
        resmap::ResourceFile parsed;
        std::string error;
        ASSERT_TRUE(resmap::parseResourceFile(reinterpret_cast<const uint8_t*>(fork.data()),
                                              fork.size(), parsed, error))
            << error;
        // The fork holds a single resource, and the checks below fix its type, number and name.
        ASSERT_EQ(parsed.resources.size(), 1u);
        const resmap::Resource& r = parsed.resources[0];
        EXPECT_EQ(r.type, FOUR_CHAR_CODE("alis"));
        EXPECT_EQ(r.id, 0);
        EXPECT_TRUE(r.hasName);
        EXPECT_EQ(r.name, "ADSL USB Modem");
        // An alias record of the target: its size, kind and name, and the target's path.
        std::string record(r.data.begin(), r.data.end());
        // Checked first, since the fixed positions read below must lie inside the record.
        ASSERT_GE(record.size(), 150u);
        // Bytes 4 and 5 give the size of the whole record, high byte first.
        EXPECT_EQ(size_t(uint8_t(record[4]) << 8 | uint8_t(record[5])), record.size());
        // A two-byte kind, high byte first: 0 for a file and 1 for a folder.
        EXPECT_EQ(record.substr(8, 2), std::string("\0", 1) + char(c.folder ? 1 : 0));
        // A Pascal string: the length 14, then the name. The literal is in two parts because the A
        // and D of the name are hex digits and would be taken into the escape.
        EXPECT_EQ(record.substr(50, 15), "\x0e"
                                         "ADSL USB Modem");
        // The path is looked for without its leading slash, which relative_path removes.
        EXPECT_NE(record.find((target.relative_path()).string()), std::string::npos);
    }
}

TEST_F(DesktopAlias, NothingToPointAtOrNowhereToPutItMakesNoAlias) {
    struct Case {
        const char* what;
        bool desktop, applications, target;
        std::string output;
    };
    // A result of 1 means that no alias was made, but not each such case is a recorded failure. A
    // missing Desktop or target leaves failed at 0 and the text empty; a missing Applications
    // folder sets both.
    const Case cases[] = {
        {"no Desktop", false, true, true, "1 0 "},
        {"no Applications folder", true, false, false, "1 1 Can't find destination folder (-43)"},
        {"no target", true, true, false, "1 0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(desktop);
        fs::remove_all(apps);
        if (c.desktop)
            fs::create_directories(desktop);
        if (c.applications)
            fs::create_directories(apps);
        if (c.target)
            writeFile(apps / "ADSL USB Modem", "x");
        EXPECT_EQ(run({"alias"}), std::vector<std::string>{c.output});
        EXPECT_TRUE(listing(desktop).empty());
        // The Desktop folder itself must not be created just to hold an alias.
        EXPECT_EQ(fs::exists(desktop), c.desktop);
    }
}

// Root, installing for a user, makes the alias as that user: it is the user's to rename or
// delete, sidecar included, and it is not made where that user could not write.
TEST_F(DesktopAlias, AliasBelongsToTheUserTheInstallerRunsFor) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act for another user";
    const uid_t nobody = 65534;
    // The other user must be able to pass through the temporary root to reach the Desktop.
    fs::permissions(root, fs::perms(0755));
    writeFile(apps / "ADSL USB Modem", "x");
    // Names the user to act for by number; SetUp has cleared the other variables that could name
    // one.
    setenv("AUTHORIZATION_INVOKING_UID", "65534", 1);
    struct Case {
        const char* what;
        uid_t desktopOwner;
        std::string output;
    } cases[] = {
        {"the user's Desktop", nobody, "0 0 "},
        {"a Desktop the user cannot write", 0, "1 0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(desktop);
        fs::create_directories(desktop);
        // The folder has just been made by root, so the owner is set again for each case.
        ASSERT_EQ(chown(desktop.c_str(), c.desktopOwner, c.desktopOwner), 0);
        EXPECT_EQ(run({"alias"}), std::vector<std::string>{c.output});
        if (c.desktopOwner == 0) {
            EXPECT_TRUE(listing(desktop).empty());
            continue;
        }
        // The alias file and its sidecar. Both are checked for their owner, because a sidecar left
        // to root could not be treated as the user's own file.
        EXPECT_EQ(listing(desktop).size(), 2u);
        for (const fs::path& p : {aliasFile(), sidecar(aliasFile())}) {
            struct stat st = {};
            // Looks at the entry itself and would not follow a link.
            ASSERT_EQ(lstat(p.c_str(), &st), 0) << p;
            EXPECT_EQ(st.st_uid, nobody) << p;
            EXPECT_EQ(st.st_gid, gid_t(65534)) << p;
        }
    }
}

TEST_F(DesktopAlias, ExistingAliasIsNotTouched) {
    writeFile(apps / "ADSL USB Modem", "x");
    // The old fork is plain text, so a new alias record written over it would show in the
    // comparison of the bytes.
    const std::string old =
        fixture::makeAppleDouble({{kResourceFork, "old fork"},
                                  {kFinderInfo, fixture::fileFinderInfo("adrp", "MoxI", 0x8000)}});
    writeFile(aliasFile(), "");
    writeFile(sidecar(aliasFile()), old);
    // An alias that is already there gives result 1 with nothing recorded as failed, the same as a
    // missing target.
    EXPECT_EQ(run({"alias"}), std::vector<std::string>{"1 0 "});
    EXPECT_EQ(readFile(sidecar(aliasFile())), old);
    EXPECT_EQ(listing(desktop).size(), 2u);
}

} // namespace
