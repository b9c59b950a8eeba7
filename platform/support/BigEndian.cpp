/*
 * Turns integers into bytes and back, most significant byte first, by shifting single bytes, so
 * that the host's byte order and alignment play no part. Sequential reads pass need() before they
 * touch the block and only then advance, while seek() and slice() check their own bounds. Writes
 * grow the output vector, and the patch methods change bytes already in it.
 */
#include "BigEndian.h"

#include <cstring>
#include <stdexcept>

namespace support {

// A null block counts as empty whatever size is given, so the bounds checks keep it from being
// read.
BigEndianReader::BigEndianReader(const void* data, size_t size)
    : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

bool BigEndianReader::need(size_t n) {
    // After a failure left() is 0, and a request for 0 bytes would still pass this test, hence the
    // answer from failed_.
    if (n > left())
        failed_ = true;
    return !failed_;
}

uint8_t BigEndianReader::u8() {
    if (!need(1))
        return 0;
    return data_[pos_++];
}

uint16_t BigEndianReader::u16() {
    if (!need(2))
        return 0;
    const uint8_t* p = data_ + pos_;
    pos_ += 2;
    return uint16_t(p[0] << 8 | p[1]);
}

uint32_t BigEndianReader::u24() {
    if (!need(3))
        return 0;
    const uint8_t* p = data_ + pos_;
    pos_ += 3;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

uint32_t BigEndianReader::u32() {
    if (!need(4))
        return 0;
    const uint8_t* p = data_ + pos_;
    pos_ += 4;
    // The casts come before the shifts: a byte of 0x80 or more, promoted to int, would not fit
    // after a shift by 24.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint64_t BigEndianReader::u64() {
    if (!need(8))
        return 0;
    // The high half needs its own statement, since the operands of | may be evaluated in either
    // order.
    uint64_t hi = u32();
    return hi << 32 | u32();
}

bool BigEndianReader::read(void* dest, size_t n) {
    if (!need(n))
        return false;
    // memcpy must not get a null pointer even for 0 bytes, and an empty reader may hold one.
    if (n)
        std::memcpy(dest, data_ + pos_, n);
    pos_ += n;
    return true;
}

std::span<const uint8_t> BigEndianReader::take(size_t n) {
    if (!need(n))
        return {};
    std::span<const uint8_t> s(data_ + pos_, n);
    pos_ += n;
    return s;
}

std::string BigEndianReader::text(size_t n) {
    std::span<const uint8_t> s = take(n);
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

bool BigEndianReader::skip(size_t n) {
    if (!need(n))
        return false;
    pos_ += n;
    return true;
}

bool BigEndianReader::seek(size_t pos) {
    if (failed_ || pos > size_) {
        failed_ = true;
        return false;
    }
    pos_ = pos;
    return true;
}

BigEndianReader BigEndianReader::at(size_t offset) const {
    BigEndianReader r = *this;
    r.seek(offset);
    return r;
}

BigEndianReader BigEndianReader::slice(size_t offset, size_t length) const {
    BigEndianReader r;
    // Subtracting avoids a sum that could wrap: in 10 bytes, offset 8 with length 3 fails because
    // 3 > 2.
    if (failed_ || offset > size_ || length > size_ - offset)
        r.failed_ = true;
    else
        r = BigEndianReader(data_ + offset, length);
    return r;
}

void BigEndianWriter::u16(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    out_.insert(out_.end(), b, b + 2);
}

void BigEndianWriter::u24(uint32_t v) {
    const uint8_t b[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out_.insert(out_.end(), b, b + 3);
}

void BigEndianWriter::u32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out_.insert(out_.end(), b, b + 4);
}

void BigEndianWriter::u64(uint64_t v) {
    u32(uint32_t(v >> 32));
    u32(uint32_t(v));
}

void BigEndianWriter::append(const void* data, size_t n) {
    if (n == 0)
        return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + n);
}

void BigEndianWriter::patchU16(size_t at, uint16_t v) {
    // In 10 bytes, 8 is the last place that fits; 9 throws before anything is changed.
    if (at > out_.size() || out_.size() - at < 2)
        throw std::out_of_range("patchU16 past what is written");
    out_[at] = uint8_t(v >> 8);
    out_[at + 1] = uint8_t(v);
}

void BigEndianWriter::patchU32(size_t at, uint32_t v) {
    if (at > out_.size() || out_.size() - at < 4)
        throw std::out_of_range("patchU32 past what is written");
    for (int i = 0; i < 4; ++i)
        out_[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

} // namespace support
