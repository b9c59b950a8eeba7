// Big-endian byte reading and writing, the one place for it: resource files, layouts,
// pictures, alias records and the socket frames all store their integers this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// Reads fields off a block of bytes it does not own. Every read is checked: one that
// would run past the end (or a seek or skip past it) reads nothing, answers zero or an
// empty result, and leaves the reader failed, so that a parser may read a whole header
// and check ok() once. A failed reader stays failed and no longer moves; pos() stays
// where the failing read began, for messages.
class BigEndianReader {
public:
    BigEndianReader() = default;
    BigEndianReader(const void* data, size_t size);
    explicit BigEndianReader(std::span<const uint8_t> bytes)
        : BigEndianReader(bytes.data(), bytes.size()) {}

    bool ok() const { return !failed_; }
    bool failed() const { return failed_; }
    void fail() { failed_ = true; }

    size_t size() const { return size_; }
    size_t pos() const { return pos_; }
    // Bytes left to read; none once failed.
    size_t left() const { return failed_ ? 0 : size_ - pos_; }
    // Whether `n` more bytes can be read, without failing when they cannot.
    bool has(size_t n) const { return !failed_ && n <= size_ - pos_; }
    // Whether `n` more bytes can be read; fails the reader when they cannot.
    bool need(size_t n);
    // The next bytes, left() of them, for a caller that reads in place.
    const uint8_t* here() const { return data_ + pos_; }

    uint8_t u8();
    uint16_t u16();
    uint32_t u24();
    uint32_t u32();
    uint64_t u64();
    int8_t i8() { return int8_t(u8()); }
    int16_t i16() { return int16_t(u16()); }
    int32_t i32() { return int32_t(u32()); }
    int64_t i64() { return int64_t(u64()); }

    // Copies the next `n` bytes to `dest`.
    bool read(void* dest, size_t n);
    // The next `n` bytes in place, or an empty span on failure.
    std::span<const uint8_t> take(size_t n);
    // The next `n` bytes as text (no terminator), or an empty one on failure.
    std::string text(size_t n);
    bool skip(size_t n);
    // Moves to an absolute position (at most size()).
    bool seek(size_t pos);

    // A copy of this reader at an absolute position; failed when that lies past the end.
    BigEndianReader at(size_t offset) const;
    // A reader over `length` bytes from `offset` of this one's block, positions counted
    // from there; failed (and empty) when they do not lie within the block.
    BigEndianReader slice(size_t offset, size_t length) const;

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool failed_ = false;
};

// Appends big-endian fields to a byte vector: its own, or one the caller gives (which
// it then fills after what the vector already holds).
class BigEndianWriter {
public:
    BigEndianWriter() : out_(own_) {}
    explicit BigEndianWriter(std::vector<uint8_t>& out) : out_(out) {}
    BigEndianWriter(const BigEndianWriter&) = delete;
    BigEndianWriter& operator=(const BigEndianWriter&) = delete;

    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v);
    void u24(uint32_t v); // the low 24 bits
    void u32(uint32_t v);
    void u64(uint64_t v);
    void i8(int8_t v) { u8(uint8_t(v)); }
    void i16(int16_t v) { u16(uint16_t(v)); }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void i64(int64_t v) { u64(uint64_t(v)); }

    void append(const void* data, size_t n);
    void append(std::string_view s) { append(s.data(), s.size()); }
    void append(std::span<const uint8_t> b) { append(b.data(), b.size()); }
    void zeros(size_t n) { out_.resize(out_.size() + n, 0); }

    // Overwrites a field already written (a length or an offset known only at the end).
    // Throws std::out_of_range when it does not lie within what is written.
    void patchU16(size_t at, uint16_t v);
    void patchU32(size_t at, uint32_t v);

    size_t size() const { return out_.size(); }
    const std::vector<uint8_t>& bytes() const { return out_; }
    // The bytes, leaving the writer empty.
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> own_;
    std::vector<uint8_t>& out_;
};

} // namespace support
