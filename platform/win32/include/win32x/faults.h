// Layer-internal: injected file-system faults of a drive, set in machine.ini [Faults] or by the
// test hooks of win32test/files.h. Every writer of the layer consults them: file handles
// (WriteFile, SetEndOfFile, and so CopyFile and MoveFile to another drive), the INI files and the
// registry (whose hives are files of drive C:).
//
// machine.ini form, one set of keys per drive letter:
//   [Faults]
//   D.DiskFullAfter=1048576     ; D: takes this many more bytes, then writes fail with ERROR_DISK_FULL
//   D.WriteFaultAfter=65536     ; writes to D: fail after this many more bytes ...
//   D.WriteFaultError=29        ; ... with this error (default ERROR_WRITE_FAULT)
// A machine.ini budget is one for the whole machine: every process of the root counts down the
// same bytes, from the moment the first of them sees the value (or a change of it). The budgets
// of the test hooks are the calling process's own.
#pragma once

#include <win32/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace win32::detail {

// How many of count bytes a write to a drive may store before it fails, and with which
// error. growth is the part of the write that extends the file (only that uses up free space).
// The room is taken at once, so that writers of several processes cannot both have the last of
// it; CountWrite settles what the write did not use.
struct WriteAllowance {
    uint64_t bytes;  // may be less than asked: a short write, then the error
    DWORD error;     // ERROR_SUCCESS when the whole write may go through
    uint64_t taken[4] = {};
    unsigned engaged = 0;  // which budgets room was taken from
};
// data false: the file only grows (SetEndOfFile); the budgets of failing writes do not apply.
WIN32_CXXAPI WriteAllowance AllowWrite(char drive, uint64_t count, uint64_t growth, bool data = true);

// Settles an allowance: written bytes went through, of which growth extended a file.
WIN32_CXXAPI void CountWrite(char drive, const WriteAllowance& allowed, uint64_t written, uint64_t growth);

// Bytes a file of the drive gave up (cut shorter or deleted): room again for a full disk of the
// test hook that was set to return it.
WIN32_CXXAPI void ReturnRoom(char drive, uint64_t bytes);

// Free bytes left on a drive with an injected full disk, or none when no fault is set.
WIN32_CXXAPI std::optional<uint64_t> InjectedFreeBytes(char drive);

// Whether any fault is set for the drive (so that the writers skip the bookkeeping otherwise).
WIN32_CXXAPI bool HasWriteFaults(char drive);

// ReplaceFileContents for a file of a drive: the new contents count as written and what the file
// grows by needs room. A replacement the faults would stop fails whole, with their error, and
// leaves the file as it was.
WIN32_CXXAPI bool ReplaceFileOnDrive(char drive, const std::string& linuxPath, std::string_view contents, DWORD& error);

}  // namespace win32::detail
