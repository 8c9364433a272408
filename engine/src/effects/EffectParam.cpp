/*
 * Holds one effect's settings for a project: its name, picture geometry, preview callback and a
 * raw block of parameters whose layout only the effect knows. The object owns that block,
 * allocated with new[], and each path that replaces it goes through FreeData first. Pointer and
 * size change together, so no block means size 0.
 */
#include "EffectParam.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

IMPLEMENT_DYNCREATE(CEffectParam, CObject)

CEffectParam::CEffectParam() : m_Info{}, m_dwDataSize(0), m_pData(nullptr)
{
    SetPixelAspect(FALSE);
}

CEffectParam::~CEffectParam()
{
    FreeData();
}

void CEffectParam::FreeData()
{
    delete[] m_pData;
    m_pData = nullptr;
    m_dwDataSize = 0;
}

// Sets the pixel shape as a ratio: 15/16 = 0.9375 for PAL, 9/8 = 1.125 otherwise.
void CEffectParam::SetPixelAspect(BOOL bPal)
{
    m_Info.dwAspectX = bPal ? 15 : 9;
    m_Info.dwAspectY = bPal ? 16 : 8;
}

// The two unnamed integers are ignored, and a parameter block already held stays as it is.
void CEffectParam::Init(LPCTSTR lpszName, BOOL bPal, DWORD dwDuration, int, int, LONG nLeft, LONG nTop, LONG nWidth,
                        LONG nHeight)
{
    SetPixelAspect(bPal);
    m_strName = lpszName;
    m_Info.dwContext = 0;
    m_Info.pfnCallback = nullptr;
    m_Info.dwReserved = 0;
    m_Info.dwDuration = dwDuration;
    SetValues(nLeft, nTop, nWidth, nHeight);
}

void CEffectParam::SetValues(LONG nLeft, LONG nTop, LONG nWidth, LONG nHeight)
{
    m_Info.nSafeLeft = nLeft;
    m_Info.nSafeTop = nTop;
    m_Info.nSafeWidth = nWidth;
    m_Info.nSafeHeight = nHeight;
}

void CEffectParam::SetName(LPCTSTR lpszName)
{
    m_strName = lpszName;
}

void CEffectParam::SetCallback(DWORD dwContext, EFFECTPREVIEWPROC pfnCallback)
{
    m_Info.dwContext = dwContext;
    m_Info.pfnCallback = pfnCallback;
}

// Takes ownership of a block that must come from new[]. Passing the block already held changes
// nothing, since freeing it would leave a dangling pointer.
void CEffectParam::SetData(BYTE* pData, DWORD dwSize)
{
    if (pData == m_pData)
        return;
    FreeData();
    m_pData = pData;
    m_dwDataSize = pData ? dwSize : 0;
}

void CEffectParam::Copy(const CEffectParam& source)
{
    // Copying onto itself would free the very block that is to be copied.
    if (&source == this)
        return;
    FreeData();
    m_strName = source.m_strName;
    m_Info = source.m_Info;
    if (source.m_pData && source.m_dwDataSize) {
        // If memory runs out, the copy keeps the name and info but has no block and size 0.
        m_pData = new (std::nothrow) BYTE[source.m_dwDataSize];
        if (m_pData) {
            std::memcpy(m_pData, source.m_pData, source.m_dwDataSize);
            m_dwDataSize = source.m_dwDataSize;
        }
    }
}

namespace {

// Reads a block of the stored size in steps, so that a size larger than what the archive
// holds ends with the archive's end-of-file exception instead of a huge allocation.
std::unique_ptr<BYTE[]> ReadBlock(CArchive& ar, DWORD dwSize)
{
    constexpr DWORD kStep = 1u << 20;
    if (dwSize <= kStep) {
        std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[dwSize]);
        if (!block)
            AfxThrowArchiveException(CArchiveException::genericException);
        if (ar.Read(block.get(), dwSize) != dwSize)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        return block;
    }
    std::vector<BYTE> bytes;
    try {
        // For 2,500,000 bytes the steps are 1,048,576, 1,048,576 and 402,848, and memory grows
        // only as data really arrives.
        while (bytes.size() < dwSize) {
            size_t nOld = bytes.size();
            DWORD nTake = static_cast<DWORD>(std::min<size_t>(kStep, dwSize - nOld));
            bytes.resize(nOld + nTake);
            if (ar.Read(bytes.data() + nOld, nTake) != nTake)
                AfxThrowArchiveException(CArchiveException::endOfFile);
        }
    } catch (const std::bad_alloc&) {
        AfxThrowArchiveException(CArchiveException::genericException);
    }
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[dwSize]);
    if (!block)
        AfxThrowArchiveException(CArchiveException::genericException);
    std::memcpy(block.get(), bytes.data(), dwSize);
    return block;
}

}  // namespace

// Both branches must keep the same order: name, PAL flag, four safe-area values, block size, block
// bytes. Duration and callback are not stored, so loading leaves them unchanged.
void CEffectParam::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_strName;
        ar << static_cast<DWORD>(IsPal() ? 1 : 0);
        ar << m_Info.nSafeLeft << m_Info.nSafeTop << m_Info.nSafeWidth << m_Info.nSafeHeight;
        DWORD dwSize = m_pData ? m_dwDataSize : 0;
        ar << dwSize;
        if (dwSize)
            ar.Write(m_pData, dwSize);
        return;
    }

    // The old block goes first, so an exception while reading leaves the object without one.
    FreeData();
    DWORD dwPal = 0;
    ar >> m_strName;
    ar >> dwPal;
    SetPixelAspect(dwPal == 1);
    ar >> m_Info.nSafeLeft >> m_Info.nSafeTop >> m_Info.nSafeWidth >> m_Info.nSafeHeight;
    DWORD dwSize = 0;
    ar >> dwSize;
    if (dwSize) {
        m_pData = ReadBlock(ar, dwSize).release();
        // Set only after the read succeeded, so the size never describes a block that isn't there.
        m_dwDataSize = dwSize;
    }
}
