// Unbuffered media file with one 64 KB staging block.
#include "NoBufferingFile.h"

#include "MediaUtil.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CNoBufferingFile, CObject)

namespace {

// Memory that may take part in an unbuffered transfer starts on a sector.
constexpr uintptr_t kSectorBytes = 512;
// Attempts of one system write before the error is shown.
constexpr int kWriteAttempts = 101;

bool IsSectorAligned(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % kSectorBytes == 0;
}

bool IsDiskFull(DWORD error)
{
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

}  // namespace

CNoBufferingFile::CNoBufferingFile()
    : m_hFile(INVALID_HANDLE_VALUE),
      m_pBlock(NULL),
      m_nBlockSize(blockBytes),
      m_nCursor(0),
      m_dwAccess(0),
      m_dwPosition(0),
      m_nBlockData(0)
{
}

CNoBufferingFile::~CNoBufferingFile()
{
    if (m_dwAccess != 0)
        Close();
    FreeBlock();
}

void CNoBufferingFile::FreeBlock()
{
    if (m_pBlock)
        VirtualFree(m_pBlock, 0, MEM_RELEASE);
    m_pBlock = NULL;
    m_nBlockSize = 0;
}

BOOL CNoBufferingFile::Open(LPCTSTR lpszFileName, UINT nMode)
{
    // A second Open must not leave the first file's handle (and its lock) behind.
    if (m_dwAccess != 0)
        Close();
    if (!m_pBlock) {
        // Page-aligned, so the block itself always meets the unbuffered alignment rules.
        m_pBlock = static_cast<BYTE*>(VirtualAlloc(NULL, blockBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (!m_pBlock) {
            m_nBlockSize = 0;
            return FALSE;
        }
        m_nBlockSize = blockBytes;
    }

    DWORD access, share, disposition;
    switch (nMode) {
    case modeCreate:
        access = GENERIC_WRITE;
        share = 0;
        disposition = CREATE_ALWAYS;
        break;
    case modeReadWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        share = 0;
        disposition = OPEN_EXISTING;
        break;
    default:
        access = GENERIC_READ;
        share = FILE_SHARE_READ;
        disposition = OPEN_EXISTING;
        break;
    }
    SECURITY_ATTRIBUTES sa = {sizeof(SECURITY_ATTRIBUTES), NULL, TRUE};
    HANDLE hFile = CreateFile(lpszFileName, access, share, &sa, disposition,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_BUFFERING, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return FALSE;

    m_hFile = hFile;
    m_dwAccess = access;
    m_dwPosition = 0;
    m_strFileName = lpszFileName;
    m_nCursor = access == GENERIC_READ ? m_nBlockSize : 0;
    m_nBlockData = 0;
    return TRUE;
}

DWORD CNoBufferingFile::LoadBlock()
{
    DWORD nRead = 0;
    if (!ReadFile(m_hFile, m_pBlock, m_nBlockSize, &nRead, NULL)) {
        // A failed read may have left part of a block behind; none of it counts as file data.
        m_nCursor = m_nBlockSize;
        m_nBlockData = 0;
        return 0;
    }
    if (nRead == 0)
        return 0;
    m_nCursor = 0;
    m_nBlockData = nRead;
    return nRead;
}

DWORD CNoBufferingFile::Read(void* lpBuf, DWORD nCount)
{
    if (m_dwAccess == 0)
        return 0;
    BYTE* pOut = static_cast<BYTE*>(lpBuf);
    DWORD nLeft = nCount;
    while (nLeft > 0) {
        DWORD nAvailable = m_nBlockData > m_nCursor ? m_nBlockData - m_nCursor : 0;
        if (nAvailable == 0) {
            if (nLeft >= m_nBlockSize && IsSectorAligned(pOut)) {
                // A whole block goes straight into the caller's memory.
                DWORD nRead = 0;
                if (!ReadFile(m_hFile, pOut, m_nBlockSize, &nRead, NULL) || nRead == 0)
                    break;
                pOut += nRead;
                m_dwPosition += nRead;
                nLeft -= nRead;
                m_nCursor = m_nBlockSize;
                m_nBlockData = 0;
                continue;
            }
            nAvailable = LoadBlock();
            if (nAvailable == 0)
                break;
        }
        DWORD nTake = std::min(nAvailable, nLeft);
        std::memcpy(pOut, m_pBlock + m_nCursor, nTake);
        m_nCursor += nTake;
        m_dwPosition += nTake;
        pOut += nTake;
        nLeft -= nTake;
    }
    return nCount - nLeft;
}

BOOL CNoBufferingFile::Write(const void* lpBuf, DWORD nCount)
{
    // A file opened for reading and writing is never flushed by Close, so bytes staged here
    // would be lost without a word: such a file takes no writes.
    if (m_dwAccess == 0 || m_dwAccess == (GENERIC_READ | GENERIC_WRITE))
        return FALSE;
    const BYTE* pIn = static_cast<const BYTE*>(lpBuf);
    DWORD nLeft = nCount;
    DWORD nRoom = m_nBlockSize - m_nCursor;
    while (nLeft > 0) {
        if (nLeft < nRoom) {
            std::memcpy(m_pBlock + m_nCursor, pIn, nLeft);
            m_nCursor += nLeft;
            m_dwPosition += nLeft;
            break;
        }
        DWORD nWritten = 0;
        if (m_nCursor != 0 || !IsSectorAligned(pIn)) {
            // Complete the block from the caller; memory off a sector boundary cannot go to the
            // system directly either.
            std::memcpy(m_pBlock + m_nCursor, pIn, nRoom);
            if (!WriteRaw(m_pBlock, m_nBlockSize, &nWritten, NULL))
                return FALSE;
        } else if (!WriteRaw(pIn, m_nBlockSize, &nWritten, NULL)) {
            return FALSE;
        }
        m_dwPosition += nRoom;
        m_nCursor = 0;
        pIn += nRoom;
        nLeft -= nRoom;
        nRoom = m_nBlockSize;
    }
    return TRUE;
}

BOOL CNoBufferingFile::WriteRaw(const void* lpBuf, DWORD nCount, LPDWORD lpWritten, LPOVERLAPPED lpOverlapped)
{
    DWORD nWritten = 0;
    if (!lpWritten)
        lpWritten = &nWritten;
    // A failed write may have stored part of the buffer and moved the file pointer; every
    // retry starts again where the first attempt did.
    LARGE_INTEGER start = {};
    LARGE_INTEGER zero = {};
    const BOOL bRewind = !lpOverlapped && SetFilePointerEx(m_hFile, zero, &start, FILE_CURRENT);
    DWORD dwError = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        if (attempt > 0 && bRewind)
            SetFilePointerEx(m_hFile, start, NULL, FILE_BEGIN);
        if (WriteFile(m_hFile, lpBuf, nCount, lpWritten, lpOverlapped))
            return TRUE;
        dwError = GetLastError();
        // The capture writers handle a full disk themselves.
        if (IsDiskFull(dwError))
            return FALSE;
    }
    SetLastError(dwError);
    ShowLastError();
    return FALSE;
}

BOOL CNoBufferingFile::BlockHoldsPosition() const
{
    if (m_nCursor == m_nBlockSize)
        return FALSE;
    // Writing, the block holds the staged bytes; otherwise only a block read from the file
    // counts (a file opened for reading and writing starts with nothing read).
    return m_dwAccess == GENERIC_WRITE || m_nBlockData != 0;
}

DWORD CNoBufferingFile::Seek(DWORD dwOffset, UINT nFrom)
{
    DWORD dwTarget;
    if (nFrom == 0)
        dwTarget = dwOffset;
    else if (nFrom == 1)
        dwTarget = m_dwPosition + dwOffset;
    else
        return 0;
    if (m_dwAccess == 0)
        return 0;

    const DWORD dwBlockStart = m_dwPosition & ~static_cast<DWORD>(blockBytes - 1);
    if (BlockHoldsPosition() && dwTarget >= dwBlockStart && dwTarget - dwBlockStart < m_nBlockSize) {
        m_dwPosition = dwTarget;
        m_nCursor = dwTarget - dwBlockStart;
        return dwTarget;
    }
    // Loading another block needs read access; a writer's file pointer must stay where its
    // staged bytes belong.
    if (m_dwAccess == GENERIC_WRITE)
        return 0;
    LARGE_INTEGER at;
    at.QuadPart = dwTarget & ~static_cast<DWORD>(blockBytes - 1);
    if (!SetFilePointerEx(m_hFile, at, NULL, FILE_BEGIN))
        return 0;
    if (LoadBlock() == 0) {
        m_nCursor = m_nBlockSize;
        m_nBlockData = 0;
        return 0;
    }
    m_nCursor = dwTarget % blockBytes;
    m_dwPosition = dwTarget;
    return dwTarget;
}

void CNoBufferingFile::Close()
{
    if (m_dwAccess != 0) {
        if (m_dwAccess == GENERIC_WRITE && m_nCursor != m_nBlockSize && m_nCursor != 0) {
            // The file ends on a whole block; the padding is zeros rather than whatever the
            // block held from earlier files.
            const DWORD nBytes = (m_nCursor + blockBytes - 1) & ~static_cast<DWORD>(blockBytes - 1);
            std::memset(m_pBlock + m_nCursor, 0, nBytes - m_nCursor);
            DWORD nWritten = 0;
            WriteRaw(m_pBlock, nBytes, &nWritten, NULL);
        }
        CloseHandle(m_hFile);
    }
    m_nCursor = 0;
    m_nBlockData = 0;
    m_dwAccess = 0;
    m_hFile = INVALID_HANDLE_VALUE;
    m_strFileName.Empty();
}

void CNoBufferingFile::Abort(BOOL bFreeBlock)
{
    Close();
    if (bFreeBlock)
        FreeBlock();
}
