// Sidecars as macOS writes them for files with extended attributes, built from the
// published layout (see platform/toolbox/README.md), and a reader of their attribute block
// that shares nothing with the toolbox's codec.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace macsidecar {

inline uint32_t be32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = v << 8 | uint8_t(b.at(at + i));
    return v;
}

inline void put32(std::string& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i)
        b.at(at + i) = char(v >> (24 - 8 * i));
}

inline void put16(std::string& b, size_t at, uint16_t v) {
    b.at(at) = char(v >> 8);
    b.at(at + 1) = char(v);
}

// 4096 bytes: Finder information at 50 (3760 bytes, holding the attribute block after 32
// bytes and 2 of padding), then the blank 286-byte resource fork at 3810.
inline std::string build(const std::string& finderInfo,
                         const std::vector<std::pair<std::string, std::string>>& attributes) {
    std::string b(4096, '\0');
    put32(b, 0, 0x00051607);
    put32(b, 4, 0x00020000);
    b.replace(8, 16, "Mac OS X        ");
    put16(b, 24, 2);
    put32(b, 26, 9);
    put32(b, 30, 50);
    put32(b, 34, 3760);
    put32(b, 38, 2);
    put32(b, 42, 3810);
    put32(b, 46, 286);
    b.replace(50, finderInfo.size(), finderInfo);

    const size_t attr = 84;
    size_t entries = attr + 36, tableSize = 0, dataLength = 0;
    for (const auto& [name, value] : attributes) {
        tableSize += (11 + name.size() + 1 + 3) & ~size_t(3);
        dataLength += value.size();
    }
    size_t dataStart = entries + tableSize;
    b.replace(attr, 4, "ATTR");
    put32(b, attr + 8, 4096);
    put32(b, attr + 12, uint32_t(dataStart));
    put32(b, attr + 16, uint32_t(dataLength));
    put16(b, attr + 34, uint16_t(attributes.size()));
    size_t at = entries, data = dataStart;
    for (const auto& [name, value] : attributes) {
        put32(b, at, uint32_t(data));
        put32(b, at + 4, uint32_t(value.size()));
        b.at(at + 10) = char(name.size() + 1);
        b.replace(at + 11, name.size(), name);
        b.replace(data, value.size(), value);
        at += (11 + name.size() + 1 + 3) & ~size_t(3);
        data += value.size();
    }

    std::string fork(286, '\0');
    put32(fork, 0, 256);
    put32(fork, 4, 256);
    put32(fork, 12, 30);
    fork.replace(16, 43, "This resource fork intentionally left blank");
    fork.replace(256, 16, fork.substr(0, 16));
    put16(fork, 256 + 24, 28);
    put16(fork, 256 + 26, 30);
    put16(fork, 256 + 28, 0xFFFF);
    b.replace(3810, 286, fork);
    return b;
}

// The attributes of a sidecar as a reader that trusts the file's own offsets sees them;
// nothing when the block's total size is not the file's or something points outside it.
inline std::optional<std::map<std::string, std::string>> attributes(const std::string& b) {
    if (b.size() < 26)
        return std::nullopt;
    size_t count = size_t(uint8_t(b[24])) << 8 | uint8_t(b[25]);
    for (size_t i = 0; i < count && 26 + 12 * i + 12 <= b.size(); ++i) {
        size_t d = 26 + 12 * i;
        if (be32(b, d) != 9)
            continue;
        size_t attr = be32(b, d + 4) + 34;
        if (attr + 36 > b.size() || b.compare(attr, 4, "ATTR") != 0 ||
            be32(b, attr + 8) != b.size())
            return std::nullopt;
        std::map<std::string, std::string> out;
        size_t n = size_t(uint8_t(b[attr + 34])) << 8 | uint8_t(b[attr + 35]);
        size_t at = attr + 36;
        for (size_t k = 0; k < n; ++k) {
            if (at + 11 > b.size())
                return std::nullopt;
            size_t nameLength = uint8_t(b[at + 10]);
            uint64_t offset = be32(b, at), length = be32(b, at + 4);
            if (nameLength == 0 || at + 11 + nameLength > b.size() || offset + length > b.size())
                return std::nullopt;
            out[b.substr(at + 11, nameLength - 1)] = b.substr(size_t(offset), size_t(length));
            at += (11 + nameLength + 3) & ~size_t(3);
        }
        return out;
    }
    return std::nullopt;
}

} // namespace macsidecar
