// Export of the whole timeline through an export library that the editor loads by name only
// while the command runs: the two libraries of the export procedure table ("expasf.dll",
// "expqt.dll") and the encoder library ("qmwmenc.dll"). The library owns its dialogs, the
// encoding and the file; the editor hands it a parameter record, answers its picture and audio
// requests through the callbacks below, and keeps the board and the other programs of the
// suite out of the way meanwhile (busy flag set, no callback window).
#pragma once

#include <exporters.h>

#include <afxwin.h>

#include <functional>

class CMltAvi;

// What an export takes of the editor.
struct ExportSource {
    CMltAvi* pEngine = NULL;
    HWND hMainWnd = NULL;
    CString strProjectPath;  // the project's file; empty while it has none
    BOOL bPal = TRUE;
    BOOL bWide = FALSE;      // 16:9 editing
    // Stops a running playback or shuttle and waits until the engine is idle (re-seek on).
    std::function<void()> stopAndWait;
};

// Whether an export command can run: the library was found when the view was made, the Main AV
// track holds a clip, the timeline lasts at least a second, no capture runs or is armed and the
// title editor is closed.
BOOL CanExportTimeline(BOOL bLibraryPresent, CMltAvi* pEngine, BOOL bPal, BOOL bTitleEditorOpen);
// Whether the library can be found where the loader looks for it (the program folder, then
// the system folder).
BOOL IsExportLibraryPresent(LPCTSTR lpszLibrary);

// The export procedure interface; TRUE when the library wrote a file (which is then opened).
BOOL RunExportPlugin(const ExportSource& source, LPCTSTR lpszLibrary);
// The encoder interface.
void RunMpegEncoderPlugin(const ExportSource& source, LPCTSTR lpszLibrary);

// The callbacks, one export at a time, from the thread that called the library.
const BYTE* WINAPI ExportVideoCallback(DWORD dwFrame);
const BYTE* WINAPI ExportAudioCallback(DWORD dwStart, DWORD* pdwCount);
BOOL WINAPI EncoderVideoCallback(DWORD dwFrame, DWORD_PTR dwUnused1, DWORD_PTR dwUnused2, BYTE* pDest,
                                 DWORD_PTR dwUnused3);
DWORD WINAPI EncoderAudioCallback(DWORD dwStart, DWORD dwCount, BYTE* pDest);

namespace exporthost {

// The export source state for tests of the callbacks without a library: the engine's frames
// and audio from the start, for that many pairs in all; Release frees the buffers again.
BOOL PrepareSource(CMltAvi* pEngine, BOOL bPal, DWORD dwTotalSamples, BOOL bPictureBuffers);
void ReleaseSource();

constexpr DWORD kRingSamples = 49000;

}  // namespace exporthost
