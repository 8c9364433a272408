// The information band below the video area: the input's level meter, the source panel (deck
// state, source timecode and frame, input and audio format), the output panel (file name,
// position and length, audio format, transport status) and the trimming panel (in, out and
// duration). The view fills a CBandState on every driver tick and hands it to Draw: a full
// drawing composes each panel off screen and copies it in one block; a tick draws only the
// strips, digit cells and meter segments that changed.
#pragma once

#include <afxwin.h>

// What the band shows, as the view sees it at one tick.
struct CBandState {
    BOOL bHoldsBoard = TRUE;   // the view holds the board
    BOOL bLiveInput = TRUE;    // the engine has no file on the output (playback state 0)
    BOOL bShowingFile = FALSE; // the view's showing-file flag (while the board is released)
    BOOL bPal = TRUE;
    BOOL bDropFrame = FALSE;
    BOOL bSheetOpen = FALSE;   // the board properties sheet is open
    BOOL bDeckJogMode = FALSE;
    BOOL bTapeEndSearch = FALSE;
    // Levels of the input (16-bit peaks).
    int nLeftPeak = 0, nRightPeak = 0;
    DWORD dwNow = 0;           // the tick's time in milliseconds
    // Source panel.
    UINT nConnectedDV = 0;     // 16, 17 or 18
    int nDeckState = 0;        // the deck's transport state byte
    BYTE nDvStatus = 0;        // the DV interface status byte (0x40 valid, low bits the audio mode)
    int nInputChannel = 0;
    int nRate = 48000, nBits = 16; // the driver's capture format
    int nDvFormat = 0;
    LONG nSourceFrame = -1;
    // Output panel.
    BOOL bDocument = FALSE;
    CString strName;           // the name the panel shows
    BOOL bViewJob = FALSE;     // a job the view started runs
    BOOL bCapturing = FALSE;
    int nTransportState = 0;
    CString strStatus;         // the engine's status text while a view job runs
    LONG nPosition = 0, nFrameCount = 0;
    int nFileRate = 0;         // the file's audio rate; 0 for no format line
    // Trimming panel.
    LONG nIn = 0, nOut = 0;
};

class CInfoBand {
public:
    static const int kWidth = 554, kHeight = 292;
    static const int kCellWidth = 13, kCellHeight = 18;

    // The resources of the first paint: the off-screen bitmap, the digit strip (a bitmap of
    // 15 cells: 0-9, ':', ';', '.', '-', blank) and the fonts.
    BOOL Create(CDC* pWindowDC, HBITMAP hDigits);
    void Destroy();
    ~CInfoBand() { Destroy(); }
    BOOL IsCreated() const { return m_bCreated; }

    // The four panels at the band's top; full draws everything again.
    void Draw(CDC* pDC, int nTop, const CBandState& state, BOOL bFull);

    // Segments lit for a peak: the leading thresholds that do not exceed it (0..32).
    static int LevelSegments(int nPeak);
    static COLORREF SegmentColour(int nSegment, BOOL bLit);
    // Drop-frame: 17982 frames each ten minutes, 1798 each later minute, hours not wrapped;
    // otherwise 25 or 30 a second and hours modulo 60.
    static void FramesToTimecodeFields(LONG nFrame, BOOL bDropFrame, BOOL bPal, int& h, int& m, int& s, int& f);
    static CString Timecode(LONG nFrame, BOOL bDropFrame, BOOL bPal, int nHourModulo = 0);
    static int DigitCell(char c);
    static CString DeckLine(const CBandState& state);
    static CString InputLine(const CBandState& state);
    // The output panel's status colour while capturing (red, then dark red every 16 ticks).
    static COLORREF CaptureStatusColour(int nTicks);

    static const COLORREF kOrange = RGB(255, 128, 0);
    static const COLORREF kYellow = RGB(255, 255, 0);

    // The meter's state, for its tests.
    int m_nLeft = 0, m_nRight = 0, m_nLeftPeak = 0, m_nRightPeak = 0;
    int m_nCaptureTicks = 0;

private:
    struct RingEntry {
        int left, right;
        DWORD expiry;
    };
    void DrawPanelFrame(CDC* pDC, int l, int t, int r, int b);
    void DrawDigits(CDC* pDC, int x, int y, const CString& text, CString& last, BOOL bForce);
    void Strip(CDC* pDC, int x, int y, int w, int h, const CString& text, COLORREF colour, CFont* pFont, int dy);
    void Blit(CDC* pDC, int x, int y, int w, int h);
    void SetSegment(CDC* pDC, int x, int y, int n, BOOL lit);
    void DrawLevelMeter(CDC* pDC, int top, const CBandState& s, BOOL bFull);
    void DrawSourcePanel(CDC* pDC, int top, const CBandState& s, BOOL bFull);
    void DrawOutputPanel(CDC* pDC, int top, const CBandState& s, BOOL bFull);
    void DrawTrimmingPanel(CDC* pDC, int top, const CBandState& s, BOOL bFull);

    BOOL m_bCreated = FALSE;
    CDC m_Mem, m_Digits;
    CBitmap m_Bitmap;
    HGDIOBJ m_hOldBitmap = NULL, m_hOldDigits = NULL;
    CFont m_Font, m_JapaneseFont;
    RingEntry m_Ring[30] = {};
    int m_nRingNext = 0;
    // Source panel.
    CString m_strSourceTc, m_strSourceFrame, m_strDeckLine, m_strInputLine;
    BOOL m_bHadSource = FALSE;
    // Output and trimming panels.
    CString m_strOutPos, m_strOutCount, m_strIn, m_strOut, m_strName, m_strFormatLine;
    int m_nLastTransport = -1;
    CString m_strDuration;
};
