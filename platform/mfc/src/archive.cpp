// CArchive: buffered values, strings, text lines, counts and the object and class tags.
#include <afx.h>

#include <algorithm>
#include <cstring>

namespace {

// Tags of the object stream.
constexpr WORD kNullTag = 0;              // a null object
constexpr WORD kNewClassTag = 0xFFFF;     // a class given by name, first time in the archive
constexpr WORD kClassTag = 0x8000;        // with an index: a class seen before
constexpr WORD kBigObjectTag = 0x7FFF;    // a DWORD tag follows
// Set in a DWORD tag to mark a class rather than an object. Indices stop at kMaxMapCount, below
// this bit, so an index and the mark can share one DWORD.
constexpr DWORD kBigClassTag = 0x80000000u;
constexpr DWORD kMaxMapCount = 0x3FFFFFFEu;
constexpr size_t kMaxClassName = 64;      // the longest class name, with room for a terminator

// Strings are read in pieces so that a damaged length ends in endOfFile, not in one huge
// allocation.
constexpr size_t kStringChunk = 65536;

// Appends one code point as one to four UTF-8 bytes: the lead byte holds the top bits and each
// byte after it the next six. U+20AC takes the three-byte branch and gives E2 82 AC. Surrogates
// must be paired or replaced before the call, as nothing here rejects them.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16LE code units to UTF-8; a surrogate without its partner becomes U+FFFD, as the
// system's conversion does.
std::string Utf16ToUtf8(const std::vector<char16_t>& units)
{
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // The bound on i + 1 comes before the look at the next unit, so a high surrogate at the
        // very end counts as unpaired. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600, and the extra ++i steps over its second half.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace

// ---- construction ----

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf) : m_pFile(pFile), m_nMode(nMode)
{
    // A caller's buffer must hold the largest single value; our own is at least 128 bytes.
    if (lpBuf && nBufSize >= 16) {
        m_nBufSize = static_cast<UINT>(nBufSize);
        m_lpBufStart = static_cast<BYTE*>(lpBuf);
    } else {
        // Also reached when the caller gave a buffer under 16 bytes, which is then left unused.
        m_nBufSize = static_cast<UINT>(std::max(nBufSize, 128));
        m_ownBuffer.reset(new BYTE[m_nBufSize]);
        m_lpBufStart = m_ownBuffer.get();
    }
    // m_lpBufMax has two meanings. When loading it is the end of the bytes read so far, so an
    // empty buffer has it at the start; when storing it is the end of the memory, so the distance
    // from m_lpBufCur is the free room. Flush and Abort must restore the same arrangement.
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
    if (IsLoading())
        m_loadArray.push_back({nullptr, false, 0});  // index 0: the null object
}

// A destructor must not throw, so a failed last write is swallowed here. A caller that needs to
// know whether the data reached the file has to call Close itself. With bNoFlushOnDelete set,
// bytes still buffered are dropped.
CArchive::~CArchive()
{
    if (!m_pFile || (m_nMode & bNoFlushOnDelete))
        return;
    try {
        Close();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}

// The schema can be taken once: the call resets it to -1, so a second call for the same object
// gets -1. ReadObject sets it just before Serialize runs.
UINT CArchive::GetObjectSchema()
{
    UINT nResult = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return nResult;
}

// ---- buffer ----

void CArchive::CheckLoading() const
{
    // The mode is tested before the file, so a wrong direction is reported as such even after
    // Close or Abort has cleared m_pFile.
    if (!IsLoading())
        AfxThrowArchiveException(CArchiveException::writeOnly);
    if (!m_pFile)
        AfxThrowArchiveException(CArchiveException::genericException);
}

void CArchive::CheckStoring() const
{
    if (!IsStoring())
        AfxThrowArchiveException(CArchiveException::readOnly);
    if (!m_pFile)
        AfxThrowArchiveException(CArchiveException::genericException);
}

// Ensures nBytes of contiguous room by writing out the buffer when too little is left. It never
// enlarges the buffer, so nBytes must not exceed m_nBufSize.
void CArchive::MakeRoom(UINT nBytes)
{
    CheckStoring();
    if (static_cast<UINT>(m_lpBufMax - m_lpBufCur) >= nBytes)
        return;
    if (m_lpBufCur != m_lpBufStart)
        m_pFile->Write(m_lpBufStart, static_cast<UINT>(m_lpBufCur - m_lpBufStart));
    m_lpBufCur = m_lpBufStart;
}

// Makes nBytesNeeded contiguous bytes available at m_lpBufCur or throws endOfFile. nBytesNeeded
// must not exceed m_nBufSize.
void CArchive::FillBuffer(UINT nBytesNeeded)
{
    CheckLoading();
    size_t nHave = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
    if (nHave >= nBytesNeeded)
        return;
    // The unread tail moves to the front so that a value split across two reads becomes
    // contiguous. With 3 bytes left in a 128-byte buffer and 4 needed, the 3 move down and up to
    // 125 more are read behind them. The ranges can overlap, hence memmove.
    std::memmove(m_lpBufStart, m_lpBufCur, nHave);
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = m_lpBufStart + nHave;
    // A file may return fewer bytes than asked, so reading goes on until enough have come; only a
    // read of zero counts as the end.
    while (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < nBytesNeeded) {
        UINT nRoom = m_nBufSize - static_cast<UINT>(m_lpBufMax - m_lpBufStart);
        UINT nRead = m_pFile->Read(m_lpBufMax, nRoom);
        if (nRead == 0)
            AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath());
        m_lpBufMax += nRead;
    }
}

// Refills only an empty buffer and, unlike FillBuffer, reports the end of the file by returning
// false. Read and ReadLine rely on this to stop without an exception.
bool CArchive::FillAtLeastOne()
{
    CheckLoading();
    if (m_lpBufCur < m_lpBufMax)
        return true;
    m_lpBufCur = m_lpBufMax = m_lpBufStart;
    UINT nRead = m_pFile->Read(m_lpBufStart, m_nBufSize);
    m_lpBufMax += nRead;
    return nRead > 0;
}

// Returns fewer than nMax bytes only at the end of the file and does not throw for it, so callers
// that need the full amount must compare the count.
UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    CheckLoading();
    BYTE* pOut = static_cast<BYTE*>(lpBuf);
    UINT nDone = 0;
    while (nDone < nMax) {
        UINT nHave = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
        if (nHave > 0) {
            UINT n = std::min(nHave, nMax - nDone);
            std::memcpy(pOut + nDone, m_lpBufCur, n);
            m_lpBufCur += n;
            nDone += n;
            continue;
        }
        // Reached only with the buffer empty, so bytes read directly cannot overtake buffered
        // ones.
        if (nMax - nDone >= m_nBufSize) {
            // Large reads go straight to the caller's memory.
            UINT n = m_pFile->Read(pOut + nDone, nMax - nDone);
            if (n == 0)
                break;
            nDone += n;
        } else if (!FillAtLeastOne()) {
            break;
        }
    }
    return nDone;
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    CheckStoring();
    if (nMax == 0)
        return;
    const BYTE* pIn = static_cast<const BYTE*>(lpBuf);
    UINT nRoom = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
    if (nMax <= nRoom) {
        std::memcpy(m_lpBufCur, pIn, nMax);
        m_lpBufCur += nMax;
        return;
    }
    // The earlier bytes must reach the file first, or a large block written directly would land
    // ahead of them. After the flush the whole buffer is free, so a block smaller than m_nBufSize
    // fits.
    Flush();
    if (nMax >= m_nBufSize) {
        m_pFile->Write(pIn, nMax);
    } else {
        std::memcpy(m_lpBufCur, pIn, nMax);
        m_lpBufCur += nMax;
    }
}

// When storing, hands the pending bytes to the file. m_lpBufCur is reset only after the write
// returns.
void CArchive::Flush()
{
    if (!m_pFile)
        return;
    if (IsLoading()) {
        // Give the file back the bytes read ahead, so that it stands where the archive does.
        if (m_lpBufMax != m_lpBufCur)
            m_pFile->Seek(-static_cast<LONGLONG>(m_lpBufMax - m_lpBufCur), CFile::current);
        m_lpBufCur = m_lpBufMax = m_lpBufStart;
    } else {
        if (m_lpBufCur != m_lpBufStart)
            m_pFile->Write(m_lpBufStart, static_cast<UINT>(m_lpBufCur - m_lpBufStart));
        m_lpBufCur = m_lpBufStart;
    }
}

// Flushes and lets go of the file without closing the CFile itself. A second call does nothing.
void CArchive::Close()
{
    if (!m_pFile)
        return;
    try {
        Flush();
    } catch (...) {
        // Detached even on failure, so the destructor does not try the same flush again.
        m_pFile = nullptr;
        throw;
    }
    m_pFile = nullptr;
}

// Lets go of the file without touching it: unwritten bytes are discarded, and bytes read ahead are
// not given back by a seek. Later reads and writes fail in CheckLoading or CheckStoring.
void CArchive::Abort()
{
    m_pFile = nullptr;
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
}

// ---- counts and strings ----

DWORD_PTR CArchive::ReadCount()
{
    WORD wCount;
    *this >> wCount;
    // 0xFFFF is the escape for a DWORD count, so 70000 is read as the WORD 0xFFFF followed by the
    // DWORD 70000.
    if (wCount != 0xFFFF)
        return wCount;
    DWORD dwCount;
    *this >> dwCount;
    return dwCount;
}

void CArchive::WriteCount(DWORD_PTR dwCount)
{
    // 0xFFFF itself must take the long form, since as a plain WORD it would be read as the escape.
    if (dwCount < 0xFFFF) {
        *this << static_cast<WORD>(dwCount);
    } else {
        *this << static_cast<WORD>(0xFFFF);
        *this << static_cast<DWORD>(dwCount);
    }
}

// The length is written in the shortest of three forms: 5 as one byte, 300 as 0xFF and a WORD,
// 70000 as 0xFF, 0xFFFF and a DWORD. The characters follow with no terminator.
void CArchive::WriteCString(const CString& s)
{
    DWORD nLen = static_cast<DWORD>(s.GetLength());
    if (nLen < 0xFF) {
        *this << static_cast<BYTE>(nLen);
    } else if (nLen < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(nLen);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << nLen;
    }
    Write(static_cast<LPCTSTR>(s), nLen);
}

// Reads the length forms that WriteCString makes, and also the UTF-16 form, which WriteCString
// does not write. The result counts characters, so the bytes that follow number the result times
// nCharSize.
DWORD CArchive::ReadStringLength(size_t& nCharSize)
{
    nCharSize = 1;
    BYTE bLen;
    *this >> bLen;
    if (bLen < 0xFF)
        return bLen;
    WORD wLen;
    *this >> wLen;
    if (wLen == 0xFFFE) {
        // UTF-16 characters; the length follows again in the same scheme.
        nCharSize = 2;
        *this >> bLen;
        if (bLen < 0xFF)
            return bLen;
        *this >> wLen;
    }
    if (wLen < 0xFFFF)
        return wLen;
    DWORD dwLen;
    *this >> dwLen;
    return dwLen;
}

// The bytes are gathered first and converted afterwards. One-byte text is taken as it stands;
// UTF-16 text becomes UTF-8, so its length in s can differ from the length in the archive.
void CArchive::ReadCString(CString& s)
{
    size_t nCharSize;
    DWORD nLen = ReadStringLength(nCharSize);
    std::vector<BYTE> bytes;
    size_t nTotal = static_cast<size_t>(nLen) * nCharSize;
    while (bytes.size() < nTotal) {
        size_t nOld = bytes.size();
        size_t nTake = std::min(nTotal - nOld, kStringChunk);
        bytes.resize(nOld + nTake);
        if (Read(bytes.data() + nOld, static_cast<UINT>(nTake)) != nTake)
            AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile ? m_pFile->GetFilePath() : CString());
    }
    if (nCharSize == 1) {
        s = CString(reinterpret_cast<LPCTSTR>(bytes.data()), static_cast<int>(nLen));
        return;
    }
    std::vector<char16_t> units(nLen);
    // Each unit is put together low byte first, whatever the byte order of the machine: the bytes
    // AC 20 give 0x20AC.
    for (size_t i = 0; i < nLen; ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    std::string text = Utf16ToUtf8(units);
    s = CString(text.data(), static_cast<int>(text.size()));
}

// ---- text lines ----

void CArchive::WriteString(LPCTSTR lpsz)
{
    if (lpsz)
        Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

// Appends to line up to the next line end or nMaxChars characters, whichever comes first; callers
// pass an empty string. A longer line is split, and the next call carries on with the rest. The
// result is false when no character was consumed, which tells an empty line from the end of the
// file.
bool CArchive::ReadLine(std::string& line, size_t nMaxChars)
{
    CheckLoading();
    bool any = false;
    while (line.size() < nMaxChars) {
        if (m_lpBufCur == m_lpBufMax && !FillAtLeastOne())
            break;
        any = true;
        // Take the run of ordinary characters at once.
        size_t nAvail = std::min(static_cast<size_t>(m_lpBufMax - m_lpBufCur), nMaxChars - line.size());
        BYTE* pRun = m_lpBufCur;
        BYTE* pEnd = pRun;
        while (pEnd < pRun + nAvail && *pEnd != '\n' && *pEnd != '\r')
            ++pEnd;
        line.append(reinterpret_cast<char*>(pRun), reinterpret_cast<char*>(pEnd));
        m_lpBufCur = pEnd;
        // The run ended at the buffer's end or at the limit, not at a line end; the loop condition
        // decides whether to read on.
        if (pEnd == pRun + nAvail)
            continue;
        // A line ends at "\n", "\r\n" or a lone "\r"; the line end is not kept.
        BYTE c = *m_lpBufCur++;
        // The "\n" of a "\r\n" may lie beyond the buffer, so this can refill it. That is why c is
        // copied and m_lpBufCur moved on first: the refill overwrites the "\r".
        if (c == '\r' && (m_lpBufCur < m_lpBufMax || FillAtLeastOne()) && *m_lpBufCur == '\n')
            ++m_lpBufCur;
        break;
    }
    return any;
}

BOOL CArchive::ReadString(CString& rString)
{
    std::string line;
    bool any = ReadLine(line, static_cast<size_t>(-1));
    rString = CString(line.data(), static_cast<int>(line.size()));
    return any;
}

// nMax counts the terminator: with nMax 6, at most 5 characters are read and the sixth place takes
// the zero.
LPTSTR CArchive::ReadString(LPTSTR lpsz, UINT nMax)
{
    if (!lpsz || nMax == 0)
        return nullptr;
    std::string line;
    bool any = ReadLine(line, nMax - 1);
    std::memcpy(lpsz, line.data(), line.size());
    lpsz[line.size()] = '\0';
    return any ? lpsz : nullptr;
}

// ---- classes and objects ----

void CRuntimeClass::Store(CArchive& ar) const
{
    // The name goes out with its length and no terminator. The versionable flag is taken off the
    // schema, so the archive holds the bare number that ReadClass compares.
    WORD nLen = static_cast<WORD>(std::strlen(m_lpszClassName));
    ar << static_cast<WORD>(m_wSchema & ~VERSIONABLE_SCHEMA) << nLen;
    ar.Write(m_lpszClassName, nLen);
}

// Returns null for a class that cannot be made, which ReadClass turns into badClass; a name cut
// short by the end of the file throws here.
CRuntimeClass* PASCAL CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum)
{
    WORD wSchema, nLen;
    ar >> wSchema >> nLen;
    // Tested before the read, so the name and its terminator fit the array: 63 characters at most.
    if (nLen >= kMaxClassName)
        return nullptr;
    char szClassName[kMaxClassName];
    if (ar.Read(szClassName, nLen) != nLen)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    szClassName[nLen] = '\0';
    CRuntimeClass* pClass = FromName(szClassName);
    // Only classes declared serialisable are made from an archive.
    if (!pClass || pClass->m_wSchema == 0xFFFF || !pClass->m_pfnCreateObject)
        return nullptr;
    if (pwSchemaNum)
        *pwSchemaNum = wSchema;
    return pClass;
}

namespace {

// A class or object seen before: its index as a WORD tag, or from 0x7FFF on as 0x7FFF and a
// DWORD (with the top bit set for a class).
void WriteReference(CArchive& ar, DWORD nIndex, bool bClass)
{
    // Index 5 becomes 0x8005 for a class and 0x0005 for an object. Index 0x7FFF cannot be a WORD
    // tag: for an object it would equal the escape, and for a class 0x8000 | 0x7FFF is 0xFFFF, the
    // tag of a new class.
    if (nIndex < kBigObjectTag) {
        ar << static_cast<WORD>(bClass ? (kClassTag | nIndex) : nIndex);
    } else {
        ar << kBigObjectTag;
        ar << (bClass ? (kBigClassTag | nIndex) : nIndex);
    }
}

}  // namespace

// Classes and objects share one run of indices. The loading side gives them out by position in
// m_loadArray, so both sides must number the same things in the same order.
DWORD CArchive::TakeMapIndex()
{
    if (m_nMapCount >= kMaxMapCount)
        AfxThrowArchiveException(CArchiveException::badIndex);
    return m_nMapCount++;
}

// Writes the name and schema the first time a class appears and only its index afterwards.
void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    CheckStoring();
    if (!pClassRef || pClassRef->m_wSchema == 0xFFFF)
        AfxThrowNotSupportedException();  // the class is not serialisable
    auto it = m_storeMap.find(pClassRef);
    if (it != m_storeMap.end()) {
        WriteReference(*this, it->second, true);
        return;
    }
    DWORD nIndex = TakeMapIndex();
    *this << kNewClassTag;
    pClassRef->Store(*this);
    m_storeMap.emplace(pClassRef, nIndex);
}

// The first time, writes the class, then the object's contents; later only its index. Objects are
// known by address, so each must stay alive until storing is done: another object at a reused
// address would be written as a reference to the old one.
void CArchive::WriteObject(const CObject* pOb)
{
    CheckStoring();
    if (!pOb) {
        *this << kNullTag;
        return;
    }
    auto it = m_storeMap.find(pOb);
    if (it != m_storeMap.end()) {
        WriteReference(*this, it->second, false);
        return;
    }
    // The class takes its index before the object does, as on loading: the first object in an
    // archive has its class at 1 and itself at 2, and a second object of that class gets 3.
    WriteClass(pOb->GetRuntimeClass());
    // Mapped before Serialize, so an object that leads back to itself is written as a reference
    // and the recursion ends.
    m_storeMap.emplace(pOb, TakeMapIndex());
    const_cast<CObject*>(pOb)->Serialize(*this);
}

// Gives an index to an object that does not pass through WriteObject or ReadObject, so that others
// can refer to it. Storing and loading must call it at the same point, or the indices after it no
// longer agree.
void CArchive::MapObject(const CObject* pOb)
{
    if (IsStoring()) {
        if (pOb && m_storeMap.find(pOb) == m_storeMap.end())
            m_storeMap.emplace(pOb, TakeMapIndex());
    } else {
        m_loadArray.push_back({const_cast<CObject*>(pOb), false, 0});
    }
}

// Reads one tag. For a new or known class it returns the class; for an object tag it returns null
// and puts the index in pObTag.
CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag)
{
    CheckLoading();
    WORD wTag;
    *this >> wTag;
    DWORD obTag;
    if (wTag == kBigObjectTag)
        *this >> obTag;
    else
        obTag = (static_cast<DWORD>(wTag & kClassTag) << 16) | (wTag & ~kClassTag);

    CRuntimeClass* pClass;
    UINT nSchema;
    // Tested on wTag before the class bit, because 0xFFFF has that bit set too and would pass for
    // a reference.
    if (wTag == kNewClassTag) {
        pClass = CRuntimeClass::Load(*this, &nSchema);
        if (!pClass)
            AfxThrowArchiveException(CArchiveException::badClass, m_pFile->GetFilePath());
        // A class that is not versionable reads only the schema it writes.
        if (!(pClass->m_wSchema & VERSIONABLE_SCHEMA) && pClass->m_wSchema != nSchema)
            AfxThrowArchiveException(CArchiveException::badSchema, m_pFile->GetFilePath());
        if (m_loadArray.size() >= kMaxMapCount)
            AfxThrowArchiveException(CArchiveException::badIndex, m_pFile->GetFilePath());
        m_loadArray.push_back({pClass, true, nSchema});
    } else if (obTag & kBigClassTag) {
        DWORD nIndex = obTag & ~kBigClassTag;
        // The index comes from the file, so it is checked before use. The isClass test matters
        // because the entry holds an untyped pointer, and an object's must not be cast to a class.
        if (nIndex == 0 || nIndex >= m_loadArray.size() || !m_loadArray[nIndex].isClass)
            AfxThrowArchiveException(CArchiveException::badIndex, m_pFile->GetFilePath());
        pClass = static_cast<CRuntimeClass*>(m_loadArray[nIndex].p);
        nSchema = m_loadArray[nIndex].schema;
    } else {
        // An object tag: the caller looks the object up.
        if (pObTag)
            *pObTag = obTag;
        return nullptr;
    }

    if (pClassRefRequested && !pClass->IsDerivedFrom(pClassRefRequested))
        AfxThrowArchiveException(CArchiveException::badClass, m_pFile->GetFilePath());
    // Without pSchema the schema is left for GetObjectSchema to collect.
    if (pSchema)
        *pSchema = nSchema;
    else
        m_nObjectSchema = nSchema;
    return pClass;
}

// Returns a new object the first time and the same pointer for each later reference, so a caller
// that deletes what it reads must expect one object to turn up more than once.
CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested)
{
    UINT nSchema = 0;
    DWORD obTag = 0;
    CRuntimeClass* pClass = ReadClass(pClassRefRequested, &nSchema, &obTag);
    if (!pClass) {
        // A null object arrives here as tag 0 and finds entry 0, which the constructor filled with
        // a null pointer.
        if (obTag >= m_loadArray.size() || m_loadArray[obTag].isClass)
            AfxThrowArchiveException(CArchiveException::badIndex, m_pFile->GetFilePath());
        CObject* pOb = static_cast<CObject*>(m_loadArray[obTag].p);
        if (pOb && pClassRefRequested && !pOb->IsKindOf(pClassRefRequested))
            AfxThrowArchiveException(CArchiveException::badClass, m_pFile->GetFilePath());
        return pOb;
    }

    if (m_loadArray.size() >= kMaxMapCount)
        AfxThrowArchiveException(CArchiveException::badIndex, m_pFile->GetFilePath());
    CObject* pOb = pClass->CreateObject();
    if (!pOb)
        AfxThrowMemoryException();
    // Mapped before it loads, so that what it holds can refer back to it.
    size_t nIndex = m_loadArray.size();
    m_loadArray.push_back({pOb, false, 0});
    // Serialize may read further objects, each setting its own schema. Saving and restoring the
    // value keeps the outer object's schema in place if it has not been taken yet.
    UINT nSavedSchema = m_nObjectSchema;
    m_nObjectSchema = nSchema;
    try {
        pOb->Serialize(*this);
    } catch (...) {
        // Nobody holds the half-read object: free it, and let no later tag name it.
        m_nObjectSchema = nSavedSchema;
        m_loadArray[nIndex].p = nullptr;
        delete pOb;
        throw;
    }
    m_nObjectSchema = nSavedSchema;
    return pOb;
}

// ---- operators ----

CArchive& AFXAPI operator<<(CArchive& ar, const CString& string)
{
    ar.WriteCString(string);
    return ar;
}

CArchive& AFXAPI operator>>(CArchive& ar, CString& string)
{
    ar.ReadCString(string);
    return ar;
}

CArchive& AFXAPI operator<<(CArchive& ar, const CObject* pOb)
{
    ar.WriteObject(pOb);
    return ar;
}

// A null class request accepts an object of any class, so the caller must check the type before
// casting the pointer down.
CArchive& AFXAPI operator>>(CArchive& ar, CObject*& pOb)
{
    pOb = ar.ReadObject(nullptr);
    return ar;
}

CArchive& AFXAPI operator>>(CArchive& ar, const CObject*& pOb)
{
    pOb = ar.ReadObject(nullptr);
    return ar;
}

// The time is kept as 32 bits of seconds. Reading widens them as an unsigned number, so values
// from 0x80000000 up stay positive.
CArchive& AFXAPI operator<<(CArchive& ar, CTime time)
{
    return ar << static_cast<DWORD>(time.GetTime());
}

CArchive& AFXAPI operator>>(CArchive& ar, CTime& rtime)
{
    DWORD dwTime;
    ar >> dwTime;
    rtime = CTime(static_cast<time_t>(dwTime));
    return ar;
}
