// CStdioFile: a CFile with text lines. In text mode "\r\n" on disk is "\n" in memory.
#include <afx.h>

#include <algorithm>
#include <cstring>
#include <string>

// Puts a read-ahead buffer and line-end translation on top of CFile. Reads draw on the buffer,
// which Refill fills and PeekRaw and GetChar drain, while writes go straight to CFile. m_readPos
// and m_readLen mark the unread part, so the base file can stand further on than the reader does.
// Operations that depend on the real file position, such as Seek and Write, call DropReadAhead
// first; GetPosition corrects for the gap by arithmetic.
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {
constexpr size_t kReadAhead = 4096;
}

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    CFileException e(CFileException::none, -1, nullptr);
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CStdioFile::~CStdioFile() = default;

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    m_readPos = m_readLen = 0;
    // Text unless binary is asked for, as the C library's default mode.
    m_bText = (nOpenFlags & typeBinary) == 0;
    // The mode bits are taken out because translation happens in this class, not in the base.
    return CFile::Open(lpszFileName, nOpenFlags & ~(typeText | typeBinary), pError);
}

bool CStdioFile::Refill()
{
    // Unread bytes must not be overwritten, so the buffer is filled only when it is used up.
    if (m_readPos < m_readLen)
        return true;
    m_readBuf.resize(kReadAhead);
    m_readPos = 0;
    m_readLen = CFile::Read(m_readBuf.data(), static_cast<UINT>(m_readBuf.size()));
    return m_readLen > 0;
}

int CStdioFile::PeekRaw()
{
    if (m_readPos >= m_readLen && !Refill())
        return -1;
    return m_readBuf[m_readPos];
}

int CStdioFile::GetChar()
{
    int c = PeekRaw();
    if (c < 0)
        return -1;
    ++m_readPos;
    // The peek may refill the buffer, so a "\r\n" split between two blocks is still joined. A '\r'
    // without '\n' after it is returned as it is.
    if (m_bText && c == '\r' && PeekRaw() == '\n') {
        ++m_readPos;
        return '\n';
    }
    return c;
}

// With 4096 bytes read ahead and 100 consumed, the base file moves back 3996 bytes.
void CStdioFile::DropReadAhead()
{
    // Gives the file back what was read ahead, so that it stands where the reader does.
    if (m_readLen > m_readPos)
        CFile::Seek(-static_cast<LONGLONG>(m_readLen - m_readPos), current);
    m_readPos = m_readLen = 0;
}

void CStdioFile::WriteString(LPCTSTR lpsz)
{
    if (lpsz)
        Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax)
{
    if (!lpsz || nMax == 0)
        return nullptr;
    UINT n = 0;
    bool any = false;
    // One place is kept for the terminator: nMax 10 stores at most 9 characters. A longer line
    // goes on in the next call, and the '\n' is kept.
    while (n + 1 < nMax) {
        int c = GetChar();
        if (c < 0)
            break;
        any = true;
        lpsz[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    lpsz[n] = '\0';
    return any ? lpsz : nullptr;
}

BOOL CStdioFile::ReadString(CString& rString)
{
    std::string line;
    bool any = false;
    for (;;) {
        int c = GetChar();
        if (c < 0)
            break;
        any = true;
        // The '\n' is dropped here, but any is already set, so an empty line gives TRUE and only
        // the end of the file gives FALSE.
        if (c == '\n')
            break;
        line += static_cast<char>(c);
    }
    rString = CString(line.data(), static_cast<int>(line.size()));
    return any;
}

ULONGLONG CStdioFile::GetPosition() const
{
    return CFile::GetPosition() - (m_readLen - m_readPos);
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    // An offset from the current position must count from the reader's place, not from the end of
    // the buffer.
    DropReadAhead();
    return CFile::Seek(lOff, nFrom);
}

void CStdioFile::SetLength(ULONGLONG dwNewLen)
{
    DropReadAhead();
    CFile::SetLength(dwNewLen);
}

ULONGLONG CStdioFile::GetLength() const
{
    return CFile::GetLength();
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    BYTE* pOut = static_cast<BYTE*>(lpBuf);
    UINT n = 0;
    if (m_bText) {
        while (n < nCount) {
            int c = GetChar();
            if (c < 0)
                break;
            pOut[n++] = static_cast<BYTE>(c);
        }
        return n;
    }
    // Binary reads empty the buffer first, then fetch the rest directly from the file.
    size_t nBuffered = std::min<size_t>(m_readLen - m_readPos, nCount);
    std::memcpy(pOut, m_readBuf.data() + m_readPos, nBuffered);
    m_readPos += nBuffered;
    n = static_cast<UINT>(nBuffered);
    if (n < nCount)
        n += CFile::Read(pOut + n, nCount - n);
    return n;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    DropReadAhead();
    if (!m_bText) {
        CFile::Write(lpBuf, nCount);
        return;
    }
    const char* p = static_cast<const char*>(lpBuf);
    std::string out;
    out.reserve(nCount + nCount / 16);
    for (UINT i = 0; i < nCount; ++i) {
        // "a\nb" is 3 bytes in memory and 4 on disk.
        if (p[i] == '\n')
            out += '\r';
        out += p[i];
    }
    CFile::Write(out.data(), static_cast<UINT>(out.size()));
}

void CStdioFile::Flush()
{
    DropReadAhead();
    CFile::Flush();
}

void CStdioFile::Close()
{
    m_readPos = m_readLen = 0;
    CFile::Close();
}

void CStdioFile::Abort()
{
    m_readPos = m_readLen = 0;
    CFile::Abort();
}
