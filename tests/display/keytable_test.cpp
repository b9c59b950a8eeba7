/*
 * Checks how host modifier keys become Mac modifier bits, and when the headless backend's wait
 * returns. Each table starts with the default mapping; parse changes it or refuses with a reason,
 * and macModifiers shows which mapping is then in force. The wait test uses a pipe written by a
 * second thread.
 */
#include <Display.h>
#include <Events.h>
#include <KeyTable.h>

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using namespace display;

TEST(KeyTable, DefaultMapsEachHostKeyToItsMacKey) {
    KeyTable t;
    EXPECT_EQ(t.macModifiers(kHostControl), controlKey);
    EXPECT_EQ(t.macModifiers(kHostShift), shiftKey);
    EXPECT_EQ(t.macModifiers(kHostAlt), optionKey);
    EXPECT_EQ(t.macModifiers(kHostSuper), cmdKey);
    EXPECT_EQ(t.macModifiers(kHostControl | kHostShift | kHostCapsLock),
              controlKey | shiftKey | alphaLock);
    EXPECT_EQ(t.macModifiers(0), 0);
}

TEST(KeyTable, SettingChangesOnlyTheNamedKeys) {
    // Rows give the full expected mapping. In the second, control and super change while shift and
    // alt keep their defaults; the third shows that blanks and an empty item are accepted and that
    // none maps to no bit.
    struct Case {
        const char* spec;
        UInt16 control, shift, alt, super;
    } cases[] = {
        {"", controlKey, shiftKey, optionKey, cmdKey},
        {"control=command,super=control", cmdKey, shiftKey, optionKey, controlKey},
        {" alt = none , ", controlKey, shiftKey, 0, cmdKey},
        {"alt=command,super=option", controlKey, shiftKey, cmdKey, optionKey},
        {"shift=shift,control=control", controlKey, shiftKey, optionKey, cmdKey},
    };
    for (const Case& c : cases) {
        KeyTable t;
        std::string why;
        ASSERT_TRUE(t.parse(c.spec, &why)) << c.spec << ": " << why;
        EXPECT_EQ(t.macModifiers(kHostControl), c.control) << c.spec;
        EXPECT_EQ(t.macModifiers(kHostShift), c.shift) << c.spec;
        EXPECT_EQ(t.macModifiers(kHostAlt), c.alt) << c.spec;
        EXPECT_EQ(t.macModifiers(kHostSuper), c.super) << c.spec;
    }
}

TEST(KeyTable, BadSettingIsRefusedWholeWithAReason) {
    // Covers unknown names on either side, a missing equals sign, an empty side, and a bad item
    // after a good one.
    for (const char* spec : {"ctrl=command", "control=meta", "control",
                             "super=command,alt=", "=command", "control=command,bogus"}) {
        KeyTable t;
        std::string why;
        EXPECT_FALSE(t.parse(spec, &why)) << spec;
        EXPECT_FALSE(why.empty()) << spec;
        // Nothing of a refused setting is kept, not even its valid first pair.
        EXPECT_EQ(t.macModifiers(kHostControl), controlKey) << spec;
        EXPECT_EQ(t.macModifiers(kHostSuper), cmdKey) << spec;
    }
}

TEST(HeadlessBackend, WaitReturnsWhenADescriptorBecomesReadable) {
    auto b = makeHeadlessBackend();
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        [[maybe_unused]] ssize_t n = ::write(p[1], "x", 1);
    });
    int fds[] = {p[0]};
    auto start = std::chrono::steady_clock::now();
    // Empty, because a readable descriptor ends the wait without being an input event.
    EXPECT_TRUE(b->wait(20000, fds).empty());
    // Half the timeout: ample for a slow machine, yet missed if the descriptor were ignored.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    writer.join();
    ::close(p[0]);
    ::close(p[1]);
}
