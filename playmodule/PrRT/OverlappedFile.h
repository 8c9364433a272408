// OverlappedFile: the play module's file for clip reading, without the system cache. The system
// only ever sees 64 KB transfers at 64 KB boundaries; smaller reads go through one block buffer.
// On Windows NT each block is one overlapped request at the block's position, waited for at
// once; on the other platforms plain sequential reads are used.
#pragma once

#include <windows.h>

class OverlappedFile {
public:
    enum { blockBytes = 65536 };
    enum { modeRead = 0, modeWrite = 1, modeReadWrite = 2 };

    OverlappedFile();
    ~OverlappedFile();
    OverlappedFile(const OverlappedFile&) = delete;
    OverlappedFile& operator=(const OverlappedFile&) = delete;

    // Mode 0 opens an existing file for reading, shared for reading; mode 1 creates or truncates
    // a file for writing, unshared; mode 2 opens an existing file for reading and writing. The
    // system cache is always bypassed and the handle is inheritable. FALSE when the file cannot
    // be opened or the block buffer cannot be had.
    BOOL Open(LPCSTR pszName, int nMode);
    // The bytes delivered: fewer than asked at the end of the file or after a failed read.
    DWORD Read(void* pBuffer, DWORD nCount);
    // Stages bytes for a write-enabled file; whole blocks go to the file as they fill. FALSE when
    // a block could not be written.
    BOOL Write(const void* pBuffer, DWORD nCount);
    // Origin 0 from the start, 1 from the logical position; origin 2 is refused. The new
    // position, or 0 when refused or when the block holding the target cannot be read.
    LONGLONG Seek(LONGLONG nOffset, int nOrigin);
    LONGLONG Tell() const { return m_nPosition; }
    LONGLONG GetSize() const;
    // Closes the handle; a write-only file first writes what it has staged, padded to whole
    // blocks. The block buffer is kept for the next Open.
    void Close();

    BOOL IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    LPCSTR GetPath() const { return m_pszPath; }

    // Whether reads are overlapped in this process (decided by the first construction).
    static BOOL UsesOverlapped();
    // Makes the next construction decide again (tests that switch the machine's platform).
    static void ForgetPlatform();

private:
    // Reads the block at the (block-aligned) file position into pDest; the bytes read.
    DWORD ReadBlock(LONGLONG nBlock, void* pDest);
    BOOL WriteBlock(const void* pSource, DWORD nCount);
    // The buffer holds the block of the logical position and bytes of it are left.
    BOOL BufferHasBytes() const { return m_nBlockInBuffer >= 0 && m_nBufferPos < m_nBufferFill; }

    HANDLE m_hFile;
    BYTE* m_pBuffer;            // blockBytes, sector-aligned
    LONGLONG m_nBufferSize;     // blockBytes
    LONGLONG m_nBufferPos;      // position in the buffer; m_nBufferSize when it holds nothing
    LONGLONG m_nBufferFill;     // bytes of file data in the buffer (short at the end of the file)
    LONGLONG m_nBlockInBuffer;  // file position of the buffer's block, -1 when none
    DWORD m_dwAccess;           // 0 closed, GENERIC_READ, GENERIC_WRITE or both
    LONGLONG m_nPosition;       // where the next byte given to the caller lies
    LONGLONG m_nNextBlock;      // file position of the next block transfer
    LPSTR m_pszPath;
};
