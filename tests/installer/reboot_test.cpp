/*
 * Checks which processes get a restart event from reboot(), and what that event holds. Each test
 * sets GESTALT_SYSV, which decides whether isOsx() holds and so whether the login windows or the
 * Finder are asked. Listener children then take the place of those processes, and what they
 * collect after reboot() is compared with what was expected. The last test receives the event in
 * its own process instead, to see every field. Listeners have to be up before reboot() is called,
 * and the variables are shared by the whole process, so the fixture clears them around each test.
 */
#include "../toolbox/AppleEventsFixture.h"

#include <Reboot.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

namespace {

const OSType kFinder = FOUR_CHAR_CODE("MACS");
// Both the login window and the Finder event are expected to carry this same send mode.
const UInt32 kRestartMode = 0x71;

class Reboot : public fixture::EventsDir {
protected:
    void SetUp() override {
        fixture::EventsDir::SetUp();
        // The installer runs for root unless something says otherwise.
        for (const char* name : {"AUTHORIZATION_INVOKING_UID", "SUDO_UID", "PKEXEC_UID"})
            unsetenv(name);
    }
    // Only the variables that tests here set are removed; SUDO_UID and PKEXEC_UID stay cleared
    // from SetUp.
    void TearDown() override {
        unsetenv("GESTALT_SYSV");
        unsetenv("AUTHORIZATION_INVOKING_UID");
        fixture::EventsDir::TearDown();
    }
    // Hides the C library's system() inside the tests: this one runs no command, it only sets the
    // version that is reported.
    void system(const char* version) { setenv("GESTALT_SYSV", version, 1); }
    // With the defaults the child runs as root and has no signature, so it can be found by name
    // only. A child that fails to listen marks the test as failed but is still returned.
    std::unique_ptr<fixture::ListenerChild> listener(const char* name, OSType signature = 0,
                                                     uid_t uid = 0) {
        auto child = std::make_unique<fixture::ListenerChild>(
            fixture::ListenerChild::Options{name, uid, signature});
        EXPECT_TRUE(child->listening()) << name;
        return child;
    }
};

} // namespace

TEST_F(Reboot, IsOsxFromTheSystemVersion) {
    struct Case {
        const char* version;
        bool osx;
    };
    // 0x0FFF and 0x1000 are the two sides of the limit. Read as signed, 0xFFFFFFFF would be -1 and
    // fall below it. An unreadable version counts as not OS X.
    const Case cases[] = {
        {"0x0922", false}, {"0x0FFF", false}, {"0x1000", true},
        {"0x1049", true},  {"fail", false},   {"0xFFFFFFFF", true}, // compared unsigned
    };
    for (const Case& c : cases) {
        system(c.version);
        EXPECT_EQ(isOsx(), c.osx) << c.version;
    }
    unsetenv("GESTALT_SYSV");
    EXPECT_TRUE(isOsx()) << "the platform answers 10.4.9";
}

// Every process named exactly "loginwindow" gets one restart event; no one else does.
TEST_F(Reboot, OnOsxEveryLoginWindowIsAsked) {
    system("0x1000");
    auto first = listener("loginwindow");
    auto second = listener("loginwindow");
    // The names differ in case, by an extra letter and by a missing one, so a prefix or case-blind
    // match would be caught.
    auto others = {listener("LoginWindow"), listener("loginwindow2"), listener("loginwindo")};
    auto finder = listener("Finder", kFinder);
    reboot();
    for (auto* child : {first.get(), second.get()}) {
        std::vector<fixture::Taken> taken = child->collect();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].eventClass, FOUR_CHAR_CODE("aevt"));
        EXPECT_EQ(taken[0].eventID, FOUR_CHAR_CODE("rest"));
        EXPECT_EQ(taken[0].sendMode, kRestartMode);
        EXPECT_GT(SInt32(taken[0].returnID), 0);
    }
    for (const auto& child : others)
        EXPECT_TRUE(child->collect().empty()) << "a name that only looks alike";
    EXPECT_TRUE(finder->collect().empty());
}

// Any user can name a program "loginwindow": only root's and those of the user the
// installer runs for (as the privileged start names it) are asked.
TEST_F(Reboot, OnOsxOnlyALoginWindowOfRootOrOfTheInvokingUserIsAsked) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as other users";
    const uid_t nobody = 65534, daemon = 1;
    system("0x1049");
    struct Case {
        const char* invoking; // AUTHORIZATION_INVOKING_UID, or unset
        bool nobodyAsked;
    } cases[] = {
        {nullptr, false},
        {"65534", true},
    };
    // The unset case has to come first, since nothing in the loop removes the variable again. With
    // 65534 set, root and nobody get one event each and daemon still gets none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invoking ? c.invoking : "root");
        if (c.invoking)
            setenv("AUTHORIZATION_INVOKING_UID", c.invoking, 1);
        auto asRoot = listener("loginwindow");
        auto asNobody = listener("loginwindow", 0, nobody);
        auto asDaemon = listener("loginwindow", 0, daemon);
        reboot();
        EXPECT_EQ(asRoot->collect().size(), 1u);
        EXPECT_EQ(asNobody->collect().size(), c.nobodyAsked ? 1u : 0u);
        EXPECT_TRUE(asDaemon->collect().empty());
    }
}

TEST_F(Reboot, OnOsxWithoutALoginWindowNothingIsSent) {
    system("0x1049");
    auto other = listener("loginwindox");
    reboot(); // returns quietly
    EXPECT_TRUE(other->collect().empty());
}

// Before Mac OS X, and when the version cannot be read, the Finder is asked.
TEST_F(Reboot, OnEarlierSystemsTheFinderIsAsked) {
    for (const char* version : {"0x0922", "fail"}) {
        system(version);
        auto login = listener("loginwindow");
        auto finder = listener("Finder", kFinder);
        reboot();
        std::vector<fixture::Taken> taken = finder->collect();
        ASSERT_EQ(taken.size(), 1u) << version;
        EXPECT_EQ(taken[0].eventClass, FOUR_CHAR_CODE("FNDR")) << version;
        EXPECT_EQ(taken[0].eventID, FOUR_CHAR_CODE("rest")) << version;
        EXPECT_EQ(taken[0].sendMode, kRestartMode) << version;
        EXPECT_TRUE(login->collect().empty()) << version;
    }
    // No Finder at all: nothing to report either.
    system("0x0922");
    reboot();
}

// The event's fixed fields on the wire, taken by this test itself: as the one process
// named "loginwindow", or as the Finder's signature.
TEST_F(Reboot, TheRestartEventCarriesOnlyItsFixedFields) {
    struct Case {
        const char* version;
        OSType eventClass;
        bool bySignature;
    };
    const Case cases[] = {
        {"0x1049", FOUR_CHAR_CODE("aevt"), false},
        {"0x0922", FOUR_CHAR_CODE("FNDR"), true},
    };
    // The kernel hands back at most 16 bytes, terminator included. The name is kept because the
    // loop renames this process and has to put it back before any assertion can leave the test.
    char ownName[17] = {};
    ASSERT_EQ(prctl(PR_GET_NAME, ownName), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        system(c.version);
        std::string error;
        // Opened before reboot() so that the event has somewhere to arrive.
        auto receiver = c.bySignature ? aewire::Receiver::forSignature(kFinder, &error)
                                      : aewire::Receiver::forProcess(&error);
        ASSERT_TRUE(receiver) << error;
        ASSERT_EQ(prctl(PR_SET_NAME, c.bySignature ? "Finder" : "loginwindow"), 0);
        reboot();
        (void)prctl(PR_SET_NAME, ownName);

        std::optional<aewire::Event> event = receiver->next(5000);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->eventClass, c.eventClass);
        EXPECT_EQ(event->eventID, FOUR_CHAR_CODE("rest"));
        EXPECT_GT(event->returnID, 0);
        EXPECT_EQ(event->transactionID, 0);
        EXPECT_EQ(UInt32(event->sendMode), kRestartMode);
        EXPECT_EQ(event->priority, 0);
        EXPECT_EQ(event->timeout, -1);
        // reboot() runs in this very process, so sender and receiver are the same.
        EXPECT_EQ(event->senderPid, UInt32(getpid()));
        EXPECT_TRUE(event->params.empty());
        EXPECT_FALSE(receiver->next(200)) << "one event only";
    }
}
