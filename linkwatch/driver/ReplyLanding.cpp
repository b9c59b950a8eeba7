/*
 * Converts the big-endian value bytes of a reply into record fields without relying on the host's
 * byte order. Integers are patched by shifting; the two block records are first written out in the
 * driver's layout, overlaid with the reply and read back. Either way, bytes the reply does not
 * cover keep their old value.
 */
#include <ReplyLanding.h>

#include <BigEndian.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// Byte 0 replaces the most significant byte. A UInt16 holding 0x1234 becomes 0xAB34 from the
// single byte AB, and 0xABCD from AB CD; further bytes are ignored. Working in the unsigned type
// keeps the masks clear of the sign: FF F6 lands in an SInt16 as -10.
template <class T> void overlayInteger(T& field, const UInt8* data, size_t length) {
    using U = std::make_unsigned_t<T>;
    U value = U(field);
    size_t n = std::min(length, sizeof(T));
    for (size_t i = 0; i < n; ++i) {
        unsigned shift = unsigned(8 * (sizeof(T) - 1 - i));
        value = U((value & ~(U(0xFF) << shift)) | (U(data[i]) << shift));
    }
    field = T(value);
}

// The reply's bytes laid over the field as the driver stores it, as far as they reach.
std::vector<uint8_t> overlay(support::BigEndianWriter& stored, const UInt8* data, size_t length) {
    std::vector<uint8_t> block = stored.take();
    // The smaller of the two lengths bounds the copy, so an overlong reply cannot write past the
    // block.
    std::memcpy(block.data(), data, std::min(length, block.size()));
    return block;
}

} // namespace

void StoreByteField(UInt8& field, const UInt8* data) {
    field = data[0];
}

// Replaces the whole field, so data byte 2 gives 2. Overlaying one byte would instead set the high
// half and keep the old low half.
void StoreByteField(UInt16& field, const UInt8* data) {
    field = data[0];
}

void StoreCopiedField(UInt8& field, const UInt8* data, size_t length) {
    overlayInteger(field, data, length);
}

void StoreCopiedField(SInt8& field, const UInt8* data, size_t length) {
    overlayInteger(field, data, length);
}

void StoreCopiedField(UInt16& field, const UInt8* data, size_t length) {
    overlayInteger(field, data, length);
}

void StoreCopiedField(SInt16& field, const UInt8* data, size_t length) {
    overlayInteger(field, data, length);
}

void StoreCopiedField(UInt32& field, const UInt8* data, size_t length) {
    overlayInteger(field, data, length);
}

// The write and read sequences must both follow the record's layout: 4+2+2+4+2+22+2 = 38 bytes. A
// 7-byte reply replaces lineValue1 and only the high byte of totalSelector.
void StoreCopiedField(tDSL_LINE_STATUS& field, const UInt8* data, size_t length) {
    support::BigEndianWriter stored;
    stored.append(field.reserved0, 4);
    stored.u16(field.lineValue1);
    stored.u16(field.totalSelector);
    stored.append(field.reserved8, 4);
    stored.u16(field.lineValue2);
    stored.append(field.reserved14, 22);
    stored.u16(field.lineStandard);

    std::vector<uint8_t> block = overlay(stored, data, length);

    support::BigEndianReader r(block.data(), block.size());
    r.read(field.reserved0, 4);
    field.lineValue1 = r.u16();
    field.totalSelector = r.u16();
    r.read(field.reserved8, 4);
    field.lineValue2 = r.u16();
    r.read(field.reserved14, 22);
    field.lineStandard = r.u16();
}

// A 10-byte reply updates the first five counters and leaves the other seventeen as they were.
void StoreCopiedField(tDSL_COUNTERS& field, const UInt8* data, size_t length) {
    support::BigEndianWriter stored;
    for (UInt16 w : field.word)
        stored.u16(w);
    std::vector<uint8_t> block = overlay(stored, data, length);
    support::BigEndianReader r(block.data(), block.size());
    for (UInt16& w : field.word)
        w = r.u16();
}
