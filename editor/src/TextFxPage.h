// The title editor's Motion page: where the title starts, how long its in motion, hold and out
// motion last, and which effects run as in and out motion.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>
#include <afxdlgs.h>

class CTextSetting;
struct TitleTiming;

class CTextFxPage : public CPropertyPage {
    DECLARE_DYNCREATE(CTextFxPage)
public:
    CTextFxPage();

    // The buttons that take the timeline cursor.
    enum Boundary { setInPoint, startInMotion, endInMotion, startOutMotion, endOutMotion };
    // The timing after a boundary button with the cursor at c (start, in, hold, out).
    static void MoveBoundary(TitleTiming& t, Boundary button, LONG c);
    enum GoButton { goInStart, goInEnd, goOutStart, goOutEnd };
    // The frame a Go button moves the cursor to, or -1 when it lies at or past the frame count.
    static LONGLONG GoTarget(const TitleTiming& t, GoButton button, LONG nFrameCount);
    // The loop's last frame, or -1 when the start or the last frame lies past the frame count.
    static LONGLONG LoopEnd(const TitleTiming& t, LONG nFrameCount);
    // A time after a spin step of nPos (times a second with Shift, else a minute with Ctrl),
    // kept within 0 .. 2147483647.
    static LONG StepTime(LONG nValue, int nPos, BOOL bShift, BOOL bCtrl, BOOL bPal);
    // The spins' acceleration (process-wide), with the PAL steps when asked.
    static UDACCEL* Acceleration(BOOL bPal);

    // Takes the effect for a side (1 in, 3 out): a changed name frees the side's block and takes
    // a fresh one with the effect's defaults. FALSE when the name is the same.
    BOOL ChooseEffect(int nSide, const CString& strName);
    // Runs the effect's set-up dialog for a side.
    void RunSetup(int nSide);
    void PressBoundary(Boundary button);
    void PressGo(GoButton button);
    void PressLoopPlay();
    void SpinTime(LONG* pField, int nPos);
    void TypeTime(LONG* pField, const CString& text);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    void EnableSetupButtons();
    void ShowDescription(int nSide);

    CString TimeText(LONG nFrames) const;
    void ShowTimes();

    BOOL m_bInitialised = FALSE;
    CTextSetting* m_pSheet = nullptr;
    BOOL m_bDropFrame = FALSE;
    BOOL m_bPal = FALSE;
    TitleTiming* m_pTiming = nullptr;

protected:
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()
};
