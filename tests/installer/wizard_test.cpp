// The wizard window built from its compiled layouts, in a sandbox bundle: its steps,
// their texts from the settings files, the state machine, the user's choices and the
// logo pane.
#include "WizardSandbox.h"

#include <PictWriter.h>

#include <CMainWnd.h>
#include <COptions.h>
#include <CPanel.h>
#include <CPictPane.h>
#include <XMox.h>

#include <Dialogs.h>
#include <LApplication.h>
#include <LMultiPanelView.h>
#include <LRadioButton.h>
#include <LTextEditView.h>
#include <LThread.h>
#include <PP_Messages.h>
#include <UControlRegistry.h>
#include <URegistrar.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace InstallerIds;
using wizardtest::gWorker;
using wizardtest::gWorkersAlive;

// A key used in kSteps must also be listed here: stringsIni writes only these, and a key absent
// from the file shows as an empty text.
const char* const kKeys[] = {
    "CAPTION",
    "CANCEL",
    "NEXT",
    "ACCEPT",
    "FINISH",
    "REBOOT_NOW",
    "REBOOT_LATER",
    "INSTALL_WELCOME_TITLE",
    "INSTALL_WELCOME_STR1",
    "INSTALL_WELCOME_STR2",
    "INSTALL_LICENSE_TITLE",
    "INSTALL_LICENSE_STR",
    "INSTALL_TITLE",
    "INSTALL_STR",
    "INSTALL_REBOOT_TITLE",
    "INSTALL_REBOOT_STR",
    "INSTALL_ERR_TITLE",
    "INSTALL_ERR_STR1",
    "INSTALL_ERR_STR2",
    "REMOVE_CONFIRM_TITLE",
    "REMOVE_CONFIRM_STR1",
    "REMOVE_CONFIRM_STR2",
    "REMOVE_CONFIRM_YES",
    "REMOVE_CONFIRM_NO",
    "REMOVE_TITLE",
    "REMOVE_STR",
    "REMOVE_REBOOT_TITLE",
    "REMOVE_REBOOT_STR",
    "REMOVE_ERR_TITLE",
    "REMOVE_ERR_STR1",
    "REMOVE_ERR_STR2",
};

// Every key's text is "de:" and the key, in the language Installer.ini names; the
// other language's texts must never show.
std::string stringsIni() {
    // The unwanted language comes first, so a lookup that ignores sections would meet
    // "NEXT=en:NEXT" before "NEXT=de:NEXT" and fail the comparisons.
    std::string ini = "[English]\r\n";
    for (const char* key : kKeys)
        ini += std::string(key) + "=en:" + key + "\r\n";
    ini += "[Deutsch]\r\n";
    for (const char* key : kKeys)
        ini += std::string(key) + "=de:" + key + "\r\n";
    return ini;
}

// The text expected on screen for a key, in the form stringsIni writes under [Deutsch]: de("NEXT")
// is "de:NEXT".
std::string de(const char* key) {
    return std::string("de:") + key;
}

constexpr uint32_t kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000;

// A 20 x 10 logo on blue, with a white, a black and a red block.
pictwriter::Image logoImage() {
    pictwriter::Image img;
    img.width = 20;
    img.height = 10;
    // 200 is 20 x 10, stored row by row, so pixel (x, y) is at y * 20 + x.
    img.px.assign(200, kBlue);
    // The blocks fill rows 2 to 7 and columns 2 to 5, 8 to 11 and 14 to 17. The outer edge stays
    // blue on all sides, as do the gaps between blocks.
    for (int y = 2; y < 8; ++y) {
        for (int x = 2; x < 6; ++x)
            img.px[size_t(y * 20 + x)] = kWhite;
        for (int x = 8; x < 12; ++x)
            img.px[size_t(y * 20 + x)] = kBlack;
        for (int x = 14; x < 18; ++x)
            img.px[size_t(y * 20 + x)] = kRed;
    }
    return img;
}

// A PICT file: a header of arbitrary bytes, then the picture.
std::string logoFile(const pictwriter::Image& img) {
    // A Rect lists top, left, bottom, right, so the height comes before the width.
    pictwriter::Writer w(2, Rect{0, 0, short(img.height), short(img.width)});
    pictwriter::Bitmap b;
    w.bitmap(img, b);
    std::vector<uint8_t> pict = w.finish();
    // A PICT file starts with 512 bytes that are not part of the picture. Filling them with a
    // nonzero byte shows that a reader skips them whatever they hold.
    std::string file(512, '\xA5');
    file.append(pict.begin(), pict.end());
    return file;
}

// Stands in for the application and only records quit requests, so a test goes on after the wizard
// has asked to quit.
class QuitRecorder : public LApplication {
public:
    void SendAEQuit() override {
        ++quits;
        // Samples the token at the moment of the request, which lets a test check the order of
        // closing and quitting. Without a watched window the result is false.
        windowAliveAtQuit = watched && *watched;
    }
    int quits = 0;
    bool windowAliveAtQuit = false;
    // Shared with the window, so the flag can still be read after the window has been destroyed.
    std::shared_ptr<bool> watched;
};

class Wizard : public ::testing::Test {
protected:
    // LogoPane inherits this, so it runs once for each of the two suites. The classes must be
    // registered before open builds a window from the layout that uses them.
    static void SetUpTestSuite() {
        app = new QuitRecorder;
        TRegistrar<CMainWnd>::Register();
        TRegistrar<CPictPane>::Register();
        UControlRegistry::RegisterAMClasses();
    }

    // Files, Options and gWorker outlive a single test, so each one is put back to a known start
    // here. UnreadableSettings also calls this between its rounds to restore a removed file.
    void SetUp() override {
        writeInstallerIni("");
        wizardtest::writeFile("InstallerFiles/Strings.ini", stringsIni());
        wizardtest::writeFile("InstallerFiles/license.txt", "Terms\r");
        wizardtest::writeFile("InstallerFiles/logo.pct", logoFile(logoImage()));
        Options.state = stInstallWelcome;
        Options.failed = false;
        Options.doReboot = false;
        Options.errorText = "";
        gWorker = {};
        app->quits = 0;
        app->watched.reset();
    }

    // Workers are drained first so that none is still running when the window goes. The token then
    // prevents a second delete when the wizard closed its window or the test deleted it.
    void TearDown() override {
        drainWorkers();
        if (alive && *alive)
            delete wnd;
    }

    // The extra lines land in [SystemInfo], because that is the last section open when they are
    // appended. Each line must bring its own CR LF.
    static void writeInstallerIni(const std::string& extra) {
        wizardtest::writeFile("InstallerFiles/Installer.ini",
                              "[SystemInfo]\r\nLanguage=Deutsch\r\n" + extra);
    }

    // Builds the window in `state`; nil when the window closed itself while building.
    CMainWnd* open(InstallState state) {
        // Must be set before CreateWindow, because the window picks its first step from Options
        // while it is being built.
        Options.state = state;
        LWindow* built = LWindow::CreateWindow(kLayoutWizardWindow, app);
        wnd = dynamic_cast<CMainWnd*>(built);
        // Both pointers must be nil or neither: a window of another class would make the cast fail
        // and be mistaken for one that closed itself.
        EXPECT_EQ(built == nullptr, wnd == nullptr);
        // When no window was built, alive and watched keep their earlier values, and only wnd
        // becomes nil.
        if (wnd) {
            alive = wnd->AliveToken();
            app->watched = alive;
        }
        return wnd;
    }

    bool windowAlive() const { return alive && *alive; }

    // Lets the workers run until every one has ended.
    static void drainWorkers() {
        // The limit turns a worker that never ends into a failed assertion instead of a hung test
        // run.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (gWorkersAlive > 0 && std::chrono::steady_clock::now() < deadline) {
            // Yield gives the other threads their turn; the short sleep keeps the loop from
            // spinning while they wait.
            LThread::Yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // In a helper, ASSERT leaves only this function: the failure is recorded and the calling
        // test goes on.
        ASSERT_EQ(gWorkersAlive, 0);
    }

    // Reads a pane's text through its descriptor. A missing pane gives a marker instead of "", so
    // it can't pass for a pane whose text is empty.
    std::string text(PaneIDT id) const {
        LPane* pane = wnd->FindPaneByID(id);
        if (pane == nullptr)
            return "<no pane>";
        Str255 s;
        pane->GetDescriptor(s);
        // A Str255 keeps its length in byte 0 and its characters from byte 1, with no terminating
        // zero.
        return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
    }
    std::string title() const {
        Str255 s;
        wnd->GetDescriptor(s);
        return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
    }
    bool enabled(PaneIDT id) const {
        LPane* pane = wnd->FindPaneByID(id);
        return pane && pane->IsEnabled();
    }
    int page() const {
        // The index of the visible page; -1, which matches no expected page, when the steps pane
        // is not there.
        auto* pages = dynamic_cast<LMultiPanelView*>(wnd->FindPaneByID(kPaneSteps));
        return pages ? pages->GetCurrentIndex() : -1;
    }
    // Presses a control as a click does (nothing when it is disabled).
    void press(PaneIDT id) {
        auto* control = dynamic_cast<LControl*>(wnd->FindPaneByID(id));
        ASSERT_NE(control, nullptr) << id;
        control->SimulateHotSpotClick(1);
    }
    // For radio buttons: besides clicking, checks that the click really selected the button, so a
    // later result can't come from a choice that was never made.
    void choose(PaneIDT id) {
        press(id);
        EXPECT_EQ(wnd->FindPaneByID(id)->GetValue(), 1) << id;
    }
    void next() { press(kPaneNext); }
    void cancel() { press(kPaneCancel); }

    // The text of the alert shown since the last call ("" when none).
    static std::string alertShown() {
        // ParamText keeps its strings until the next call, so an old alert would be seen again.
        // Each call therefore plants "-" after reading: an alert replaces it, and finding it
        // unchanged means none was shown. Tests also call this before an action just to discard
        // older alerts.
        std::string shown = dialogs::paramText(0);
        // A Pascal string of length 1 holding the dash.
        Str255 none = {1, '-'};
        Str255 empty = {0};
        ParamText(none, empty, empty, empty);
        return shown == "-" ? "" : shown;
    }

    static QuitRecorder* app;
    CMainWnd* wnd = nullptr;
    std::shared_ptr<bool> alive;
};

QuitRecorder* Wizard::app = nullptr;

// What one state must show and where it leads. For a progress step, afterNext is the state its
// worker reaches, since the user's Next has no effect there.
struct Step {
    InstallState state;
    int page;
    const char* titleKey;
    bool buttonsOn;
    const char* nextKey;
    // Also serves the other steps: a pane listed there but not here must not exist while this step
    // is shown.
    std::map<PaneIDT, const char*> labels;
    InstallState afterNext;
};

// The two authorize states and stQuit have no row because they show no page. The confirmation row
// expects stRemoveAuthorize although the table test selects nothing, so the page must open with
// Yes already chosen.
const Step kSteps[] = {
    {stInstallWelcome,
     kPageWelcome,
     "INSTALL_WELCOME_TITLE",
     true,
     "NEXT",
     {{kPaneWelcomeText1, "INSTALL_WELCOME_STR1"}, {kPaneWelcomeText2, "INSTALL_WELCOME_STR2"}},
     stInstallAuthorize},
    {stInstallLicense,
     kPageLicence,
     "INSTALL_LICENSE_TITLE",
     true,
     "ACCEPT",
     {{kPaneLicenceStepText, "INSTALL_LICENSE_STR"}},
     stInstalling},
    {stInstalling,
     kPageInstalling,
     "INSTALL_TITLE",
     false,
     "NEXT",
     {{kPaneInstallingText, "INSTALL_STR"}},
     stInstallReboot},
    {stInstallReboot,
     kPageInstalled,
     "INSTALL_REBOOT_TITLE",
     true,
     "FINISH",
     {{kPaneInstalledText, "INSTALL_REBOOT_STR"},
      {kPaneRebootNow, "REBOOT_NOW"},
      {kPaneRebootLater, "REBOOT_LATER"}},
     stQuit},
    {stInstallError,
     kPageInstallFailed,
     "INSTALL_ERR_TITLE",
     true,
     "FINISH",
     {{kPaneInstallFailedText1, "INSTALL_ERR_STR1"}, {kPaneInstallFailedText2, "INSTALL_ERR_STR2"}},
     stQuit},
    {stRemoveConfirm,
     kPageConfirmRemoval,
     "REMOVE_CONFIRM_TITLE",
     true,
     "NEXT",
     {{kPaneConfirmRemovalText1, "REMOVE_CONFIRM_STR1"},
      {kPaneConfirmRemovalText2, "REMOVE_CONFIRM_STR2"},
      {kPaneRemoveYes, "REMOVE_CONFIRM_YES"},
      {kPaneRemoveNo, "REMOVE_CONFIRM_NO"}},
     stRemoveAuthorize},
    {stRemoving,
     kPageRemoving,
     "REMOVE_TITLE",
     false,
     "NEXT",
     {{kPaneRemovingText, "REMOVE_STR"}},
     stRemoveReboot},
    {stRemoveReboot,
     kPageRemoved,
     "REMOVE_REBOOT_TITLE",
     true,
     "FINISH",
     {{kPaneRemovedText, "REMOVE_REBOOT_STR"},
      {kPaneRebootNow, "REBOOT_NOW"},
      {kPaneRebootLater, "REBOOT_LATER"}},
     stQuit},
    {stRemoveError,
     kPageRemovalFailed,
     "REMOVE_ERR_TITLE",
     true,
     "FINISH",
     {{kPaneRemovalFailedText1, "REMOVE_ERR_STR1"}, {kPaneRemovalFailedText2, "REMOVE_ERR_STR2"}},
     stQuit},
};

// These states close the window, so wnd must not be used once one of them has been reached.
bool endsWizard(InstallState s) {
    return s == stInstallAuthorize || s == stRemoveAuthorize || s == stQuit;
}

TEST_F(Wizard, EveryStepShowsItsPageTextsAndButtonsAndNextLeadsOn) {
    for (const Step& step : kSteps) {
        SCOPED_TRACE("state " + std::to_string(step.state));
        ASSERT_NE(open(step.state), nullptr);
        EXPECT_EQ(Options.state, step.state);
        EXPECT_EQ(title(), de("CAPTION"));
        EXPECT_EQ(page(), step.page);
        EXPECT_EQ(text(kPaneStepTitle), de(step.titleKey));
        for (auto& [id, key] : step.labels)
            EXPECT_EQ(text(id), de(key)) << id;
        EXPECT_EQ(text(kPaneCancel), de("CANCEL"));
        EXPECT_EQ(text(kPaneNext), de(step.nextKey));
        EXPECT_EQ(enabled(kPaneCancel), step.buttonsOn);
        EXPECT_EQ(enabled(kPaneNext), step.buttonsOn);
        // Only the current page's panes exist.
        for (const Step& other : kSteps) {
            for (auto& [id, key] : other.labels) {
                // The restart buttons belong to both the installed and the removed page, so an id
                // shared with the current step is passed over.
                if (!step.labels.count(id)) {
                    EXPECT_EQ(wnd->FindPaneByID(id), nullptr) << id;
                }
            }
        }

        // A progress step ignores the user; its worker presses Next itself.
        next();
        // Both presses hit disabled buttons. The state can be checked for no change because the
        // worker gets its turn only in drainWorkers below.
        if (!step.buttonsOn) {
            cancel();
            EXPECT_EQ(Options.state, step.state);
            EXPECT_EQ(wnd->getPanel() != nullptr, true);
        }
        // Only the licence step gets here. Its Next starts the installing step, whose worker has
        // not yet moved on, so that state can still be seen.
        if (step.afterNext == stInstalling) {
            EXPECT_EQ(Options.state, stInstalling) << "stored before the worker went on";
            EXPECT_FALSE(enabled(kPaneNext));
        }
        drainWorkers();
        // Draining carries the licence step two states on: stInstallLicense to stInstalling by the
        // press, then to stInstallReboot by the worker. Other rows end at afterNext itself.
        InstallState expected = step.afterNext == stInstalling ? stInstallReboot : step.afterNext;
        EXPECT_EQ(int(Options.state), int(expected));
        EXPECT_EQ(windowAlive(), !endsWizard(step.afterNext));
        // A wizard that ended has already destroyed its window; otherwise the test must delete it
        // before the next open overwrites wnd and alive.
        if (endsWizard(step.afterNext)) {
            EXPECT_EQ(app->quits, 1);
            EXPECT_FALSE(app->windowAliveAtQuit) << "the window closes before the quit";
        } else {
            EXPECT_EQ(app->quits, 0);
            EXPECT_NE(wnd->getPanel(), nullptr);
            delete wnd;
        }
        // The recorder is shared by all rounds, so the count starts again at zero for each.
        app->quits = 0;
    }
}

TEST_F(Wizard, CancelOnEveryStepWithCancelEnabledQuits) {
    for (const Step& step : kSteps) {
        // Progress steps are left out because their Cancel is disabled and a press would do
        // nothing.
        if (!step.buttonsOn)
            continue;
        SCOPED_TRACE("state " + std::to_string(step.state));
        ASSERT_NE(open(step.state), nullptr);
        cancel();
        EXPECT_EQ(Options.state, stQuit);
        EXPECT_FALSE(windowAlive());
        EXPECT_EQ(app->quits, 1);
        EXPECT_FALSE(Options.doReboot);
        app->quits = 0;
    }
}

TEST_F(Wizard, StartStatesThatShowNothingEndTheWizardWhileBuilding) {
    // The window closes itself during CreateWindow, so open returns nil, yet the state stays as
    // given and exactly one quit is sent.
    for (InstallState s : {stInstallAuthorize, stRemoveAuthorize, stQuit}) {
        EXPECT_EQ(open(s), nullptr) << int(s);
        EXPECT_EQ(Options.state, s);
        EXPECT_EQ(app->quits, 1);
        app->quits = 0;
    }
}

TEST_F(Wizard, UnreadableSettingsStopTheWindowFromBeingBuilt) {
    for (const char* file : {"Installer.ini", "Strings.ini"}) {
        // Puts back the file removed in the round before; otherwise the second round would still
        // stop at Installer.ini and never test Strings.ini.
        SetUp();
        wizardtest::removeFile(std::string("InstallerFiles/") + file);
        try {
            open(stInstallWelcome);
            ADD_FAILURE() << "built without " << file;
        } catch (const XMox& x) {
            EXPECT_EQ(std::string(x.getMessage()), std::string("Can't open ") + file);
        }
        // The exception leaves open before wnd is assigned, so it keeps its initial nil.
        EXPECT_EQ(wnd, nullptr);
    }
}

TEST_F(Wizard, StatesAboveElevenAreRefusedAndChangeNothing) {
    // open has already stored 12 in Options.state when the exception comes; the next open
    // overwrites it.
    EXPECT_THROW(open(InstallState(12)), XMox);
    ASSERT_NE(open(stRemoveConfirm), nullptr);
    CPanel* panel = wnd->getPanel();
    for (int bad : {12, 255}) {
        try {
            wnd->changeState(InstallState(bad));
            ADD_FAILURE() << bad << " was taken";
        } catch (const XMox& x) {
            EXPECT_STREQ(x.getMessage(), "Unknown install state");
        }
        EXPECT_EQ(Options.state, stRemoveConfirm);
        // The same panel must still be in place, so the state has to be checked before the current
        // panel is given up.
        EXPECT_EQ(wnd->getPanel(), panel);
    }
}

// The recorded error text is itself looked up as a key in Strings.ini. Without an entry it is
// shown as it is, as in the first two cases; the third supplies a German text for "Can't copy
// directory (-43)" and expects that instead.
TEST_F(Wizard, ProgressStepsEndOnTheirFailureStepWithTheRecordedText) {
    struct Case {
        InstallState progress;
        InstallState failure;
        int page;
        const char* errorText;
        std::string stringsExtra; // Strings.ini lines under the failure's text
        std::string shown;
    };
    const Case cases[] = {
        {stInstalling, stInstallError, kPageInstallFailed, "Can't copy directory (-43)", "",
         "Can't copy directory (-43)"},
        {stRemoving, stRemoveError, kPageRemovalFailed, "Can't delete directory (-47)", "",
         "Can't delete directory (-47)"},
        {stInstalling, stInstallError, kPageInstallFailed, "Can't copy directory (-43)",
         "Can't copy directory (-43)=Kopieren fehlgeschlagen\r\n", "Kopieren fehlgeschlagen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorText);
        // stringsIni ends inside [Deutsch], so the appended line belongs to the language in use.
        wizardtest::writeFile("InstallerFiles/Strings.ini", stringsIni() + c.stringsExtra);
        // Cleared each round so that an earlier failure can't decide the outcome of this one.
        Options.failed = false;
        // The worker's behaviour must be set before open, because opening a progress step already
        // starts the worker.
        gWorker.fail = true;
        gWorker.errorText = c.errorText;
        ASSERT_NE(open(c.progress), nullptr);
        drainWorkers();
        EXPECT_EQ(Options.state, c.failure);
        EXPECT_EQ(page(), c.page);
        EXPECT_EQ(text(kPaneFailureText), c.shown);
        // The progress page had both buttons disabled; the failure page must enable them again or
        // the user could not leave it.
        EXPECT_TRUE(enabled(kPaneCancel));
        EXPECT_TRUE(enabled(kPaneNext));
        EXPECT_EQ(text(kPaneNext), de("FINISH"));
        next();
        EXPECT_EQ(Options.state, stQuit);
        EXPECT_FALSE(windowAlive());
    }
}

// Next copies the selected button into Options.doReboot, while Cancel leaves it alone: restart now
// followed by Cancel still gives false. The case with no choice also expects false, so a restart
// is never the default there.
TEST_F(Wizard, RestartChoiceIsStoredOnlyByNext) {
    struct Case {
        InstallState state;
        PaneIDT chosen; // 0: as the page opens
        bool viaNext;
        bool doReboot;
    };
    const Case cases[] = {
        {stInstallReboot, kPaneRebootNow, true, true},
        {stInstallReboot, kPaneRebootLater, true, false},
        {stInstallReboot, 0, true, false},
        {stInstallReboot, kPaneRebootNow, false, false},
        {stRemoveReboot, kPaneRebootNow, true, true},
        {stRemoveReboot, kPaneRebootLater, true, false},
        {stRemoveReboot, kPaneRebootNow, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.chosen));
        // The first case leaves this true, which would hide a wrong result in a later case that
        // expects false.
        Options.doReboot = false;
        ASSERT_NE(open(c.state), nullptr);
        if (c.chosen)
            choose(c.chosen);
        if (c.viaNext)
            next();
        else
            cancel();
        EXPECT_EQ(Options.doReboot, c.doReboot);
        EXPECT_EQ(Options.state, stQuit);
    }
}

// Next alone is not consent: with No selected it goes to stQuit, the same state Cancel gives. In
// both rounds the wizard closes its window, so neither needs a delete.
TEST_F(Wizard, ConfirmationLeadsToRemovalOnlyWithYes) {
    for (auto [chosen, expected] :
         {std::pair{kPaneRemoveYes, stRemoveAuthorize}, std::pair{kPaneRemoveNo, stQuit}}) {
        ASSERT_NE(open(stRemoveConfirm), nullptr);
        choose(chosen);
        next();
        EXPECT_EQ(Options.state, expected) << chosen;
        EXPECT_FALSE(windowAlive());
    }
}

// Each byte is treated on its own, so a CR LF pair is not joined: "One\r\nTwo\r\n" becomes "One\r
// Two\r ", with a space at the start of the second line and one at the end.
TEST_F(Wizard, LicenceTextKeepsCarriageReturnsAndTurnsLineFeedsIntoSpaces) {
    struct Case {
        const char* name;
        // An empty file and a missing one both show no text, but only the missing one raises an
        // alert and leaves the view at its old size.
        const char* bytes; // nil: no licence file
        std::string shown;
        std::string alert;
    };
    const Case cases[] = {
        {"CR", "One\rTwo\r", "One\rTwo\r", ""},
        {"LF", "One\nTwo\n", "One Two ", ""},
        {"CR LF", "One\r\nTwo\r\n", "One\r Two\r ", ""},
        {"empty", "", "", ""},
        {"missing", nullptr, "", "Could not load license.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes)
            wizardtest::writeFile("InstallerFiles/license.txt", c.bytes);
        else
            wizardtest::removeFile("InstallerFiles/license.txt");
        // Discards any alert from the round before, so that the check below sees only what this
        // window shows.
        alertShown();
        ASSERT_NE(open(stInstallLicense), nullptr);
        auto* view = dynamic_cast<LTextEditView*>(wnd->FindPaneByID(kPaneLicenceText));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetTextBytes(), c.shown);
        EXPECT_EQ(alertShown(), c.alert);
        SDimension16 size;
        view->GetFrameSize(size);
        // The view grows by a pixel once the text is in, and only then.
        EXPECT_EQ(size.width, c.bytes ? 382 : 381);
        EXPECT_EQ(size.height, c.bytes ? 191 : 190);
        EXPECT_EQ(text(kPaneLicenceStepText), de("INSTALL_LICENSE_STR"));
        EXPECT_TRUE(enabled(kPaneNext));
        delete wnd;
    }
}

TEST_F(Wizard, AStepThatCannotBeBuiltLeavesNoPanelUntilClosed) {
    ASSERT_NE(open(stInstallLicense), nullptr);
    // Removed while the licence page is open, so the window itself is complete and only building
    // the next page fails.
    wizardtest::removeFile("InstallerFiles/Strings.ini");
    alertShown();
    next();
    EXPECT_EQ(alertShown(), "Can't open Strings.ini");
    // The old panel is gone and no new one took its place, yet the state still names the licence
    // step: it is not advanced when the build fails.
    EXPECT_EQ(wnd->getPanel(), nullptr);
    EXPECT_EQ(Options.state, stInstallLicense);
    EXPECT_EQ(gWorkersAlive, 0) << "no worker for a step that was not built";
    // Next and Cancel both act through the panel, so each only reports that there is none. Neither
    // changes the state or closes the window.
    next();
    EXPECT_EQ(alertShown(), "NULL panel");
    cancel();
    EXPECT_EQ(alertShown(), "NULL panel");
    ASSERT_TRUE(windowAlive());
    // The close command does not need a panel, which makes it the way out of this condition.
    EXPECT_TRUE(wnd->ObeyCommand(cmd_Close, nullptr));
    EXPECT_EQ(app->quits, 1);
    EXPECT_EQ(Options.state, stInstallLicense);
}

TEST_F(Wizard, CloseQuitsInAnyStepAndKeepsTheState) {
    for (InstallState s : {stInstallWelcome, stInstalling, stRemoving}) {
        ASSERT_NE(open(s), nullptr);
        EXPECT_TRUE(wnd->ObeyCommand(cmd_Close, nullptr));
        EXPECT_EQ(Options.state, s);
        EXPECT_EQ(app->quits, 1);
        // Closing here only sends the quit request and leaves the window in place, unlike Next or
        // Cancel, which destroy it. The test therefore deletes it.
        EXPECT_TRUE(windowAlive());
        app->quits = 0;
        // Closing does not stop a worker that a progress step has started, so it must end before
        // its window is deleted.
        drainWorkers();
        delete wnd;
    }
}

TEST_F(Wizard, MissingKeysGiveEmptyTextsAndTheWizardStillWorks) {
    // The German section exists but is empty, and NEXT is given only in English. Next must then
    // show "", which proves that no text is borrowed from the other language.
    wizardtest::writeFile("InstallerFiles/Strings.ini", "[Deutsch]\r\n[English]\r\nNEXT=Next\r\n");
    ASSERT_NE(open(stInstallReboot), nullptr);
    EXPECT_EQ(title(), "");
    for (PaneIDT id : {kPaneStepTitle, kPaneInstalledText, kPaneRebootNow, kPaneRebootLater,
                       kPaneCancel, kPaneNext})
        EXPECT_EQ(text(id), "") << id;
    choose(kPaneRebootNow);
    next();
    EXPECT_EQ(Options.state, stQuit);
    EXPECT_TRUE(Options.doReboot);
}

// ---- the logo pane ----

uint32_t channelBlend(uint32_t dst, uint32_t src) {
    // srcOr with a black foreground: the darker the source, the darker the result.
    uint32_t out = 0;
    // Each 8-bit channel becomes d * s / 255, with 127 added for rounding. White keeps the
    // background, black gives black, and blue over 0xDDDDDD gives 0x0000DD. For d = 200 and s =
    // 128, (25600 + 127) / 255 is 100.
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
        out |= ((d * s + 127) / 255) << shift;
    }
    return out;
}

class LogoPane : public Wizard {
protected:
    // Looked up on each call because every open builds a new pane; the result is nil if there is
    // none.
    CPictPane* logo() { return dynamic_cast<CPictPane*>(wnd->FindPaneByID(kPaneLogo)); }

    // The window's pixels under the logo's frame.
    std::vector<uint32_t> drawnLogoArea(int width, int height) {
        // The window must be visible and drawn before its pixels are read.
        wnd->Show();
        wnd->Draw(nullptr);
        SDimension16 size;
        wnd->GetFrameSize(size);
        Rect frame;
        logo()->CalcLocalFrameRect(frame);
        std::vector<uint32_t> out;
        const std::vector<uint32_t>& px = wnd->GetPixels();
        // The buffer covers the whole window, so rows are stepped by the window's width and not
        // the logo's. With a width of 500 and the frame at left 20, top 10, logo pixel (1, 2) is
        // at 12 * 500 + 21 = 6021. The mask drops the top byte, which holds no colour.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.push_back(
                    px[size_t(frame.top + y) * size_t(size.width) + size_t(frame.left + x)] &
                    0xFFFFFF);
        return out;
    }
};

TEST_F(LogoPane, DrawsThePictureAtItsOwnSizeInTheChosenMode) {
    pictwriter::Image img = logoImage();
    // What the window shows behind the logo: the same window without a picture.
    wizardtest::removeFile("InstallerFiles/logo.pct");
    alertShown();
    ASSERT_NE(open(stInstallWelcome), nullptr);
    EXPECT_EQ(alertShown(), "Can't load logo.pct");
    ASSERT_NE(logo(), nullptr);
    EXPECT_FALSE(logo()->isLoaded());
    // Both drawing modes let the window show through in places, so the expected colours can't be
    // worked out without these pixels.
    std::vector<uint32_t> behind = drawnLogoArea(img.width, img.height);
    delete wnd;
    wizardtest::writeFile("InstallerFiles/logo.pct", logoFile(img));
    alertShown();

    struct Case {
        const char* setting; // nil: no MakeBitmapTransparent key
        bool transparent;
    };
    // Any nonzero number turns transparency on, negative ones included; zero and a missing key
    // leave it off.
    const Case cases[] = {{nullptr, false}, {"0", false}, {"1", true}, {"-1", true}, {"7", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "absent");
        writeInstallerIni(c.setting ? std::string("MakeBitmapTransparent=") + c.setting + "\r\n"
                                    : "");
        ASSERT_NE(open(stInstallWelcome), nullptr);
        EXPECT_EQ(alertShown(), "");
        ASSERT_TRUE(logo()->isLoaded());
        EXPECT_EQ(logo()->isTransparent(), c.transparent);
        SDimension16 size;
        logo()->GetFrameSize(size);
        // A loaded picture resizes the pane to its own 20 x 10; the layout's width is 128, as the
        // test of unreadable logos shows.
        EXPECT_EQ(size.width, 20);
        EXPECT_EQ(size.height, 10);
        // The blue around the blocks, in 16-bit channels, where 0xFF becomes 0xFFFF. In
        // transparent mode this is the colour that lets the window show.
        EXPECT_EQ(logo()->getBackColor().blue, 0xFFFF);
        EXPECT_EQ(logo()->getBackColor().red, 0);

        std::vector<uint32_t> drawn = drawnLogoArea(img.width, img.height);
        for (size_t i = 0; i < drawn.size(); ++i) {
            uint32_t src = img.px[i];
            // Transparent: blue pixels show the window and the others keep their own colour, even
            // white. Otherwise every pixel is blended, so white vanishes into the background and
            // blue darkens it.
            uint32_t want =
                c.transparent ? (src == kBlue ? behind[i] : src) : channelBlend(behind[i], src);
            ASSERT_EQ(drawn[i], want) << "pixel " << i % 20 << "," << i / 20;
        }
        delete wnd;
    }
}

TEST_F(LogoPane, UnreadableLogosLeaveAnEmptyPaneAndOneAlert) {
    std::string good = logoFile(logoImage());
    // Each case breaks off at a different point: no picture after the header, not even a full
    // header, bytes that form no picture, and a real picture of which only 530 - 512 = 18 bytes
    // remain.
    const std::pair<const char*, std::string> cases[] = {
        {"header only", std::string(512, '\0')},
        {"shorter than the header", std::string(100, '\x11')},
        {"garbage picture", std::string(512, '\0') + std::string(64, '\xFF')},
        {"cut picture", good.substr(0, 530)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        wizardtest::writeFile("InstallerFiles/logo.pct", bytes);
        alertShown();
        ASSERT_NE(open(stInstallWelcome), nullptr);
        EXPECT_EQ(alertShown(), "Can't load logo.pct");
        EXPECT_FALSE(logo()->isLoaded());
        SDimension16 size;
        logo()->GetFrameSize(size);
        EXPECT_EQ(size.width, 128) << "the layout's size stays";
        // Drawing a pane without a picture must work too, not just building it.
        wnd->Draw(nullptr);
        // This leads to stInstallAuthorize, which closes the window, so the round needs no delete.
        next();
        EXPECT_EQ(Options.state, stInstallAuthorize) << "the wizard works without a logo";
    }
}

TEST_F(LogoPane, ASecondLoadKeepsThePictureItHas) {
    ASSERT_NE(open(stInstallWelcome), nullptr);
    ASSERT_TRUE(logo()->isLoaded());
    // The second call asks for transparency, while the first load, with no key in Installer.ini,
    // had it off. It reports success because a picture is present, but ignores the new mode.
    // Colons separate the parts of this classic Mac path.
    EXPECT_TRUE(logo()->load(":InstallerFiles:logo.pct", true));
    EXPECT_TRUE(logo()->isLoaded());
    EXPECT_FALSE(logo()->isTransparent()) << "nothing changes";
    EXPECT_EQ(logo()->getBounds().right, 20);
}

} // namespace
