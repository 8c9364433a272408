// The bin's names, its section of the project file and the tile arithmetic: the parts of the
// panel that need no window.
#include "ThumbnailPnl.h"

#include "MediaFiles.h"

#include <shellapi.h>
#include <win32/stringapiset.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char kMissingMedia[] = "プロジェクトで指定されたメディアファイルの一部が見つかりません。\n"
                             "これらのファイルを無視して読み込みを続けます。";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // The low four bits of a letter give its place in the alphabet in either case: 'A' (0x41) is 1
    // + 9 = 10 and 'f' (0x66) is 6 + 9 = 15.
    if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
        return (c & 15) + 9;
    return -1;
}

// The system's text for an error code.
CString SystemErrorText(DWORD nError)
{
    char text[512] = "";
    if (::FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, nError, 0, text,
                        sizeof text, NULL) == 0)
        std::snprintf(text, sizeof text, "Error %lu", static_cast<unsigned long>(nError));
    return text;
}

// One UTF-8 code point from p, advancing it; 0 at the end or for a broken sequence's byte.
unsigned NextCodePoint(const unsigned char*& p)
{
    const unsigned c = *p++;
    if (c < 0x80)
        return c;
    // The lead byte tells how many bytes follow. E3 81 82 has two to come: 3, then 3 << 6 | 1 =
    // 0xC1, then 0xC1 << 6 | 2 = 0x3042. A stray byte of 0x80 to 0xBF has none and is used up as
    // 0.
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    unsigned cp = more == 3 ? (c & 7) : more == 2 ? (c & 15) : (c & 31);
    if (more == 0)
        return 0;
    for (; more > 0; --more) {
        // The byte that breaks the sequence is not passed over, so a terminating zero after a
        // cut-off sequence still ends the caller's loop.
        if ((*p & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    return cp;
}

}  // namespace

void CThumbnailPnl::MakeColorClipName(CString& strName, int nCount, const COLORREF* pColors, int nDirection)
{
    // Unused slots are written too, since ParseColorClipName wants 39 characters. Colours
    // 0x000000FF and 0x00FF0000 with direction 1 give 021000000FF00FF0000, sixteen zeros and .clr.
    DWORD c[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < nCount; ++i)
        c[i] = pColors[i];
    strName.Format("%02d%01d%08X%08X%08X%08X.clr", nCount, nDirection, static_cast<unsigned>(c[0]),
                   static_cast<unsigned>(c[1]), static_cast<unsigned>(c[2]), static_cast<unsigned>(c[3]));
}

BOOL CThumbnailPnl::ParseColorClipName(LPCTSTR lpszName, CStillColor* pItem)
{
    if (lpszName == NULL || std::strlen(lpszName) != 39)
        return FALSE;
    const char* p = lpszName;
    if (CString(p + 35).CompareNoCase(".clr") != 0)
        return FALSE;
    for (int i = 0; i < 3; ++i)
        if (p[i] < '0' || p[i] > '9')
            return FALSE;
    const int count = (p[0] - '0') * 10 + (p[1] - '0');
    const int direction = p[2] - '0';
    if (count < 1 || count > 4 || direction > 7)
        return FALSE;
    // Collected apart from the item, since a bad digit in the last colour can still end the parse.
    COLORREF colours[4];
    for (int i = 0; i < 4; ++i) {
        DWORD v = 0;
        for (int k = 0; k < 8; ++k) {
            // Colour i starts at 3 + i * 8, so the third (i = 2) is read from characters 19 to 26,
            // highest digit first.
            const int d = HexValue(p[3 + i * 8 + k]);
            if (d < 0)
                return FALSE;
            v = (v << 4) | static_cast<DWORD>(d);
        }
        colours[i] = v;
    }
    pItem->m_nColorCount = count;
    pItem->m_nDirection = direction;
    for (int i = 0; i < 4; ++i)
        pItem->m_Colors[i] = colours[i];
    return TRUE;
}

void CThumbnailPnl::StoreBinItems(CArchive& ar, const std::vector<CThumAvi*>& items)
{
    // LoadBinItems reads the fields in this same order, so the two must change together. No count
    // is written here; the reader is given one.
    for (const CThumAvi* p : items)
        ar << p->m_strName << p->m_strPath << p->m_nIn << p->m_nOut << p->m_nAudioRate << p->m_nAudioBits;
}

BOOL CThumbnailPnl::LoadBinItems(CArchive& ar, DWORD nCount, std::vector<CThumAvi*>& items,
                                 const BinReadHooks& hooks)
{
    BOOL bNoticeShown = FALSE;
    auto missing = [&]() {
        if (!bNoticeShown && hooks.notify)
            hooks.notify(kMissingMedia, MB_OK | MB_ICONINFORMATION);
        bNoticeShown = TRUE;
    };
    for (DWORD n = 0; n < nCount; ++n) {
        CString name;
        ar >> name;
        if (name.IsEmpty())
            return FALSE;
        if (MediaKindOf(name) == 3) {
            CStillColor* pItem = new CStillColor;
            pItem->m_strName = name;
            // The whole record is read before the name is judged, so that a dropped one leaves the
            // archive at the next record.
            ar >> pItem->m_strPath >> pItem->m_nIn >> pItem->m_nOut >> pItem->m_nAudioRate >> pItem->m_nAudioBits;
            // The look comes from the name; a name that does not hold one drops the record.
            if (!ParseColorClipName(name, pItem)) {
                delete pItem;
                missing();
                continue;
            }
            items.push_back(pItem);
            continue;
        }
        CThumAvi* pItem = new CThumAvi;
        pItem->m_strName = name;
        CString path;
        ar >> path;
        if (hooks.relink)
            hooks.relink(path);
        pItem->SetPath(path);
        ar >> pItem->m_nIn >> pItem->m_nOut >> pItem->m_nAudioRate >> pItem->m_nAudioBits;
        // Access 0 asks for neither reading nor writing; the open only tests that the file is
        // there.
        HANDLE h = ::CreateFile(pItem->m_strPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0,
                                NULL);
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
            items.push_back(pItem);
            continue;
        }
        // Taken before the delete, whose own calls could change the last error.
        const DWORD error = ::GetLastError();
        delete pItem;
        // Only this code shares the notice shown once; other errors, a missing folder among them,
        // show the system's text for each record.
        if (error == ERROR_FILE_NOT_FOUND)
            missing();
        else if (hooks.notify)
            hooks.notify(SystemErrorText(error), MB_OK | MB_ICONINFORMATION);
    }
    return TRUE;
}

BinLayout CThumbnailPnl::ComputeLayout(int nClientWidth, int nClientHeight, int nScrollWidth, int nCellWidth,
                                       int nCellHeight, int nImageHeight, int nItems)
{
    BinLayout l;
    // With cells 143 wide, 540 usable pixels hold 3 columns with 111 over; that exceeds (143 / 4)
    // * 3 = 105, so a fourth counts. At 484 only 55 are over and 3 remain.
    const int u = nClientWidth - nScrollWidth;
    l.nColumns = u / nCellWidth;
    // A column counts when more than three quarters of it show.
    if (nCellWidth < u && u % nCellWidth > (nCellWidth / 4) * 3)
        ++l.nColumns;
    if (l.nColumns < 1)
        l.nColumns = 1;
    // Adding the image height counts a partly shown row. With a cell of 139 and an image of 96, 43
    // pixels are enough: a height of 321 gives 417 / 139 = 3 rows, 320 gives 2.
    l.nVisibleRows = (nClientHeight + nImageHeight) / nCellHeight;
    if (l.nVisibleRows < 1)
        l.nVisibleRows = 1;
    const int needed = (nItems + l.nColumns - 1) / l.nColumns;
    // The last row counted as visible may be cut off, so scrolling goes one row further: 5 rows
    // needed and 3 visible give 3, not 2.
    if (needed > l.nVisibleRows)
        l.nLastRow = needed - l.nVisibleRows + 1;
    else if (needed == l.nVisibleRows)
        l.nLastRow = 1;
    else
        l.nLastRow = 0;
    return l;
}

int CThumbnailPnl::ScrolledFirstRow(int nCode, int nFirstRow, int nLastRow, int nVisibleRows, int nTrackPos)
{
    int row = nFirstRow;
    switch (nCode) {
    case SB_LINEUP: row = nFirstRow - 1; break;
    case SB_LINEDOWN: row = nFirstRow + 1; break;
    case SB_PAGEUP: row = nFirstRow - nVisibleRows; break;
    case SB_PAGEDOWN: row = nFirstRow + nVisibleRows; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: row = nTrackPos; break;
    case SB_TOP: row = 0; break;
    case SB_BOTTOM: row = nLastRow; break;
    default: break;
    }
    // The upper bound comes first, so 0 wins should the last row be negative. Page up from row 1
    // with 3 visible gives -2, then 0.
    if (row > nLastRow)
        row = nLastRow;
    if (row < 0)
        row = 0;
    return row;
}

void CThumbnailPnl::MoveItem(std::vector<CThumAvi*>& items, int nTo, int nFrom)
{
    if (nFrom < 0 || nFrom >= static_cast<int>(items.size()) || nTo < 0)
        return;
    CThumAvi* p = items[static_cast<size_t>(nFrom)];
    // nTo counts places after the removal: in A B C D, moving 0 to 2 gives B C A D. A target past
    // the end puts the item last.
    items.erase(items.begin() + nFrom);
    if (nTo < static_cast<int>(items.size()))
        items.insert(items.begin() + nTo, p);
    else
        items.push_back(p);
}

HGLOBAL CThumbnailPnl::MakeDropList(LPCTSTR lpszPath, BOOL bWide)
{
    const size_t length = std::strlen(lpszPath);
    // The header, the name and, zeroed, its end and the list's end.
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * length + 30);
    BYTE* p = h != NULL ? static_cast<BYTE*>(::GlobalLock(h)) : NULL;
    if (p == NULL) {
        if (h != NULL)
            ::GlobalFree(h);
        return NULL;
    }
    auto* head = reinterpret_cast<DROPFILES*>(p);
    head->pFiles = 20;
    if (bWide) {
        head->fWide = TRUE;
        // At most 500 characters, and never past the block (the last two pairs of bytes stay
        // zero).
        const int room = static_cast<int>(std::min<size_t>(500, length + 4));
        // For a length of 10 the block has 50 bytes and room is 14, ending at 20 + 28 = 48. A name
        // that does not fit returns 0, and clearing the first character then makes the list empty.
        const int n = ::MultiByteToWideChar(CP_ACP, 0, lpszPath, static_cast<int>(length),
                                            reinterpret_cast<LPWSTR>(p + 20), room);
        if (n <= 0)
            p[20] = p[21] = 0;
    } else {
        std::memcpy(p + 20, lpszPath, length);
    }
    ::GlobalUnlock(h);
    return h;
}

void CThumbnailPnl::MakeFramePictureHeader(BITMAPINFOHEADER* pHeader, int nLines)
{
    std::memset(pHeader, 0, sizeof *pHeader);
    pHeader->biSize = sizeof(BITMAPINFOHEADER);
    pHeader->biWidth = 720;
    pHeader->biHeight = nLines;
    pHeader->biPlanes = 1;
    pHeader->biBitCount = 24;
    pHeader->biCompression = BI_RGB;
    // 720 pixels of 3 bytes are 2160, already a multiple of 4, so rows need no padding; 480 lines
    // take 1036800 bytes.
    pHeader->biSizeImage = static_cast<DWORD>(nLines * 2160);
}

BOOL CThumbnailPnl::HasDoubleByteText(LPCTSTR lpszText)
{
    if (lpszText == NULL)
        return FALSE;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(lpszText);
    // Only a zero byte ends the loop; a broken sequence yields 0, which is in none of the ranges.
    while (*p != 0) {
        const unsigned cp = NextCodePoint(p);
        if ((cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF))
            return TRUE;
    }
    return FALSE;
}
