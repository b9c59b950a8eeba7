/*
 * Scans the text line by line for desktop assignments, unquotes each value, expands a leading
 * $HOME and keeps the last one that gives an absolute path. A line that does not fit is skipped
 * and leaves an earlier result standing.
 */
#include "UserDirs.h"

namespace userdirs {

std::optional<std::string> desktopFromUserDirs(std::string_view text, std::string_view home) {
    std::optional<std::string> found;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // Moves on before the line is examined, so each continue below goes to the next line and
        // the loop ends.
        pos = end == std::string_view::npos ? text.size() : end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        constexpr std::string_view key = "XDG_DESKTOP_DIR=";
        if (line.substr(0, key.size()) != key)
            continue;
        line.remove_prefix(key.size());
        if (line.size() < 2 || line.front() != '"')
            continue;
        std::string value;
        bool closed = false;
        for (size_t i = 1; i < line.size(); ++i) {
            char c = line[i];
            if (c == '\\' && i + 1 < line.size()) {
                value.push_back(line[++i]);
            } else if (c == '"') {
                closed = true;
                break;
            } else {
                value.push_back(c);
            }
        }
        if (!closed)
            continue;
        constexpr std::string_view homeVar = "$HOME";
        // The name must end there or be followed by a slash. With home "/home/u", "$HOME/Desk"
        // becomes "/home/u/Desk", while "$HOMEX" stays as it is and fails the next test.
        if (value.compare(0, homeVar.size(), homeVar) == 0 &&
            (value.size() == homeVar.size() || value[homeVar.size()] == '/'))
            value = std::string(home) + value.substr(homeVar.size());
        if (value.empty() || value.front() != '/')
            continue;
        found = value; // the last assignment wins, as in a shell
    }
    return found;
}

} // namespace userdirs
