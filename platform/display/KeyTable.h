// Which host modifier key stands for which Mac modifier. One table for the whole
// process; PP_KEYMAP changes it (see README.md).
#pragma once

#include <MacTypes.h>

#include <string>
#include <string_view>

namespace display {

// Host modifier keys, as a backend sees them (left and right alike).
enum HostModifier : unsigned {
    kHostControl = 1u << 0,
    kHostShift = 1u << 1,
    kHostAlt = 1u << 2,
    kHostSuper = 1u << 3,
    kHostCapsLock = 1u << 4
};

class KeyTable {
public:
    // Control is controlKey, Shift shiftKey, Alt optionKey, Super cmdKey.
    KeyTable();

    // Reads "host=mac" pairs separated by commas, host one of control, shift, alt, super,
    // mac one of control, shift, option, command, none. Hosts not named keep their
    // default. On error returns false, leaves the table alone and says why in `error`.
    bool parse(std::string_view spec, std::string* error = nullptr);

    // The Event Manager modifier bits for a set of held host keys.
    UInt16 macModifiers(unsigned hostModifiers) const;

private:
    UInt16 bits_[4];
};

// The process's table: the default, changed by PP_KEYMAP when set (a bad value is
// reported on standard error and ignored).
const KeyTable& keyTable();

} // namespace display
