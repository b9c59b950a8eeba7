// Memory Manager: relocatable blocks (handles) and pointers. Blocks never move here;
// locking is kept only so that callers' HLock/HUnlock pairs compile and balance.
#pragma once

#include <MacTypes.h>

enum : OSErr { memFullErr = -108, nilHandleErr = -109, memWZErr = -111 };

Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
// Grows or shrinks the block, keeping its contents; MemError tells whether it worked.
void SetHandleSize(Handle h, Size newSize);
void HLock(Handle h);
void HUnlock(Handle h);
// A new handle holding a copy of the bytes.
OSErr PtrToHand(const void* src, Handle* dst, long size);

Ptr NewPtr(Size byteCount);
Ptr NewPtrClear(Size byteCount);
void DisposePtr(Ptr p);

void BlockMoveData(const void* src, void* dst, Size count);
void BlockMove(const void* src, void* dst, Size count);

// Result of the last Memory Manager call on this thread.
OSErr MemError();
