/*
 * Creates the two upper panels as child windows and fills each with one colour: the preview with
 * the overlay's key colour, or black while there is none, and the clip bin with the system's
 * window colour.
 */
#include "Panels.h"

#include "resource.h"

BEGIN_MESSAGE_MAP(CPreviewPnl, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CPreviewPnl::CreatePanel(CWnd* pParent, const RECT& rect)
{
    // No background brush is given, so nothing is erased before OnPaint covers the client area;
    // CS_DBLCLKS lets double-click messages arrive.
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW));
    return CreateEx(0, cls, "PreviewPnl", WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParent->m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_PREVIEW_PNL)));
}

void CPreviewPnl::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    // The key colour is where the board's picture shows.
    dc.FillSolidRect(&r, m_bHasKey ? m_KeyColour : RGB(0, 0, 0));
}

BEGIN_MESSAGE_MAP(CThumbnailPnl, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CThumbnailPnl::CreatePanel(CWnd* pParent, const RECT& rect)
{
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW));
    return CreateEx(0, cls, "ThumbnailPnl", WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParent->m_hWnd,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_THUMBNAIL_PNL)));
}

void CThumbnailPnl::OnPaint()
{
    // Constructing the CPaintDC validates the update region; without it WM_PAINT would keep
    // coming.
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, ::GetSysColor(COLOR_WINDOW));
}
