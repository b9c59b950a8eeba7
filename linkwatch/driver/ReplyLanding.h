// How the value bytes of a reply land in a record field. Values arrive most significant
// byte first; a copy covers as many bytes as the reply carries, never more than the
// field holds, and leaves the rest of the field as it was.
#pragma once

#include <LineRecords.h>

#include <cstddef>

// Byte fields take data byte 0, whatever the reply's length.
void StoreByteField(UInt8& field, const UInt8* data);
void StoreByteField(UInt16& field, const UInt8* data);

void StoreCopiedField(UInt8& field, const UInt8* data, size_t length);
void StoreCopiedField(SInt8& field, const UInt8* data, size_t length);
void StoreCopiedField(UInt16& field, const UInt8* data, size_t length);
void StoreCopiedField(SInt16& field, const UInt8* data, size_t length);
void StoreCopiedField(UInt32& field, const UInt8* data, size_t length);
void StoreCopiedField(tDSL_LINE_STATUS& field, const UInt8* data, size_t length);
void StoreCopiedField(tDSL_COUNTERS& field, const UInt8* data, size_t length);
