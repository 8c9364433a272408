// The editor's stills: "Save as still image" and the two frames the still image dialog takes
// from the timeline, a paused deck or the live input.
#include "TesmarView.h"

#include "resource.h"

#include <MltAvi.h>
#include <StillCaptureDlg.h>
#include <kvtx32.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The dialog's owner: the view's frames, its 16:9 editing mode and its pause-field commands.
class CEditorStillOwner : public CStillImageOwner {
public:
    explicit CEditorStillOwner(CTesmarView* pView) : m_pView(pView) {}
    BOOL GrabStillFrames(BYTE* pFirst, BYTE* pSecond, BYTE nFieldByte) override
    {
        return m_pView->GrabStillFrames(pFirst, pSecond, nFieldByte);
    }
    BOOL IsWide() override { return m_pView->m_b16by9; }
    void SetStillField(int nMode) override
    {
        m_pView->SendMessage(WM_COMMAND, WPARAM(ID_PAUSE_FIELD_BOTH + nMode));
    }

private:
    CTesmarView* m_pView;
};

constexpr size_t kTransportState = 590;
constexpr size_t kTrackWord = 584;

}  // namespace

BOOL CTesmarView::GrabStillFrames(BYTE* pFirst, BYTE* pSecond, BYTE nFieldByte)
{
    const BOOL pal = m_nLines == 576;
    std::vector<BYTE> dv[2];
    for (auto& frame : dv)
        frame.assign(pal ? 144000 : 120000, 0);
    CMltAvi& model = m_wndTimeline.m_Model;
    const BYTE state = m_pDvmill != NULL ? m_pDvmill[kTransportState] : 0;
    if (model.GetPlaybackState() != 0) {
        const LONG n = model.GetFrameCount();
        if (n <= 0)
            return FALSE;
        LONG p = std::clamp(model.GetPosition(), LONG(0), n - 1);
        const LONG frames[2] = {p, p + 1 < n ? p + 1 : p};
        for (int i = 0; i < 2; ++i)
            if (!model.ComposeFrame(frames[i], dv[i].data()))
                return FALSE;
    } else {
        // The deck's tape position, from the status mirror's track word (read only for a paused
        // deck, which the mirror reports).
        auto tapeFrame = [this] {
            DWORD word = 0;
            std::memcpy(&word, m_pDvmill + kTrackWord, sizeof word);
            return m_wndTimeline.m_Model.GetTapeFrame(word);
        };
        auto step = [this] { return DeckControlRetry(::KvtGetAdjustment(10) ? 139 : 8); };
        if (!CStillCaptureDialog::GrabInputFrames(dv[0].data(), dv[1].data(), dv[0].size(), state, step, tapeFrame))
            return FALSE;
    }
    BYTE* out[2] = {pFirst, pSecond};
    for (int i = 0; i < 2; ++i) {
        CStillCaptureDialog::MarkFieldByte(dv[i].data(), pal, nFieldByte);
        if (!CStillCaptureDialog::DecodeFrame(dv[i].data(), m_nLines, out[i]))
            return FALSE;
    }
    return TRUE;
}

void CTesmarView::OnSaveStillImage()
{
    CMltAvi& model = m_wndTimeline.m_Model;
    const BOOL wasShown = model.GetPlaybackState() != 0;
    m_wndTimeline.StopAndWait(TRUE);
    const LONG frame = model.GetPosition();
    CStillCaptureDialog dlg(this);
    if (!dlg.AllocateBuffers()) {
        AfxMessageBox("メモリが確保できません。", MB_OK);
        return;
    }
    CEditorStillOwner owner(this);
    dlg.m_nSizeChoice = 0;
    dlg.m_pOwner = &owner;
    dlg.DoModal();
    dlg.FreeBuffers();
    for (INT_PTR i = 0; i < dlg.m_SavedFiles.GetSize(); ++i)
        m_wndBin.AddClip(dlg.m_SavedFiles[i], -1, -1, TRUE);
    if (wasShown)
        m_wndTimeline.Reseek(frame);
}
