/*
 * Paints the preview from one of three sources: the key colour while the overlay is open, the last
 * decoded picture, or the plain button face. ShowFrame and ShowDvFrame decode into m_Picture, the
 * 24-bit buffer that DrawFrame stretches onto the screen. ShowDvFrame also sets m_bFrameHeld,
 * which puts that picture before the overlay until ClearFrame drops both. Mouse and size messages
 * go on to the title editor while its window exists.
 */
#include "PreviewPnl.h"

#include "TesmarView.h"
#include "TextSetting.h"
#include "ThumbnailPnl.h"
#include "resource.h"

#include <MltAvi.h>
#include <kvtx32.h>
#include <qmcmzdv.h>

#include <cstring>

BEGIN_MESSAGE_MAP(CPreviewPnl, CWnd)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CPreviewPnl::CPreviewPnl()
{
    // The line count is settled at construction and the DV frame size follows from it: 12 DIF
    // sequences of 12000 bytes for 576 lines, 10 for 480.
    const BOOL bPal = ::KvtGetAdjustment(1) != 0;
    m_nLines = bPal ? 576 : 480;
    m_nFrameBytes = bPal ? 144000 : 120000;
    CThumbnailPnl::MakeFramePictureHeader(&m_Header, m_nLines);
}

BOOL CPreviewPnl::CreatePanel(CWnd* pParent, const RECT& rect)
{
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW));
    return CreateEx(0, cls, "PreviewPnl", WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParent->m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_PREVIEW_PNL)));
}

void CPreviewPnl::GetVideoRect(RECT* pRect) const
{
    CRect rc;
    GetClientRect(&rc);
    // Without a view the picture counts as neither wide nor square-pixelled.
    const BOOL bWide = m_pView != NULL && m_pView->m_bWideSource;
    const BOOL bSquare = m_pView != NULL && m_pView->m_nSquarePixel != 0;
    *pRect = VideoRectFor(rc.Width(), rc.Height(), m_nLines == 576, bWide, bSquare);
}

BOOL CPreviewPnl::IsOverlayActive() const
{
    return m_pView != NULL && m_pView->m_bOverlayOpen;
}

void CPreviewPnl::OnPaint()
{
    {
        // The inner block ends the paint DC, so the picture is finished before the edit area is
        // drawn over it.
        CPaintDC dc(this);
        PaintPreview(&dc);
    }
    // The edit area over the new picture; a title preview being shown stays.
    if (CTextSetting* pEditor = ReadyTitleEditor())
        pEditor->DrawEditArea(FALSE, FALSE, nullptr);
}

CTextSetting* CPreviewPnl::ReadyTitleEditor() const
{
    // An editor object without a window counts as none, so the handlers need a single test.
    return m_pTitleEditor != NULL && m_pTitleEditor->GetSafeHwnd() != NULL ? m_pTitleEditor : NULL;
}

void CPreviewPnl::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // The video rectangle follows the client size, so the edit area has to be placed anew.
    if (CTextSetting* pEditor = ReadyTitleEditor())
        pEditor->UpdateEditAreaRect();
}

void CPreviewPnl::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (CTextSetting* pEditor = ReadyTitleEditor())
        pEditor->OnEditAreaButtonDown(pEditor->PanelToTitle(point), (nFlags & MK_SHIFT) != 0, (nFlags & MK_CONTROL) != 0);
}

void CPreviewPnl::OnMouseMove(UINT nFlags, CPoint point)
{
    CTextSetting* pEditor = ReadyTitleEditor();
    // Moves count only during a drag; plain hovering does not reach the editor.
    if (pEditor != NULL && pEditor->m_bDragging)
        pEditor->OnEditAreaDrag(pEditor->PanelToTitle(point));
}

void CPreviewPnl::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (CTextSetting* pEditor = ReadyTitleEditor())
        pEditor->OnEditAreaButtonUp();
}

void CPreviewPnl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (CTextSetting* pEditor = ReadyTitleEditor())
        pEditor->OnEditAreaDoubleClick(pEditor->PanelToTitle(point));
}

void CPreviewPnl::OnRButtonDown(UINT nFlags, CPoint point)
{
    // A right click takes the same path as a left double click.
    if (CTextSetting* pEditor = ReadyTitleEditor())
        pEditor->OnEditAreaDoubleClick(pEditor->PanelToTitle(point));
}

void CPreviewPnl::FillBands(CDC* pDC, const CRect& client, const CRect& video)
{
    // The video rectangle fills the client area in at least one direction, so bands are needed on
    // one pair of sides only. A client of 800 x 576 with a 720 x 576 picture gets 40 pixels left
    // and right. The picture's own area is left alone, so it does not flash black.
    if (video.Width() < client.Width()) {
        pDC->FillSolidRect(CRect(client.left, client.top, video.left, client.bottom), RGB(0, 0, 0));
        pDC->FillSolidRect(CRect(video.right, client.top, client.right, client.bottom), RGB(0, 0, 0));
    } else if (video.Height() < client.Height()) {
        pDC->FillSolidRect(CRect(client.left, client.top, client.right, video.top), RGB(0, 0, 0));
        pDC->FillSolidRect(CRect(client.left, video.bottom, client.right, client.bottom), RGB(0, 0, 0));
    }
}

void CPreviewPnl::PaintPreview(CDC* pDC)
{
    CRect client, video;
    GetClientRect(&client);
    GetVideoRect(&video);
    // The order decides: a held frame goes before the overlay, and the overlay before a picture
    // that is merely stored.
    if (!m_bFrameHeld && IsOverlayActive()) {
        FillBands(pDC, client, video);
        pDC->FillSolidRect(&video, m_KeyColour);
    } else if (!m_Picture.empty()) {
        FillBands(pDC, client, video);
        DrawFrame(pDC);
    } else {
        pDC->FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    }
}

void CPreviewPnl::DrawFrame(CDC* pDC)
{
    if (m_Picture.empty())
        return;
    CRect video;
    GetVideoRect(&video);
    const int old = pDC->SetStretchBltMode(HALFTONE);
    ::StretchDIBits(pDC->GetSafeHdc(), video.left, video.top, video.Width(), video.Height(), 0, 0, 720, m_nLines,
                    m_Picture.data(), reinterpret_cast<const BITMAPINFO*>(&m_Header), DIB_RGB_COLORS, SRCCOPY);
    pDC->SetStretchBltMode(old);
}

BOOL CPreviewPnl::EnsurePicture()
{
    if (m_Picture.empty())
        m_Picture.assign(static_cast<size_t>(m_nLines) * 2160, 0);
    return TRUE;
}

void CPreviewPnl::ShowFrame(BOOL bTimeline, CMltAvi* pEngine)
{
    EnsurePicture();
    std::vector<BYTE> frame(static_cast<size_t>(m_nFrameBytes));
    BOOL bHave = FALSE;
    if (bTimeline && pEngine != NULL && pEngine->GetClipCount() > 0) {
        bHave = pEngine->ComposeFrame(pEngine->GetPosition(), frame.data());
    } else if (::KvtBeginCapture()) {
        ::KvtStartCapture();
        const DWORD start = ::GetTickCount();
        // Waits for the first captured frame for about a second at most, blocking the caller. The
        // unsigned difference stays right when the tick count wraps.
        while (::KvtGetCapturedFrame() == 0 && ::GetTickCount() - start < 1000)
            ::Sleep(5);
        // Only a frame that came in time is a new picture.
        if (::KvtGetCapturedFrame() != 0) {
            if (const void* ring = ::KvtGetCapturedFrameAddr(0)) {
                // The mask rounds down to whole DWORDs; 144000 and 120000 already are, so the full
                // frame is copied.
                std::memcpy(frame.data(), ring, static_cast<size_t>(m_nFrameBytes) & ~static_cast<size_t>(3));
                bHave = TRUE;
            }
        }
        ::KvtStopCapture();
        ::KvtEndCapture();
    }
    if (!bHave)
        return;
    // Decoding goes to a second buffer of the same size, which is swapped in only on success.
    std::vector<BYTE> picture(m_Picture.size());
    BOOL bDecoded = FALSE;
    // A nonzero adjustment 6 selects the software decoder; otherwise the board decompresses,
    // between its begin and end calls.
    if (::KvtGetAdjustment(6) != 0) {
        bDecoded = ::SoftCodecDecodeDV(frame.data(), &m_Header, picture.data());
    } else if (::KvtDecompressBeginEx(720, m_nLines, 24)) {
        bDecoded = ::KvtDecompressFrame(frame.data(), picture.data());
        ::KvtDecompressEnd();
    }
    // A failed decode keeps the last picture rather than drawing stale bytes as a new one.
    if (!bDecoded)
        return;
    m_Picture.swap(picture);
    // Before the window exists the picture is only kept, and the first paint shows it.
    if (m_hWnd != NULL) {
        CClientDC dc(this);
        DrawFrame(&dc);
    }
}

void CPreviewPnl::ShowDvFrame(const BYTE* pFrame)
{
    EnsurePicture();
    ::SoftCodecDecodeDV(pFrame, &m_Header, m_Picture.data());
    m_bFrameHeld = TRUE;
    if (m_hWnd != NULL) {
        CClientDC dc(this);
        DrawFrame(&dc);
    }
}

void CPreviewPnl::ClearFrame()
{
    // Swapping with an empty vector gives the memory back, which clear() would not. Nothing is
    // redrawn here; the change shows at the next paint.
    std::vector<BYTE>().swap(m_Picture);
    m_bFrameHeld = FALSE;
}
