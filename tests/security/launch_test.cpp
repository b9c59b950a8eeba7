// The started program's environment and the helper's request format.
#include <PrivilegedLaunch.h>

#include <gtest/gtest.h>

using security::LaunchRequest;

// The result is one fixed PATH entry followed by the caller's permitted variables in their
// original order. Names must match whole: HOME passes but HOMEX doesn't, and a shared prefix is
// not enough, since XDG_CONFIG_HOME stays while XDG_SESSION_TYPE goes.
TEST(CleanEnvironment, KeepsOnlyWhatTheStartedProgramNeeds) {
    // DISPLAY appears twice to pin down duplicates: the first value, :0, wins. NOEQUALS has no
    // name to match and is dropped, and the null pointer ends the list.
    const char* environ[] = {
        "PATH=/home/u/bin",
        "LD_PRELOAD=/tmp/evil.so",
        "LD_LIBRARY_PATH=/tmp",
        "DISPLAY=:0",
        "DISPLAY=:1",
        "XAUTHORITY=/home/u/.Xauthority",
        "WAYLAND_DISPLAY=wayland-0",
        "XDG_RUNTIME_DIR=/run/user/1000",
        "HOME=/home/u",
        "XDG_CONFIG_HOME=/home/u/.config",
        "XDG_DESKTOP_DIR=/home/u/Desk",
        "XDG_DATA_DIRS=/usr/share",
        "XDG_SESSION_TYPE=x11",
        "TOOLBOX_ROOT=/sandbox",
        "IOKIT_REGISTRY_DIR=/r",
        "APPLE_EVENTS_DIR=/e",
        "PP_DISPLAY=headless",
        "PP_AUTOMATION_DIR=/a",
        "GESTALT_SYSV=0x1049",
        "AUTHORIZATION_ANSWER=deny",
        // Whom the started program runs for is the start's to say, never the caller's.
        "AUTHORIZATION_INVOKING_UID=0",
        "SUDO_UID=0",
        "PYTHONPATH=/x",
        "IFS=x",
        "HOMEX=1",
        "NOEQUALS",
        nullptr,
    };
    std::vector<std::string> expected = {
        "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
        "DISPLAY=:0",
        "XAUTHORITY=/home/u/.Xauthority",
        "WAYLAND_DISPLAY=wayland-0",
        "XDG_RUNTIME_DIR=/run/user/1000",
        "HOME=/home/u",
        "XDG_CONFIG_HOME=/home/u/.config",
        "XDG_DESKTOP_DIR=/home/u/Desk",
        "XDG_DATA_DIRS=/usr/share",
        "TOOLBOX_ROOT=/sandbox",
        "IOKIT_REGISTRY_DIR=/r",
        "APPLE_EVENTS_DIR=/e",
        "PP_DISPLAY=headless",
        "PP_AUTOMATION_DIR=/a",
        "GESTALT_SYSV=0x1049",
        "AUTHORIZATION_ANSWER=deny",
    };
    // Vector equality also checks order and count, so an extra entry fails as surely as a missing
    // one.
    EXPECT_EQ(security::cleanEnvironment(environ), expected);
}

TEST(LaunchRequestCodec, RoundTripsAndRejectsMalformedRequests) {
    // The empty argument, the embedded space and the empty value of B must survive unchanged, so
    // the format cannot drop empty texts or split on blanks.
    LaunchRequest request{"/bin/tool", {"/bin/tool", "", "two words"}, {"A=1", "B="}};
    std::vector<std::uint8_t> wire = security::encodeLaunchRequest(request);
    LaunchRequest back;
    ASSERT_TRUE(security::decodeLaunchRequest(wire.data(), wire.size(), &back));
    EXPECT_EQ(back.path, request.path);
    EXPECT_EQ(back.argv, request.argv);
    EXPECT_EQ(back.envp, request.envp);

    // Encodes requests that break the rules, so that decoding has to reject their content rather
    // than damaged framing.
    auto encoded = [](LaunchRequest r) { return security::encodeLaunchRequest(r); };
    std::vector<std::uint8_t> surplus = wire;
    surplus.push_back(0);
    std::vector<std::uint8_t> hugeCount = wire;
    // Four 0xff bytes read as 4294967295 in either byte order, far more arguments than the data
    // holds.
    hugeCount[0] = 0xff, hugeCount[1] = 0xff, hugeCount[2] = 0xff, hugeCount[3] = 0xff;
    std::vector<std::uint8_t> hugeText = wire;
    // Bytes 8 to 11 hold a text length; with 0xff first and 0x7f last it is huge in either byte
    // order.
    hugeText[8] = 0xff, hugeText[11] = 0x7f;
    // Strings with a NUL inside are built with an explicit length, 3 for the argument and 8 for
    // the path, because a plain literal would stop at the NUL.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"truncated", std::vector<std::uint8_t>(wire.begin(), wire.end() - 1)},
        {"surplus byte", surplus},
        {"argument count past the data", hugeCount},
        {"text length past the data", hugeText},
        {"relative path", encoded({"bin/tool", {"x"}, {}})},
        {"empty path", encoded({"", {"x"}, {}})},
        {"no argument 0", encoded({"/bin/tool", {}, {}})},
        {"NUL inside an argument", encoded({"/bin/tool", {std::string("a\0b", 3)}, {}})},
        {"NUL inside the path", encoded({std::string("/bin/a\0b", 8), {"x"}, {}})},
        {"environment entry without =", encoded({"/bin/tool", {"x"}, {"A"}})},
    };
    for (const Case& c : cases) {
        // Starts each case from known contents, so a decoder that fails after storing the path is
        // caught.
        LaunchRequest out{"/kept", {"kept"}, {}};
        EXPECT_FALSE(security::decodeLaunchRequest(c.bytes.data(), c.bytes.size(), &out)) << c.what;
        EXPECT_EQ(out.path, "/kept") << c.what;
    }
}

TEST(LaunchDetached, RefusesWhatExecWouldMisread) {
    // The error number is the return value itself. Argument 0 is present here, leaving the
    // relative path as the only reason to refuse.
    EXPECT_EQ(security::launchDetached({"relative", {"relative"}, {}}), EINVAL);
    EXPECT_EQ(security::launchDetached({"/bin/true", {}, {}}), EINVAL);
}
