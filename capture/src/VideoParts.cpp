/*
 * Rules that work on their arguments alone: reading the command line and file names, converting
 * the key colour, working out picture and window sizes, reading the work lists, and exchanging
 * edit requests through the shared block. The block's number fields are read and written through
 * atomic references, while its paths are plain bytes. TakeRequestFile yields the request index,
 * and WritePointsBack accepts such an index to answer that request. The profile lists come through
 * reader functions that the caller passes in.
 */
#include "VideoParts.h"

#include <MediaUtil.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

namespace {

bool EndsWithNoCase(const CString& s, const char* tail)
{
    const int n = static_cast<int>(std::strlen(tail));
    return s.GetLength() >= n && s.Right(n).CompareNoCase(tail) == 0;
}

}  // namespace

CStartSwitches ParseStartSwitches(LPCTSTR lpszCommandLine)
{
    CStartSwitches s;
    if (lpszCommandLine == NULL)
        return s;
    // Only the first four characters are compared. "/335 120" gives frame 120, "/335 " gives 0
    // because the loop finds no digit, and "/335" alone returns early with the frame still -1.
    if (std::strncmp(lpszCommandLine, "/335", 4) == 0) {
        s.bEditRequest = TRUE;
        if (lpszCommandLine[4] == '\0')
            return s;
        // The fifth character separates the frame from the switch, whatever it is.
        long long frame = 0;
        for (const char* p = lpszCommandLine + 5; *p != '\0'; ++p) {
            if (*p < '0' || *p > '9') {
                frame = -1;
                break;
            }
            frame = frame * 10 + (*p - '0');
            // Testing after each digit keeps the value within 2^31 - 1 before the next
            // multiplication, so the 64-bit sum cannot overflow however many digits follow.
            if (frame > INT_MAX) {
                frame = -1;
                break;
            }
        }
        s.nSourceFrame = static_cast<LONG>(frame);
    } else if (std::strncmp(lpszCommandLine, "/345", 4) == 0) {
        s.bSmartPlayback = TRUE;
    }
    return s;
}

BOOL IsVideoOrProjectName(LPCTSTR lpszName)
{
    CString name(lpszName != NULL ? lpszName : "");
    // A bare ".avi" has exactly four characters and is refused: something must stand before the
    // extension.
    return name.GetLength() > 4 && (EndsWithNoCase(name, ".avi") || EndsWithNoCase(name, ".tsm"));
}

BOOL IsProjectName(LPCTSTR lpszName)
{
    CString name(lpszName != NULL ? lpszName : "");
    return name.GetLength() >= 5 && EndsWithNoCase(name, "tsm");
}

int GetMediaKind(LPCTSTR lpszName)
{
    CString name(lpszName != NULL ? lpszName : "");
    if (name.GetLength() <= 4)
        return 0;
    if (EndsWithNoCase(name, "wav"))
        return 1;
    if (EndsWithNoCase(name, "bmp"))
        return 2;
    if (EndsWithNoCase(name, "clr"))
        return 3;
    return 0;
}

BOOL HasStillFrameName(LPCTSTR lpszName)
{
    // The still image and colour kinds of the editor's media table, by extension.
    static const char* const kStill[] = {"BMP", "DIB",  "JPG", "FPX",  "TIF",  "TGA", "TARGA", "PSD", "RLE",  "JPEG",
                                         "JFIF", "PNTG", "PNT", "MAC",  "PNG",  "PIC", "PCT",   "PICT", "QTIF", "QTI",
                                         "SGI",  "RGB",  "VDA", "ICB",  "VST",  "TIFF", "GIF",  "CLR"};
    CString name(lpszName != NULL ? lpszName : "");
    // The last dot counts, so "a.bmp.avi" is judged by "avi" alone. The whole extension is
    // compared, which keeps "TIF" and "TIFF" separate entries.
    const int dot = name.ReverseFind('.');
    if (dot < 0)
        return FALSE;
    const CString ext = name.Mid(dot + 1);
    for (const char* e : kStill)
        if (ext.CompareNoCase(e) == 0)
            return TRUE;
    return FALSE;
}

BOOL KeyColorForDisplay(COLORREF key, const DDINFORMATION& info, const PALETTEENTRY* pPalette, int nEntries,
                        DWORD* pValue)
{
    const DWORD r = GetRValue(key), g = GetGValue(key), b = GetBValue(key);
    switch (info.dwBitsPerPixel) {
    case 0:
        return FALSE;
    case 8:
        if (pPalette == NULL)
            return FALSE;
        // Only an exact match counts, and the lowest index wins when the palette holds the colour
        // twice. The limit of 256 holds even if nEntries is larger.
        for (int i = 0; i < nEntries && i < 256; ++i)
            if (pPalette[i].peRed == r && pPalette[i].peGreen == g && pPalette[i].peBlue == b) {
                *pValue = static_cast<DWORD>(i);
                return TRUE;
            }
        return FALSE;
    case 15:
    case 16:
        // The masks choose the layout, not the depth. RGB(255, 128, 15) becomes 0x7E01 with five
        // bits for each colour and 0xFC01 with six for green; other masks fall back to the key
        // value the display information carries.
        if (info.dwRedMask == 0x7C00 && info.dwGreenMask == 0x03E0 && info.dwBlueMask == 0x001F)
            *pValue = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        else if (info.dwRedMask == 0xF800 && info.dwGreenMask == 0x07E0 && info.dwBlueMask == 0x001F)
            *pValue = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        else
            *pValue = info.dwKeyColor;
        return TRUE;
    // COLORREF keeps red in its low byte, but here red goes to bits 16 to 23 and blue to the low
    // byte, so RGB(0, 0, 15) becomes 15.
    case 24:
    case 32:
        *pValue = (r << 16) | (g << 8) | b;
        return TRUE;
    default:
        *pValue = info.dwKeyColor;
        return TRUE;
    }
}

COLORREF KeyColorFromProbe(COLORREF probe)
{
    // The two levels differ once cut to five bits: 16 >> 3 is 2, but 15 >> 3 is 1.
    return probe == RGB(0, 0, 16) ? RGB(0, 0, 15) : probe;
}

CRect GetVideoRect(int nWidth, int nHeight, BOOL bPal, BOOL bWide, BOOL bSquarePixel, CSize* pSize)
{
    int aw, ah;
    if (bWide) {
        aw = bPal ? 1024 : 856;
        ah = bPal ? 576 : 480;
    } else if (bPal) {
        aw = 720;
        ah = bSquarePixel ? 540 : 576;
    } else {
        aw = bSquarePixel ? 640 : 720;
        ah = 480;
    }
    // The smaller scale decides, so the picture never exceeds the area. An area of 720 x 800 with
    // PAL 720 x 576 has scales 1 and 1.39: the picture stays 720 x 576 and starts at y = (800 -
    // 576) / 2 = 112.
    const double sx = static_cast<double>(nWidth) / aw, sy = static_cast<double>(nHeight) / ah;
    int w, h;
    if (sy > sx) {
        w = nWidth;
        h = static_cast<int>(ah * sx);
    } else {
        w = static_cast<int>(aw * sy);
        h = nHeight;
    }
    if (pSize != NULL)
        *pSize = CSize(w, h);
    const int x = (nWidth - w) / 2, y = (nHeight - h) / 2;
    return CRect(x, y, x + w, y + h);
}

CSize OriginalClientSize(BOOL bWide, BOOL bInfoDisplay, BOOL bSquarePixel, BOOL bPal, int* pTop)
{
    *pTop = -1;
    const int lines = bPal ? 576 : 480;
    if (bWide)
        return bInfoDisplay ? CSize(554, 504) : (bPal ? CSize(1024, 576) : CSize(856, 480));
    if (!bInfoDisplay)
        return bSquarePixel ? (bPal ? CSize(720, 540) : CSize(640, 480)) : CSize(720, lines);
    *pTop = bSquarePixel ? 5 : 20;
    return bSquarePixel ? CSize(554, 606) : CSize(554, 561);
}

BOOL TakeRequestFile(const SharedStateBlock& block, int* pIndex, CString* pFile)
{
    // atomic_ref needs an object that is not const, hence the cast; the word is only loaded.
    const int32_t index = std::atomic_ref<int32_t>(const_cast<int32_t&>(block.lastRequest)).load();
    if (index < 0 || index >= sharedstate::kEditRequests)
        return FALSE;
    // A path may fill the field without a terminator, so strnlen stops the length at kPathBytes.
    const char* file = block.requests[index].file;
    *pIndex = index;
    *pFile = CString(file, static_cast<int>(strnlen(file, sharedstate::kPathBytes)));
    return TRUE;
}

std::vector<CListClip> ReadMultiAviList(const ProfileStringReader& text, const ProfileIntReader& number)
{
    std::vector<CListClip> clips;
    for (int i = 0; i < kListSlots; ++i) {
        CString key;
        key.Format("File%d", i);
        CListClip clip;
        clip.strPath = text("MPF", key);
        // An empty slot is passed over rather than ending the list, so later entries still count.
        if (clip.strPath.IsEmpty())
            continue;
        clip.nIn = number("MPF", key + "_in", -1);
        clip.nOut = number("MPF", key + "_out", -1);
        clips.push_back(clip);
    }
    return clips;
}

std::vector<CBatchRange> ReadBatchList(const ProfileIntReader& number)
{
    std::vector<CBatchRange> ranges;
    for (int i = 0; i < kListSlots; ++i) {
        CString in, out;
        in.Format("Cap%d_in", i);
        out.Format("Cap%d_out", i);
        const LONG nIn = number("Bach Capture", in, -1);
        const LONG nOut = number("Bach Capture", out, -1);
        // -1 doubles as the default for a missing key, so a range with either end at -1 is
        // dropped.
        if (nIn != -1 && nOut != -1)
            ranges.push_back({nIn, nOut});
    }
    return ranges;
}

PointsSent WritePointsBack(SharedStateBlock& block, int nRequest, uint32_t nThisWindow, LPCTSTR lpszPath, LONG nIn,
                           LONG nOut, uint32_t* pTarget)
{
    // An index outside the table, such as -1, goes straight on to the loose clip.
    if (nRequest >= 0 && nRequest < sharedstate::kEditRequests) {
        EditRequest& request = block.requests[nRequest];
        if (static_cast<uint32_t>(std::atomic_ref<int32_t>(request.state).load()) == nThisWindow) {
            std::atomic_ref<int32_t>(request.in).store(nIn);
            std::atomic_ref<int32_t>(request.out).store(nOut);
            // Stored after both points, so a reader that atomically loads 1 from done also sees
            // the new in and out.
            std::atomic_ref<int32_t>(request.done).store(1);
            *pTarget = std::atomic_ref<uint32_t>(request.owner).load();
            return PointsSent::kToRequest;
        }
    }
    // A path cut to its field would name another file, or none.
    const size_t length = lpszPath != NULL ? std::strlen(lpszPath) : 0;
    // The field needs room for the terminator, so a length equal to kPathBytes is already too
    // long. *pTarget is not set on this return; check the result before using it.
    if (length >= sharedstate::kPathBytes)
        return PointsSent::kPathTooLong;
    // Clearing the whole field removes the tail of a longer earlier path and supplies the
    // terminator for the copy below.
    std::memset(block.returnedPath, 0, sizeof block.returnedPath);
    if (length > 0)
        std::memcpy(block.returnedPath, lpszPath, length);
    std::atomic_ref<int32_t>(block.returnedIn).store(nIn);
    std::atomic_ref<int32_t>(block.returnedOut).store(nOut);
    // The sender goes in last, once the path and both points are in place.
    std::atomic_ref<uint32_t>(block.returnedSender).store(nThisWindow);
    *pTarget = std::atomic_ref<uint32_t>(block.editorWindow).load();
    return PointsSent::kLooseClip;
}

// The smart playback data takes precedence over the document. The folder is joined to the file
// name as it is, so it must end with its own separator.
CString EditorArgument(BOOL bSmartPlayback, LPCTSTR lpszTempFolder, LPCTSTR lpszDocument)
{
    // Quoted, so that a folder or a name with blanks stays one argument.
    if (bSmartPlayback)
        return "\"" + CString(lpszTempFolder) + "msp.tsm\"";
    if (lpszDocument != NULL && IsProjectName(lpszDocument))
        return "\"" + CString(lpszDocument) + "\"";
    return "";
}

BOOL IsEditorProgram(LPCTSTR lpszProgram)
{
    if (lpszProgram == NULL)
        return FALSE;
    const CString program(lpszProgram);
    // With no separator both searches give -1, and Mid(0) then takes the whole name.
    const int slash = std::max(program.ReverseFind('\\'), program.ReverseFind('/'));
    return program.Mid(slash + 1).CompareNoCase("zunedit.exe") == 0;
}
