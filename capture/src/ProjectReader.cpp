#include "ProjectReader.h"

#include "VideoParts.h"

#include <cstdint>
#include <utility>
#include <vector>

BOOL CProjectSink::StillExists(const CString& strPath)
{
    return ::GetFileAttributes(strPath) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// The file ended before a field, or a count claims more than the file holds.
struct ShortRead {};

class CFieldReader {
public:
    explicit CFieldReader(CFile& file) : m_File(file)
    {
        const ULONGLONG length = file.GetLength(), at = file.GetPosition();
        m_nLeft = length > at ? length - at : 0;
    }
    void Read(void* p, UINT n)
    {
        if (n > m_nLeft || m_File.Read(p, n) != n)
            throw ShortRead{};
        m_nLeft -= n;
    }
    DWORD Dword()
    {
        BYTE b[4];
        Read(b, 4);
        return DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
    }
    WORD Word()
    {
        BYTE b[2];
        Read(b, 2);
        return WORD(b[0] | b[1] << 8);
    }
    // A name: the archive's string prefix (a byte below 255, else a word below 0xFFFF, else a
    // double word) and its bytes.
    CString Name()
    {
        BYTE b;
        Read(&b, 1);
        DWORD n = b;
        if (n == 0xFF) {
            n = Word();
            if (n == 0xFFFF)
                n = Dword();
        }
        Need(n, 1);
        CString s;
        if (n > 0) {
            char* p = s.GetBuffer(static_cast<int>(n));
            Read(p, n);
            s.ReleaseBuffer(static_cast<int>(n));
        }
        return s;
    }
    // A count of records of at least nBytes each must fit in what is left.
    void Need(DWORD nCount, DWORD nBytes)
    {
        if (static_cast<ULONGLONG>(nCount) * nBytes > m_nLeft)
            throw ShortRead{};
    }

private:
    CFile& m_File;
    ULONGLONG m_nLeft;
};

struct Levels {
    int nStart = 0, nEnd = 0;
    std::vector<std::pair<LONG, int>> points;
};

Levels ReadLevels(CFieldReader& r)
{
    Levels l;
    const DWORD n = r.Dword();
    l.nStart = r.Word();
    l.nEnd = r.Word();
    r.Need(n, 6);
    l.points.reserve(n);
    for (DWORD i = 0; i < n; ++i) {
        const LONG frame = static_cast<LONG>(r.Dword());
        l.points.emplace_back(frame, static_cast<int>(r.Word()));
    }
    return l;
}

// The smallest clip records: name byte, in, out, [position], level count, two levels.
constexpr DWORD kMainClipBytes = 1 + 4 + 4 + 4 + 2 + 2;
constexpr DWORD kTrackClipBytes = kMainClipBytes + 4;

}  // namespace

ProjectResult ReadProjectFile(CFile& file, CProjectSink& sink, CDocument* pDocument)
{
    CFieldReader r(file);
    DWORD version = 0;
    try {
        version = r.Dword();
        if (version >= 624)
            return ProjectResult::versionError;
        r.Dword();  // the bin's item count: the bin is not read
        const DWORD nMain = r.Dword();
        if (nMain == 0)
            return ProjectResult::frameNotExist;
        if (version >= 259)
            sink.SetAudioRateCode(static_cast<int>(r.Dword()));
        if (version >= 517)
            r.Dword();  // the 16:9 flag
        r.Need(nMain, kMainClipBytes);

        int nAdded = 0;
        for (DWORD i = 0; i < nMain; ++i) {
            const CString name = r.Name();
            const LONG nIn = static_cast<LONG>(r.Dword()), nOut = static_cast<LONG>(r.Dword());
            BOOL bAdded;
            if (HasStillFrameName(name)) {
                const CString still = r.Name();
                // Stored in and out points a damaged file may put anywhere: the length in 64 bits.
                const long long nLength = static_cast<long long>(nOut) - nIn + 1;
                if (nLength < INT32_MIN || nLength > INT32_MAX)
                    return ProjectResult::frameNotExist;
                if (!sink.StillExists(still))
                    return ProjectResult::frameNotExist;
                bAdded = sink.AddStillClip(name, LONG(nLength), still);
            } else {
                bAdded = sink.AddClip(name, nIn, nOut);
            }
            const Levels l = ReadLevels(r);
            if (bAdded) {
                // The index counts the clips that were added: a clip left out takes no levels.
                sink.SetClipEdgeLevels(nAdded, l.nStart, l.nEnd);
                for (const auto& p : l.points)
                    sink.SetAudioLevelAtFrame(p.first, p.second);
                ++nAdded;
            }
        }

        const DWORD nIns = r.Dword();
        r.Need(nIns, kTrackClipBytes);
        nAdded = 0;
        for (DWORD i = 0; i < nIns; ++i) {
            const CString name = r.Name();
            const LONG nIn = static_cast<LONG>(r.Dword()), nOut = static_cast<LONG>(r.Dword());
            const LONG nPosition = static_cast<LONG>(r.Dword());
            BOOL bAdded;
            if (HasStillFrameName(name)) {
                const CString still = r.Name();
                // Stored in and out points a damaged file may put anywhere: the length in 64 bits.
                const long long nLength = static_cast<long long>(nOut) - nIn + 1;
                if (nLength < INT32_MIN || nLength > INT32_MAX)
                    return ProjectResult::frameNotExist;
                if (!sink.StillExists(still))
                    return ProjectResult::frameNotExist;
                bAdded = sink.AddInsStillClip(name, LONG(nLength), nPosition, still);
            } else {
                bAdded = sink.AddInsClip(name, nIn, nOut, nPosition);
            }
            const Levels l = ReadLevels(r);
            if (bAdded) {
                sink.SetInsClipEdgeLevels(nAdded, l.nStart, l.nEnd);
                for (const auto& p : l.points)
                    sink.SetInsAudioLevelAtFrame(p.first, p.second);
                ++nAdded;
            }
        }

        for (int track = 0; track < 2; ++track) {
            const DWORD nEx = r.Dword();
            r.Need(nEx, kTrackClipBytes);
            nAdded = 0;
            for (DWORD i = 0; i < nEx; ++i) {
                const CString name = r.Name();
                const LONG nIn = static_cast<LONG>(r.Dword()), nOut = static_cast<LONG>(r.Dword());
                const LONG nPosition = static_cast<LONG>(r.Dword());
                const BOOL bAdded = sink.AddExClip(track, name, nIn, nOut, nPosition);
                const Levels l = ReadLevels(r);
                if (bAdded) {
                    sink.SetExClipEdgeLevels(track, nAdded, l.nStart, l.nEnd);
                    for (const auto& p : l.points)
                        sink.SetExAudioLevelAtFrame(track, p.first, p.second);
                    ++nAdded;
                }
            }
        }
    } catch (const ShortRead&) {
        return ProjectResult::frameNotExist;
    }

    if (version >= 512) {
        // The effects section is an archive at the current place of the same file.
        CArchive ar(&file, CArchive::load, 4096);
        ar.m_pDocument = pDocument;
        try {
            sink.SerializeEffects(ar);
            ar.Close();
        } catch (CException* e) {
            e->Delete();
            ar.Abort();
            return ProjectResult::frameNotExist;
        }
    }
    return ProjectResult::ok;
}
