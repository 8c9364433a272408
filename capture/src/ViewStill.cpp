// Zun Video's stills: "Save as still image" and the two DV frames the still image dialog takes
// from the shown file or from the board's input; the dialog marks and decodes them.
#include "KolvapView.h"

#include "resource.h"

#include <StillCaptureDlg.h>
#include <kvtx32.h>

#include <cstring>

namespace {

constexpr size_t kTransportState = 590;
constexpr size_t kTrackWord = 584;

// The dialog's owner: the view's frames, the 16:9 flag of the material it shows, its still
// field and square pixel commands.
class CCaptureStillOwner : public CStillImageOwner {
public:
    explicit CCaptureStillOwner(CKolvapView* pView) : m_pView(pView) {}
    BOOL GivesDvFrames() const override { return TRUE; }
    BOOL GrabDvFrames(BYTE* pFirst, BYTE* pSecond) override { return m_pView->GrabStillFrames(pFirst, pSecond); }
    BOOL IsWide() override { return m_pView->m_bWide; }
    void SetStillField(int nMode) override
    {
        m_pView->SendMessage(WM_COMMAND, WPARAM(ID_PAUSE_FIELD_BOTH + nMode));
    }
    void OnSizeChoiceChanged(int) override { m_pView->SendMessage(WM_COMMAND, WPARAM(ID_SQUARE_PIXEL)); }

private:
    CKolvapView* m_pView;
};

}  // namespace

BOOL CKolvapView::GrabStillFrames(BYTE* pFirst, BYTE* pSecond)
{
    if (m_bShowingFile) {
        const LONG n = m_pEngine->GetFrameCount();
        if (n <= 0)
            return FALSE;
        LONG p = m_pEngine->GetPosition();
        p = p < 0 ? 0 : (p > n - 1 ? n - 1 : p);
        // The cursor frame and the next; at the last frame the cursor frame and the one before
        // it, so that the still is still the frame shown (the dialog converts the first).
        const LONG first = p;
        const LONG second = n == 1 ? 0 : (p == n - 1 ? p - 1 : p + 1);
        return m_pEngine->ReadFrame(first, pFirst) && m_pEngine->ReadFrame(second, pSecond);
    }
    const BYTE state = m_pDvStatus != NULL ? m_pDvStatus[kTransportState] : 0;
    auto tapeFrame = [this] {
        DWORD word = 0;
        std::memcpy(&word, m_pDvStatus + kTrackWord, sizeof word);
        return m_pEngine->GetTapeFrame(word);
    };
    // One frame forward, tried again while the driver is busy (at most 10 s).
    auto step = [] {
        const DWORD code = ::KvtGetAdjustment(10) ? 139 : 8;
        const DWORD start = ::timeGetTime();
        while (!::KvtDeckControl(code)) {
            if (::timeGetTime() - start >= 10000)
                return FALSE;
            ::Sleep(1);
        }
        return TRUE;
    };
    return CStillCaptureDialog::GrabInputFrames(pFirst, pSecond, m_nFrameBytes, state, step, tapeFrame);
}

void CKolvapView::OnSaveStill()
{
    m_bShowingFile = m_pEngine->GetPlaybackState() != 0;
    StopAndWait();
    CStillCaptureDialog dlg(this);
    if (!dlg.AllocateBuffers()) {
        AfxMessageBox("メモリが確保できません。", MB_OK);
        return;
    }
    CCaptureStillOwner owner(this);
    dlg.m_nSizeChoice = m_nSquarePixel != 0 ? 1 : 0;
    dlg.m_pOwner = &owner;
    dlg.DoModal();
    dlg.FreeBuffers();
}
