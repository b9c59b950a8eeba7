// Fonts as a root process finds them while it carries a user's environment.
#include "TempDir.h"

#include <Fonts.h>
#include <QDOffscreen.h>
#include <QuickDraw.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The width of a text in the default font, measured by a fresh process (fonts are looked
// up once per process) whose HOME and XDG folders lie in `home`; -1 when it failed.
short widthWithHomeIn(const fs::path& home) {
    int out[2];
    if (pipe(out) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        Rect r{0, 0, 20, 200};
        GWorldPtr world = nullptr;
        short width = -1;
        if (NewGWorld(&world, 0, &r, nil, nil, 0) == noErr) {
            SetGWorld(world, nil);
            TextFont(systemFont);
            TextSize(12);
            TextFace(normal);
            const char text[] = "iiiiiiiiiiWWWW";
            width = TextWidth(text, 0, short(std::strlen(text)));
        }
        (void)!write(out[1], &width, sizeof width);
        _exit(0);
    }
    close(out[1]);
    short width = -1;
    if (read(out[0], &width, sizeof width) != ssize_t(sizeof width))
        width = -1;
    close(out[0]);
    waitpid(pid, nullptr, 0);
    return width;
}

std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> items;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        items.insert(entry.path().string());
    return items;
}

} // namespace

// The planted configuration names a font folder and a cache folder of its own and swaps
// the default family for the monospaced one: read, it would change the width and leave
// a cache file in the user's folder.
TEST(FontConfiguration, RootIgnoresTheUsersFontConfiguration) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only a process running as root ignores the user's configuration";
    testsupport::TempDir sandbox("font-config-test");
    fs::path dir = sandbox.path(), user = dir / "user", clean = dir / "clean";
    fs::create_directories(user / ".config/fontconfig");
    fs::create_directories(user / "fonts");
    fs::create_directories(user / "cache");
    fs::create_directories(clean);
    std::ofstream(user / ".config/fontconfig/fonts.conf")
        << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
        << "  <dir>" << (user / "fonts").string() << "</dir>\n"
        << "  <cachedir>" << (user / "cache").string() << "</cachedir>\n"
        << "  <match target=\"pattern\"><edit name=\"family\" mode=\"prepend\" "
           "binding=\"strong\"><string>DejaVu Sans Mono</string></edit></match>\n"
        << "</fontconfig>\n";
    std::set<std::string> before = tree(user);

    short plain = widthWithHomeIn(clean);
    ASSERT_GT(plain, 0);
    EXPECT_EQ(widthWithHomeIn(user), plain) << "the user's fonts.conf was read";
    EXPECT_EQ(tree(user), before) << "something was written into the user's folders";
}
