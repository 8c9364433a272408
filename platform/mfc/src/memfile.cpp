// CMemFile: a file in a block of memory.
#include <afx.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <limits>

// Keeps a file's contents in a memory block instead of on disk. Writing and lengthening go through
// GrowFile, which enlarges the block in steps of m_nGrowBytes. The file size, the block size and
// the position are separate values, and bytes between an old end and new data are filled with
// zeros. The block is freed on Close only if the object owns it.
IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes)
    : m_nGrowBytes(nGrowBytes), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0), m_lpBuffer(nullptr), m_bAutoDelete(TRUE)
{
}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : CMemFile(nGrowBytes)
{
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

// Close here is this class's own version, since a derived part is already destroyed by now.
CMemFile::~CMemFile()
{
    if (m_lpBuffer)
        Close();
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    if (m_lpBuffer)
        Close();
    m_lpBuffer = lpBuffer;
    m_nBufferSize = nBufferSize;
    m_nGrowBytes = nGrowBytes;
    m_nPosition = 0;
    // A fixed block is the file; a growable one starts empty.
    m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
    // The block still belongs to the caller, so Close will not free it.
    m_bAutoDelete = FALSE;
}

// The caller takes over the block, and the object is empty again and owns whatever it allocates
// next.
BYTE* CMemFile::Detach()
{
    BYTE* lpBuffer = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nFileSize = m_nBufferSize = m_nPosition = 0;
    m_bAutoDelete = TRUE;
    return lpBuffer;
}

void CMemFile::GrowFile(SIZE_T dwNewLen)
{
    if (dwNewLen <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0)
        AfxThrowMemoryException();  // a fixed block cannot grow
    SIZE_T nNewBufferSize = m_nBufferSize;
    // Keeps the loop below from wrapping around, since its last step can pass dwNewLen by nearly
    // m_nGrowBytes.
    if (dwNewLen > std::numeric_limits<SIZE_T>::max() - m_nGrowBytes)
        AfxThrowMemoryException();
    // With steps of 1024, an empty block and a needed length of 1500, the new size is 2048.
    while (nNewBufferSize < dwNewLen)
        nNewBufferSize += m_nGrowBytes;
    // With a null block realloc allocates a new one. On failure the old block and the members stay
    // as they were. A growable block passed to Attach must therefore come from malloc.
    void* p = std::realloc(m_lpBuffer, nNewBufferSize);
    if (!p)
        AfxThrowMemoryException();
    m_lpBuffer = static_cast<BYTE*>(p);
    m_nBufferSize = nNewBufferSize;
}

ULONGLONG CMemFile::GetPosition() const
{
    return m_nPosition;
}

BOOL CMemFile::GetStatus(CFileStatus& rStatus) const
{
    rStatus = CFileStatus{};
    rStatus.m_size = m_nFileSize;
    return TRUE;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG base;
    switch (nFrom) {
    case begin:
        base = 0;
        break;
    case current:
        base = static_cast<LONGLONG>(m_nPosition);
        break;
    case end:
        base = static_cast<LONGLONG>(m_nFileSize);
        break;
    default:
        AfxThrowFileException(CFileException::badSeek);
    }
    LONGLONG pos = base + lOff;
    if (pos < 0)
        AfxThrowFileException(CFileException::badSeek);
    // A position past the end is allowed; a later Write fills the gap with zeros.
    m_nPosition = static_cast<SIZE_T>(pos);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    SIZE_T nNewLen = static_cast<SIZE_T>(dwNewLen);
    GrowFile(nNewLen);
    // realloc leaves new bytes undefined, and an earlier shortening leaves old data behind the
    // end, so the added range is cleared.
    if (nNewLen > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, nNewLen - m_nFileSize);
    m_nFileSize = nNewLen;
    if (m_nPosition > nNewLen)
        m_nPosition = nNewLen;
}

ULONGLONG CMemFile::GetLength() const
{
    return m_nFileSize;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    // Checking the position first keeps the unsigned subtraction below from wrapping when the
    // position is past the end.
    if (nCount == 0 || m_nPosition >= m_nFileSize)
        return 0;
    SIZE_T n = std::min<SIZE_T>(nCount, m_nFileSize - m_nPosition);
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    SIZE_T nEnd = m_nPosition + nCount;
    // Comes before any change to size or position, so a failure to grow leaves the file intact.
    GrowFile(nEnd);
    // With size 10 and position 15, writing 5 bytes clears bytes 10 to 14, fills 15 to 19 and
    // makes the size 20.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memmove(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition = nEnd;
    if (nEnd > m_nFileSize)
        m_nFileSize = nEnd;
}

void CMemFile::Flush() {}

void CMemFile::Close()
{
    if (m_lpBuffer && m_bAutoDelete)
        std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nFileSize = m_nBufferSize = m_nPosition = 0;
    m_bAutoDelete = TRUE;
}

void CMemFile::Abort()
{
    Close();
}
