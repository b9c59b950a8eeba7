// The desktop folder as xdg-user-dirs records it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace userdirs {

// XDG_DESKTOP_DIR from the text of a user-dirs.dirs file: an absolute path, or one that
// starts with $HOME, quoted, with \" and \\ escapes. nullopt when the file does not say.
std::optional<std::string> desktopFromUserDirs(std::string_view text, std::string_view home);

} // namespace userdirs
