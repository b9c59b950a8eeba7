// Name rules between the File Manager's MacRoman names and the host's UTF-8 names: the one
// place that converts them. A '/' in a Mac name is a ':' on disk and back; a disk name that
// MacRoman cannot spell, or that is longer than an FSSpec holds, reaches the Mac side
// shortened to a prefix, '#', the item's ID in hex and its extension.
#pragma once

#include <MacTypes.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace filenames {

// Longest name an FSSpec holds, and the length a shortened name keeps to.
constexpr size_t kMaxSpecName = 63;
constexpr size_t kShortenedName = 31;

// The disk name for a Mac name, or an error: bdNamErr for an empty name, one with a NUL,
// ".", ".." or a name too long for the host.
OSErr toDisk(std::string_view macName, std::string& disk);

// The Mac name of a disk name: its MacRoman spelling when that exists and fits, else the
// shortened form built with the item's ID.
std::string toMac(std::string_view diskName, uint32_t itemID);

// The shortened form: the longest spellable prefix, '#', the ID in hex and the extension,
// at most kShortenedName characters.
std::string shortened(std::string_view diskName, uint32_t itemID);

// The MacRoman spelling of a disk name when it has one that an FSSpec holds (accents
// written decomposed are spelled as their composed letters).
std::optional<std::string> spelled(std::string_view diskName);

// Whether the Mac name is a shortened form; gives the ID it carries.
std::optional<uint32_t> shortenedID(std::string_view macName);

// The name as the catalog's Unicode calls give it (UTF-16, a disk ':' shown as '/'),
// at most `limit` code units.
std::u16string unicodeName(std::string_view diskName, size_t limit = 255);

// Names that the catalog never shows: the AppleDouble sidecars ("._name").
bool isSidecarName(std::string_view diskName);

} // namespace filenames
