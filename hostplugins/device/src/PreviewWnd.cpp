/*
 * Keeps the board's live picture in a display overlay above a child window. Show creates the
 * overlay on first use, places it and sets the board drawing; resizing, moving and the timer then
 * only place it again while it is shown. Placing and painting share one picture rectangle, so the
 * key colour lies exactly where the overlay is to appear. Hide and the window's destruction undo
 * the steps in reverse: board, overlay, library.
 */
#include "PreviewWnd.h"

#include "OverlayTools.h"

#include <kvtx32.h>

#include <algorithm>

// Shared by all preview windows: Show stops an overlay that is already running before it starts
// its own.
BOOL g_bBoardOverlayStarted = FALSE;

namespace {

constexpr UINT_PTR kTimer = 1;
constexpr int kMinWidth = 120;
constexpr int kMinHeight = 90;

}  // namespace

BEGIN_MESSAGE_MAP(CPreviewWnd, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_GETMINMAXINFO()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CPreviewWnd::CPreviewWnd()
{
    // The standard and the line count are read once, here, and hold for the life of the object.
    m_bPal = KvtGetAdjustment(1) == 1;
    m_nLines = m_bPal ? 576 : 480;
    m_pMirror = static_cast<const BYTE*>(GetDvmillAddress());
}

CPreviewWnd::~CPreviewWnd()
{
    // Destroyed here, while the object is still a CPreviewWnd, so that OnDestroy runs and releases
    // the overlay; in the base class destructor that handler would no longer be reached.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CPreviewWnd::Create(CWnd* pParent, const RECT& rect, UINT nId)
{
    LPCTSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursorA(NULL, IDC_ARROW),
                                      static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return CWnd::Create(cls, "", WS_CHILD | WS_VISIBLE, rect, pParent, nId);
}

BOOL CPreviewWnd::CreateOverlay()
{
    if (!m_bLibraryOpen) {
        if (!DDOpen(0))
            return FALSE;
        // Remembered apart from m_bCreated: when a later step fails the library stays open, a new
        // attempt does not open it again, and OnDestroy still closes it.
        m_bLibraryOpen = TRUE;
    }
    if (m_bCreated)
        return TRUE;
    DWORD dwSupport = 0;
    if (!DDCanOverlay(&dwSupport, 0) || dwSupport == 0)
        return FALSE;
    m_nKind = KvtGetAdjustment(2) == 1 ? 2 : 1;
    if (!DDCreateOverlay(m_hWnd, 720, static_cast<DWORD>(m_nLines), static_cast<DWORD>(m_nKind))) {
        m_nKind = -1;
        return FALSE;
    }
    m_bCreated = TRUE;
    return SetKey();
}

BOOL CPreviewWnd::SetKey()
{
    // The profile's key colour, or the search for one (a value above 0xFFFFFF).
    const UINT configured = AfxGetApp()->GetProfileInt("Config", "KeyColor", 0x1000000);
    LONG nKey = configured > 0xFFFFFF ? overlaytools::FindKeyColour() : static_cast<LONG>(configured);
    if (nKey == -1 || !DDGetInformation(&m_Info, 0))
        return FALSE;
    m_Key = static_cast<COLORREF>(nKey);
    DWORD packed = 0;
    if (m_Info.dwBitsPerPixel == 8) {
        // The first system palette entry of that colour; none: no key.
        PALETTEENTRY entries[256] = {};
        HDC dc = ::GetDC(NULL);
        const UINT n = GetSystemPaletteEntries(dc, 0, 256, entries);
        ::ReleaseDC(NULL, dc);
        UINT i = 0;
        for (; i < n; ++i)
            if (RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue) == m_Key)
                break;
        if (i >= n)
            return FALSE;
        // At 8 bits a pixel holds a palette index and no colour, so the key is the index; deeper
        // modes need the colour packed in the display's own pixel layout.
        packed = i;
    } else {
        packed = overlaytools::PackRgbKey(m_Key, m_Info);
    }
    return DDSetColorKey(packed, packed, 0);
}

RECT CPreviewWnd::PictureRect() const
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (m_bWide) {
        const LONG width = client.right - client.left;
        // A 640 by 480 client gives a height of 360, from 60 to 420. The division comes first, so
        // the height moves in steps of 9: a width of 650 also gives 360. In a client lower than
        // the band the top becomes negative.
        const LONG height = width / 16 * 9;
        client.top = (client.bottom - height) / 2;
        client.bottom = client.top + height;
    }
    return client;
}

void CPreviewWnd::Place()
{
    // Must come before PictureRect, which chooses between the full client and the band by this
    // flag.
    m_bWide = overlaytools::IsWideInput(m_pMirror, m_bPal);
    RECT picture = PictureRect();
    POINT origin{0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    // The destination is in screen coordinates, the source in those of the overlay surface. The
    // source is capped at the surface size: a 4:3 client of 1000 by 700 with 576 lines shows 720
    // by 576 stretched, one of 640 by 480 is shown one to one.
    m_rcDest = picture;
    OffsetRect(&m_rcDest, origin.x, origin.y);
    m_rcSource = RECT{0, 0, std::min<LONG>(picture.right - picture.left, 720),
                      std::min<LONG>(picture.bottom - picture.top, m_nLines)};
}

BOOL CPreviewWnd::Show()
{
    if (!CreateOverlay())
        return FALSE;
    Place();
    if (!DDEnableOverlay(&m_rcSource, &m_rcDest, 0))
        return FALSE;
    if (!m_bShown) {
        // Read again once the overlay is enabled, for the surface address handed to the board. A
        // repeated Show skips this block and only places the overlay anew.
        DDGetInformation(&m_Info, 0);
        if (g_bBoardOverlayStarted)
            KvtStopOverlay();
        // The board draws its picture into the surface, at the source's size.
        KvtStartOverlay(m_hWnd, reinterpret_cast<DWORD_PTR>(m_Info.lpSurface),
                        static_cast<DWORD>(m_rcSource.right), static_cast<DWORD>(m_rcSource.bottom), 1);
        g_bBoardOverlayStarted = TRUE;
        m_bShown = TRUE;
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return TRUE;
}

void CPreviewWnd::Hide()
{
    // The board is stopped before the overlay is disabled, so it is not left drawing into a
    // surface that is no longer displayed. Each step has its own check, so hiding a window that
    // was never shown works too.
    if (g_bBoardOverlayStarted) {
        KvtStopOverlay();
        g_bBoardOverlayStarted = FALSE;
    }
    if (m_bCreated)
        DDDisableOverlay(&m_rcSource, &m_rcDest, 0);
    m_bShown = FALSE;
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CPreviewWnd::SetTimerOn(BOOL bOn)
{
    if (bOn && !m_bTimer)
        SetTimer(kTimer, 100, NULL);
    else if (!bOn && m_bTimer)
        KillTimer(kTimer);
    m_bTimer = bOn;
}

void CPreviewWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    const RECT picture = PictureRect();
    if (m_bWide) {
        RECT above{client.left, client.top, client.right, picture.top};
        RECT below{client.left, picture.bottom, client.right, client.bottom};
        dc.FillSolidRect(&above, RGB(0, 0, 0));
        dc.FillSolidRect(&below, RGB(0, 0, 0));
    }
    // The key colour is painted only while the overlay is shown; otherwise it would itself be seen
    // as a coloured area. That is why Show and Hide both invalidate the window.
    dc.FillSolidRect(&picture, m_bShown ? m_Key : RGB(0, 0, 0));
}

void CPreviewWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // Size messages also arrive while the window is being created, before there is an overlay to
    // place.
    if (m_bShown) {
        Place();
        DDEnableOverlay(&m_rcSource, &m_rcDest, 0);
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

void CPreviewWnd::OnMove(int x, int y)
{
    CWnd::OnMove(x, y);
    if (m_bShown) {
        Place();
        // A move shifts only the screen origin; the picture keeps its place within the client, so
        // no repaint is asked for.
        DDEnableOverlay(&m_rcSource, &m_rcDest, 0);
    }
}

void CPreviewWnd::OnGetMinMaxInfo(MINMAXINFO* pInfo)
{
    // Only raises the minimum; a larger one already in the structure stays.
    pInfo->ptMinTrackSize.x = std::max<LONG>(pInfo->ptMinTrackSize.x, kMinWidth);
    pInfo->ptMinTrackSize.y = std::max<LONG>(pInfo->ptMinTrackSize.y, kMinHeight);
}

void CPreviewWnd::OnTimer(UINT_PTR nId)
{
    // A change between 4:3 and 16:9 places the picture anew.
    if (nId == kTimer && m_bShown && overlaytools::IsWideInput(m_pMirror, m_bPal) != m_bWide) {
        Place();
        DDEnableOverlay(&m_rcSource, &m_rcDest, 0);
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

void CPreviewWnd::OnDestroy()
{
    // The timer goes first, so that no tick places the overlay while it is being taken down.
    SetTimerOn(FALSE);
    Hide();
    if (m_bCreated) {
        DDDestroyOverlay(0);
        m_bCreated = FALSE;
    }
    if (m_bLibraryOpen) {
        DDClose(0);
        m_bLibraryOpen = FALSE;
    }
    CWnd::OnDestroy();
}
