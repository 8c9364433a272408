// Small serialisable classes for the archive tests, and helpers that run an archive over a
// memory file.
#pragma once

#include <afxwin.h>

#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<BYTE>;

// Bytes from a list of byte values and text pieces.
Bytes operator+(Bytes a, const Bytes& b);
Bytes Text(const std::string& s);
Bytes Le16(WORD w);
Bytes Le32(DWORD d);

// The m_cause of the exception of class E that body throws (the exception is deleted), or -1
// when it throws none.
template <class E>
int CauseOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (E* e) {
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

// TRUE when body throws an exception of class E (which is then deleted).
template <class E>
bool Throws(const std::function<void()>& body)
{
    try {
        body();
    } catch (E* e) {
        e->Delete();
        return true;
    }
    return false;
}

// What an archive stores, and an archive that loads the given bytes.
Bytes Store(const std::function<void(CArchive&)>& body);
void Load(const Bytes& bytes, const std::function<void(CArchive&)>& body);

// A point: two LONGs, schema 1.
class CTestPoint : public CObject {
    DECLARE_SERIAL(CTestPoint)
public:
    CTestPoint() { ++s_nLive; }
    CTestPoint(LONG x, LONG y) : m_x(x), m_y(y) { ++s_nLive; }
    ~CTestPoint() override { --s_nLive; }
    void Serialize(CArchive& ar) override;

    LONG m_x = 0;
    LONG m_y = 0;
    static int s_nLive;
};

// A label: one string, schema 2.
class CTestLabel : public CObject {
    DECLARE_SERIAL(CTestLabel)
public:
    CTestLabel() { ++s_nLive; }
    explicit CTestLabel(LPCTSTR text) : m_text(text) { ++s_nLive; }
    ~CTestLabel() override { --s_nLive; }
    void Serialize(CArchive& ar) override;

    CString m_text;
    static int s_nLive;
};

// A class that reads older forms: versionable schema 3; schema 1 had no second value.
class CTestVersioned : public CObject {
    DECLARE_SERIAL(CTestVersioned)
public:
    void Serialize(CArchive& ar) override;

    DWORD m_first = 0;
    DWORD m_second = 0;
    UINT m_loadedSchema = 0;
};

// Creatable but not serialisable.
class CTestCreatable : public CObject {
    DECLARE_DYNCREATE(CTestCreatable)
};

// The engine's timecode value: hour, minute, second, frame as WORDs, schema 1.
class CTimeCode : public CObject {
    DECLARE_SERIAL(CTimeCode)
public:
    void Serialize(CArchive& ar) override;
    WORD GetHour() const { return m_hour; }
    WORD GetMinute() const { return m_minute; }
    WORD GetSecond() const { return m_second; }
    WORD GetFrame() const { return m_frame; }

    WORD m_hour = 0;
    WORD m_minute = 0;
    WORD m_second = 0;
    WORD m_frame = 0;
};

// Thumbnail bits: a byte array.
class CImageBits : public CCmdTarget {
public:
    void Serialize(CArchive& ar) override { m_bits.Serialize(ar); }
    CByteArray m_bits;
};

// One scene of an index list, schema 2.
class CIndexData : public CObject {
    DECLARE_SERIAL(CIndexData)
public:
    CIndexData();
    void Serialize(CArchive& ar) override;

    CTimeCode m_in;
    CTimeCode m_out;
    CTime m_date;
    CString m_name;
    LONG m_values[5];
    LONG m_dropFrame = -1;
    CImageBits m_bits;
    LONG m_trailing = 0;
};
