#include <ReplyLanding.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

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

void putWord(UInt8* p, UInt16 v) {
    p[0] = UInt8(v >> 8);
    p[1] = UInt8(v);
}

UInt16 getWord(const UInt8* p) {
    return UInt16((p[0] << 8) | p[1]);
}

} // namespace

void StoreByteField(UInt8& field, const UInt8* data) {
    field = data[0];
}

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

void StoreCopiedField(tDSL_LINE_STATUS& field, const UInt8* data, size_t length) {
    UInt8 block[sizeof field];
    std::memcpy(block, field.reserved0, 4);
    putWord(block + 4, field.lineValue1);
    putWord(block + 6, field.totalSelector);
    std::memcpy(block + 8, field.reserved8, 4);
    putWord(block + 12, field.lineValue2);
    std::memcpy(block + 14, field.reserved14, 22);
    putWord(block + 36, field.lineStandard);

    std::memcpy(block, data, std::min(length, sizeof block));

    std::memcpy(field.reserved0, block, 4);
    field.lineValue1 = getWord(block + 4);
    field.totalSelector = getWord(block + 6);
    std::memcpy(field.reserved8, block + 8, 4);
    field.lineValue2 = getWord(block + 12);
    std::memcpy(field.reserved14, block + 14, 22);
    field.lineStandard = getWord(block + 36);
}

void StoreCopiedField(tDSL_COUNTERS& field, const UInt8* data, size_t length) {
    UInt8 block[sizeof field];
    for (size_t k = 0; k < 22; ++k)
        putWord(block + 2 * k, field.word[k]);
    std::memcpy(block, data, std::min(length, sizeof block));
    for (size_t k = 0; k < 22; ++k)
        field.word[k] = getWord(block + 2 * k);
}
