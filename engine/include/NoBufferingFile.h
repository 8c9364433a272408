// CNoBufferingFile: the file through which the engine reads and writes its media files without
// the system cache. Every transfer the system sees is 64 KB long at a 64 KB boundary; smaller
// transfers are staged through one 64 KB block, and whole blocks go straight between the file
// and the caller's memory when that memory is sector-aligned.
#pragma once

#include <afx.h>

class CNoBufferingFile : public CObject {
    DECLARE_DYNAMIC(CNoBufferingFile)
public:
    enum { blockBytes = 65536 };
    // Open modes; any other value opens an existing file for reading.
    enum { modeRead = 0, modeCreate = 1, modeReadWrite = 2 };

    CNoBufferingFile();
    ~CNoBufferingFile() override;

    // Mode 1 creates (or truncates) for writing, mode 2 opens an existing file for reading and
    // writing, both unshared; other modes open an existing file for reading, shared for reading.
    // 1 on success, 0 when the staging block or the file cannot be had.
    BOOL Open(LPCTSTR lpszFileName, UINT nMode);
    // The bytes delivered: fewer than asked at the end of the file or after a read error.
    DWORD Read(void* lpBuf, DWORD nCount);
    // 1, or 0 when a write failed (a full disk fails without a message) or the file was opened
    // for reading and writing (Close would not write what was staged).
    BOOL Write(const void* lpBuf, DWORD nCount);
    // One system write, retried at the same offset; 1 or 0.
    BOOL WriteRaw(const void* lpBuf, DWORD nCount, LPDWORD lpWritten, LPOVERLAPPED lpOverlapped);
    // From 0 absolute, from 1 relative to the position (an offset wraps modulo 4 GB, so a
    // negative one moves back). The new position, or 0: from 2 is not supported, and a target
    // outside the block in hand fails when its block cannot be read.
    DWORD Seek(DWORD dwOffset, UINT nFrom);
    DWORD GetPosition() const { return m_dwPosition; }
    const CString& GetFileName() const { return m_strFileName; }
    // Writes what a write-only file has staged, padded to a whole block, and closes.
    void Close();
    // Close; with bFreeBlock also gives the staging block back.
    void Abort(BOOL bFreeBlock);

protected:
    void FreeBlock();
    // The block holds what the file holds at the position (read data, or staged writes).
    BOOL BlockHoldsPosition() const;
    // Reads the next block of the file into the staging block; the bytes read, 0 at the end.
    DWORD LoadBlock();

    HANDLE m_hFile;
    BYTE* m_pBlock;
    DWORD m_nBlockSize;  // 65536, or 0 after the block could not be allocated
    DWORD m_nCursor;     // staged bytes when writing, consumed bytes when reading
    DWORD m_dwAccess;    // 0 closed, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE or GENERIC_READ
    DWORD m_dwPosition;  // logical byte position in the file
    CString m_strFileName;
    // Bytes of the staging block that hold file data. A block read at the end of a file is
    // short; reads must not run on into what the block held before.
    DWORD m_nBlockData;
};
