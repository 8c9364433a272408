// The timeline's searches: the previous or next scene change and the previous or next recording
// break. Both run on the window thread, one frame at a time, and take one message of the queue
// between frames, so that Stop (Esc) ends them.
#include "TimelinePnl.h"

#include "MainFrm.h"
#include "SearchDetectors.h"
#include "TesmarView.h"
#include "Timecode.h"

#include <AVIThread.h>
#include <kvtx32.h>

#include <new>
#include <vector>

namespace {

// What every search holds while it runs: the wait cursor, the driver's callback window
// (unregistered, so that no frame report moves the cursor), the search state and the status
// pane, all given back at the end.
class SearchRun {
public:
    explicit SearchRun(int& nState) : m_nState(nState), m_hCallback(::GetCallbackWindowHandle())
    {
        m_nState = 1;
        ::SetCallbackWindowHandle(NULL);
    }
    ~SearchRun()
    {
        ::SetCallbackWindowHandle(m_hCallback);
        Status(" ");
        m_nState = 0;
        // A close that came during the search is done now.
        if (m_bClose)
            if (CWnd* pMain = AfxGetMainWnd())
                pMain->PostMessage(WM_CLOSE);
    }
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    static void Status(const CString& text)
    {
        CMainFrame* pFrame = static_cast<CMainFrame*>(AfxGetMainWnd());
        if (pFrame != NULL && pFrame->m_wndStatusBar.m_hWnd != NULL)
            pFrame->m_wndStatusBar.SetPaneText(0, text);
    }
    // One message of the queue: the main window's accelerators first (Esc is Stop, which ends
    // the search), the wheel dropped. Closing the window or quitting ends the search first.
    void PumpOne()
    {
        MSG msg;
        if (!::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE) || msg.message == WM_MOUSEWHEEL)
            return;
        CFrameWnd* pFrame = static_cast<CFrameWnd*>(AfxGetMainWnd());
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_nState = 2;
            return;
        }
        if (msg.message == WM_CLOSE && pFrame != NULL && msg.hwnd == pFrame->m_hWnd) {
            m_bClose = TRUE;
            m_nState = 2;
            return;
        }
        if (pFrame != NULL && pFrame->m_hAccelTable != NULL &&
            ::TranslateAccelerator(pFrame->m_hWnd, pFrame->m_hAccelTable, &msg))
            return;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    BOOL Stopped() const { return m_nState == 2; }

private:
    int& m_nState;
    HWND m_hCallback;
    BOOL m_bClose = FALSE;
};

CString SearchText(LPCTSTR lpszWhat, LONG nFrame)
{
    CString text;
    text.Format("Search %s %s  [%d frame]   STOP(Esc):cancel", lpszWhat, static_cast<LPCTSTR>(FormatTimecode(nFrame)),
                static_cast<int>(nFrame));
    return text;
}

// The engine reads only the head of each DV frame (header, subcode and the first auxiliary
// blocks) while the object lives. The setting is the whole program's: it is held only around
// one composition, never while messages are dispatched.
class HeadOnlyRead {
public:
    HeadOnlyRead()
    {
        CAVIThread::s_nPartialSkip = 0;
        CAVIThread::s_nPartialBytes = RecordingBreakDetector::kHeadBytes;
        CAVIThread::s_bPartialRead = TRUE;
    }
    ~HeadOnlyRead() { CAVIThread::s_bPartialRead = FALSE; }
    HeadOnlyRead(const HeadOnlyRead&) = delete;
    HeadOnlyRead& operator=(const HeadOnlyRead&) = delete;
};

}  // namespace

void CTimelinePnl::SearchScene(BOOL bNext)
{
    if (m_nSearch != 0 || m_Model.GetClipCount() == 0)
        return;
    StopAndWait(TRUE);
    const LONG i = m_Model.GetPosition();
    const LONG last = m_Model.GetFrameCount() - 1;
    std::vector<BYTE> frame;
    try {
        frame.resize(m_nDvFrameBytes);
    } catch (const std::bad_alloc&) {
        return;
    }
    const int n = m_bPal ? 12 : 10;
    LONG found = -1;
    {
        SearchRun run(m_nSearch);
        SceneDetector scene;
        m_Model.ComposeFrame(i, frame.data());
        scene.Detect(frame.data(), 0, n);
        CWaitCursor wait;
        const int step = bNext ? 1 : -1;
        for (LONG f = i + step; f >= 0 && f <= last; f += step) {
            SearchRun::Status(SearchText("scene", f));
            m_Model.ComposeFrame(f, frame.data());
            if (scene.Detect(frame.data(), 0, n)) {
                // Backward, the change lies between f and the frame after it.
                found = bNext || f == 0 ? f : f + 1;
                break;
            }
            if (run.Stopped())
                break;
            run.PumpOne();
        }
    }
    if (found >= 0)
        Reseek(found);
}

void CTimelinePnl::SearchIndex(BOOL bForward)
{
    if (m_nSearch != 0 || m_Model.GetClipCount() == 0)
        return;
    StopAndWait(TRUE);
    LONG n = m_Model.GetPosition();
    const LONG last = m_Model.GetFrameCount() - 1;
    if (!bForward) {
        if (n <= 0)
            return;
        --n;
    } else if (n >= last) {
        return;
    }
    std::vector<BYTE> frame;
    try {
        frame.resize(m_nDvFrameBytes);
    } catch (const std::bad_alloc&) {
        return;
    }
    BOOL bStopped = FALSE;
    {
        SearchRun run(m_nSearch);
        CWaitCursor wait;
        RecordingBreakDetector breaks(&CAVIThread::TimecodeToFrame);
        while (!run.Stopped()) {
            if (n < 0 || n > last) {
                n = n < 0 ? 0 : last;
                break;
            }
            run.PumpOne();
            if (run.Stopped())
                break;
            BOOL bComposed;
            {
                HeadOnlyRead head;
                bComposed = m_Model.ComposeFrame(n, frame.data());
            }
            if (bComposed && breaks.IsBreak(frame.data())) {
                // Backward the result is the first frame after the break.
                if (!bForward && n < last)
                    ++n;
                break;
            }
            SearchRun::Status(SearchText("index", n));
            n += bForward ? 1 : -1;
        }
        bStopped = run.Stopped();
    }
    if (!bStopped)
        Reseek(n);
}
