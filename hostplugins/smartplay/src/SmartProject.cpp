// "msp.tsm": the smart playback project, an early project file (version 256) with the main track
// and the first Ex Audio track, as the capture program and the editor read it.
#include "SmartPlay.h"

namespace {

// Appends the value low byte first, whatever the machine's own order: 256 becomes 00 01 00 00. The
// cast to unsigned makes the shift plain for negative values too.
void Put32(std::vector<BYTE>& out, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(static_cast<uint32_t>(value) >> (8 * i)));
}

void Put16(std::vector<BYTE>& out, int16_t value)
{
    out.push_back(static_cast<BYTE>(value & 0xFF));
    out.push_back(static_cast<BYTE>(static_cast<uint16_t>(value) >> 8));
}

void PutPath(std::vector<BYTE>& out, const CString& path)
{
    // One length byte, then the text without a terminating zero. AddFile lets no path over
    // kMaxClipPath into the timeline, so the cast loses nothing.
    const auto length = static_cast<size_t>(path.GetLength());
    out.push_back(static_cast<BYTE>(length));
    const char* text = path;
    out.insert(out.end(), text, text + length);
}

}  // namespace

// The fields have no tags, so their order is the format. An empty timeline gives nine 32-bit
// words, 36 bytes; a main clip adds 1 + path + 16 bytes and an audio clip 1 + path + 20, the extra
// word being its position.
std::vector<BYTE> CSmartPlayApp::BuildSmartPlaybackProject() const
{
    const CMltAvi& timeline = *m_Timeline;
    std::vector<BYTE> out;
    Put32(out, 256);  // format version
    Put32(out, 0);    // bin items
    const int nClips = timeline.GetClipCount();
    Put32(out, nClips);
    for (int i = 0; i < nClips; ++i) {
        CString path;
        LONG nIn = 0, nOut = 0;
        timeline.GetClipInfo(i, &path, &nIn, &nOut, nullptr);
        int nStart = 100, nEnd = 100;
        timeline.GetClipEdgeLevels(i, &nStart, &nEnd);
        PutPath(out, path);
        Put32(out, nIn);
        Put32(out, nOut);
        Put32(out, 0);  // level points
        // These are 0 and 0 for a clip added as silent video.
        Put16(out, static_cast<int16_t>(nStart));
        Put16(out, static_cast<int16_t>(nEnd));
    }
    Put32(out, 0);  // insert track
    const int nAudio = timeline.GetExClipCount(0);
    Put32(out, nAudio);
    for (int i = 0; i < nAudio; ++i) {
        CString path;
        LONG nIn = 0, nOut = 0, nPosition = 0;
        timeline.GetExClipInfo(0, i, &path, &nIn, &nOut, &nPosition, nullptr);
        PutPath(out, path);
        Put32(out, nIn);
        Put32(out, nOut);
        Put32(out, nPosition);
        Put32(out, 0);  // level points
        // Audio clips are written with fixed edge levels; AddFile sets none for them.
        Put16(out, 100);
        Put16(out, 100);
    }
    Put32(out, 0);  // second Ex Audio track
    Put32(out, 0);  // timeline origin
    Put32(out, 1);  // time scale
    Put32(out, 0);  // cursor frame
    return out;
}

void CSmartPlayApp::WriteSmartPlaybackProject() const
{
    char folder[MAX_PATH];
    DWORD n = GetTempPathA(sizeof folder, folder);
    // A result as large as the buffer or larger means that the path did not fit, and no file is
    // written.
    if (n == 0 || n >= sizeof folder)
        return;
    CString path = CString(folder) + "msp.tsm";
    std::vector<BYTE> bytes = BuildSmartPlaybackProject();
    // Replaces the project of an earlier Prepare and shares the file with nobody while it is open.
    // On failure the method just returns, and Prepare still empties the timeline.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}
