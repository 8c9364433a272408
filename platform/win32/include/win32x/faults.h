// Layer-internal: injected file-system faults of a drive, set in machine.ini [Faults] or by the
// test hooks of win32test/files.h. Writes through the layer's file handles consult them.
//
// machine.ini form, one set of keys per drive letter:
//   [Faults]
//   D.DiskFullAfter=1048576     ; D: takes this many more bytes, then writes fail with ERROR_DISK_FULL
//   D.WriteFaultAfter=65536     ; writes to D: fail after this many more bytes ...
//   D.WriteFaultError=29        ; ... with this error (default ERROR_WRITE_FAULT)
// The byte counts start when the value is first seen by the process (or changes).
#pragma once

#include <win32/types.h>

#include <cstdint>
#include <optional>

namespace win32::detail {

// How many of count bytes a write to a drive may store before it fails, and with which
// error. growth is the part of the write that extends the file (only that uses up free space).
struct WriteAllowance {
    uint64_t bytes;  // may be less than asked: a short write, then the error
    DWORD error;     // ERROR_SUCCESS when the whole write may go through
};
WIN32_CXXAPI WriteAllowance AllowWrite(char drive, uint64_t count, uint64_t growth);

// Counts a write that went through (written bytes, of which growth extended a file).
WIN32_CXXAPI void CountWrite(char drive, uint64_t written, uint64_t growth);

// Free bytes left on a drive with an injected full disk, or none when no fault is set.
WIN32_CXXAPI std::optional<uint64_t> InjectedFreeBytes(char drive);

// Whether any fault is set for the drive (so that the writers skip the bookkeeping otherwise).
WIN32_CXXAPI bool HasWriteFaults(char drive);

}  // namespace win32::detail
