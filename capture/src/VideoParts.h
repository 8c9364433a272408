// Zun Video's rules that need no window: the start switches of its command line, file names,
// the overlay's key colour and picture rectangle, the window sizes and the requests it takes.
#pragma once

#include <afxwin.h>

#include <SharedStateBlock.h>

#include <kvtxdd.h>

#include <functional>
#include <vector>

// What the command line asks of the start.
struct CStartSwitches {
    BOOL bEditRequest = FALSE;  // "/335": edit a clip for the editor
    LONG nSourceFrame = -1;     // the frame after "/335"; -1 when none or not a number
    BOOL bSmartPlayback = FALSE;  // "/345": play the smart playback data
};

// "/335" (with the frame after its separator) or "/345" at the start of the raw command line.
// After the separator only decimal digits make a frame (none: 0); any other character, or a
// value beyond 2^31 - 1, gives -1, so that no garbage frame is ever gone to.
CStartSwitches ParseStartSwitches(LPCTSTR lpszCommandLine);

// Whether a name may be opened: longer than 4 characters and ending in ".avi" or ".tsm" in any
// case.
BOOL IsVideoOrProjectName(LPCTSTR lpszName);
// Whether a name of five or more characters ends in "tsm" in any case (a project).
BOOL IsProjectName(LPCTSTR lpszName);

// The clip kind of a project's name by its last three letters: 1 "wav", 2 "bmp", 3 "clr", else 0.
int GetMediaKind(LPCTSTR lpszName);
// Whether the editor writes a still frame file name after the clip: every still image kind of
// its media table, and colour clips.
BOOL HasStillFrameName(LPCTSTR lpszName);

// The key colour in the display's pixel format of the overlay information. 8 bits: the index
// of the palette entry of that colour (none: FALSE). Depth 0 fails.
BOOL KeyColorForDisplay(COLORREF key, const DDINFORMATION& info, const PALETTEENTRY* pPalette, int nEntries,
                        DWORD* pValue);
// The colour that the display shows for a pure blue probe: level 16 is taken as 15.
COLORREF KeyColorFromProbe(COLORREF probe);

// The picture's rectangle in an area of W x H: the aspect size by standard, 16:9 and square
// pixels, fitted and centred. The optional size is the picture at the area's origin.
CRect GetVideoRect(int nWidth, int nHeight, BOOL bPal, BOOL bWide, BOOL bSquarePixel, CSize* pSize = NULL);

// The client size of "Return screen to original size"; *pTop is the window's new top, -1 to
// keep it.
CSize OriginalClientSize(BOOL bWide, BOOL bInfoDisplay, BOOL bSquarePixel, BOOL bPal, int* pTop);

// The edit request a start with "/335" takes: the index in the block must be one of the
// requests (0..15), and the file is cut at its field. FALSE: no request is taken.
BOOL TakeRequestFile(const SharedStateBlock& block, int* pIndex, CString* pFile);


// The work lists of the program's profile: slots 0 to 254 in order, gaps skipped.
struct CListClip {
    CString strPath;
    LONG nIn = -1;
    LONG nOut = -1;
};
struct CBatchRange {
    LONG nIn;
    LONG nOut;
};
using ProfileStringReader = std::function<CString(LPCTSTR lpszSection, LPCTSTR lpszKey)>;
using ProfileIntReader = std::function<int(LPCTSTR lpszSection, LPCTSTR lpszKey, int nDefault)>;
inline constexpr int kListSlots = 255;
// "MPF": the clips whose "File%d" is not empty, with their in and out frames (-1: none).
std::vector<CListClip> ReadMultiAviList(const ProfileStringReader& text, const ProfileIntReader& number);
// "Bach Capture": the ranges whose "Cap%d_in" and "Cap%d_out" are both there.
std::vector<CBatchRange> ReadBatchList(const ProfileIntReader& number);

// What sending the points back did.
enum class PointsSent {
    kToRequest,   // into the edit request this program still holds
    kLooseClip,   // as the clip sent back, for the editor's bin
    kPathTooLong, // the path does not fit its field: nothing was written
};
// Writes the points for the editor: into the held request (done := 1) when its state word still
// names this window, else as a loose clip from this window. *pTarget is the window to tell: the
// request's owner, or the editor's main window.
PointsSent WritePointsBack(SharedStateBlock& block, int nRequest, uint32_t nThisWindow, LPCTSTR lpszPath, LONG nIn,
                           LONG nOut, uint32_t* pTarget);

// The argument for the editor: the smart playback data in the temporary folder, else a project
// document, each in double quotes; empty when there is none.
CString EditorArgument(BOOL bSmartPlayback, LPCTSTR lpszTempFolder, LPCTSTR lpszDocument);

// Whether a program file (as GetWindowModuleFileName gives it) is the editor's program.
BOOL IsEditorProgram(LPCTSTR lpszProgram);
