/*
 * Shows the project's clips as a scrolling grid of labelled thumbnails, where they are added,
 * removed, reordered and dragged away. The panel owns the items in m_Items, and a clip's place in
 * that list is its number for the grid, the context menu and the timeline, so removals and moves
 * are also reported to the timeline. One media reader, m_Media, serves the AVI work and must be
 * open on an item's file before its details or frames are read. A drag leaves its path and points
 * in the view's shared block, and TakeOwnDrop later claims it there to tell a move within the bin
 * from a drop elsewhere.
 */
#include "ThumbnailPnl.h"

#include "MediaFiles.h"
#include "PackedDib.h"
#include "SNDThread.h"
#include "TesmarView.h"
#include "TimelinePnl.h"
#include "Timecode.h"
#include "resource.h"

#include <afxdlgs.h>
#include <afxole.h>
#include <kvtx32.h>
#include <TransitionDlg.h>
#include <pixlo.h>
#include <qmcmzdv.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char kNoMemory[] = "メモリが確保できません。";


// The kinds are those of MediaKindOf: 0 for AVI, 1 for wave, 2 for stills and 3 for colour clips.
// Just the first two have an audio rate to show; a rate of 0 or any other unlisted value takes the
// last colour.
COLORREF LabelColour(const CThumAvi* p, int nKind)
{
    if (nKind != 0 && nKind != 1)
        return ::GetSysColor(COLOR_BTNFACE);
    switch (p->m_nAudioRate) {
    case 44100: return RGB(96, 223, 182);
    case 48000: return RGB(139, 163, 243);
    default: return RGB(208, 208, 111);
    }
}

// Made against the screen, since a fresh memory DC holds a monochrome bitmap and would yield
// monochrome ones. The caller owns the result, which can be NULL.
HBITMAP CreateScreenBitmap(int w, int h)
{
    HDC screen = ::GetDC(NULL);
    HBITMAP b = ::CreateCompatibleBitmap(screen, w, h);
    ::ReleaseDC(NULL, screen);
    return b;
}

}  // namespace

BEGIN_MESSAGE_MAP(CThumbnailPnl, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_VSCROLL()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONDOWN()
    ON_WM_NCHITTEST()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CThumbnailPnl::CThumbnailPnl()
{
    // The bin's own frames carry silent audio.
    m_Media.SetAudioLevel(0);
    const BOOL bPal = ::KvtGetAdjustment(1) != 0;
    // A DV frame is 12 sequences of 12000 bytes in PAL and 10 in the 525 line standard. The size
    // also serves as the mark of the standard in StillLength and DecodeThumbnail.
    m_nFrameBytes = bPal ? 144000 : 120000;
    // The heights keep the frame's pixel proportions at a width of 120 or 60: 720 x 576 becomes
    // 120 x 96, and 720 x 480 becomes 120 x 80.
    m_nLargeHeight = bPal ? 96 : 80;
    m_nSmallHeight = bPal ? 48 : 40;
    m_HitRect.SetRectEmpty();
    // Comes after the heights are set, because SetSmallDisplay picks one of them as the image
    // height.
    SetSmallDisplay(AfxGetApp() != NULL && AfxGetApp()->GetProfileInt("Config", "ThumbnailSmallDsp", 0) != 0);
}

CThumbnailPnl::~CThumbnailPnl()
{
    ClearBin();
    if (m_nDragTimer != 0)
        EndDragFlag();
}

// Withdraws the offer of a dragged item and stops the timer that guards it. The destructor calls
// this too, so both the view and the window are tested first.
void CThumbnailPnl::EndDragFlag()
{
    if (m_pView != NULL && m_pView->m_pShared != NULL)
        std::atomic_ref<int32_t>(m_pView->m_pShared->binDrag).store(0);
    if (m_hWnd != NULL)
        KillTimer(m_nDragTimer);
    m_nDragTimer = 0;
}

BOOL CThumbnailPnl::CreatePanel(CWnd* pParent, const RECT& rect)
{
    // Without CS_DBLCLKS the window would get no double clicks. The class has no background brush,
    // so Windows erases nothing and PaintTiles fills the background itself.
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW));
    return CreateEx(0, cls, "ThumbnailPnl", WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParent->m_hWnd,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_THUMBNAIL_PNL)));
}

int CThumbnailPnl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The size is provisional; Relayout moves the bar to the right edge and gives it its range.
    m_wndScroll.Create(WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_RIGHTALIGN,
                       CRect(0, 0, ::GetSystemMetrics(SM_CXVSCROLL), 200), this, IDC_THUMBNAIL_PNL);
    m_wndScroll.SetScrollRange(0, 0, FALSE);
    m_hWaveIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_WAVE));
    return 0;
}

// Gives NULL for an index outside the list, so callers may pass a stale or negative one. The bin
// keeps ownership of the item.
CThumAvi* CThumbnailPnl::GetItem(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetItemCount() ? m_Items[static_cast<size_t>(nIndex)] : NULL;
}

// The length in frames, one second by default. A stored value of zero or less falls back to that,
// so the result is at least 1 and an out point of length less one is never negative.
LONG CThumbnailPnl::StillLength() const
{
    const int standard = m_nFrameBytes == 144000 ? 25 : 30;
    CWinApp* pApp = AfxGetApp();
    const LONG n = pApp != NULL ? static_cast<LONG>(pApp->GetProfileInt("EditInit", "StillImageDuration", standard))
                                : standard;
    return n > 0 ? n : standard;
}

void CThumbnailPnl::MarkModified()
{
    if (m_pView != NULL)
        m_pView->SetModified(TRUE);
}

// ---- items ----

void CThumbnailPnl::ReadMediaDetails(CThumAvi* pItem)
{
    UINT rate = m_Media.GetAudioRate();
    // A rate of 0 means the reader does not know it yet. The audio of frame 0 is then decoded just
    // for its format, with no samples kept, and the reader is asked again.
    if (rate == 0) {
        std::vector<BYTE> frame(static_cast<size_t>(m_nFrameBytes));
        if (m_Media.ReadFrame(0, frame.data()))
            m_Media.DecodeDvAudio(frame.data(), FALSE);
        rate = m_Media.GetAudioRate();
    }
    pItem->m_nAudioRate = static_cast<WORD>(rate);
    pItem->m_nAudioBits = 16;
    pItem->m_bReference = m_Media.IsReferenceAvi();
}

// Needs m_Media open on the item's file and m_nIn already set, as the picture shown is the frame
// at the in point.
void CThumbnailPnl::MakeAviThumbnails(CThumAvi* pItem)
{
    pItem->FreeThumbnails();
    pItem->m_hLarge = CreateScreenBitmap(120, m_nLargeHeight);
    pItem->m_hSmall = CreateScreenBitmap(60, m_nSmallHeight);
    DecodeThumbnail(static_cast<LONG>(pItem->m_nIn), pItem->m_hLarge, pItem->m_hSmall);
}

// Passing -1 for a point means the start or the end of the file. An AVI or wave that does not open
// is skipped with TRUE, so FALSE is left for a still whose thumbnails could not be made.
BOOL CThumbnailPnl::AddClip(LPCTSTR lpszPath, LONG nIn, LONG nOut, BOOL bRefresh)
{
    if (m_pView != NULL)
        m_pView->m_wndTimeline.StopAndWait(TRUE);
    // Held by a smart pointer until the list takes it, so an early return also frees the item and
    // any bitmap it already has.
    std::unique_ptr<CThumAvi> item;
    switch (MediaKindOf(lpszPath)) {
    case 0: {
        if (!m_Media.OpenAvi(lpszPath, FALSE))
            return TRUE;
        MarkModified();
        item.reset(new CThumAvi);
        item->SetPath(lpszPath);
        item->m_nIn = static_cast<DWORD>(nIn == -1 ? 0 : nIn);
        // Out points are inclusive: a file of 300 frames runs from 0 to 299.
        item->m_nOut = static_cast<DWORD>(nOut == -1 ? m_Media.GetFrameCount() - 1 : nOut);
        ReadMediaDetails(item.get());
        MakeAviThumbnails(item.get());
        // The reader was needed for the details and the thumbnails alone, so it is reset once both
        // are done.
        m_Media.OpenAvi(NULL, TRUE);
        break;
    }
    case 1: {
        CSNDThread wave;
        if (!wave.OpenWave(lpszPath))
            return TRUE;
        MarkModified();
        item.reset(new CThumAvi);
        item->SetPath(lpszPath);
        item->m_nIn = static_cast<DWORD>(nIn == -1 ? 0 : nIn);
        item->m_nOut = static_cast<DWORD>(nOut == -1 ? wave.GetFrameCount() - 1 : nOut);
        item->m_nAudioRate = static_cast<WORD>(wave.GetWaveRate());
        item->m_nAudioBits = 16;
        break;
    }
    case 2: {
        item.reset(new CThumAvi);
        item->SetPath(lpszPath);
        if (!MakeStillThumbnail(lpszPath, &item->m_hLarge, 120, m_nLargeHeight) ||
            !MakeStillThumbnail(lpszPath, &item->m_hSmall, 60, m_nSmallHeight)) {
            AfxMessageBox(kNoMemory, MB_OK);
            return FALSE;
        }
        // Stills last as long as the editor's default; the given points do not count.
        item->m_nIn = 0;
        item->m_nOut = static_cast<DWORD>(StillLength() - 1);
        MarkModified();
        break;
    }
    default:
        // Colour clips come by their colours, MPEG files never come to the bin.
        return TRUE;
    }
    // From here the list owns the item, and ClearBin or RemoveContextItem deletes it.
    m_Items.push_back(item.release());
    // Scrolls to the last row, where the new clip stands.
    Relayout(TRUE);
    if (bRefresh && m_pView != NULL)
        m_pView->ShowCurrentOrInput();
    return TRUE;
}

BOOL CThumbnailPnl::AddColorClip(int nCount, const COLORREF* pColors, int nDirection, LONG nLength, BOOL bRefresh)
{
    std::unique_ptr<CStillColor> item(new CStillColor);
    MakeColorClipName(item->m_strName, nCount, pColors, nDirection);
    // No file stands behind a colour clip, so the generated name is its path as well. RefreshAll
    // tests the kind by path and DrawTile by name, and both must get the same answer.
    item->m_strPath = item->m_strName;
    item->m_nColorCount = nCount;
    for (int i = 0; i < nCount && i < 4; ++i)
        item->m_Colors[i] = pColors[i];
    item->m_nDirection = nDirection;
    // The painter reads the colours, their count and the direction from the item, so those are set
    // before this.
    PaintColorThumbnail(item.get(), &item->m_hLarge, 120, m_nLargeHeight, TRUE);
    PaintColorThumbnail(item.get(), &item->m_hSmall, 60, m_nSmallHeight, TRUE);
    item->m_nIn = 0;
    // The out point is inclusive: a length of 90 frames gives 89.
    item->m_nOut = static_cast<DWORD>(nLength - 1);
    m_Items.push_back(item.release());
    // The bin is saved with the project: a new clip there is a change to save.
    MarkModified();
    Relayout(TRUE);
    if (bRefresh && m_pView != NULL)
        m_pView->ShowCurrentOrInput();
    return TRUE;
}

void CThumbnailPnl::AddClipsToBin()
{
    CWinApp* pApp = AfxGetApp();
    CString filter = "Clip Files|*.avi;*.wav;*.tdf;|AVI Files (*.avi)|*.avi|WAVE Files (*.wav)|*.wav|"
                     "Title Data Files (*.tdf)|*.tdf|All Files (*.*)|*.*||";
    CFileDialog dlg(TRUE, "avi", NULL,
                    OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_LONGNAMES |
                        OFN_ENABLESIZING,
                    filter, this);
    // A multiple selection returns all its names in one buffer, so a large one replaces the
    // dialog's own. It starts zeroed, so that no name is preset, and must live until the last
    // GetNextPathName.
    std::vector<char> names(static_cast<size_t>(m_nFrameBytes), '\0');
    dlg.m_ofn.lpstrFile = names.data();
    dlg.m_ofn.nMaxFile = static_cast<DWORD>(names.size());
    dlg.m_ofn.lpstrTitle = "ﾋﾞﾝｳｨﾝﾄﾞｳにｸﾘｯﾌﾟを追加";
    CString dir = pApp->GetProfileString("Config", "OpenDir1", "");
    if (!dir.IsEmpty())
        dlg.m_ofn.lpstrInitialDir = dir;
    if (dlg.DoModal() == IDOK) {
        POSITION pos = dlg.GetStartPosition();
        while (pos != NULL) {
            // The view is not refreshed for each file but once after the loop. Escape is looked at
            // between files, so the clip in work is always finished first.
            AddClip(dlg.GetNextPathName(pos), -1, -1, FALSE);
            if ((::GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0 &&
                AfxMessageBox("Stop adding clips?", MB_YESNO | MB_ICONQUESTION) == IDYES)
                break;
        }
        if (m_pView != NULL)
            m_pView->ShowCurrentOrInput();
    }
    // The file dialog moves the process's current directory to the folder the user chose, which is
    // how the folder is learned here. It is saved after Cancel too.
    char current[MAX_PATH] = "";
    if (::GetCurrentDirectory(MAX_PATH, current) != 0)
        pApp->WriteProfileString("Config", "OpenDir1", current);
}

// Deletes the items and drops the pointers into the list, which would otherwise dangle. It neither
// repaints nor marks the project as changed; that is left to the caller.
void CThumbnailPnl::ClearBin()
{
    m_Media.OpenAvi(NULL, TRUE);
    for (CThumAvi* p : m_Items)
        delete p;
    m_Items.clear();
    m_pHitItem = NULL;
    m_pDragItem = NULL;
    m_HitRect.SetRectEmpty();
}

void CThumbnailPnl::RemoveContextItem()
{
    // The index was stored by ContextHitTest; if it no longer fits the list, nothing is removed.
    CThumAvi* p = GetItem(m_nContextIndex);
    if (p == NULL)
        return;
    // The item leaves the list before the timeline is told, but is deleted only after that and
    // after the pointers to it are cleared.
    m_Items.erase(m_Items.begin() + m_nContextIndex);
    // A program editing the clip is closed; the other entries keep naming their items.
    if (m_pView != NULL)
        m_pView->m_wndTimeline.OnEditClipRemoved(m_nContextIndex, 2);
    if (m_pHitItem == p)
        m_pHitItem = NULL;
    if (m_pDragItem == p)
        m_pDragItem = NULL;
    delete p;
    m_HitRect.SetRectEmpty();
    // Keeps the scroll position, unless the removal left fewer rows than that.
    Relayout(FALSE);
    // The bin is part of the project.
    MarkModified();
}

// An index of -1 stands for the item last hit by ContextHitTest. Without an item the result is -1
// and the outputs are left as they were; otherwise it is the media kind.
int CThumbnailPnl::GetItemInfo(int nIndex, CString* pPath, LONG* pIn, LONG* pOut)
{
    CThumAvi* p = GetItem(nIndex == -1 ? m_nContextIndex : nIndex);
    if (p == NULL)
        return -1;
    *pPath = p->m_strPath;
    *pIn = static_cast<LONG>(p->m_nIn);
    *pOut = static_cast<LONG>(p->m_nOut);
    return MediaKindOf(p->m_strName);
}

// Reads the media again after the files or settings may have changed, and pulls the points back
// inside files that became shorter. An AVI that does not open keeps its old details and pictures.
void CThumbnailPnl::RefreshAll()
{
    for (CThumAvi* p : m_Items) {
        const int kind = MediaKindOf(p->m_strPath);
        if (kind == 0) {
            // Neighbouring items cut from the same file share one opening of it.
            if (m_Media.GetFileName() != p->m_strPath && !m_Media.OpenAvi(p->m_strPath, FALSE))
                continue;
            ReadMediaDetails(p);
            const LONG frames = m_Media.GetFrameCount();
            // With 200 frames left, an out point of 299 becomes 199, and an in point of 250
            // returns to 0. This comes before the thumbnails, which are taken at the in point.
            if (static_cast<LONG>(p->m_nOut) >= frames)
                p->m_nOut = static_cast<DWORD>(frames - 1);
            if (static_cast<LONG>(p->m_nIn) >= frames)
                p->m_nIn = 0;
            MakeAviThumbnails(p);
        } else if (kind == 2) {
            p->FreeThumbnails();
            // The small picture is tried only after the large one succeeds, so a missing file
            // brings up one message and not two.
            if (MakeStillThumbnail(p->m_strPath, &p->m_hLarge, 120, m_nLargeHeight))
                MakeStillThumbnail(p->m_strPath, &p->m_hSmall, 60, m_nSmallHeight);
        } else if (kind == 3) {
            // The kind is judged from the path text, so the class is checked as well before the
            // colours are reached through a cast.
            CStillColor* c = p->IsKindOf(RUNTIME_CLASS(CStillColor)) ? static_cast<CStillColor*>(p) : NULL;
            if (c != NULL) {
                PaintColorThumbnail(c, &c->m_hLarge, 120, m_nLargeHeight, TRUE);
                PaintColorThumbnail(c, &c->m_hSmall, 60, m_nSmallHeight, TRUE);
            }
        } else if (kind == 1) {
            // A wave shows an icon and has no thumbnails, so only its points need care.
            CSNDThread wave;
            if (wave.OpenWave(p->m_strPath)) {
                const LONG frames = wave.GetFrameCount();
                if (static_cast<LONG>(p->m_nOut) >= frames)
                    p->m_nOut = static_cast<DWORD>(frames - 1);
                if (static_cast<LONG>(p->m_nIn) >= frames)
                    p->m_nIn = 0;
            }
        }
    }
    m_Media.OpenAvi(NULL, TRUE);
    m_nFirstRow = 0;
    if (m_wndScroll.m_hWnd != NULL)
        m_wndScroll.SetScrollPos(0);
    Relayout(FALSE);
}

BOOL CThumbnailPnl::SerializeBin(CArchive& ar, DWORD nCount)
{
    if (ar.IsStoring()) {
        StoreBinItems(ar, m_Items);
        return TRUE;
    }
    // Loading replaces the bin: the old items go first, and the new ones are appended to the empty
    // list.
    ClearBin();
    // The loader works without knowing the panel. It asks through these hooks for a missing file
    // to be found again and for messages to be shown.
    BinReadHooks hooks;
    hooks.relink = [this](CString& path) {
        if (m_pView != NULL)
            m_pView->RelinkMissingFile(path);
    };
    hooks.notify = [](LPCTSTR text, UINT style) { AfxMessageBox(text, style); };
    return LoadBinItems(ar, nCount, m_Items, hooks);
}

// ---- tiles ----

void CThumbnailPnl::SetSmallDisplay(BOOL bSmall)
{
    // Changes the measures and saves the choice, but draws nothing. Rows, columns and tiles follow
    // at the next Relayout.
    m_bSmall = bSmall;
    // Must match the widths the thumbnails are made with, since DrawPicture copies them without
    // scaling.
    m_nImageWidth = bSmall ? 60 : 120;
    m_nGap = bSmall ? 6 : 10;
    m_nImageHeight = bSmall ? m_nSmallHeight : m_nLargeHeight;
    if (CWinApp* pApp = AfxGetApp())
        pApp->WriteProfileInt("Config", "ThumbnailSmallDsp", bSmall ? 1 : 0);
}

// Call this whenever the item count, the tile size or the window size changes. It works out the
// grid, fits the bar to it and repaints; before the window exists it does nothing.
void CThumbnailPnl::Relayout(BOOL bScrollToEnd)
{
    if (m_hWnd == NULL)
        return;
    CRect rc;
    GetClientRect(&rc);
    const int scroll = ::GetSystemMetrics(SM_CXVSCROLL);
    const BinLayout l =
        ComputeLayout(rc.Width(), rc.Height(), scroll, GetCellWidth(), GetCellHeight(), m_nImageHeight, GetItemCount());
    m_nColumns = l.nColumns;
    m_nVisibleRows = l.nVisibleRows;
    m_nLastRow = l.nLastRow;
    if (m_wndScroll.m_hWnd != NULL) {
        m_wndScroll.MoveWindow(rc.right - scroll, 0, scroll, rc.Height());
        m_wndScroll.SetScrollRange(0, m_nLastRow, FALSE);
    }
    // After a removal the first row can lie past the end: with first row 5 and last row 3 it
    // becomes 3.
    if (bScrollToEnd || m_nFirstRow > m_nLastRow)
        m_nFirstRow = m_nLastRow;
    PaintTiles();
    if (m_wndScroll.m_hWnd != NULL)
        m_wndScroll.SetScrollPos(m_nFirstRow);
}

// The row counts from the top of the window, not of the list. Half a gap is left before the first
// tile, so in the large display it starts at 5, 5.
CPoint CThumbnailPnl::TileCorner(int nColumn, int nRow) const
{
    return CPoint(m_nGap / 2 + nColumn * GetCellWidth(), m_nGap / 2 + nRow * GetCellHeight());
}

// The extra 13 and 33 pixels hold the borders and the label below the picture: a large PAL tile
// measures 133 x 129.
CRect CThumbnailPnl::TileRect(CPoint corner) const
{
    return CRect(corner.x, corner.y, corner.x + m_nImageWidth + 13, corner.y + m_nImageHeight + 33);
}

// The window is validated by hand because PaintTiles draws through a client DC without BeginPaint.
// Were it left invalid, Windows would keep sending WM_PAINT.
void CThumbnailPnl::OnPaint()
{
    ::ValidateRect(m_hWnd, NULL);
    PaintTiles();
    if (m_wndScroll.m_hWnd != NULL)
        ::InvalidateRect(m_wndScroll.m_hWnd, NULL, FALSE);
}

void CThumbnailPnl::PaintTiles()
{
    if (m_hWnd == NULL)
        return;
    CClientDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // The bar lies inside the client area, so it is cut out of the clip region and the background
    // fill does not wipe it.
    if (m_wndScroll.m_hWnd != NULL) {
        CRect sb;
        m_wndScroll.GetWindowRect(&sb);
        ScreenToClient(&sb);
        dc.ExcludeClipRect(&sb);
    }
    if (m_pView != NULL && m_pView->m_bLoadingDoc) {
        dc.FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
        return;
    }
    dc.FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    // The list runs row by row: with first row 2 and 4 columns the first tile drawn is item 8.
    // HitTest walks in the same order, and the two must stay alike.
    size_t index = static_cast<size_t>(m_nFirstRow) * static_cast<size_t>(m_nColumns);
    for (int r = 0; r < m_nVisibleRows; ++r)
        for (int c = 0; c < m_nColumns; ++c) {
            const CPoint corner = TileCorner(c, r);
            if (index >= m_Items.size()) {
                dc.FillSolidRect(TileRect(corner), ::GetSysColor(COLOR_BTNFACE));
                continue;
            }
            CThumAvi* p = m_Items[index++];
            DrawTile(&dc, &mem, corner, p);
            // The repaint has just drawn this tile plain, perhaps in another place after a scroll,
            // so the highlight's rectangle is set anew and the highlight put back.
            if (p == m_pDragItem) {
                m_pHitItem = p;
                m_HitRect = TileRect(corner);
                InvertTileHighlight();
            }
        }
}

// Works from the tile's rectangle, so that InvertTileHighlight can use it with m_HitRect alone.
// The picture starts 6 pixels inside the tile.
void CThumbnailPnl::DrawPicture(CDC* pDC, CDC* pMemDC, const CRect& tile, CThumAvi* pItem)
{
    const CRect area(tile.left + 6, tile.top + 6, tile.left + 6 + m_nImageWidth, tile.top + 6 + m_nImageHeight);
    if (MediaKindOf(pItem->m_strName) == 1) {
        pDC->FillSolidRect(&area, ::GetSysColor(COLOR_BTNFACE));
        if (m_hWaveIcon != NULL)
            pDC->DrawIcon(area.left + (area.Width() - 32) / 2, area.top + (area.Height() - 32) / 2, m_hWaveIcon);
        return;
    }
    HBITMAP b = m_bSmall ? pItem->m_hSmall : pItem->m_hLarge;
    if (b == NULL)
        return;
    // The bitmap must leave the memory DC again: GDI selects a bitmap into one DC at a time and
    // does not delete a selected one.
    HGDIOBJ old = ::SelectObject(pMemDC->GetSafeHdc(), b);
    pDC->BitBlt(area.left, area.top, area.Width(), area.Height(), pMemDC, 0, 0, SRCCOPY);
    ::SelectObject(pMemDC->GetSafeHdc(), old);
}

void CThumbnailPnl::DrawTile(CDC* pDC, CDC* pMemDC, CPoint corner, CThumAvi* pItem)
{
    const int kind = MediaKindOf(pItem->m_strName);
    const COLORREF label = LabelColour(pItem, kind);
    const CRect tile = TileRect(corner);
    const int x = corner.x, y = corner.y, w = m_nImageWidth, h = m_nImageHeight;
    DrawPicture(pDC, pMemDC, tile, pItem);
    // With a 120 x 96 picture the label spans x + 5 to x + 128 and y + 107 to y + 124, inside the
    // tile's lower border.
    CRect lr(x + 5, y + h + 11, x + w + 8, y + h + 28);
    pDC->FillSolidRect(&lr, label);
    // The light pen draws the left and top sides and the dark pen goes on from where it stopped,
    // without a MoveTo, along the right and bottom. The label so looks raised.
    CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_3DHILIGHT)), dark(PS_SOLID, 1, ::GetSysColor(COLOR_3DSHADOW));
    CPen* oldPen = pDC->SelectObject(&light);
    pDC->MoveTo(lr.left, lr.bottom - 1);
    pDC->LineTo(lr.left, lr.top);
    pDC->LineTo(lr.right - 1, lr.top);
    pDC->SelectObject(&dark);
    pDC->LineTo(lr.right - 1, lr.bottom - 1);
    pDC->LineTo(lr.left, lr.bottom - 1);
    pDC->SelectObject(oldPen);

    // A name with double-byte characters needs a Japanese font and character set to be readable,
    // and it is also placed differently in the label.
    const BOOL bJapanese = HasDoubleByteText(pItem->m_strName);
    CFont font;
    font.CreateFont(-11, bJapanese ? -6 : -5, 0, 0, 700, 0, 0, 0, bJapanese ? SHIFTJIS_CHARSET : ANSI_CHARSET, 0, 0,
                    0, 0, bJapanese ? "ＭＳ Ｐゴシック" : "Arial");
    CFont* oldFont = pDC->SelectObject(&font);
    pDC->SetBkColor(label);
    // White text marks a reference AVI.
    pDC->SetTextColor(pItem->m_bReference ? RGB(255, 255, 255) : RGB(0, 0, 0));
    // A colour clip's name is generated from its colours and direction, so a fixed text is shown
    // instead.
    const CString text = kind == 3 ? CString("Color Clip") : pItem->m_strName;
    UINT format = DT_SINGLELINE | (bJapanese ? DT_VCENTER : DT_BOTTOM);
    CRect tr = lr;
    if (m_bSmall) {
        tr.DeflateRect(3, 0);
        format |= DT_LEFT;
    } else {
        format |= DT_CENTER;
    }
    pDC->DrawText(text, &tr, format);
    pDC->SetTextColor(RGB(0, 0, 0));
    // The old font goes back before the local one is destroyed at the end of the method, as a
    // selected font cannot be deleted.
    pDC->SelectObject(oldFont);

    CRect edge = tile;
    pDC->DrawEdge(&edge, EDGE_RAISED, BF_RECT);
    // The sunken edge is two pixels thick and starts at x + 5, while the picture starts at x + 6,
    // so it has to be drawn after the picture.
    CRect frame(x + 5, y + 5, x + w + 8, y + h + 8);
    pDC->DrawEdge(&frame, EDGE_SUNKEN, BF_RECT);
}

void CThumbnailPnl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    int track = static_cast<int>(nPos);
    // When the thumb is let go, the row is taken from the bar itself and not from the message.
    if (nSBCode == SB_THUMBPOSITION && m_wndScroll.m_hWnd != NULL)
        track = m_wndScroll.GetScrollPos();
    const int row = ScrolledFirstRow(static_cast<int>(nSBCode), m_nFirstRow, m_nLastRow, m_nVisibleRows, track);
    if (row != m_nFirstRow) {
        m_nFirstRow = row;
        PaintTiles();
        m_wndScroll.SetScrollPos(m_nFirstRow);
    }
    CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
}

// A hit also stores the item and its rectangle for the highlight methods; a miss leaves the
// previous ones. The index returned is that in the list, and a point in the gap between tiles hits
// nothing.
CThumAvi* CThumbnailPnl::HitTest(CPoint point, int* pIndex)
{
    size_t index = static_cast<size_t>(m_nFirstRow) * static_cast<size_t>(m_nColumns);
    for (int r = 0; r < m_nVisibleRows; ++r)
        for (int c = 0; c < m_nColumns; ++c, ++index) {
            if (index >= m_Items.size())
                return NULL;
            const CRect tile = TileRect(TileCorner(c, r));
            if (tile.PtInRect(point)) {
                m_pHitItem = m_Items[index];
                m_HitRect = tile;
                if (pIndex != NULL)
                    *pIndex = static_cast<int>(index);
                return m_pHitItem;
            }
        }
    return NULL;
}

// A toggle: a second call on the same rectangle takes the highlight away again, so calls must pair
// up. An empty rectangle means there is nothing to invert.
void CThumbnailPnl::InvertTileHighlight()
{
    if (m_hWnd == NULL || m_HitRect.IsRectEmpty())
        return;
    CClientDC dc(this);
    dc.InvertRect(&m_HitRect);
    // The picture shows as it is; frame and label show inverted.
    if (m_pHitItem != NULL) {
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        DrawPicture(&dc, &mem, m_HitRect, m_pHitItem);
    }
}

void CThumbnailPnl::EraseTileHighlight()
{
    if (!m_HitRect.IsRectEmpty())
        InvertTileHighlight();
    // Emptied so that another call cannot switch the highlight on again.
    m_HitRect.SetRectEmpty();
}

// Remembers the item for RemoveContextItem and for GetItemInfo with -1. The tile stays highlighted
// until EraseTileHighlight is called.
BOOL CThumbnailPnl::ContextHitTest(CPoint screenPoint, int* pKind)
{
    CPoint p = screenPoint;
    ScreenToClient(&p);
    int index = -1;
    CThumAvi* item = HitTest(p, &index);
    if (item == NULL)
        return FALSE;
    m_nContextIndex = index;
    InvertTileHighlight();
    if (pKind != NULL)
        *pKind = MediaKindOf(item->m_strName);
    return TRUE;
}

void CThumbnailPnl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    int index = -1;
    // A double click on a free part of the bin opens the file dialog; on a tile it adds nothing.
    if (HitTest(point, &index) == NULL)
        AddClipsToBin();
    CWnd::OnLButtonDblClk(nFlags, point);
}

// ---- drags ----

void CThumbnailPnl::OnLButtonDown(UINT nFlags, CPoint point)
{
    int index = -1;
    CThumAvi* item = HitTest(point, &index);
    if (item == NULL) {
        CWnd::OnLButtonDown(nFlags, point);
        return;
    }
    m_nHitIndex = index;
    OSVERSIONINFOA vi = {};
    vi.dwOSVersionInfoSize = sizeof vi;
    const BOOL bNT = ::GetVersionEx(&vi) && vi.dwPlatformId == VER_PLATFORM_WIN32_NT;
    HGLOBAL hDrop = MakeDropList(item->m_strPath, bNT);
    InvertTileHighlight();
    m_nTopCounter = m_nBottomCounter = 0;
    // The drop list carries only the path, so the in and out points travel in the shared block. It
    // is filled before DoDragDrop, which does not return until the drag is over.
    if (m_pView != NULL && m_pView->m_pShared != NULL) {
        SharedStateBlock* b = m_pView->m_pShared;
        std::atomic_ref<int32_t>(b->binDrag).store(1);
        std::memset(b->returnedPath, 0, sizeof b->returnedPath);
        // The block was zeroed and the copy stops one byte short, so the path stays terminated
        // even when it is cut.
        std::strncpy(b->returnedPath, item->m_strPath, sizeof b->returnedPath - 1);
        b->returnedIn = static_cast<int32_t>(item->m_nIn);
        b->returnedOut = static_cast<int32_t>(item->m_nOut);
        b->returnedSender = 0;
    }
    // Set before the drag starts, because OnNcHitTest scrolls and PaintTiles highlights only while
    // an item is marked here.
    m_pDragItem = item;
    COleDataSource* pSource = new COleDataSource;
    DROPEFFECT effect = DROPEFFECT_NONE;
    if (hDrop != NULL) {
        // The data source takes over the drop list, so it is not freed here. If there was no list,
        // no drag runs and the effect stays at none.
        pSource->CacheGlobalData(CF_HDROP, hDrop);
        // DoDragDrop holds the drag back until the cursor leaves this rectangle or MFC's drag
        // delay runs out.
        CRect start;
        GetClientRect(&start);
        ClientToScreen(&start);
        effect = pSource->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &start);
    }
    // After an accepted drop the item stays marked, since MoveItemToCursor may still need it.
    if (effect == DROPEFFECT_NONE)
        m_pDragItem = NULL;
    // The data source is reference counted, so it is released and not deleted.
    pSource->InternalRelease();
    EraseTileHighlight();
    // The flag in the shared block stays up for one more second, so that a drop handled after
    // DoDragDrop returns can still be claimed.
    m_nDragTimer = SetTimer(3, 1000, NULL);
}

// Scrolls the bin while an item is held near its top or bottom edge. The first 11 messages in such
// a zone only raise its counter and each later one moves a row, so passing over the edge quickly
// does not scroll. Leaving the zone starts the count again.
LRESULT CThumbnailPnl::OnNcHitTest(CPoint point)
{
    if (m_pDragItem != NULL) {
        CPoint p = point;
        ScreenToClient(&p);
        CRect rc;
        GetClientRect(&rc);
        const int before = m_nFirstRow;
        if (p.y < rc.top + 8) {
            m_nBottomCounter = 0;
            if (m_nTopCounter <= 10)
                ++m_nTopCounter;
            else if (m_nFirstRow > 0)
                --m_nFirstRow;
        } else if (p.y > rc.bottom - 10) {
            m_nTopCounter = 0;
            if (m_nBottomCounter <= 10)
                ++m_nBottomCounter;
            else if (m_nFirstRow < m_nLastRow)
                ++m_nFirstRow;
        } else {
            m_nTopCounter = m_nBottomCounter = 0;
        }
        if (m_nFirstRow != before) {
            // The stored rectangle belongs to the old scroll position. It is cleared before the
            // repaint, which sets it again only if the dragged tile is still in view.
            EraseTileHighlight();
            PaintTiles();
            m_wndScroll.SetScrollPos(m_nFirstRow);
        }
    }
    return CWnd::OnNcHitTest(point);
}

void CThumbnailPnl::OnTimer(UINT_PTR nIDEvent)
{
    if (m_nDragTimer != 0 && nIDEvent == m_nDragTimer) {
        // Also kills the timer, so it fires once per drag.
        EndDragFlag();
        return;
    }
    CWnd::OnTimer(nIDEvent);
}

// TRUE means the drop came from the bin and is dealt with, even if nothing was inserted; FALSE
// leaves it to the caller as an ordinary file drop.
BOOL CThumbnailPnl::TakeOwnDrop(LPCTSTR lpszPath)
{
    if (m_pView == NULL || m_pView->m_pShared == NULL)
        return FALSE;
    SharedStateBlock* b = m_pView->m_pShared;
    // Reading and clearing the flag is one atomic step, so a drag is claimed once and a second
    // call for it gets FALSE.
    if (std::atomic_ref<int32_t>(b->binDrag).exchange(0) == 0)
        return FALSE;
    CPoint p;
    ::GetCursorPos(&p);
    // The window under the cursor decides: over the panel or its scroll bar the item is moved
    // within the bin, anywhere else it goes to the timeline. Waves are not inserted this way.
    HWND under = ::WindowFromPoint(p);
    if (under == m_hWnd || ::IsChild(m_hWnd, under)) {
        MoveItemToCursor();
        return TRUE;
    }
    const int kind = MediaKindOf(lpszPath);
    if (!m_pView->m_bReleased && (kind == 0 || kind == 2 || kind == 3)) {
        m_pView->m_wndTimeline.StopAndWait(TRUE);
        m_pView->m_wndTimeline.InsertFileAt(lpszPath, b->returnedIn, b->returnedOut);
    }
    return TRUE;
}

void CThumbnailPnl::MoveItemToCursor()
{
    if (GetItemCount() < 2)
        return;
    // The dragged item is taken where it is now: messages handled during the drag may have
    // changed the list.
    CThumAvi* dragged = m_pDragItem;
    // Cleared before the repaint, which would otherwise highlight the tile again.
    m_pDragItem = NULL;
    CPoint p;
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    int t = -1;
    if (HitTest(p, &t) == NULL)
        return;
    int s = -1;
    // The pointer is only compared, never followed, so an item deleted during the drag is simply
    // not found and nothing moves.
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_Items[static_cast<size_t>(i)] == dragged)
            s = i;
    if (s >= 0) {
        MoveItem(m_Items, t, s);
        Relayout(FALSE);
        // The timeline keeps clips by their index in the bin, so it is told of the same pair of
        // places after the list has changed.
        if (m_pView != NULL)
            m_pView->m_wndTimeline.OnEditClipMoved(t, s, 2);
    }
    m_HitRect.SetRectEmpty();
    MarkModified();
}

// ---- thumbnails ----

HGLOBAL CThumbnailPnl::LoadDib(LPCTSTR lpszPath)
{
    // Returns a block the caller must free with GlobalFree, or NULL after the user has seen a
    // message.
    CString text;
    CFile file;
    if (!file.Open(lpszPath, CFile::modeRead | CFile::shareDenyWrite)) {
        text.Format("Can't Find %s", lpszPath);
        AfxMessageBox(text, MB_OK);
        return NULL;
    }
    CWaitCursor wait;
    const CString name = lpszPath;
    HGLOBAL hDib = NULL;
    if (name.GetLength() > 4 && name.Right(3).CompareNoCase("bmp") == 0) {
        hDib = ::ReadDIBFile(file);
        file.Close();
    } else {
        // Opening the file first tells a missing file from an unreadable one. It is closed before
        // the image library opens it again by its path.
        file.Close();
        hDib = ::IMG_Load_DIB(lpszPath, 24);
    }
    // A file's header is not taken on trust: its sizes must fit the block it came in.
    if (hDib != NULL) {
        const void* p = ::GlobalLock(hDib);
        const BOOL bSound = IsReadablePackedDib(p, ::GlobalSize(hDib));
        ::GlobalUnlock(hDib);
        if (!bSound) {
            ::GlobalFree(hDib);
            hDib = NULL;
        }
    }
    if (hDib == NULL) {
        text.Format("Can't Read %s", lpszPath);
        AfxMessageBox(text, MB_OK);
    }
    return hDib;
}

BOOL CThumbnailPnl::MakeStillThumbnail(LPCTSTR lpszPath, HBITMAP* phBitmap, int w, int h)
{
    HGLOBAL hDib = LoadDib(lpszPath);
    if (hDib == NULL)
        return FALSE;
    CPalette palette;
    const BOOL bPalette = DibToPalette(hDib, &palette);
    const void* p = ::GlobalLock(hDib);
    // The height is negative in a DIB stored from the top down, so its absolute value is taken.
    const LONG W = DibPixelWidth(p), H = std::abs(DibPixelHeight(p));
    ::GlobalUnlock(hDib);
    // The old thumbnail goes only after the new picture has loaded, so a failed load keeps it.
    if (*phBitmap != NULL)
        ::DeleteObject(*phBitmap);
    *phBitmap = CreateScreenBitmap(w, h);
    if (*phBitmap == NULL) {
        ::GlobalFree(hDib);
        return FALSE;
    }
    // The larger ratio makes the whole picture fit with its proportions kept. For 1920 x 1080 in
    // 120 x 96 the ratios are 16 and 11.25; 16 gives 120 x 67, placed from row 14, with button
    // face colour above and below.
    const double s = std::max(static_cast<double>(W) / w, static_cast<double>(H) / h);
    const int tw = static_cast<int>(W / s), th = static_cast<int>(H / s);
    const RECT dest = {(w - tw) / 2, (h - th) / 2, (w - tw) / 2 + tw, (h - th) / 2 + th};
    HDC screen = ::GetDC(NULL);
    HDC dc = ::CreateCompatibleDC(screen);
    ::ReleaseDC(NULL, screen);
    HGDIOBJ old = ::SelectObject(dc, *phBitmap);
    const RECT all = {0, 0, w, h};
    ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_BTNFACE));
    const RECT source = {0, 0, W, H};
    PaintDibStretched(dc, dest, hDib, source, bPalette ? &palette : NULL);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::GlobalFree(hDib);
    return TRUE;
}

// With bCreate the bitmap is replaced by a new one of the given size; without it the existing one
// is painted over and must already have that size.
void CThumbnailPnl::PaintColorThumbnail(CStillColor* pItem, HBITMAP* phBitmap, int w, int h, BOOL bCreate)
{
    if (bCreate) {
        if (*phBitmap != NULL)
            ::DeleteObject(*phBitmap);
        *phBitmap = CreateScreenBitmap(w, h);
    }
    if (*phBitmap == NULL)
        return;
    HDC screen = ::GetDC(NULL);
    HDC dc = ::CreateCompatibleDC(screen);
    ::ReleaseDC(NULL, screen);
    HGDIOBJ old = ::SelectObject(dc, *phBitmap);
    if (pItem->m_nColorCount < 2) {
        HBRUSH brush = ::CreateSolidBrush(pItem->m_Colors[0]);
        RECT r = {0, 0, w, h};
        ::FillRect(dc, &r, brush);
        ::DeleteObject(brush);
    } else {
        // The gradient runs from the first colour at the tail of the direction's vector to the
        // last at its head.
        static const int kVec[8][2] = {{0, -10}, {10, -10}, {10, 0}, {10, 10}, {0, 10}, {-10, 10}, {-10, 0}, {-10, -10}};
        // The mask keeps the direction inside the table of eight. Screen y grows downwards, so a
        // negative dy points up.
        const int dx = kVec[pItem->m_nDirection & 7][0], dy = kVec[pItem->m_nDirection & 7][1];
        const int n = pItem->m_nColorCount;
        const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
        // The furthest any pixel lies from the centre along the vector, found at a corner.
        // Dividing by it makes t run from 0 to 1 across the picture: for direction 2 and width 120
        // it is 595, so x = 0 gives 0 and x = 119 gives 1.
        const double reach = std::abs(dx) * cx + std::abs(dy) * cy;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double t = reach > 0 ? ((x - cx) * dx + (y - cy) * dy) / reach * 0.5 + 0.5 : 0.0;
                // The whole part picks a pair of neighbouring colours and the rest is the mix
                // between them. With three colours, t = 0.75 gives 1.5, halfway from the second to
                // the third.
                const double pos = t * (n - 1);
                int i = static_cast<int>(pos);
                // At t = 1 the index would name the last colour, which has no successor. One step
                // back with f = 1 gives that same colour.
                if (i >= n - 1)
                    i = n - 2;
                if (i < 0)
                    i = 0;
                const double f = pos - i;
                const COLORREF a = pItem->m_Colors[i], b = pItem->m_Colors[i + 1];
                auto mix = [f](int u, int v) { return static_cast<int>(u + (v - u) * f + 0.5); };
                ::SetPixel(dc, x, y,
                           RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
                               mix(GetBValue(a), GetBValue(b))));
            }
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
}

// Paints one frame of the file open in m_Media into both bitmaps. If the frame cannot be read or
// decoded, they are left untouched.
void CThumbnailPnl::DecodeThumbnail(LONG nFrame, HBITMAP hLarge, HBITMAP hSmall)
{
    std::vector<BYTE> frame(static_cast<size_t>(m_nFrameBytes));
    if (!m_Media.ReadFrame(nFrame, frame.data()))
        return;
    // The still field patch of the video source control pack in every DIF sequence.
    const int sequences = m_nFrameBytes / 12000;
    for (int s = 0; s < sequences; ++s) {
        BYTE* seq = frame.data() + s * 12000;
        // The pack's place alternates between even and odd sequences. It is changed only where its
        // identifying byte is found, and only in this copy of the frame, not in the file.
        const int at = (s % 2 == 0) ? 453 : 248;
        if (seq[at] == 0x61)
            seq[at + 3] = 0x1C;
    }
    const int lines = m_nFrameBytes == 144000 ? 576 : 480;
    BITMAPINFO bi = {};
    MakeFramePictureHeader(&bi.bmiHeader, lines);
    // Each line holds 720 pixels of 3 bytes, which makes 2160.
    std::vector<BYTE> picture(static_cast<size_t>(lines) * 2160);
    if (!::SoftCodecDecodeDV(frame.data(), &bi.bmiHeader, picture.data()))
        return;
    const BOOL bWide = m_Media.IsWide();
    HDC screen = ::GetDC(NULL);
    HDC dc = ::CreateCompatibleDC(screen);
    ::ReleaseDC(NULL, screen);
    for (HBITMAP b : {hLarge, hSmall}) {
        BITMAP info = {};
        if (b == NULL || ::GetObject(b, sizeof info, &info) == 0)
            continue;
        HGDIOBJ old = ::SelectObject(dc, b);
        // Averages the source pixels; at a reduction from 720 to 60 columns, dropping them would
        // look ragged.
        const int old_mode = ::SetStretchBltMode(dc, HALFTONE);
        int top = 0, height = info.bmHeight;
        // A wide frame is squeezed into a 16:9 band between black bars: in 120 x 96 the band is 67
        // high and starts at row 14.
        if (bWide) {
            RECT r = {0, 0, info.bmWidth, info.bmHeight};
            ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
            height = info.bmWidth * 9 / 16;
            top = (info.bmHeight - height) / 2;
        }
        ::StretchDIBits(dc, 0, top, info.bmWidth, height, 0, 0, 720, lines, picture.data(), &bi, DIB_RGB_COLORS,
                        SRCCOPY);
        ::SetStretchBltMode(dc, old_mode);
        ::SelectObject(dc, old);
    }
    ::DeleteDC(dc);
}
