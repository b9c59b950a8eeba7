// Lookups through the File Manager and the Process Manager, from a copy of a probe program
// placed in a bundle of its own.
#include "SandboxFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::writeFile;

namespace {

// Each test gets a fresh bundle with the probe as its executable. The lookups run in that child
// process and find their files from where the program sits, so a test sees only the lines it
// prints.
class SettingsBundle : public ::testing::Test {
protected:
    void SetUp() override {
        root = sandbox.path();
        contents = root / "Installer.app" / "Contents";
        fs::create_directories(contents / "MacOS");
        fs::create_directories(contents / "InstallerFiles");
        writeFile(contents / "PkgInfo", "APPL????");
        exe = contents / "MacOS" / "Installer";
        fs::copy_file(SETTINGS_PROBE, exe);
    }

    // Replaces the whole file, so a test can change the settings between two runs of the probe.
    void writeIni(const char* name, const std::string& text) {
        writeFile(contents / "InstallerFiles" / name, text);
    }

    // The probe's output lines for the given requests.
    std::vector<std::string> run(const std::vector<std::string>& args) {
        return sandbox::runLines(exe, args);
    }

    testsupport::TempDir sandbox{"settings-bundle"};
    fs::path root, contents, exe;
};

} // namespace

TEST_F(SettingsBundle, ReadsBothFilesFromTheBundle) {
    // CR LF breaks and spaces around one equals sign. The request for drivertype in SYSTEMINFO
    // below must still find DriverType, as names are matched without regard to case.
    writeIni("Installer.ini", "[SystemInfo]\r\nLanguage = Deutsch\r\nDriverType=WAN\r\n"
                              "MakeBitmapTransparent=1\r\nVersion=12abc\r\nNeg=-3\r\nWord=x\r\n");
    // Bare CR breaks here. Language is Deutsch and the section is [deutsch], so NEXT gives Weiter
    // and not the English Next.
    writeIni("Strings.ini", "[English]\rNEXT=Next\r[deutsch]\rNEXT=Weiter\rCAPTION=Modem\r");
    // 12abc is read up to its first letter, giving 12. Word=x is present but no number, so it
    // gives 0 and not the default 5; the absent key does give its default 7. REMOVE_TITLE stands
    // in neither section and comes back empty.
    std::vector<std::string> expected = {"WAN", "<none>", "1",      "12",    "-3",
                                         "0",   "7",      "Weiter", "Modem", ""};
    EXPECT_EQ(run({"ini",           "drivertype",
                   "SYSTEMINFO",    "<none>",
                   "Installer.ini", //
                   "ini",           "Missing",
                   "SystemInfo",    "<none>",
                   "Installer.ini", //
                   "int",           "MakeBitmapTransparent",
                   "SystemInfo",    "0", //
                   "int",           "Version",
                   "SystemInfo",    "0", //
                   "int",           "Neg",
                   "SystemInfo",    "0", //
                   "int",           "Word",
                   "SystemInfo",    "5", //
                   "int",           "Missing",
                   "SystemInfo",    "7", //
                   "res",           "NEXT",
                   "res",           "CAPTION",
                   "res",           "REMOVE_TITLE"}),
              expected);
}

TEST_F(SettingsBundle, MissingLanguageGivesEmptyTexts) {
    writeIni("Strings.ini", "[English]\nNEXT=Next\n[]\nNEXT=Unnamed\n");
    // No Language key: the section with the empty name.
    writeIni("Installer.ini", "[SystemInfo]\nDriverType=LAN\n");
    EXPECT_EQ(run({"res", "NEXT"}), std::vector<std::string>{"Unnamed"});
    writeIni("Installer.ini", "[SystemInfo]\nLanguage=Klingon\n");
    // A language without a section of its own gives an empty text; there is no falling back to
    // [English].
    EXPECT_EQ(run({"res", "NEXT"}), std::vector<std::string>{""});
}

TEST_F(SettingsBundle, MissingFileRaisesCantOpen) {
    writeIni("Installer.ini", "[SystemInfo]\nLanguage=English\n");
    // The probe goes on after an exception, so one run also shows that a failed open does not
    // spoil the lookups after it.
    std::vector<std::string> expected = {"XMox: Can't open Strings.ini",
                                         "XMox: Can't open Other.ini", "English"};
    EXPECT_EQ(run({"res", "NEXT", "ini", "k", "s", "d", "Other.ini", "ini", "Language",
                   "SystemInfo", "", "Installer.ini"}),
              expected);
    fs::remove(contents / "InstallerFiles" / "Installer.ini");
    EXPECT_EQ(run({"int", "MakeBitmapTransparent", "SystemInfo", "0"}),
              std::vector<std::string>{"XMox: Can't open Installer.ini"});
    fs::remove_all(contents / "InstallerFiles");
    // With both files gone the message names Installer.ini, as the language is looked up before
    // the texts.
    EXPECT_EQ(run({"res", "NEXT"}), std::vector<std::string>{"XMox: Can't open Installer.ini"});
}
