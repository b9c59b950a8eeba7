/*
 * Builds handles and pointers on the C heap. A handle is the address of the first field of a small
 * malloc'ed header, so *h reads the data pointer directly while the size and lock count lie behind
 * it, reached through blockOf. The allocating, sizing, locking and freeing calls record their
 * outcome in one error value per thread. MemError must therefore be read before the next such call
 * on the same thread overwrites it.
 */
#include "MacMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

thread_local OSErr gMemError = noErr;

// A handle points at the first field of its block, so the block is found again from it.
struct MasterBlock {
    // Must stay the first field: makeHandle returns its address, and blockOf casts that address
    // back to the whole block.
    char* ptr;
    Size size;
    int lockCount;
};

MasterBlock* blockOf(Handle h) {
    return reinterpret_cast<MasterBlock*>(h);
}

Handle makeHandle(Size byteCount, bool clear) {
    if (byteCount < 0) {
        gMemError = memFullErr;
        return nil;
    }
    auto* b = static_cast<MasterBlock*>(std::malloc(sizeof(MasterBlock)));
    // One byte at least, so that an empty handle still has a master pointer.
    char* p = static_cast<char*>(clear ? std::calloc(1, size_t(byteCount) + 1)
                                       : std::malloc(size_t(byteCount) + 1));
    // Either allocation can fail alone. free accepts nil, so both are released without asking
    // which one succeeded.
    if (!b || !p) {
        std::free(b);
        std::free(p);
        gMemError = memFullErr;
        return nil;
    }
    b->ptr = p;
    b->size = byteCount;
    b->lockCount = 0;
    gMemError = noErr;
    return &b->ptr;
}

} // namespace

Handle NewHandle(Size byteCount) {
    return makeHandle(byteCount, false);
}
Handle NewHandleClear(Size byteCount) {
    return makeHandle(byteCount, true);
}

void DisposeHandle(Handle h) {
    if (!h) {
        gMemError = nilHandleErr;
        return;
    }
    MasterBlock* b = blockOf(h);
    std::free(b->ptr);
    std::free(b);
    gMemError = noErr;
}

Size GetHandleSize(Handle h) {
    if (!h) {
        gMemError = nilHandleErr;
        return 0;
    }
    gMemError = noErr;
    return blockOf(h)->size;
}

void SetHandleSize(Handle h, Size newSize) {
    if (!h) {
        gMemError = nilHandleErr;
        return;
    }
    if (newSize < 0) {
        gMemError = memFullErr;
        return;
    }
    MasterBlock* b = blockOf(h);
    // When realloc fails the old data stays allocated, so ptr and size still describe it. When it
    // succeeds the address may differ, so a pointer taken from *h earlier must be read again.
    // Bytes gained by growing are not cleared.
    char* p = static_cast<char*>(std::realloc(b->ptr, size_t(newSize) + 1));
    if (!p) {
        gMemError = memFullErr;
        return;
    }
    b->ptr = p;
    b->size = newSize;
    gMemError = noErr;
}

void HLock(Handle h) {
    if (h)
        ++blockOf(h)->lockCount;
    gMemError = h ? OSErr(noErr) : OSErr(nilHandleErr);
}

void HUnlock(Handle h) {
    // The count stops at 0, so a surplus unlock cannot cancel a later lock.
    if (h && blockOf(h)->lockCount > 0)
        --blockOf(h)->lockCount;
    gMemError = h ? OSErr(noErr) : OSErr(nilHandleErr);
}

OSErr PtrToHand(const void* src, Handle* dst, long size) {
    // A negative size is refused here, leaving nil in *dst. Size 0 gives a valid empty handle and
    // src is not read.
    Handle h = NewHandle(size);
    if (!h) {
        *dst = nil;
        return gMemError;
    }
    if (size > 0)
        std::memcpy(*h, src, size_t(size));
    *dst = h;
    return noErr;
}

Ptr NewPtr(Size byteCount) {
    if (byteCount < 0) {
        gMemError = memFullErr;
        return nil;
    }
    Ptr p = static_cast<Ptr>(std::malloc(size_t(byteCount) + 1));
    gMemError = p ? OSErr(noErr) : OSErr(memFullErr);
    return p;
}

Ptr NewPtrClear(Size byteCount) {
    if (byteCount < 0) {
        gMemError = memFullErr;
        return nil;
    }
    Ptr p = static_cast<Ptr>(std::calloc(1, size_t(byteCount) + 1));
    gMemError = p ? OSErr(noErr) : OSErr(memFullErr);
    return p;
}

void DisposePtr(Ptr p) {
    std::free(p);
    gMemError = noErr;
}

void BlockMoveData(const void* src, void* dst, Size count) {
    // memmove allows the ranges to overlap. A zero or negative count copies nothing, and the
    // recorded error is left as it was.
    if (count > 0)
        std::memmove(dst, src, size_t(count));
}

void BlockMove(const void* src, void* dst, Size count) {
    BlockMoveData(src, dst, count);
}

OSErr MemError() {
    return gMemError;
}
