// Whole reads and writes on a descriptor: the loops every caller would otherwise write
// again, going on after EINTR and after short reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace support {

enum class IoResult {
    ok,
    ended,    // a read met the end of the stream (or a write a zero-length answer) first
    timedOut, // a non-blocking descriptor gave no room or no bytes within the time limit
    failed,   // an error; errno tells which
};

// Writes all `size` bytes. A socket is written with MSG_NOSIGNAL, so that a peer that
// has gone away gives EPIPE rather than ending the process; anything else (a pipe, a
// file) with write(). When a non-blocking descriptor is full, waits for room for at most
// `timeoutMs` from the first wait on (a negative limit waits as long as it takes).
// `done`, when given, receives how many bytes went out, whatever the result.
IoResult writeAll(int fd, const void* data, size_t size, int timeoutMs = -1,
                  size_t* done = nullptr);

// Reads exactly `size` bytes, waiting on a non-blocking descriptor as writeAll does.
// `ended` when the stream ends first; what came before is in `data`, and `done`, when
// given, receives how many bytes came.
IoResult readAll(int fd, void* data, size_t size, int timeoutMs = -1, size_t* done = nullptr);

// Reads exactly `size` bytes from `offset` of a file, not moving its offset; `ended`
// when the file is shorter.
IoResult preadAll(int fd, void* data, size_t size, uint64_t offset);

} // namespace support
