// The current picture to the clipboard as a device-independent bitmap, and the open file
// dragged out of the window to another program.
#include "KolvapView.h"

#include "KolvapDoc.h"
#include "ThumbnailPnl.h"
#include "resource.h"

#include <afxole.h>
#include <kvtx32.h>

#include <cstring>

namespace {

// A packed 24-bit bitmap (40-byte header, then the rows) of a bottom-up 24-bit picture.
HGLOBAL PackDib(const BITMAPINFOHEADER& header, const BYTE* pBits)
{
    // Rows are counted without padding, which is right only while width times 3 is a multiple of
    // 4, as DIB rows end on a 4-byte boundary. A 720 wide row is 2160 bytes and needs none, so 720
    // x 480 gives 1,036,800 bytes.
    const DWORD bytes = static_cast<DWORD>(header.biWidth) * 3 * static_cast<DWORD>(header.biHeight);
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, sizeof header + bytes);
    // Out of memory comes back as NULL, and OnEditCopy then leaves the clipboard as it was.
    if (h == NULL)
        return NULL;
    BYTE* p = static_cast<BYTE*>(::GlobalLock(h));
    // The caller's header has biSizeImage at 0, so a copy is filled in and the caller's stays
    // unchanged.
    BITMAPINFOHEADER out = header;
    out.biSizeImage = bytes;
    std::memcpy(p, &out, sizeof out);
    std::memcpy(p + sizeof out, pBits, bytes);
    ::GlobalUnlock(h);
    return h;
}

// The picture scaled to width x height through a screen bitmap in halftone mode, read back at
// 24 bits.
HGLOBAL ScaledDib(const BITMAPINFOHEADER& header, const BYTE* pBits, int width, int height)
{
    HDC screen = ::GetDC(NULL);
    HDC mem = ::CreateCompatibleDC(screen);
    // Made from the screen DC and not from mem: a new memory DC holds a 1 x 1 monochrome bitmap,
    // and a bitmap compatible with that would lose the colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    HGLOBAL h = NULL;
    if (mem != NULL && bitmap != NULL) {
        HGDIOBJ old = ::SelectObject(mem, bitmap);
        ::SetStretchBltMode(mem, HALFTONE);
        ::StretchDIBits(mem, 0, 0, width, height, 0, 0, header.biWidth, header.biHeight, pBits,
                        reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, SRCCOPY);
        ::SelectObject(mem, old);
        // By now the old bitmap is selected back, because GetDIBits requires that the bitmap it
        // reads is not selected into a device context.
        BITMAPINFOHEADER out{};
        out.biSize = sizeof out;
        out.biWidth = width;
        out.biHeight = height;
        out.biPlanes = 1;
        out.biBitCount = 24;
        out.biCompression = BI_RGB;
        // Both sizes that OnEditCopy asks for have rows that need no padding: 640 x 3 is 1920
        // bytes and 720 x 3 is 2160. At 640 x 480 the picture takes 921,600 bytes.
        out.biSizeImage = static_cast<DWORD>(width) * 3 * static_cast<DWORD>(height);
        h = ::GlobalAlloc(GMEM_MOVEABLE, sizeof out + out.biSizeImage);
        if (h != NULL) {
            BYTE* p = static_cast<BYTE*>(::GlobalLock(h));
            std::memcpy(p, &out, sizeof out);
            const int rows = ::GetDIBits(mem, bitmap, 0, static_cast<UINT>(height), p + sizeof out,
                                         reinterpret_cast<BITMAPINFO*>(p), DIB_RGB_COLORS);
            ::GlobalUnlock(h);
            // Fewer rows than asked for means an incomplete picture, so the block is freed and the
            // caller gets NULL.
            if (rows != height) {
                ::GlobalFree(h);
                h = NULL;
            }
        }
    }
    if (bitmap != NULL)
        ::DeleteObject(bitmap);
    if (mem != NULL)
        ::DeleteDC(mem);
    ::ReleaseDC(NULL, screen);
    return h;
}

}  // namespace

// Stops the running job, takes a still of what is on the output, puts it on the clipboard, then
// brings back the file's frame or the live input. The driver's callback window is disabled from
// before the still until the end, so a new early return in between would leave it disabled.
void CKolvapView::OnEditCopy()
{
    if (m_pEngine->GetState() == 1)
        return;
    CWaitCursor wait;
    // Read before StopAndWait and EndPlayback, which may change the playback state; it decides at
    // the end what goes back on the output.
    const BOOL bShowingFile = m_pEngine->GetPlaybackState() != 0;
    StopAndWait();
    ::DisableCallbackWindowHandle();
    // With the old still gone, a pointer that is not null after GrabStill means a new picture.
    delete[] m_pStill;
    m_pStill = NULL;
    // The still of the file's frame is read while the file is still on the output.
    GrabStill(FALSE);
    m_pEngine->EndPlayback(FALSE, 0);
    if (m_pStill != NULL) {
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = 720;
        header.biHeight = m_nLines;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
        // Square pixels need a 4:3 size: 720 x 540 for PAL, otherwise 640 x 480. Without that
        // option the 720 wide picture is packed as it is.
        HGLOBAL hDib = m_nSquarePixel != 0 ? ScaledDib(header, m_pStill, m_bPal ? 720 : 640, m_bPal ? 540 : 480)
                                           : PackDib(header, m_pStill);
        if (hDib != NULL) {
            COleDataSource* pSource = new COleDataSource;
            // From here the data source owns hDib, so it is not freed in this method on either
            // path.
            pSource->CacheGlobalData(CF_DIB, hDib);
            try {
                // On success SetClipboard gives up this method's reference itself. When it throws,
                // the reference is still held, which is why InternalRelease is called in the
                // handler and nowhere else.
                pSource->SetClipboard();
            } catch (COleException* e) {
                char text[256] = {0};
                e->GetErrorMessage(text, sizeof text);
                e->Delete();
                pSource->InternalRelease();
                AfxMessageBox(text, MB_OK | MB_ICONSTOP);
            }
        }
        delete[] m_pStill;
        m_pStill = NULL;
    }
    if (bShowingFile)
        m_pEngine->GoToFrame(m_pEngine->GetPosition());
    else
        ::KvtSetInputChannel(m_nInputChannel);
    if (m_bOverlayOpen) {
        m_bFrozen = FALSE;
        PositionOverlay(TRUE);
    }
    ::EnableCallbackWindowHandle();
}

void CKolvapView::OnUpdateEditCopy(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!IsCapturing() && !m_pEngine->GetRecordToTape());
}

// Returns TRUE once a drag has been run, whether the user dropped the file or cancelled, and FALSE
// when there was nothing to drag or no memory for the list.
BOOL CKolvapView::DragOpenFile()
{
    const int state = m_pEngine->GetState();
    CKolvapDoc* pDoc = GetDocument();
    if (m_pTimeline != NULL || m_nReleaseOverlay == 0 || state == 1 || state == 3 || pDoc == NULL ||
        pDoc->GetPathName().IsEmpty())
        return FALSE;
    OSVERSIONINFOA vi = {};
    // GetVersionEx fails unless the size is set first; bNT is then FALSE.
    vi.dwOSVersionInfoSize = sizeof vi;
    const BOOL bNT = ::GetVersionEx(&vi) && vi.dwPlatformId == VER_PLATFORM_WIN32_NT;
    HGLOBAL hDrop = CThumbnailPnl::MakeDropList(pDoc->GetPathName(), bNT);
    if (hDrop == NULL)
        return FALSE;
    COleDataSource* pSource = new COleDataSource;
    pSource->CacheGlobalData(CF_HDROP, hDrop);
    // Runs its own message loop and returns after the drop or the cancel, so the source can be
    // released right after it. The source is reference counted and must go through
    // InternalRelease, not delete.
    pSource->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    pSource->InternalRelease();
    return TRUE;
}
