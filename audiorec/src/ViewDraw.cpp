// Zun Audio's view: the four panels (level meter, input, output and trimming), the context
// menus by panel, the frame counter and the file's properties.
#include "AudioRecApp.h"
#include "AudioRecDoc.h"
#include "AudioRecView.h"
#include "FilePropertySheet.h"
#include "MainFrm.h"
#include "resource.h"

#include <kvtx32.h>

#include <algorithm>

namespace {

// Used as indexes into m_Pens; the order must match the colour array in CreateDrawingResources.
enum Pen { penLight, penFace, penShadow, penOrange, penYellow, penGreen, penBlack };

const COLORREF kOrange = RGB(255, 128, 0), kYellow = RGB(255, 255, 0);

// Entry n - 1 names deck mode n: mode 1 is "EJECT", mode 7 "PLAY BACK" and mode 23 "- x20". A
// change in the number of entries needs the same change in the range test in DrawSourcePanel.
const char* const kDeckModes[] = {"EJECT",  "STOP",   "FAST FORWARD",      "REWIND", "RECORD", "RECORD PAUSE",
                                  "PLAY BACK", "CUE", "REVIEW", "PLAY BACK PAUSE", "FRAME",  "1/5",
                                  "x2",     "- PLAY BACK PAUSE", "1/10", "x1", "x20", "- FRAME",
                                  "- 1/10", "- 1/5",  "- x1",              "- x2",   "- x20"};

// Splits the 32 segments into 16 green, 8 yellow, 7 orange and 1 red. An unlit segment keeps its
// hue at half brightness.
COLORREF SegmentColour(int i, BOOL bLit)
{
    if (i < 16)
        return bLit ? RGB(0, 255, 0) : RGB(0, 128, 0);
    if (i < 24)
        return bLit ? RGB(255, 255, 0) : RGB(128, 128, 0);
    if (i < 31)
        return bLit ? RGB(255, 128, 0) : RGB(128, 64, 0);
    return bLit ? RGB(255, 0, 0) : RGB(128, 0, 0);
}

BOOL HasDoubleByte(const CString& s)
{
    // The cast matters because char may be signed: the byte 0x83 would then be -125 and never
    // exceed 0x7F.
    for (int i = 0; i < s.GetLength(); ++i)
        if (static_cast<unsigned char>(s[i]) > 0x7F)
            return TRUE;
    return FALSE;
}

}  // namespace

void CAudioRecView::CreateDrawingResources()
{
    // Makes repeated calls harmless. Without it the DCs and fonts would be created a second time
    // over live ones.
    if (m_bResources)
        return;
    CClientDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    m_MemDC.CreateCompatibleDC(&dc);
    // Made compatible with the window's DC, because a fresh memory DC holds a one-pixel monochrome
    // bitmap and would yield a monochrome copy. The minimum of 540 x 200 leaves room for any panel
    // (at most 320 x 90) even if the client area is still empty.
    m_BackBitmap.CreateCompatibleBitmap(&dc, std::max(rc.Width(), 540), std::max(rc.Height(), 200));
    m_pOldBack = m_MemDC.SelectObject(&m_BackBitmap);
    m_MemDC.SetBkMode(TRANSPARENT);
    m_DigitDC.CreateCompatibleDC(&dc);
    m_DigitBitmap.Attach(::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(IDB_DIGITS)));
    m_pOldDigit = m_DigitDC.SelectObject(&m_DigitBitmap);
    // In the order of the Pen enum.
    const COLORREF colours[7] = {::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNFACE),
                                 ::GetSysColor(COLOR_BTNSHADOW),    kOrange,
                                 kYellow,                          RGB(0, 255, 0),
                                 RGB(0, 0, 0)};
    for (int i = 0; i < 7; ++i)
        m_Pens[i].CreatePen(PS_SOLID, 1, colours[i]);
    // A negative height asks for the height of the characters themselves, without the internal
    // leading.
    m_ArialFont.CreateFont(-11, -5, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    m_TimesFont.CreateFont(-10, -5, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Times New Roman");
    if (!m_SjisFont.CreateFont(-11, -5, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ＭＳ Ｐゴシック"))
        m_SjisFont.CreateFont(-11, -5, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    m_bResources = TRUE;
}

void CAudioRecView::FreeDrawingResources()
{
    if (!m_bResources)
        return;
    // GDI does not delete a bitmap that is still selected into a DC, so the original ones go back
    // first, then the DCs are deleted and then the bitmaps.
    if (m_pOldBack != NULL)
        m_MemDC.SelectObject(m_pOldBack);
    if (m_pOldDigit != NULL)
        m_DigitDC.SelectObject(m_pOldDigit);
    m_MemDC.DeleteDC();
    m_DigitDC.DeleteDC();
    m_BackBitmap.DeleteObject();
    m_DigitBitmap.DeleteObject();
    for (CPen& pen : m_Pens)
        pen.DeleteObject();
    m_ArialFont.DeleteObject();
    m_TimesFont.DeleteObject();
    m_SjisFont.DeleteObject();
    // Clearing both flags lets CreateDrawingResources run again and forces a full drawing before
    // any partial one.
    m_bResources = FALSE;
    m_bFullDrawDone = FALSE;
}

void CAudioRecView::OnDraw(CDC* pDC)
{
    // The board is taken from the paint handler, so this happens once the window is actually being
    // shown.
    if (!m_bFirstPaintDone)
        TakeBoard();
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
    // The fill above covers the whole client area, including the places of the slider and the
    // reset button, so both are told to repaint.
    if (m_wndLevelSlider.m_hWnd != NULL)
        ::InvalidateRect(m_wndLevelSlider.m_hWnd, NULL, TRUE);
    if (m_wndReset.m_hWnd != NULL)
        ::InvalidateRect(m_wndReset.m_hWnd, NULL, TRUE);
    // The background has just been erased, so partial updates would leave gaps.
    UpdateDisplay(TRUE);
}

CString CAudioRecView::FrameText(LONG nFrame) const
{
    // Drop-frame counting exists for NTSC alone, so PAL rules it out whatever the driver's setting
    // says.
    const BOOL bDrop = !m_bPal && ::KvtGetAdjustment(4) != 0;
    return audiorec::FrameTimecode(nFrame, m_bPal, bDrop, 100);
}

CFont* CAudioRecView::NameFont(const CString& strName)
{
    return HasDoubleByte(strName) ? &m_SjisFont : &m_ArialFont;
}

void CAudioRecView::DrawLine(CDC* pDC, int x0, int y0, int x1, int y1, CPen& pen)
{
    CPen* old = pDC->SelectObject(&pen);
    pDC->MoveTo(x0, y0);
    pDC->LineTo(x1, y1);
    pDC->SelectObject(old);
}

void CAudioRecView::DrawSunkenFrame(CDC* pDC, int left, int top, int right, int bottom)
{
    // Dark at the top and left and light at the bottom and right make the area look sunken; the
    // two corners where the colours meet take the face colour.
    DrawLine(pDC, left, top, right, top, m_Pens[penShadow]);
    DrawLine(pDC, left, top, left, bottom, m_Pens[penShadow]);
    DrawLine(pDC, right - 1, top, right - 1, bottom, m_Pens[penLight]);
    DrawLine(pDC, left, bottom - 1, right, bottom - 1, m_Pens[penLight]);
    pDC->SetPixel(right - 1, top, ::GetSysColor(COLOR_BTNFACE));
    pDC->SetPixel(left, bottom - 1, ::GetSysColor(COLOR_BTNFACE));
    // The black fill also wipes what the previous panel left on the scratch surface. A 320 x 50
    // frame gets an inside of 318 x 48 starting at (1, 1).
    pDC->FillSolidRect(left + 1, top + 1, right - left - 2, bottom - top - 2, RGB(0, 0, 0));
}

void CAudioRecView::DrawDigits(CDC* pDC, int x, int y, LPCTSTR lpszText)
{
    for (const char* p = lpszText; *p != '\0'; ++p, x += 13) {
        // The bitmap is a strip of 13 x 18 cells: digits in cells 0 to 9, then ':', ';', '.' and
        // '-'. Cell 14 serves any other character, such as the space between timecode and frame
        // number. For ';' the copy starts at 11 * 13 = 143.
        int glyph = 14;
        if (*p >= '0' && *p <= '9')
            glyph = *p - '0';
        else if (*p == ':')
            glyph = 10;
        else if (*p == ';')
            glyph = 11;
        else if (*p == '.')
            glyph = 12;
        else if (*p == '-')
            glyph = 13;
        pDC->BitBlt(x, y, 13, 18, &m_DigitDC, glyph * 13, 0, SRCCOPY);
    }
}

void CAudioRecView::DrawLevelText()
{
    if (!m_bFirstPaintDone || m_hWnd == NULL)
        return;
    // Uses a DC of its own, so it can be called apart from a display update, and leaves the
    // caller's font and colours untouched.
    CClientDC dc(this);
    // Clears the old figure first; otherwise "90 %" would be drawn over the remains of "100 %".
    dc.FillSolidRect(131, 13, 30, 13, ::GetSysColor(COLOR_BTNFACE));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    CFont* old = dc.SelectObject(&m_ArialFont);
    CString text;
    text.Format("%d %%", m_nRecordLevel);
    dc.TextOut(131, 13, text);
    dc.SelectObject(old);
}

void CAudioRecView::UpdateDisplay(BOOL bFull)
{
    // Both the window and the resources must exist, and a partial update is dropped until one full
    // drawing has been made.
    if (m_hWnd == NULL || !m_bFirstPaintDone || !m_bResources || (!m_bFullDrawDone && !bFull))
        return;
    CMainFrame* pFrame = Frame();
    // 1.
    if (m_bJobRunning) {
        // Comes before the panels because DrawFilePanel fetches the text with GetStatusText.
        m_Engine.UpdateStatusText();
        // The slider follows playback but stays put during a recording.
        if (!m_bRecording && pFrame != NULL)
            if (CSliderCtrl* pSlider = pFrame->PositionSlider())
                pSlider->SetPos(m_Engine.GetDisplayFrame());
    } else if (pFrame != NULL && pFrame->m_bPlayState) {
        // No job is running but the button still shows the pause image, so it is put back here.
        pFrame->SetPlayButtonState(FALSE);
    }
    // 2.
    CClientDC dc(this);
    dc.SetTextColor(kOrange);
    dc.SetBkMode(TRANSPARENT);
    // Both DCs get the same font and orange text, and the panels rely on this: one that changes
    // the colour has to set it back to orange. The fonts are restored at the end because m_MemDC
    // lives on after this call.
    CFont* oldFont = dc.SelectObject(&m_ArialFont);
    CFont* oldMemFont = m_MemDC.SelectObject(&m_ArialFont);
    m_MemDC.SetTextColor(kOrange);
    // 3.
    DrawLevelMeter(&dc, bFull);
    DrawSourcePanel(&dc, bFull);
    DrawFilePanel(&dc, bFull);
    DrawTrimPanel(&dc, bFull);
    m_MemDC.SelectObject(oldMemFont);
    dc.SelectObject(oldFont);
    // 4.
    if (pFrame != NULL && pFrame->m_wndDeckBar.m_hWnd != NULL)
        pFrame->m_wndDeckBar.RefreshSourceInfo();
    // Correct on both paths: a partial update reaches this line just when the flag was already
    // TRUE.
    m_bFullDrawDone = TRUE;
}

void CAudioRecView::DrawLevelMeter(CDC* pDC, BOOL bFull)
{
    int left = 0, right = 0;
    if (m_bBoardTaken) {
        WORD l = 0, r = 0;
        ::KvtGetAudioLevel(&l, &r);
        int pl = l, pr = r;
        // The record level affects what is being recorded, so it is applied to the peaks of the
        // input but not to those of a file being played.
        if (!HasBoardPlayback() && m_nRecordLevel != 100) {
            pl = audiorec::ScalePeak(pl, m_nRecordLevel);
            pr = audiorec::ScalePeak(pr, m_nRecordLevel);
        }
        left = audiorec::SegmentCount(pl);
        right = audiorec::SegmentCount(pr);
    }
    // One reading serves the history's reset, its new entry and its query, so they agree on the
    // time.
    const DWORD now = ::GetTickCount();
    if (bFull) {
        CDC& m = m_MemDC;
        DrawSunkenFrame(&m, 0, 0, 320, 50);
        for (int i = 0; i < 32; ++i) {
            // Panel coordinates; the copy to (8, 36) puts segment i at x = 30 + 9 * i with rows at
            // y = 46 and y = 70. The partial path below draws straight at those positions, so
            // change both together.
            m.FillSolidRect(22 + 9 * i, 10, 8, 8, SegmentColour(i, i < left));
            m.FillSolidRect(22 + 9 * i, 34, 8, 8, SegmentColour(i, i < right));
        }
        m.SetTextColor(kOrange);
        m.TextOut(8, 8, "L");
        m.TextOut(8, 32, "R");
        static const struct {
            int x;
            const char* text;
        } scale[] = {{45, "-36"}, {81, "-24"}, {117, "-18"}, {153, "-12"}, {192, "-9"}, {228, "-6"}, {264, "-3"}, {303, "0"}};
        for (const auto& s : scale)
            m.TextOut(s.x, 19, s.text);
        pDC->BitBlt(8, 36, 320, 50, &m, 0, 0, SRCCOPY);
        CFont* old = pDC->SelectObject(&m_TimesFont);
        pDC->SetTextColor(RGB(0, 0, 0));
        pDC->TextOut(74, 15, "Rec Level");
        pDC->SelectObject(old);
        // Has to follow the panel's copy to the window, as it paints directly on the window.
        DrawLevelText();
        pDC->Draw3dRect(5, 8, 326, 90, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
        pDC->SetTextColor(kOrange);
        // The history and the remembered counts start from what was just painted, so the next
        // partial update works from the right picture.
        m_History.Reset(left, right, now);
        m_nHeldLeft = m_nLastLeft = left;
        m_nHeldRight = m_nLastRight = right;
        return;
    }
    // The new reading goes in before the held peaks are asked for, so a fresh peak counts at once.
    m_History.Add(left, right, now);
    int heldL = 0, heldR = 0;
    m_History.Held(now, &heldL, &heldR);
    // Repaints just the segments that changed, which avoids flicker. From 10 to 14 it lights
    // indexes 10 to 13. Falling back from 14 to 10 with a held peak of 14 it darkens 10 to 12 and
    // skips 13, the peak mark.
    auto bar = [&](int y, int count, int last, int held, int oldHeld) {
        auto seg = [&](int i, BOOL lit) { pDC->FillSolidRect(30 + 9 * i, y, 8, 8, SegmentColour(i, lit)); };
        if (count > last)
            for (int i = last; i < count; ++i)
                seg(i, TRUE);
        else
            for (int i = count; i < last; ++i)
                if (i != held - 1)
                    seg(i, FALSE);
        // The peak mark has moved, so the old one is darkened, unless the bar itself now covers
        // it.
        if (held != oldHeld && count < oldHeld && oldHeld > 0)
            seg(oldHeld - 1, FALSE);
        // The mark is drawn last, so it stays lit above a shorter bar.
        if (count < held && held > 0)
            seg(held - 1, TRUE);
    };
    bar(46, left, m_nLastLeft, heldL, m_nHeldLeft);
    bar(70, right, m_nLastRight, heldR, m_nHeldRight);
    m_nLastLeft = left;
    m_nLastRight = right;
    m_nHeldLeft = heldL;
    m_nHeldRight = heldR;
}

void CAudioRecView::DrawSourcePanel(CDC* pDC, BOOL bFull)
{
    const BOOL bDrop = !m_bPal && ::KvtGetAdjustment(4) != 0;
    const int mode = DeckMode();
    // 1. The input and the deck.
    CString inputLine = m_strInputLine;
    // Without the board the line keeps its last text, as the driver is not asked about a board we
    // do not hold.
    if (m_bBoardTaken) {
        inputLine = "input:  ";
        if (m_nInputChannel == 0 || m_nInputChannel == 1) {
            inputLine += m_nInputChannel == 0 ? "IN1" : "IN2";
            const DWORD rate = ::KvtGetSamplingRate(), bits = ::KvtGetSamplingBits();
            // Any rate other than 32000 or 44100 is shown as 48 kHz.
            inputLine += rate == 32000 ? "  32 kHz" : rate == 44100 ? "  44.1 kHz" : "  48 kHz";
            inputLine += bits == 12 ? "  12 Bit" : "  16 Bit";
        } else {
            inputLine += m_nInputChannel == 16 ? "DV1" : m_nInputChannel == 17 ? "DV2" : "DV3";
            // Modes 1 and 2 are EJECT and STOP; the audio and tape formats are left out then.
            if (mode != 1 && mode != 2) {
                // The low three bits choose the text. Without a mirror the value 7 is used, which
                // lands in the default branch and reads "No Audio Track".
                switch (m_pDvmill != NULL ? (m_pDvmill[577] & 7) : 7) {
                case 0: inputLine += "  48 kHz  16 Bit"; break;
                case 1: inputLine += "  44.1 kHz  16 Bit"; break;
                case 2: inputLine += "  32 kHz  16 Bit"; break;
                case 6: inputLine += "  32 kHz  12 Bit"; break;
                default: inputLine += "  No Audio Track"; break;
                }
                switch (::KvtGetDvFormat()) {
                case 0: inputLine += "  DVCAM"; break;
                case 64: inputLine += "  DVCPRO"; break;
                case 128: inputLine += "  LP"; break;
                case 192: inputLine += "  SP"; break;
                default: break;
                }
            }
        }
    }
    const DWORD deck = ::KvtGetConnectedDV();
    CString deckLine = deck == 16 ? "DV DECK1 " : deck == 17 ? "DV DECK2 " : deck == 18 ? "DV DECK3 " : "Unknown DV ";
    // Guards the table against mode 0, the answer without a mirror, and against values beyond its
    // 23 entries.
    if (mode >= 1 && mode <= 23)
        deckLine += kDeckModes[mode - 1];
    if (!DeckStatusValid())
        deckLine += ".";
    // 2. Timecode and counter.
    CString timecode = bDrop ? "--:--:--;--" : "--:--:--:--", counter = "--------";
    // The board is away or drawing is held back, and nothing was playing: the last timecode stays
    // instead of turning to dashes. If nothing has been drawn yet, the dashes are used.
    BOOL keepLast = (!m_bBoardTaken || m_bSuppressDrawing) && !m_bWasPlaying;
    if (keepLast) {
        timecode = m_strTimecode.IsEmpty() ? timecode : m_strTimecode;
        counter = m_strCounter.IsEmpty() ? counter : m_strCounter;
    } else if (!HasBoardPlayback()) {
        DWORD track = 0;
        if (m_pDvmill != NULL)
            std::memcpy(&track, m_pDvmill + 584, sizeof track);
        // The engine answers first. If it gives -1 and the deck is neither recording nor in EJECT
        // or STOP, the deck itself is asked, with FALSE so that painting does not wait for it.
        LONG frame = m_Engine.GetTapeFrame(track);
        if (frame == -1 && m_bBoardTaken && !m_Engine.GetRecordToTape() && m_pShared != NULL &&
            m_pShared->startingUp == 0 && !m_bRecording && mode != 1 && mode != 2)
            frame = GetDeckTimecodeFrame(FALSE);
        if (frame >= 0) {
            timecode = FrameText(frame);
            counter.Format("%08ld", static_cast<long>(frame));
        }
    }
    // 3. A digital source sets the board's rate.
    if (m_bBoardTaken && (m_nInputChannel == 0 || m_nInputChannel == 1) && !HasBoardPlayback()) {
        // If the digital input reports another rate, the format follows it at 16 bits. With 44100
        // reported and 48000 set, SetAudioFormat gets 44100, provided adjustment 8 is nonzero; a
        // rate of 0 changes nothing.
        const DWORD dair = ::KvtGetDairSamplingRate();
        if (dair != 0 && ::KvtGetDACaptureMode() == 0 && (dair != 44100 || ::KvtGetAdjustment(8) != 0) &&
            (static_cast<int>(dair) != m_nRate || m_nBits != 16))
            SetAudioFormat(static_cast<int>(dair), 16, FALSE);
    }
    // The exact opposite of the flag in DrawFilePanel, so one of the two titles is yellow and the
    // other orange.
    const BOOL live = m_bBoardTaken ? !HasBoardPlayback() : !m_bWasPlaying;
    if (bFull) {
        CDC& m = m_MemDC;
        DrawSunkenFrame(&m, 0, 0, 200, 90);
        m.SetTextColor(live ? kYellow : kOrange);
        m.TextOut(6, 4, inputLine);
        m.SetTextColor(kOrange);
        m.TextOut(12, 26, "time");
        m.TextOut(12, 50, "frame");
        DrawDigits(&m, 48, 22, timecode);
        DrawDigits(&m, 48, 46, counter);
        m.SetTextColor(m_bJogMode ? kYellow : kOrange);
        m.TextOut(6, 70, deckLine);
        m.SetTextColor(kOrange);
        pDC->BitBlt(336, 8, 200, 90, &m, 0, 0, SRCCOPY);
    } else {
        // Valid figures are drawn on each pass, but the dashes just once, when the figures first
        // become invalid.
        const BOOL valid = counter != "--------";
        if (valid || valid != m_bInputTextsValid) {
            // Window positions for the digits drawn at (48, 22) and (48, 46) in the full path,
            // with the panel's corner at (336, 8) added.
            DrawDigits(pDC, 384, 30, timecode);
            DrawDigits(pDC, 384, 54, counter);
        }
        m_bInputTextsValid = valid;
        if (inputLine != m_strInputLine || bFull) {
            // The line is cleared and written off screen and then copied in one step, so the user
            // never sees it blank.
            m_MemDC.FillSolidRect(0, 0, 191, 18, RGB(0, 0, 0));
            m_MemDC.SetTextColor(live ? kYellow : kOrange);
            m_MemDC.TextOut(0, 0, inputLine);
            pDC->BitBlt(342, 12, 191, 18, &m_MemDC, 0, 0, SRCCOPY);
        }
        if (deckLine != m_strDeckLine || m_bJogMode) {
            m_MemDC.FillSolidRect(0, 0, 191, 18, RGB(0, 0, 0));
            m_MemDC.SetTextColor(m_bJogMode ? kYellow : kOrange);
            m_MemDC.TextOut(0, 0, deckLine);
            pDC->BitBlt(342, 78, 191, 18, &m_MemDC, 0, 0, SRCCOPY);
        }
        m_MemDC.SetTextColor(kOrange);
    }
    // Kept for the next comparison and for the case above in which the old texts are shown again.
    m_strInputLine = inputLine;
    m_strDeckLine = deckLine;
    m_strTimecode = timecode;
    m_strCounter = counter;
}

void CAudioRecView::DrawFilePanel(CDC* pDC, BOOL bFull)
{
    const BOOL bDrop = !m_bPal && ::KvtGetAdjustment(4) != 0;
    // The conditional yields a temporary string, whose life the const reference extends to the end
    // of this method.
    const CString& path = GetDocument() != NULL ? GetDocument()->GetPathName() : CString();
    CString timeText = bDrop ? "--:--:--;-- --------" : "--:--:--:-- --------", totalText = timeText, format, status;
    const int state = m_Engine.GetState();
    const BOOL recording = state == 1 || state == 3;
    if (!path.IsEmpty()) {
        // During a job the frame being shown counts; otherwise the engine's position does.
        LONG pos = m_bJobRunning ? m_Engine.GetDisplayFrame() : m_Engine.GetPosition();
        // The counter has eight digits, so a position that is negative or needs more is shown as
        // 0.
        if (pos < 0 || pos > 99999999)
            pos = 0;
        timeText.Format("%s %08ld", static_cast<LPCTSTR>(FrameText(pos)), static_cast<long>(pos));
        // The total stays as dashes while recording, since the length is still growing.
        if (!recording) {
            LONG total = m_Engine.IsWaveOpen() ? m_Engine.GetFrameCount() : 0;
            totalText.Format("%s %08ld", static_cast<LPCTSTR>(FrameText(total)), static_cast<long>(total));
        }
        if (recording || (m_Engine.IsWaveOpen() && m_Engine.GetFrameCount() > 0)) {
            const UINT rate = m_Engine.GetAudioRate();
            format = rate == 32000 ? "32 kHz 16 Bit" : rate == 44100 ? "44.1 kHz 16 Bit" : "48 kHz 16 Bit";
        }
    }
    status = m_bJobRunning ? m_Engine.GetStatusText() : CString("STOP");
    m_nBlink = recording ? m_nBlink + 1 : 0;
    // With bit 16 the colour changes every 16 updates, so the blink speed follows how often the
    // display is refreshed. Outside recording the count is 0 and the text is orange.
    const COLORREF statusColour = recording ? ((m_nBlink & 16) ? RGB(255, 0, 0) : RGB(128, 0, 0)) : kOrange;
    // 2. The name.
    CString name;
    // With automatic names the whole path is shown, or the last folder if there is no file yet.
    // Otherwise the part after the last backslash: "C:\a\b.wav" gives "b.wav". Without a backslash
    // ReverseFind gives -1, so Mid starts at 0 and keeps the whole text.
    if (!path.IsEmpty())
        name = m_bAutoNames ? path : path.Mid(path.ReverseFind('\\') + 1);
    else if (m_bAutoNames)
        name = GetDocument() != NULL ? GetDocument()->m_strLastFolder : CString();
    CFont* font = NameFont(name);
    const BOOL sjis = font == &m_SjisFont;
    const BOOL live = m_bBoardTaken ? HasBoardPlayback() : m_bWasPlaying;
    CDC& m = m_MemDC;
    if (bFull) {
        DrawSunkenFrame(&m, 0, 0, 320, 90);
        m.SetTextColor(live ? kYellow : kOrange);
        m.TextOut(6, 4, "output:");
        CFont* old = m.SelectObject(font);
        // The Japanese font is set one pixel lower than Arial to line up with the label.
        m.TextOut(50, sjis ? 5 : 4, name);
        m.SelectObject(old);
        m.SetTextColor(kOrange);
        m.TextOut(12, 26, "time");
        m.TextOut(12, 50, "total");
        m.TextOut(12, 70, format);
        m.SetTextColor(statusColour);
        m.TextOut(120, 70, status);
        m.SetTextColor(kOrange);
        // Timecode, space and eight-digit count make 20 characters of 13 pixels, so the text ends
        // at 48 + 260 = 308, inside the 320 pixel panel.
        DrawDigits(&m, 48, 22, timeText);
        DrawDigits(&m, 48, 46, totalText);
        pDC->BitBlt(8, 106, 320, 90, &m, 0, 0, SRCCOPY);
    } else {
        // The strip goes to x = 14 and ends at 327, just short of the panel's right border line,
        // so the frame needs no repainting.
        m.FillSolidRect(0, 0, 313, 18, RGB(0, 0, 0));
        m.SetTextColor(live ? kYellow : kOrange);
        m.TextOut(0, 0, "output:");
        CFont* old = m.SelectObject(font);
        m.TextOut(44, sjis ? 1 : 0, name);
        m.SelectObject(old);
        pDC->BitBlt(14, 110, 313, 18, &m, 0, 0, SRCCOPY);
        m.FillSolidRect(0, 0, 300, 18, RGB(0, 0, 0));
        m.SetTextColor(kOrange);
        m.TextOut(0, 0, format);
        m.SetTextColor(statusColour);
        m.TextOut(108, 0, status);
        m.SetTextColor(kOrange);
        pDC->BitBlt(20, 176, 300, 18, &m, 0, 0, SRCCOPY);
        DrawDigits(pDC, 56, 128, timeText);
        // During a job the total is redrawn just when the engine's state has changed; the current
        // time above is redrawn on each pass.
        if (!(m_bJobRunning && state == m_nLastEngineState))
            DrawDigits(pDC, 56, 152, totalText);
    }
    m_nLastEngineState = state;
    m_strLastName = name;
    m_strLastStatus = status;
}

void CAudioRecView::DrawTrimPanel(CDC* pDC, BOOL bFull)
{
    const BOOL bDrop = !m_bPal && ::KvtGetAdjustment(4) != 0;
    const BOOL hasPath = GetDocument() != NULL && !GetDocument()->GetPathName().IsEmpty();
    const CString dashes = bDrop ? "--:--:--;--" : "--:--:--:--";
    CString in = hasPath ? FrameText(static_cast<LONG>(m_nIn)) : dashes;
    CString out = hasPath ? FrameText(static_cast<LONG>(m_nOut)) : dashes;
    // The order is tested first because the unsigned difference would wrap to a huge number. Both
    // ends count, so in = out gives a duration of one frame.
    CString duration = m_nOut < m_nIn ? CString(bDrop ? "00:00:00;00" : "00:00:00:00")
                                      : FrameText(static_cast<LONG>(m_nOut - m_nIn + 1));
    CDC& m = m_MemDC;
    if (bFull) {
        DrawSunkenFrame(&m, 0, 0, 200, 90);
        m.SetTextColor(kOrange);
        m.TextOut(6, 4, "trimming:");
        m.TextOut(12, 26, "in");
        m.TextOut(12, 50, "out");
        DrawDigits(&m, 48, 22, in);
        DrawDigits(&m, 48, 46, out);
        if (hasPath) {
            m.TextOut(76, 70, "duration:");
            m.TextOut(132, 70, duration);
        }
        pDC->BitBlt(336, 106, 200, 90, &m, 0, 0, SRCCOPY);
        return;
    }
    DrawDigits(pDC, 384, 128, in);
    DrawDigits(pDC, 384, 152, out);
    // Cleared even without a file, so that the duration of a closed one disappears. The strip
    // lands at (412, 176), which is the panel's corner (336, 106) plus (76, 70).
    m.FillSolidRect(0, 0, 122, 18, RGB(0, 0, 0));
    m.SetTextColor(kOrange);
    if (hasPath) {
        m.TextOut(0, 0, "duration:");
        m.TextOut(56, 0, duration);
    }
    pDC->BitBlt(412, 176, 122, 18, &m, 0, 0, SRCCOPY);
}

void CAudioRecView::OnContextMenu(CWnd* pWnd, CPoint point)
{
    if (m_Engine.IsShuttling())
        return;
    // Swallows a single menu: the flag is cleared here, so the next right click opens one again.
    if (m_bSuppressContextMenu) {
        m_bSuppressContextMenu = FALSE;
        return;
    }
    CMenu menu;
    if (!menu.LoadMenu(IDR_CONTEXT_MENU))
        return;
    // The hit test needs client coordinates, while point stays in screen coordinates for
    // TrackPopupMenu.
    CPoint client = point;
    ScreenToClient(&client);
    // Submenu 0 serves clicks outside the panels. The rectangles repeat the positions the drawing
    // methods use and must move with them.
    int sub = 0;
    if (CRect(5, 8, 331, 98).PtInRect(client))
        sub = 1;
    else if (CRect(336, 8, 536, 98).PtInRect(client))
        sub = 2;
    else if (CRect(8, 106, 328, 196).PtInRect(client))
        sub = 3;
    else if (CRect(336, 106, 536, 196).PtInRect(client))
        sub = 4;
    // The popup belongs to menu, which must therefore live until TrackPopupMenu has returned.
    CMenu* pPopup = menu.GetSubMenu(sub);
    if (pPopup == NULL)
        return;
    const BOOL hasPath = !GetDocument()->GetPathName().IsEmpty();
    // Commands are addressed by ID, and Windows ignores IDs that the chosen popup does not
    // contain.
    auto grey = [&](UINT id, BOOL bGrey) { pPopup->EnableMenuItem(id, MF_BYCOMMAND | (bGrey ? MF_GRAYED : MF_ENABLED)); };
    auto check = [&](UINT id, BOOL bCheck) { pPopup->CheckMenuItem(id, MF_BYCOMMAND | (bCheck ? MF_CHECKED : MF_UNCHECKED)); };
    grey(ID_PLAY, !m_Engine.IsWaveOpen() || m_bRecording);
    grey(ID_FILE_PROPERTIES, !hasPath || m_bRecording);
    if (sub == 2) {
        const UINT inputs[4] = {ID_INPUT_1, ID_INPUT_2, ID_INPUT_DV1, ID_INPUT_DV2};
        // Runs parallel to inputs: the same index gives the menu command and its channel number.
        const WORD channels[4] = {0, 1, 16, 17};
        for (int i = 0; i < 4; ++i) {
            check(inputs[i], channels[i] == m_nInputChannel);
            grey(inputs[i], m_bRecording);
        }
        check(ID_FORMAT_48, m_nRate == 48000);
        check(ID_FORMAT_44, m_nRate == 44100);
        // This entry means 32 kHz with 12 bits, so 32 kHz with 16 bits leaves all three formats
        // unchecked.
        check(ID_FORMAT_32, m_nRate == 32000 && m_nBits == 12);
        grey(ID_FORMAT_48, m_bRecording);
        grey(ID_FORMAT_44, m_bRecording || ::KvtGetAdjustment(8) == 0);
        grey(ID_FORMAT_32, m_bRecording);
    } else if (sub == 4) {
        const BOOL playback = HasBoardPlayback();
        grey(ID_SET_IN, !playback);
        grey(ID_SET_OUT, !playback);
        // Sending needs a file in playback, an editor window registered in the shared memory, and
        // an out mark that is not before the in mark.
        grey(ID_SEND_INOUT, !playback || m_pShared == NULL || m_pShared->editorWindow == 0 || m_nOut < m_nIn);
    }
    // The main frame owns the menu, so the chosen command takes MFC's usual route from there to
    // the view.
    pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, AfxGetMainWnd());
}

void CAudioRecView::OnFrameCounter()
{
    m_bDrawSmpte = !m_bDrawSmpte;
    m_Engine.SetShowTime(m_bDrawSmpte);
    AfxGetApp()->WriteProfileInt("Config", "DrawSMPTE", m_bDrawSmpte);
    // A standing picture gets no new frame by itself, so it has to be shown again for the changed
    // setting to appear.
    if ((!m_Engine.IsJobRunning() && m_Engine.GetPlaybackState() == 2) || (HasBoardPlayback() && m_Engine.GetPause()))
        ReshowPosition();
    else if (m_Engine.IsShuttling() && m_Engine.GetShuttleSpeed() == 0) {
        // A shuttle at speed 0 also stands still; it is ended and started anew to take over the
        // setting.
        StopEngine();
        StartShuttle();
    }
}

void CAudioRecView::OnUpdateFrameCounter(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bDrawSmpte);
}

void CAudioRecView::OnFileProperties()
{
    // Repeats the test of the update handler, so the command stays without effect even if it
    // arrives by another way.
    if (GetDocument()->GetPathName().IsEmpty() || m_bRecording)
        return;
    // Puts the timecode before the plain frame number; frame 300 ends in "[ 00000300 frame ]".
    auto text = [&](LONG nFrame) {
        CString t;
        t.Format("%s   [ %08ld frame ]", static_cast<LPCTSTR>(FrameText(nFrame)), static_cast<long>(nFrame));
        return t;
    };
    const LONG total = m_Engine.IsWaveOpen() ? m_Engine.GetFrameCount() : 0;
    const LONG position = m_bJobRunning ? m_Engine.GetDisplayFrame() : m_Engine.GetPosition();
    // The conversion to signed values makes out = in - 1 come to 0, and the duration fields are
    // then left blank.
    const LONG duration = static_cast<LONG>(m_nOut) - static_cast<LONG>(m_nIn) + 1;
    CFilePropertySheet sheet(AfxGetMainWnd(), CFilePropertySheet::audioSheet);
    sheet.SetFile(m_Engine.GetFileName());
    sheet.SetAudioFormat(m_Engine.GetAudioRate(), 16);
    sheet.SetSourceLength(text(total));
    sheet.SetSourceIn(text(static_cast<LONG>(m_nIn)));
    sheet.SetSourceOut(text(static_cast<LONG>(m_nOut)));
    sheet.SetSourceDuration(duration != 0 ? text(duration) : CString());
    sheet.SetCursorSourceFrame(text(position));
    // The sheet has separate source and edit fields; for a single file both get the same values.
    sheet.SetEditLength(text(total));
    sheet.SetEditIn(text(static_cast<LONG>(m_nIn)));
    sheet.SetEditOut(text(static_cast<LONG>(m_nOut)));
    sheet.SetEditDuration(duration != 0 ? text(duration) : CString());
    sheet.SetEditPosition(text(position));
    sheet.DoModal();
}

void CAudioRecView::OnUpdateFileProperties(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!GetDocument()->GetPathName().IsEmpty() && !m_bRecording);
}
