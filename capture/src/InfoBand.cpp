// The information band's panels and their incremental redrawing.
#include "InfoBand.h"

#include "ThumbnailPnl.h"

#include <algorithm>

namespace {

const int kThresholds[32] = {49,    98,    195,   390,   627,   885,   1250,  1766,  2262,  2589,  3196,
                             3798,  4514,  5365,  6376,  7578,  8562,  9337,  10001, 10923, 12109, 13205,
                             14400, 15703, 17124, 18674, 20003, 21846, 24218, 26410, 28800, 32767};

const char* const kDeckWords[24] = {nullptr,     "EJECT",  "STOP",   "FAST FORWARD",      "REWIND",
                                    "RECORD",    "RECORD PAUSE", "PLAY BACK", "CUE", "REVIEW",
                                    "PLAY BACK PAUSE", "FRAME", "1/5", "x2", "- PLAY BACK PAUSE",
                                    "1/10",      "x1",     "x20",    "- FRAME",           "- 1/10",
                                    "- 1/5",     "- x1",   "- x2",   "- x20"};

CString Dashes(BOOL bDropFrame)
{
    return bDropFrame ? "--:--:--;--" : "--:--:--:--";
}

// Black with the button face's corners: the band's panels sit on the button face.
COLORREF Sys(int n)
{
    return ::GetSysColor(n);
}

}  // namespace

int CInfoBand::LevelSegments(int nPeak)
{
    int n = 0;
    while (n < 32 && kThresholds[n] <= nPeak)
        ++n;
    return n;
}

COLORREF CInfoBand::SegmentColour(int nSegment, BOOL bLit)
{
    if (nSegment < 16)
        return bLit ? RGB(0, 255, 0) : RGB(0, 128, 0);
    if (nSegment < 24)
        return bLit ? RGB(255, 255, 0) : RGB(128, 128, 0);
    if (nSegment < 31)
        return bLit ? RGB(255, 128, 0) : RGB(128, 64, 0);
    return bLit ? RGB(255, 0, 0) : RGB(128, 0, 0);
}

void CInfoBand::FramesToTimecodeFields(LONG nFrame, BOOL bDropFrame, BOOL bPal, int& h, int& m, int& s, int& f)
{
    if (nFrame < 0)
        nFrame = 0;
    if (bDropFrame) {
        h = static_cast<int>(nFrame / 107892);
        LONG rest = nFrame % 107892;
        const LONG tens = rest / 17982;
        rest %= 17982;
        // The first minute of ten has all 1800 frames; the later ones drop frames 0 and 1.
        LONG minute = 0;
        if (rest >= 1800) {
            minute = 1 + (rest - 1800) / 1798;
            rest = (rest - 1800) % 1798 + 2;
        }
        m = static_cast<int>(tens * 10 + minute);
        s = static_cast<int>(rest / 30);
        f = static_cast<int>(rest % 30);
        return;
    }
    const LONG fps = bPal ? 25 : 30;
    f = static_cast<int>(nFrame % fps);
    const LONG seconds = nFrame / fps;
    s = static_cast<int>(seconds % 60);
    m = static_cast<int>(seconds / 60 % 60);
    h = static_cast<int>(seconds / 3600 % 60);
}

CString CInfoBand::Timecode(LONG nFrame, BOOL bDropFrame, BOOL bPal, int nHourModulo)
{
    int h, m, s, f;
    FramesToTimecodeFields(nFrame, bDropFrame, bPal, h, m, s, f);
    if (nHourModulo > 0)
        h %= nHourModulo;
    CString text;
    text.Format("%02d:%02d:%02d%c%02d", h, m, s, bDropFrame ? ';' : ':', f);
    return text;
}

int CInfoBand::DigitCell(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    switch (c) {
    case ':': return 10;
    case ';': return 11;
    case '.': return 12;
    case '-': return 13;
    default: return 14;
    }
}

CString CInfoBand::DeckLine(const CBandState& st)
{
    CString line;
    if (st.nConnectedDV >= 16 && st.nConnectedDV <= 18)
        line.Format("DV DECK%u ", st.nConnectedDV - 15);
    else
        line = "Unknown DV ";
    if (st.nDeckState >= 1 && st.nDeckState <= 23)
        line += kDeckWords[st.nDeckState];
    if ((st.nDvStatus & 0x40) == 0)
        line += ".";
    if (st.bTapeEndSearch)
        line += " << END SEARCH >>";
    return line;
}

CString CInfoBand::InputLine(const CBandState& st)
{
    CString line = "input:  ";
    if (st.nInputChannel == 0 || st.nInputChannel == 1) {
        line += st.nInputChannel == 0 ? "IN1" : "IN2";
        line += st.nRate == 32000 ? "  32 kHz" : st.nRate == 44100 ? "  44.1 kHz" : "  48 kHz";
        line += st.nBits == 12 ? "  12 Bit" : "  16 Bit";
    } else if (st.nInputChannel >= 16 && st.nInputChannel <= 18) {
        const char* names[] = {"DV1", "DV2", "DV3"};
        line += names[st.nInputChannel - 16];
        if (st.nDeckState != 1 && st.nDeckState != 2) {
            switch (st.nDvStatus & 7) {
            case 0: line += "  48 kHz  16 Bit"; break;
            case 1: line += "  44.1 kHz  16 Bit"; break;
            case 2: line += "  32 kHz  16 Bit"; break;
            case 6: line += "  32 kHz  12 Bit"; break;
            default: line += "  No Audio Track"; break;
            }
            switch (st.nDvFormat) {
            case 0: line += "  DVCAM"; break;
            case 64: line += "  DVCPRO"; break;
            case 128: line += "  LP"; break;
            case 192: line += "  SP"; break;
            default: break;
            }
        }
    }
    return line;
}

COLORREF CInfoBand::CaptureStatusColour(int nTicks)
{
    return (nTicks & 0x10) == 0 ? RGB(255, 0, 0) : RGB(128, 0, 0);
}

BOOL CInfoBand::Create(CDC* pWindowDC, HBITMAP hDigits)
{
    Destroy();
    if (hDigits == NULL || !m_Mem.CreateCompatibleDC(pWindowDC) || !m_Digits.CreateCompatibleDC(pWindowDC))
        return FALSE;
    if (!m_Bitmap.CreateCompatibleBitmap(pWindowDC, kWidth, kHeight))
        return FALSE;
    m_hOldBitmap = ::SelectObject(m_Mem.m_hDC, m_Bitmap.m_hObject);
    m_hOldDigits = ::SelectObject(m_Digits.m_hDC, hDigits);
    m_Font.CreateFont(-11, -5, 0, 0, 700, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    if (!m_JapaneseFont.CreateFont(-11, -5, 0, 0, 400, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ＭＳ Ｐゴシック"))
        m_JapaneseFont.CreateFont(-11, -5, 0, 0, 700, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    m_Mem.SetBkMode(TRANSPARENT);
    m_bCreated = TRUE;
    return TRUE;
}

void CInfoBand::Destroy()
{
    if (m_Mem.m_hDC != NULL) {
        if (m_hOldBitmap != NULL)
            ::SelectObject(m_Mem.m_hDC, m_hOldBitmap);
        m_Mem.DeleteDC();
    }
    if (m_Digits.m_hDC != NULL) {
        if (m_hOldDigits != NULL)
            ::SelectObject(m_Digits.m_hDC, m_hOldDigits);
        m_Digits.DeleteDC();
    }
    m_hOldBitmap = m_hOldDigits = NULL;
    m_Bitmap.DeleteObject();
    m_Font.DeleteObject();
    m_JapaneseFont.DeleteObject();
    m_bCreated = FALSE;
}

void CInfoBand::DrawPanelFrame(CDC* pDC, int l, int t, int r, int b)
{
    pDC->FillSolidRect(l, t, r - l, b - t, RGB(0, 0, 0));
    pDC->FillSolidRect(l, t, r - l, 1, Sys(COLOR_BTNSHADOW));
    pDC->FillSolidRect(l, t, 1, b - t, Sys(COLOR_BTNSHADOW));
    pDC->FillSolidRect(r - 1, t + 1, 1, b - t - 1, Sys(COLOR_BTNHIGHLIGHT));
    pDC->FillSolidRect(l + 1, b - 1, r - l - 1, 1, Sys(COLOR_BTNHIGHLIGHT));
    pDC->SetPixel(r - 1, t, Sys(COLOR_BTNFACE));
    pDC->SetPixel(l, b - 1, Sys(COLOR_BTNFACE));
}

void CInfoBand::DrawDigits(CDC* pDC, int x, int y, const CString& text, CString& last, BOOL bForce)
{
    const BOOL bAll = bForce || last.IsEmpty();
    for (int i = 0; i < text.GetLength(); ++i) {
        if (!bAll && i < last.GetLength() && last[i] == text[i])
            continue;
        pDC->BitBlt(x + kCellWidth * i, y, kCellWidth, kCellHeight, &m_Digits, DigitCell(text[i]) * kCellWidth, 0,
                    SRCCOPY);
    }
    last = text;
}

// A line of text composed on black in the off-screen bitmap and copied to the window.
void CInfoBand::Strip(CDC* pDC, int x, int y, int w, int h, const CString& text, COLORREF colour, CFont* pFont, int dy)
{
    m_Mem.FillSolidRect(0, 0, w, h, RGB(0, 0, 0));
    CFont* old = m_Mem.SelectObject(pFont != NULL ? pFont : &m_Font);
    m_Mem.SetTextColor(colour);
    m_Mem.TextOut(0, dy, text);
    m_Mem.SelectObject(old);
    pDC->BitBlt(x, y, w, h, &m_Mem, 0, 0, SRCCOPY);
}

void CInfoBand::Blit(CDC* pDC, int x, int y, int w, int h)
{
    pDC->BitBlt(x, y, w, h, &m_Mem, 0, 0, SRCCOPY);
}

void CInfoBand::SetSegment(CDC* pDC, int x, int y, int n, BOOL lit)
{
    pDC->FillSolidRect(x + 9 * n, y, 8, 8, SegmentColour(n, lit));
}

void CInfoBand::Draw(CDC* pDC, int nTop, const CBandState& state, BOOL bFull)
{
    if (!m_bCreated)
        return;
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = pDC->SetTextColor(kOrange);
    CFont* oldFont = m_Mem.SelectObject(&m_Font);
    DrawLevelMeter(pDC, nTop, state, bFull);
    DrawSourcePanel(pDC, nTop, state, bFull);
    DrawOutputPanel(pDC, nTop, state, bFull);
    DrawTrimmingPanel(pDC, nTop, state, bFull);
    m_Mem.SelectObject(oldFont);
    pDC->SetTextColor(oldColour);
    pDC->SetBkMode(oldMode);
}

void CInfoBand::DrawLevelMeter(CDC* pDC, int top, const CBandState& st, BOOL bFull)
{
    const int left = st.bHoldsBoard ? LevelSegments(st.nLeftPeak) : 0;
    const int right = st.bHoldsBoard ? LevelSegments(st.nRightPeak) : 0;
    if (bFull) {
        DrawPanelFrame(&m_Mem, 0, 0, 320, 50);
        for (int n = 0; n < 32; ++n) {
            SetSegment(&m_Mem, 22, 10, n, n < left);
            SetSegment(&m_Mem, 22, 34, n, n < right);
        }
        m_Mem.SetTextColor(kOrange);
        m_Mem.TextOut(8, 8, CString("L"));
        m_Mem.TextOut(8, 32, CString("R"));
        const struct {
            int x;
            const char* text;
        } scale[] = {{45, "-36"}, {81, "-24"}, {117, "-18"}, {153, "-12"}, {192, "-9"}, {228, "-6"}, {264, "-3"}, {303, "0"}};
        for (const auto& sc : scale)
            m_Mem.TextOut(sc.x, 19, CString(sc.text));
        pDC->BitBlt(8, top + 36, 320, 50, &m_Mem, 0, 0, SRCCOPY);
        pDC->Draw3dRect(5, top + 8, 326, 90, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
        m_Ring[0] = {left, right, st.dwNow + 1000};
        for (int i = 1; i < 30; ++i)
            m_Ring[i] = {0, 0, 0};
        m_nRingNext = 1;
        m_nLeft = m_nLeftPeak = left;
        m_nRight = m_nRightPeak = right;
        return;
    }
    m_Ring[m_nRingNext] = {left, right, st.dwNow + 1000};
    m_nRingNext = (m_nRingNext + 1) % 30;
    int leftPeak = 0, rightPeak = 0;
    for (const RingEntry& e : m_Ring) {
        // Not expired: the expiry lies ahead of now (in the wrapping millisecond count).
        if (static_cast<LONG>(e.expiry - st.dwNow) > 0) {
            leftPeak = std::max(leftPeak, e.left);
            rightPeak = std::max(rightPeak, e.right);
        }
    }
    auto side = [&](int y, int& last, int& lastPeak, int now, int peak) {
        for (int n = last; n < now; ++n)
            SetSegment(pDC, 30, y, n, TRUE);
        for (int n = now; n < last; ++n)
            if (n != peak - 1)
                SetSegment(pDC, 30, y, n, FALSE);
        if (peak != lastPeak && lastPeak > now && lastPeak > 0)
            SetSegment(pDC, 30, y, lastPeak - 1, FALSE);
        if (peak > now)
            SetSegment(pDC, 30, y, peak - 1, TRUE);
        last = now;
        lastPeak = peak;
    };
    side(top + 46, m_nLeft, m_nLeftPeak, left, leftPeak);
    side(top + 70, m_nRight, m_nRightPeak, right, rightPeak);
}

void CInfoBand::DrawSourcePanel(CDC* pDC, int top, const CBandState& st, BOOL bFull)
{
    const BOOL bLive = st.bHoldsBoard ? st.bLiveInput : !st.bShowingFile;
    CString tc = m_strSourceTc, frame = m_strSourceFrame, input = m_strInputLine;
    BOOL bHasSource = m_bHadSource;
    if (st.bHoldsBoard) {
        const LONG source = st.bLiveInput && !st.bSheetOpen ? st.nSourceFrame : -1;
        bHasSource = source >= 0;
        if (bHasSource) {
            tc = Timecode(source, st.bDropFrame, st.bPal, 100);
            frame.Format("%08ld", static_cast<long>(source));
        } else {
            tc = Dashes(st.bDropFrame);
            frame = "--------";
        }
        input = InputLine(st);
    }
    if (tc.IsEmpty()) {
        tc = Dashes(st.bDropFrame);
        frame = "--------";
    }
    if (input.IsEmpty())
        input = InputLine(st);
    const CString deck = DeckLine(st);
    const COLORREF deckColour = bLive ? kYellow : kOrange;
    const COLORREF inputColour = st.bDeckJogMode && bLive ? kYellow : kOrange;
    if (bFull) {
        DrawPanelFrame(&m_Mem, 0, 0, 200, 90);
        m_Mem.SetTextColor(deckColour);
        m_Mem.TextOut(6, 4, deck);
        m_Mem.SetTextColor(kOrange);
        m_Mem.TextOut(12, 26, CString("time"));
        m_Mem.TextOut(12, 50, CString("frame"));
        DrawDigits(&m_Mem, 48, 22, tc, m_strSourceTc, TRUE);
        DrawDigits(&m_Mem, 48, 46, frame, m_strSourceFrame, TRUE);
        m_Mem.SetTextColor(inputColour);
        m_Mem.TextOut(6, 70, input);
        Blit(pDC, 336, top + 8, 200, 90);
    } else {
        if (bHasSource || m_bHadSource) {
            DrawDigits(pDC, 384, top + 30, tc, m_strSourceTc, FALSE);
            DrawDigits(pDC, 384, top + 54, frame, m_strSourceFrame, FALSE);
        }
        Strip(pDC, 342, top + 12, 191, 18, deck, deckColour, NULL, 0);
        if (input != m_strInputLine || st.bDeckJogMode)
            Strip(pDC, 342, top + 78, 191, 18, input, inputColour, NULL, 0);
    }
    m_strDeckLine = deck;
    m_strInputLine = input;
    m_bHadSource = bHasSource;
}

void CInfoBand::DrawOutputPanel(CDC* pDC, int top, const CBandState& st, BOOL bFull)
{
    const BOOL bFileOut = st.bHoldsBoard ? !st.bLiveInput : st.bShowingFile;
    const COLORREF panel = bFileOut ? kOrange : kYellow;
    m_nCaptureTicks = st.bCapturing ? m_nCaptureTicks + 1 : 0;
    CString pos, count;
    if (st.bDocument) {
        const LONG p = st.nPosition > 99999999 ? 0 : st.nPosition;
        pos.Format("%s %08ld", static_cast<LPCTSTR>(Timecode(p, st.bDropFrame, st.bPal)), static_cast<long>(p));
        count.Format("%s %08ld", static_cast<LPCTSTR>(Timecode(st.nFrameCount, st.bDropFrame, st.bPal)),
                     static_cast<long>(st.nFrameCount));
    } else {
        pos = count = Dashes(st.bDropFrame) + " --------";
    }
    CString format;
    if (st.nFileRate != 0 && (st.bCapturing || st.nFrameCount > 0))
        format = st.nFileRate == 32000 ? "32 kHz 16 Bit" : st.nFileRate == 44100 ? "44.1 kHz 16 Bit" : "48 kHz 16 Bit";
    const CString status = st.bViewJob ? st.strStatus : CString("STOP");
    const COLORREF statusColour = st.bCapturing ? CaptureStatusColour(m_nCaptureTicks) : panel;
    const BOOL bJapanese = CThumbnailPnl::HasDoubleByteText(st.strName);
    CFont* nameFont = bJapanese ? &m_JapaneseFont : &m_Font;
    if (bFull) {
        DrawPanelFrame(&m_Mem, 0, 0, 320, 90);
        m_Mem.SetTextColor(kYellow);
        m_Mem.TextOut(6, 4, CString("output:"));
        CFont* old = m_Mem.SelectObject(nameFont);
        m_Mem.TextOut(50, bJapanese ? 5 : 4, st.strName);
        m_Mem.SelectObject(old);
        m_Mem.SetTextColor(panel);
        m_Mem.TextOut(12, 26, CString("time"));
        m_Mem.TextOut(12, 50, CString("total"));
        DrawDigits(&m_Mem, 48, 22, pos, m_strOutPos, TRUE);
        if (!st.bCapturing || m_strOutCount.IsEmpty())
            DrawDigits(&m_Mem, 48, 46, count, m_strOutCount, TRUE);
        else
            DrawDigits(&m_Mem, 48, 46, m_strOutCount, m_strOutCount, TRUE);
        m_Mem.TextOut(12, 70, format);
        m_Mem.SetTextColor(statusColour);
        m_Mem.TextOut(120, 70, status);
        Blit(pDC, 8, top + 106, 320, 90);
    } else {
        if (st.strName != m_strName) {
            m_Mem.FillSolidRect(0, 0, 313, 18, RGB(0, 0, 0));
            CFont* old = m_Mem.SelectObject(nameFont);
            m_Mem.SetTextColor(kYellow);
            m_Mem.TextOut(44, bJapanese ? 1 : 0, st.strName);
            m_Mem.SelectObject(old);
            m_Mem.TextOut(0, 0, CString("output:"));
            Blit(pDC, 14, top + 110, 313, 18);
        }
        const CString line = format + "|" + status;
        if (line != m_strFormatLine || st.bCapturing) {
            m_Mem.FillSolidRect(0, 0, 300, 18, RGB(0, 0, 0));
            m_Mem.SetTextColor(kOrange);
            m_Mem.TextOut(0, 0, format);
            m_Mem.SetTextColor(st.bCapturing ? statusColour : kOrange);
            m_Mem.TextOut(108, 0, status);
            Blit(pDC, 20, top + 176, 300, 18);
        }
        DrawDigits(pDC, 56, top + 128, pos, m_strOutPos, FALSE);
        if (!(st.bViewJob && st.nTransportState == m_nLastTransport) && !st.bCapturing)
            DrawDigits(pDC, 56, top + 152, count, m_strOutCount, FALSE);
    }
    m_strName = st.strName;
    m_strFormatLine = format + "|" + status;
    m_nLastTransport = st.nTransportState;
}

void CInfoBand::DrawTrimmingPanel(CDC* pDC, int top, const CBandState& st, BOOL bFull)
{
    CString in, out, duration;
    if (st.bDocument) {
        in = Timecode(st.nIn, st.bDropFrame, st.bPal);
        out = Timecode(st.nOut, st.bDropFrame, st.bPal);
        if (st.nOut < st.nIn)
            duration.Format("00:00:00%c00", st.bDropFrame ? ';' : ':');
        else
            duration = Timecode(st.nOut - st.nIn + 1, st.bDropFrame, st.bPal);
    } else {
        in = out = Dashes(st.bDropFrame);
    }
    if (bFull) {
        DrawPanelFrame(&m_Mem, 0, 0, 200, 90);
        m_Mem.SetTextColor(kOrange);
        m_Mem.TextOut(6, 4, CString("trimming:"));
        m_Mem.TextOut(12, 26, CString("in"));
        m_Mem.TextOut(12, 50, CString("out"));
        DrawDigits(&m_Mem, 48, 22, in, m_strIn, TRUE);
        DrawDigits(&m_Mem, 48, 46, out, m_strOut, TRUE);
        m_Mem.TextOut(76, 70, CString("duration:"));
        m_Mem.TextOut(132, 70, duration);
        Blit(pDC, 336, top + 106, 200, 90);
    } else {
        if (duration != m_strDuration) {
            m_Mem.FillSolidRect(0, 0, 122, 18, RGB(0, 0, 0));
            m_Mem.SetTextColor(kOrange);
            m_Mem.TextOut(0, 0, CString("duration:"));
            m_Mem.TextOut(56, 0, duration);
            Blit(pDC, 412, top + 176, 122, 18);
        }
        DrawDigits(pDC, 384, top + 128, in, m_strIn, FALSE);
        DrawDigits(pDC, 384, top + 152, out, m_strOut, FALSE);
    }
    m_strDuration = duration;
}
