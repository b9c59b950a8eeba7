/*
 * Translates held host modifier keys into Event Manager modifier bits through a table of four
 * entries, one per host key. The table starts with the defaults, and parse may replace entries
 * from a text. keyTable builds the shared instance on first use, reading PP_KEYMAP then, so later
 * changes to the environment have no effect.
 */
#include "KeyTable.h"

#include <Events.h>

#include <cstdio>
#include <cstdlib>

namespace display {
namespace {

struct Name {
    std::string_view name;
    UInt16 value;
};

// The order ties three things together: the index here, the entry in bits_ and the HostModifier
// bit. "alt" is index 2, bits_[2] and 1 << 2.
constexpr std::string_view kHosts[4] = {"control", "shift", "alt", "super"};
constexpr Name kMacs[] = {{"control", controlKey},
                          {"shift", shiftKey},
                          {"option", optionKey},
                          {"command", cmdKey},
                          {"none", 0}};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Built by appending: GCC 12 misreads the same text made with operator+ at -O3.
std::string quoted(std::string_view s) {
    std::string q;
    q.reserve(s.size() + 2);
    q.push_back('"');
    q.append(s);
    q.push_back('"');
    return q;
}

} // namespace

KeyTable::KeyTable() : bits_{controlKey, shiftKey, optionKey, cmdKey} {}

bool KeyTable::parse(std::string_view spec, std::string* error) {
    // Changes go into a copy that is stored after the last pair has passed, so an error in a late
    // pair does not leave the earlier ones applied.
    UInt16 bits[4] = {bits_[0], bits_[1], bits_[2], bits_[3]};
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    while (!spec.empty()) {
        size_t comma = spec.find(',');
        std::string_view pair = trim(spec.substr(0, comma));
        spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
        // Empty pairs are skipped, so a doubled or trailing comma is accepted.
        if (pair.empty())
            continue;
        size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            return fail(quoted(pair).append(" is not host=mac"));
        std::string_view host = trim(pair.substr(0, eq)), mac = trim(pair.substr(eq + 1));
        int h = -1;
        for (int i = 0; i < 4; ++i)
            if (kHosts[i] == host)
                h = i;
        if (h < 0)
            return fail("unknown host key " + quoted(host) + " (control, shift, alt, super)");
        // A pointer marks whether the name was found, since the value 0 is a valid result: "none"
        // makes a host key stand for nothing.
        const Name* m = nullptr;
        for (const Name& n : kMacs)
            if (n.name == mac)
                m = &n;
        if (!m)
            return fail("unknown Mac key " + quoted(mac) +
                        " (control, shift, option, command, none)");
        bits[h] = m->value;
    }
    for (int i = 0; i < 4; ++i)
        bits_[i] = bits[i];
    return true;
}

UInt16 KeyTable::macModifiers(unsigned host) const {
    UInt16 m = 0;
    // Bits are combined with OR, so two host keys may stand for the same Mac key. Caps Lock below
    // is fixed and cannot be remapped.
    for (int i = 0; i < 4; ++i)
        if (host & (1u << i))
            m |= bits_[i];
    if (host & kHostCapsLock)
        m |= alphaLock;
    return m;
}

const KeyTable& keyTable() {
    static const KeyTable table = [] {
        KeyTable t;
        if (const char* spec = std::getenv("PP_KEYMAP")) {
            std::string why;
            if (!t.parse(spec, &why))
                std::fprintf(stderr, "display: PP_KEYMAP ignored: %s\n", why.c_str());
        }
        return t;
    }();
    return table;
}

} // namespace display
