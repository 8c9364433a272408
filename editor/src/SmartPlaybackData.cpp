// The smart playback data file: a version and bin count the editor passes over, then four clip
// lists. A list is a count and its records; a record is a name length byte, the name, in and
// out, a timeline position (all lists but Main AV), a level point count, the start and end
// levels and the level points (frame and level each).
#include "SmartPlaybackData.h"

#include <cstring>

namespace {

class Reader {
public:
    Reader(const BYTE* p, size_t n) : m_p(p), m_n(n) {}
    bool Skip(size_t n)
    {
        if (n > m_n - m_at)
            return false;
        m_at += n;
        return true;
    }
    bool Dword(DWORD* pValue)
    {
        if (4 > m_n - m_at)
            return false;
        std::memcpy(pValue, m_p + m_at, 4);
        m_at += 4;
        return true;
    }
    bool Byte(BYTE* pValue)
    {
        if (m_at >= m_n)
            return false;
        *pValue = m_p[m_at++];
        return true;
    }
    bool Text(size_t n, CString* pText)
    {
        if (n > m_n - m_at)
            return false;
        *pText = CString(reinterpret_cast<const char*>(m_p + m_at), static_cast<int>(n));
        m_at += n;
        return true;
    }

private:
    const BYTE* m_p;
    size_t m_n;
    size_t m_at = 0;
};

constexpr size_t kLevelPointBytes = 6;

// One list; false when the data ended inside it.
bool ReadList(Reader& r, bool bPosition, std::vector<SmartPlaybackClip>& clips)
{
    DWORD count = 0;
    if (!r.Dword(&count))
        return false;
    for (DWORD i = 0; i < count; ++i) {
        SmartPlaybackClip clip;
        BYTE length = 0;
        DWORD in = 0, out = 0, points = 0;
        if (!r.Byte(&length) || !r.Text(length, &clip.strPath) || !r.Dword(&in) || !r.Dword(&out))
            return false;
        if ((bPosition && !r.Skip(4)) || !r.Dword(&points) || !r.Skip(4))
            return false;
        // The level points are passed over; a count larger than the data left ends the list.
        if (points > SIZE_MAX / kLevelPointBytes || !r.Skip(points * kLevelPointBytes))
            return false;
        clip.nIn = static_cast<LONG>(in);
        clip.nOut = static_cast<LONG>(out);
        clips.push_back(clip);
    }
    return true;
}

}  // namespace

std::vector<SmartPlaybackClip> ParseSmartPlaybackData(const BYTE* pData, size_t nSize)
{
    std::vector<SmartPlaybackClip> clips;
    Reader r(pData, nSize);
    if (!r.Skip(8))
        return clips;
    const bool positions[] = {false, true, true, true};
    for (bool position : positions)
        if (!ReadList(r, position, clips))
            break;
    return clips;
}

BOOL ReadSmartPlaybackFile(LPCTSTR lpszPath, std::vector<SmartPlaybackClip>& clips)
{
    clips.clear();
    HANDLE h = ::CreateFile(lpszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    // The plug-in writes a few hundred bytes a clip; more than this is not its file.
    constexpr DWORD kLargest = 16 * 1024 * 1024;
    const DWORD size = ::GetFileSize(h, NULL);
    std::vector<BYTE> data;
    if (size != INVALID_FILE_SIZE && size <= kLargest) {
        data.resize(size);
        DWORD read = 0;
        if (!::ReadFile(h, data.data(), size, &read, NULL))
            read = 0;
        data.resize(read);
    }
    ::CloseHandle(h);
    clips = ParseSmartPlaybackData(data.data(), data.size());
    return TRUE;
}

CString GetSmartPlaybackFileName()
{
    char folder[MAX_PATH] = "";
    const DWORD n = ::GetTempPath(sizeof folder, folder);
    CString path = n > 0 && n < sizeof folder ? folder : "";
    if (!path.IsEmpty() && path.Right(1) != "\\")
        path += "\\";
    return path + "msp.tsm";
}
