/*
 * Builds expected archive bytes by hand and runs serialisable test classes through a CArchive over
 * a CMemFile. Store returns the bytes its body wrote, and Load lets its body read given bytes, so
 * both directions can be checked apart. The streams hold no field names: each load branch must
 * match its store branch in order and width.
 */
#include "fixtures.h"

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes Le16(WORD w)
{
    return {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8)};
}

// Lowest byte first: 672 is 0x2A0 and gives A0 02 00 00.
Bytes Le32(DWORD d)
{
    return {static_cast<BYTE>(d), static_cast<BYTE>(d >> 8), static_cast<BYTE>(d >> 16), static_cast<BYTE>(d >> 24)};
}

Bytes Store(const std::function<void(CArchive&)>& body)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        body(ar);
        // Flushes the buffer, so the length taken below covers everything.
        ar.Close();
    }
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

void Load(const Bytes& bytes, const std::function<void(CArchive&)>& body)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // The write left the position at the end, where nothing could be loaded.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    body(ar);
}

IMPLEMENT_SERIAL(CTestPoint, CObject, 1)
IMPLEMENT_SERIAL(CTestLabel, CObject, 2)
IMPLEMENT_SERIAL(CTestVersioned, CObject, VERSIONABLE_SCHEMA | 3)
IMPLEMENT_DYNCREATE(CTestCreatable, CObject)
IMPLEMENT_SERIAL(CTimeCode, CObject, 1)
IMPLEMENT_SERIAL(CIndexData, CObject, 2)

int CTestPoint::s_nLive = 0;
int CTestLabel::s_nLive = 0;

void CTestPoint::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_x << m_y;
    else
        ar >> m_x >> m_y;
}

void CTestLabel::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_text;
    else
        ar >> m_text;
}

void CTestVersioned::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_first << m_second;
        return;
    }
    m_loadedSchema = ar.GetObjectSchema();
    ar >> m_first;
    // Schema 1 data has no second value; reading one would eat the bytes that follow.
    if (m_loadedSchema >= 2)
        ar >> m_second;
}

void CTimeCode::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_hour << m_minute << m_second << m_frame;
    else
        ar >> m_hour >> m_minute >> m_second >> m_frame;
}

CIndexData::CIndexData()
{
    for (LONG& v : m_values)
        v = -1;
}

void CIndexData::Serialize(CArchive& ar)
{
    // Embedded objects are serialised directly, so no class information precedes their data.
    m_bits.Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_date << m_name;
        for (LONG v : m_values)
            ar << v;
        ar << m_dropFrame;
    } else {
        ar >> m_date >> m_name;
        for (LONG& v : m_values)
            ar >> v;
        ar >> m_dropFrame;
    }
    m_in.Serialize(ar);
    m_out.Serialize(ar);
    if (ar.IsStoring())
        ar << m_trailing;
    else
        ar >> m_trailing;
}
