// The start state from the command line, and the uninstaller marker where it gives none.
#include <StartState.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

int markerAsked = 0;
bool withMarker() {
    ++markerAsked;
    return true;
}
bool withoutMarker() {
    ++markerAsked;
    return false;
}

struct Case {
    std::vector<const char*> args; // after argument 0
    int withoutMarkerState;
    int withMarkerState; // -1: the marker must not be asked
};

class StartStateTest : public ::testing::TestWithParam<Case> {};

TEST_P(StartStateTest, FollowsTheCommandLineElseTheMarker) {
    const Case& c = GetParam();
    std::vector<const char*> argv{"/Applications/Installer.app/Contents/MacOS/Installer"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const int argc = int(argv.size());
    argv.push_back(nullptr);

    markerAsked = 0;
    EXPECT_EQ(int(getStartState(argc, argv.data(), withoutMarker)), c.withoutMarkerState);
    EXPECT_EQ(int(getStartState(argc, argv.data(), withMarker)),
              c.withMarkerState < 0 ? c.withoutMarkerState : c.withMarkerState);
    EXPECT_EQ(markerAsked, c.withMarkerState < 0 ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, StartStateTest,
    ::testing::Values(
        // No command line: the marker decides between welcome and the removal question.
        Case{{}, 0, 6}, Case{{"2"}, 0, 6},
        Case{{"2", "install"}, 0, 6},  // the word is compared case-sensitively
        Case{{"2", "INSTALL "}, 0, 6}, // and whole
        Case{{"INSTALL", "2"}, 0, 6},  // only the last argument counts
        // The relaunches, and the number alone deciding the state.
        Case{{"2", "INSTALL"}, 2, -1}, Case{{"8", "REMOVE"}, 8, -1}, Case{{"8", "INSTALL"}, 8, -1},
        Case{{"2", "REMOVE"}, 2, -1}, Case{{"2", "INSTALL", "REMOVE"}, 2, -1},
        Case{{"2", "x", "INSTALL"}, 2, -1},
        // One argument is both first and last; read as a number it gives 0.
        Case{{"INSTALL"}, 0, -1}, Case{{"REMOVE"}, 0, -1},
        // The number rules: white space, sign, digits up to the first other character.
        Case{{"  \t7", "REMOVE"}, 7, -1}, Case{{"+9", "INSTALL"}, 9, -1},
        Case{{"4abc", "INSTALL"}, 4, -1}, Case{{"abc", "REMOVE"}, 0, -1},
        Case{{"", "REMOVE"}, 0, -1}, Case{{"- 3", "REMOVE"}, 0, -1},
        // Low 8 bits and no range check: the wizard rejects what is no state.
        Case{{"258", "INSTALL"}, 2, -1}, Case{{"12", "INSTALL"}, 12, -1},
        Case{{"-1", "REMOVE"}, 255, -1}, Case{{"-254", "REMOVE"}, 2, -1},
        // A number too long for any integer still gives its own low 8 bits.
        Case{{"99999999999999999999", "INSTALL"}, 255, -1},
        Case{{"100000000000000000002", "INSTALL"}, 2, -1}));

} // namespace
