// Builds and reads `._name` sidecars (AppleDouble version 2) for fixtures, independently of
// the File Manager, so that tests see what really lies on disk.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace fixture {

enum : uint32_t { kResourceFork = 2, kComment = 4, kFinderInfo = 9 };

// A sidecar holding the given entries (entry ID to bytes), in ascending ID order.
inline std::string makeAppleDouble(const std::map<uint32_t, std::string>& entries) {
    auto be32 = [](std::string& s, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            s.push_back(char((v >> shift) & 0xFF));
    };
    std::string out;
    be32(out, 0x00051607);
    be32(out, 0x00020000);
    out.append(16, '\0');
    out.push_back(char(entries.size() >> 8));
    out.push_back(char(entries.size() & 0xFF));
    uint32_t offset = uint32_t(26 + 12 * entries.size());
    for (const auto& [id, bytes] : entries) {
        be32(out, id);
        be32(out, offset);
        be32(out, uint32_t(bytes.size()));
        offset += uint32_t(bytes.size());
    }
    for (const auto& [id, bytes] : entries)
        out += bytes;
    return out;
}

// The entries of a sidecar, or nothing when it is malformed.
inline std::optional<std::map<uint32_t, std::string>> readAppleDouble(const std::string& bytes) {
    auto be = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
        return v;
    };
    if (bytes.size() < 26 || be(0, 4) != 0x00051607 || be(4, 4) != 0x00020000)
        return std::nullopt;
    size_t count = be(24, 2);
    if (bytes.size() < 26 + 12 * count)
        return std::nullopt;
    std::map<uint32_t, std::string> entries;
    for (size_t i = 0; i < count; ++i) {
        size_t d = 26 + 12 * i;
        uint64_t off = be(d + 4, 4), len = be(d + 8, 4);
        if (off + len > bytes.size())
            return std::nullopt;
        entries[be(d, 4)] = bytes.substr(size_t(off), size_t(len));
    }
    return entries;
}

// 32 bytes of Finder information for a file of the given type and creator.
inline std::string fileFinderInfo(const char type[4], const char creator[4], uint16_t flags) {
    std::string fi(32, '\0');
    fi.replace(0, 4, type, 4);
    fi.replace(4, 4, creator, 4);
    fi[8] = char(flags >> 8);
    fi[9] = char(flags & 0xFF);
    return fi;
}

} // namespace fixture
