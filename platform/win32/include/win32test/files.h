// Test hooks of the file functions. Not for product code.
#pragma once

#include <win32/types.h>
#include <win32/winerror.h>

#include <cstdint>

namespace win32test {

// The drive takes bytes more bytes of file growth; then writes store what fits and fail with
// ERROR_DISK_FULL, and GetDiskFreeSpace(Ex) reports what is left. With freedRoomReturns, a file
// of the drive that is cut shorter (SetEndOfFile) or deleted gives its bytes back, as a real
// disk's free space grows again.
WIN32_CXXAPI void SetDiskFullAfter(char drive, uint64_t bytes, bool freedRoomReturns = false);

// Writes to the drive fail with error once bytes more bytes have been written.
WIN32_CXXAPI void SetWriteFaultAfter(char drive, uint64_t bytes, DWORD error = ERROR_WRITE_FAULT);

// Drops every fault set by these hooks (faults of machine.ini stay).
WIN32_CXXAPI void ClearFileFaults();

// Makes every file system act as one without direct I/O (as older tmpfs): opens with
// FILE_FLAG_NO_BUFFERING then take the layer's fallback to normal I/O.
WIN32_CXXAPI void SimulateNoDirectIo(bool on);

}  // namespace win32test
