/*
 * Reads and writes files in whole blocks that bypass the system cache, while callers ask for any
 * number of bytes at any position. One page-aligned buffer serves both directions: Read and Seek
 * fill it through ReadBlock, Write stages bytes in it and sends full blocks through WriteBlock.
 * The caller's position (m_nPosition) is kept apart from the place of the next disk transfer
 * (m_nNextBlock). Open must succeed before any transfer, and Close pads and writes what a
 * write-only file still has staged.
 */
#include "OverlappedFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// -1 undecided, else 0 or 1: overlapped reads on Windows NT only.
std::atomic<int> s_nOverlapped{-1};

constexpr int kWriteAttempts = 100;
// The unit of unbuffered transfers: addresses, positions and lengths are multiples of it.
constexpr ULONG_PTR kSectorBytes = 512;

// Unbuffered transfers need all three on sector boundaries: position 1024 passes, position 1000
// fails because 1000 % 512 is 488.
BOOL IsAligned(const void* p, LONGLONG nPosition, DWORD nCount)
{
    return (reinterpret_cast<ULONG_PTR>(p) % kSectorBytes) == 0 && nPosition % LONGLONG(kSectorBytes) == 0 &&
           nCount % kSectorBytes == 0;
}

}  // namespace

// Asks the system once per process and caches the answer. Open and ReadBlock both rely on it, so
// it must not change while a file is open for reading: the handle's flag and the way it is read
// have to agree.
BOOL OverlappedFile::UsesOverlapped()
{
    int n = s_nOverlapped.load();
    if (n < 0) {
        OSVERSIONINFOA vi{};
        vi.dwOSVersionInfoSize = sizeof vi;
        n = GetVersionExA(&vi) && vi.dwPlatformId == VER_PLATFORM_WIN32_NT ? 1 : 0;
        int expected = -1;
        // If another thread stored its answer first, the exchange fails and puts that value into
        // expected, so both threads return the same result.
        if (!s_nOverlapped.compare_exchange_strong(expected, n))
            n = expected;
    }
    return n == 1;
}

void OverlappedFile::ForgetPlatform()
{
    s_nOverlapped.store(-1);
}

// Buffer position equal to buffer size, with a fill of 0, marks the buffer as empty for reading
// and for writing.
OverlappedFile::OverlappedFile()
    : m_hFile(INVALID_HANDLE_VALUE), m_pBuffer(nullptr), m_nBufferSize(blockBytes), m_nBufferPos(blockBytes),
      m_nBufferFill(0), m_nBlockInBuffer(-1), m_dwAccess(0), m_nPosition(0), m_nNextBlock(0), m_pszPath(nullptr)
{
    UsesOverlapped();
}

OverlappedFile::~OverlappedFile()
{
    // Close may still write staged bytes from the buffer, so it has to run before the memory is
    // released.
    Close();
    if (m_pBuffer)
        VirtualFree(m_pBuffer, 0, MEM_RELEASE);
    delete[] m_pszPath;
}

// Closes the current file first, so a failed call leaves the object closed. The buffer is
// allocated on the first open and kept for later ones.
BOOL OverlappedFile::Open(LPCSTR pszName, int nMode)
{
    Close();
    if (!pszName)
        return FALSE;
    if (!m_pBuffer) {
        // VirtualAlloc returns page-aligned memory, which meets the sector alignment that
        // FILE_FLAG_NO_BUFFERING demands; memory from new might not.
        m_pBuffer = static_cast<BYTE*>(VirtualAlloc(nullptr, blockBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!m_pBuffer)
            return FALSE;
    }
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    DWORD dwAccess, dwShare, dwDisposition;
    DWORD dwFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_BUFFERING;
    switch (nMode) {
    case modeRead:
        dwAccess = GENERIC_READ;
        dwShare = FILE_SHARE_READ;
        dwDisposition = OPEN_EXISTING;
        if (UsesOverlapped())
            dwFlags |= FILE_FLAG_OVERLAPPED;
        break;
    case modeWrite:
        dwAccess = GENERIC_WRITE;
        dwShare = 0;
        dwDisposition = CREATE_ALWAYS;
        break;
    case modeReadWrite:
        dwAccess = GENERIC_READ | GENERIC_WRITE;
        dwShare = 0;
        dwDisposition = OPEN_EXISTING;
        break;
    default:
        return FALSE;
    }
    HANDLE h = CreateFileA(pszName, dwAccess, dwShare, &sa, dwDisposition, dwFlags, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    m_hFile = h;
    m_dwAccess = dwAccess;
    m_nPosition = 0;
    m_nNextBlock = 0;
    m_nBufferPos = m_nBufferSize;
    m_nBufferFill = 0;
    m_nBlockInBuffer = -1;
    // A caller may reopen with the object's own stored path; copying is skipped then, as the
    // string is already held.
    if (m_pszPath != pszName) {
        const size_t n = std::strlen(pszName);
        LPSTR p = new char[n + 1];
        std::memcpy(p, pszName, n + 1);
        delete[] m_pszPath;
        m_pszPath = p;
    }
    return TRUE;
}

void OverlappedFile::Close()
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    // Only staged output qualifies: a block number of 0 or more means the buffer holds data that
    // was read, position 0 means the last block has just gone out, and a position at the buffer
    // size is the empty mark.
    if (m_dwAccess == GENERIC_WRITE && m_nBlockInBuffer < 0 && m_nBufferPos > 0 && m_nBufferPos < m_nBufferSize) {
        // Staged bytes go out padded to whole blocks, as every transfer of this file is.
        const DWORD n = DWORD(m_nBufferPos);
        std::memset(m_pBuffer + n, 0, size_t(m_nBufferSize - n));
        WriteBlock(m_pBuffer, DWORD(m_nBufferSize));
    }
    CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_dwAccess = 0;
    m_nBufferPos = m_nBufferSize;
    m_nBufferFill = 0;
    m_nBlockInBuffer = -1;
}

// Gives the size on disk, without bytes still staged; 0 also stands for a closed file or a failed
// query.
LONGLONG OverlappedFile::GetSize() const
{
    LARGE_INTEGER size;
    if (m_hFile == INVALID_HANDLE_VALUE || !GetFileSizeEx(m_hFile, &size))
        return 0;
    return size.QuadPart;
}

// Reads one block at byte offset nBlock, which must be a multiple of the block size, and returns
// the bytes obtained: fewer at the end of the file, 0 on failure.
DWORD OverlappedFile::ReadBlock(LONGLONG nBlock, void* pDest)
{
    DWORD nRead = 0;
    if (m_nBlockInBuffer == nBlock && pDest == m_pBuffer)
        m_nBlockInBuffer = -1;  // about to be overwritten
    if (UsesOverlapped() && m_dwAccess == GENERIC_READ) {
        // An overlapped handle has no file pointer of its own, so the offset travels in the
        // structure, split into two 32-bit halves. The wait below makes the read synchronous for
        // the caller.
        OVERLAPPED ov{};
        ov.Offset = DWORD(ULONGLONG(nBlock));
        ov.OffsetHigh = DWORD(ULONGLONG(nBlock) >> 32);
        if (!ReadFile(m_hFile, pDest, blockBytes, nullptr, &ov) && GetLastError() != ERROR_IO_PENDING)
            return 0;
        if (!GetOverlappedResult(m_hFile, &ov, &nRead, TRUE))
            return 0;
    } else {
        // Sequential reads skip the seek, since the file pointer already stands at the next block.
        if (m_nNextBlock != nBlock) {
            LARGE_INTEGER to;
            to.QuadPart = nBlock;
            if (!SetFilePointerEx(m_hFile, to, nullptr, FILE_BEGIN))
                return 0;
        }
        if (!ReadFile(m_hFile, pDest, blockBytes, &nRead, nullptr))
            nRead = 0;
    }
    m_nNextBlock = nBlock + nRead;
    return nRead;
}

// Returns the number of bytes delivered, which is short at the end of the file or when a read
// fails.
DWORD OverlappedFile::Read(void* pBuffer, DWORD nCount)
{
    if (!(m_dwAccess & GENERIC_READ) || !pBuffer)
        return 0;
    BYTE* pOut = static_cast<BYTE*>(pBuffer);
    DWORD nDone = 0;
    while (nDone < nCount) {
        if (BufferHasBytes()) {
            const DWORD n = DWORD(std::min<LONGLONG>(nCount - nDone, m_nBufferFill - m_nBufferPos));
            std::memcpy(pOut + nDone, m_pBuffer + m_nBufferPos, n);
            m_nBufferPos += n;
            m_nPosition += n;
            nDone += n;
            continue;
        }
        // Rounds down to the block start: a position 10 bytes into the third block gives 2 *
        // blockBytes, and the buffer position becomes 10 after the fill.
        const LONGLONG nBlock = m_nPosition - m_nPosition % blockBytes;
        if (m_nBlockInBuffer == nBlock)
            break;  // the buffer holds this block and nothing past its end: the end of the file
        // A whole block straight into the caller's memory only where the system takes it:
        // destination, position and length on sector boundaries.
        if (nCount - nDone >= DWORD(blockBytes) && nBlock == m_nPosition && IsAligned(pOut + nDone, m_nPosition, blockBytes)) {
            const DWORD n = ReadBlock(nBlock, pOut + nDone);
            m_nPosition += n;
            nDone += n;
            if (n < DWORD(blockBytes))
                break;
            continue;
        }
        const DWORD n = ReadBlock(nBlock, m_pBuffer);
        if (n == 0) {
            m_nBufferPos = m_nBufferSize;
            m_nBufferFill = 0;
            break;
        }
        m_nBlockInBuffer = nBlock;
        m_nBufferFill = n;
        m_nBufferPos = m_nPosition - nBlock;
    }
    return nDone;
}

// Moves the position and loads the block around it. A result of 0 means either the start of the
// file or a refused seek, which leaves the position as it was.
LONGLONG OverlappedFile::Seek(LONGLONG nOffset, int nOrigin)
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return 0;
    LONGLONG nTarget;
    if (nOrigin == FILE_BEGIN)
        nTarget = nOffset;
    else if (nOrigin == FILE_CURRENT)
        nTarget = m_nPosition + nOffset;
    else
        return 0;
    if (nTarget < 0)
        return 0;
    const LONGLONG nBlock = nTarget - nTarget % blockBytes;
    // A target within the block already loaded needs no disk access.
    if (m_nBlockInBuffer >= 0 && m_nBlockInBuffer == nBlock && m_nPosition - m_nPosition % blockBytes == nBlock) {
        m_nBufferPos = nTarget - nBlock;
        m_nPosition = nTarget;
        return nTarget;
    }
    if (!(m_dwAccess & GENERIC_READ))
        return 0;
    const DWORD n = ReadBlock(nBlock, m_pBuffer);
    if (n == 0) {
        m_nBufferPos = m_nBufferSize;
        m_nBufferFill = 0;
        return 0;
    }
    m_nBlockInBuffer = nBlock;
    m_nBufferFill = n;
    m_nBufferPos = nTarget - nBlock;
    m_nPosition = nTarget;
    return nTarget;
}

// Writes at the file pointer, trying up to kWriteAttempts times, but gives up at once on a full
// disk. m_nNextBlock advances only after a complete write, so a retry after a partial one starts
// at the same offset.
BOOL OverlappedFile::WriteBlock(const void* pSource, DWORD nCount)
{
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        DWORD nWritten = 0;
        if (WriteFile(m_hFile, pSource, nCount, &nWritten, nullptr) && nWritten == nCount) {
            m_nNextBlock += nCount;
            return TRUE;
        }
        const DWORD dwError = GetLastError();
        if (dwError == ERROR_DISK_FULL || dwError == ERROR_HANDLE_DISK_FULL)
            return FALSE;
        // Try again at the same place.
        LARGE_INTEGER to;
        to.QuadPart = m_nNextBlock;
        SetFilePointerEx(m_hFile, to, nullptr, FILE_BEGIN);
    }
    return FALSE;
}

// TRUE means the bytes were accepted; the last partial block may still be waiting in the buffer.
BOOL OverlappedFile::Write(const void* pBuffer, DWORD nCount)
{
    if (!(m_dwAccess & GENERIC_WRITE) || (!pBuffer && nCount))
        return FALSE;
    const BYTE* pIn = static_cast<const BYTE*>(pBuffer);
    if (m_nBlockInBuffer >= 0) {
        // Staging starts at a block boundary after reads.
        m_nBlockInBuffer = -1;
        m_nBufferPos = 0;
    }
    if (m_nBufferPos >= m_nBufferSize)
        m_nBufferPos = 0;
    while (nCount) {
        // Going direct requires an empty stage, or these bytes would reach the disk ahead of the
        // ones staged before them.
        if (m_nBufferPos == 0 && nCount >= DWORD(blockBytes) && IsAligned(pIn, m_nNextBlock, blockBytes)) {
            if (!WriteBlock(pIn, blockBytes))
                return FALSE;
            pIn += blockBytes;
            nCount -= blockBytes;
            m_nPosition += blockBytes;
            continue;
        }
        // Takes only what still fits: with 100 bytes staged, at most blockBytes - 100 are copied
        // before the full block goes out.
        const DWORD n = DWORD(std::min<LONGLONG>(nCount, m_nBufferSize - m_nBufferPos));
        std::memcpy(m_pBuffer + m_nBufferPos, pIn, n);
        m_nBufferPos += n;
        m_nPosition += n;
        pIn += n;
        nCount -= n;
        if (m_nBufferPos == m_nBufferSize) {
            if (!WriteBlock(m_pBuffer, blockBytes))
                return FALSE;
            m_nBufferPos = 0;
        }
    }
    return TRUE;
}
