/*
 * Translates names between the disk's UTF-8 and the MacRoman of the File Manager, swapping ':' and
 * '/' because each is the separator on the other side. toMac tries the exact spelling first and
 * falls back to a shortened name that carries the item ID in hex, which shortenedID can read back.
 * unicodeName takes a separate path to UTF-16 and needs no MacRoman equivalent.
 */
#include "FileNames.h"

#include <Files.h>
#include <MacRoman.h>

#include <cstdio>

namespace filenames {

namespace {

// Decodes one UTF-8 sequence at `i`; nullopt for a malformed one.
std::optional<char32_t> decode(std::string_view s, size_t& i) {
    auto b = uint8_t(s[i]);
    // The lead byte's high bits give the length; 0 marks a byte that cannot start a sequence. For
    // C3 A9, 0xC3 >> 5 is 6, so the length is 2, and the bits 3 and 0x29 join to U+00E9.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size())
        return std::nullopt;
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        auto c = uint8_t(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (c & 0x3F);
    }
    // The index moves only on success, so a caller can decide how to step over a bad byte.
    i += len;
    return cp;
}

// MacRoman spelling of a disk name, with ':' turned into '/'.
std::optional<std::string> spell(std::string_view disk) {
    std::string swapped(disk);
    for (char& c : swapped)
        if (c == ':')
            c = '/';
    return macroman::fromUtf8(swapped);
}

} // namespace

OSErr toDisk(std::string_view macName, std::string& disk) {
    if (macName.empty() || macName.find('\0') != std::string_view::npos)
        return bdNamErr;
    std::string out = macroman::toUtf8(macName);
    for (char& c : out)
        if (c == '/')
            c = ':';
    // The length is checked after conversion, as one MacRoman character can take several UTF-8
    // bytes.
    if (out == "." || out == ".." || out.size() > 255)
        return bdNamErr;
    disk = std::move(out);
    return noErr;
}

std::string toMac(std::string_view diskName, uint32_t itemID) {
    if (auto mac = spelled(diskName))
        return *mac;
    return shortened(diskName, itemID);
}

std::string shortened(std::string_view diskName, uint32_t itemID) {
    char id[16];
    std::snprintf(id, sizeof id, "#%X", unsigned(itemID));
    std::string_view stem = diskName;
    std::string ext;
    size_t dot = diskName.rfind('.');
    // An extension counts up to 6 bytes with its dot, and a leading dot starts none: ".html" is
    // kept, ".profile" is treated as stem.
    if (dot != std::string_view::npos && dot > 0 && diskName.size() - dot <= 6) {
        if (auto e = spell(diskName.substr(dot))) {
            ext = *e;
            stem = diskName.substr(0, dot);
        }
    }
    // With ID 6699 the tag is "#1A2B", so with ".html" the stem gets kShortenedName less 10 bytes.
    size_t room = kShortenedName - std::string_view(id).size() - ext.size();
    std::string prefix;
    std::optional<char32_t> cp;
    size_t i = 0;
    if (!stem.empty())
        cp = decode(stem, i);
    while (cp && prefix.size() < room) {
        std::optional<char32_t> next;
        if (i < stem.size())
            next = decode(stem, i);
        std::optional<uint8_t> byte;
        // A letter and a following combining mark may share one MacRoman byte, hence the
        // look-ahead. When the pair matches, both are used up and next must be read again.
        if (next)
            byte = macroman::fromDecomposed(*cp, *next);
        if (byte) {
            next.reset();
            if (i < stem.size())
                next = decode(stem, i);
        } else {
            byte = macroman::fromUnicode(*cp == ':' ? U'/' : *cp);
        }
        if (!byte)
            break;
        prefix += char(*byte);
        cp = next;
    }
    return prefix + id + ext;
}

std::optional<std::string> spelled(std::string_view diskName) {
    auto mac = spell(diskName);
    if (!mac || mac->empty() || mac->size() > kMaxSpecName)
        return std::nullopt;
    return mac;
}

// The result is only a candidate: an ordinary name such as "Song#5" yields 5 as well. Lower-case
// digits are refused, since shortened writes upper case.
std::optional<uint32_t> shortenedID(std::string_view macName) {
    size_t hash = macName.rfind('#');
    if (hash == std::string_view::npos || macName.size() > kShortenedName)
        return std::nullopt;
    uint64_t id = 0;
    size_t i = hash + 1;
    for (; i < macName.size() && macName[i] != '.'; ++i) {
        char c = macName[i];
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        // Checked before the shift: 0xFFFFFFF * 16 + 15 is exactly the 32-bit maximum.
        if (v < 0 || id > 0xFFFFFFFu)
            return std::nullopt;
        id = id * 16 + unsigned(v);
    }
    if (i == hash + 1)
        return std::nullopt;
    return uint32_t(id);
}

std::u16string unicodeName(std::string_view diskName, size_t limit) {
    std::u16string out;
    for (size_t i = 0; i < diskName.size();) {
        auto cp = decode(diskName, i);
        if (!cp) {
            cp = U'\uFFFD';
            ++i;
        }
        if (*cp == ':')
            cp = U'/';
        // The limit counts UTF-16 units, and a surrogate pair is added whole or not at all.
        // U+1F600 leaves 0xF600, giving D83D and DE00.
        size_t units = *cp > 0xFFFF ? 2 : 1;
        if (out.size() + units > limit)
            break;
        if (units == 2) {
            char32_t v = *cp - 0x10000;
            out.push_back(char16_t(0xD800 + (v >> 10)));
            out.push_back(char16_t(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(char16_t(*cp));
        }
    }
    return out;
}

bool isSidecarName(std::string_view diskName) {
    return diskName.substr(0, 2) == "._";
}

} // namespace filenames
