// The information band drawn into a bitmap as the view's window would show it: the level
// meter's segments and its one-second peak hold, the digit fields taken cell by cell from the
// digit strip, the colours of live input and files, the capture status blinking, and the
// incremental ticks leaving unchanged cells alone.
#include "InfoBand.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const int kTop = 10;

class InfoBandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(bitmap.CreateBitmap(CInfoBand::kWidth, kTop + 200, 1, 32, nullptr));
        old = ::SelectObject(window.m_hDC, bitmap.m_hObject);
        window.FillSolidRect(0, 0, CInfoBand::kWidth, kTop + 200, RGB(1, 2, 3));
        digits = ::LoadBitmapA(nullptr, MAKEINTRESOURCE(IDB_INFO_PANEL));
        ASSERT_NE(digits, nullptr);
        // A second copy to compare with: a bitmap is selected into one device context at a time.
        reference = ::LoadBitmapA(nullptr, MAKEINTRESOURCE(IDB_INFO_PANEL));
        ASSERT_TRUE(strip.CreateCompatibleDC(nullptr));
        oldStrip = ::SelectObject(strip.m_hDC, reference);
        ASSERT_TRUE(band.Create(&window, digits));
    }
    void TearDown() override
    {
        band.Destroy();
        ::SelectObject(window.m_hDC, old);
        ::SelectObject(strip.m_hDC, oldStrip);
        ::DeleteObject(digits);
        ::DeleteObject(reference);
    }
    COLORREF At(int x, int y) { return window.GetPixel(x, y); }
    COLORREF Segment(int side, int n) { return At(30 + 9 * n + 4, kTop + (side == 0 ? 46 : 70) + 4); }
    // Whether the 13 x 18 cell at (x, y) of the window equals the strip's cell for c.
    bool CellIs(int x, int y, char c)
    {
        bool same = true;
        const int cell = CInfoBand::DigitCell(c) * CInfoBand::kCellWidth;
        for (int dy = 0; dy < CInfoBand::kCellHeight && same; ++dy)
            for (int dx = 0; dx < CInfoBand::kCellWidth && same; ++dx)
                same = strip.GetPixel(cell + dx, dy) == At(x + dx, y + dy);
        return same;
    }
    bool FieldIs(int x, int y, const std::string& text)
    {
        for (size_t i = 0; i < text.size(); ++i)
            if (!CellIs(x + 13 * int(i), y, text[i]))
                return false;
        return true;
    }
    // Pixels of a colour in a rectangle of the window.
    int Count(int x, int y, int w, int h, COLORREF colour)
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                n += At(i, j) == colour;
        return n;
    }

    CDC window;
    CBitmap bitmap;
    HGDIOBJ old = nullptr;
    HBITMAP digits = nullptr, reference = nullptr;
    CDC strip;
    HGDIOBJ oldStrip = nullptr;
    CInfoBand band;
    CBandState state;
};

TEST(InfoBandRules, SegmentsTimecodesAndLines)
{
    const struct {
        int peak, segments;
    } levels[] = {{0, 0}, {48, 0}, {49, 1}, {97, 1}, {98, 2}, {28799, 30}, {28800, 31}, {32766, 31}, {32767, 32}};
    for (const auto& l : levels)
        EXPECT_EQ(CInfoBand::LevelSegments(l.peak), l.segments) << l.peak;

    const struct {
        LONG frame;
        BOOL drop, pal;
        int hourModulo;
        const char* text;
    } timecodes[] = {
        {17982, TRUE, FALSE, 0, "00:10:00;00"},     {1800, TRUE, FALSE, 0, "00:01:00;02"},
        {1799, TRUE, FALSE, 0, "00:00:59;29"},      {3597, TRUE, FALSE, 0, "00:01:59;29"},
        {3598, TRUE, FALSE, 0, "00:02:00;02"},      {107892, TRUE, FALSE, 0, "01:00:00;00"},
        {107892 * 61, TRUE, FALSE, 0, "61:00:00;00"}, {107892 * 101, TRUE, FALSE, 100, "01:00:00;00"},
        {90000 * 61, FALSE, TRUE, 0, "01:00:00:00"}, {90000 + 26, FALSE, TRUE, 0, "01:00:01:01"},
        {108000 + 29, FALSE, FALSE, 0, "01:00:00:29"},
    };
    for (const auto& t : timecodes)
        EXPECT_EQ(std::string(CInfoBand::Timecode(t.frame, t.drop, t.pal, t.hourModulo)), t.text) << t.frame;

    CBandState s;
    s.nConnectedDV = 17;
    s.nDeckState = 6;
    s.nDvStatus = 0x40;
    EXPECT_EQ(std::string(CInfoBand::DeckLine(s)), "DV DECK2 RECORD PAUSE");
    s.nConnectedDV = 0;
    s.nDeckState = 40;
    s.nDvStatus = 0;
    s.bTapeEndSearch = TRUE;
    EXPECT_EQ(std::string(CInfoBand::DeckLine(s)), "Unknown DV . << END SEARCH >>");

    s.nInputChannel = 1;
    s.nRate = 44100;
    s.nBits = 12;
    EXPECT_EQ(std::string(CInfoBand::InputLine(s)), "input:  IN2  44.1 kHz  12 Bit");
    s.nInputChannel = 16;
    s.nDeckState = 7;
    s.nDvStatus = 0x46;
    s.nDvFormat = 64;
    EXPECT_EQ(std::string(CInfoBand::InputLine(s)), "input:  DV1  32 kHz  12 Bit  DVCPRO");
    s.nDvStatus = 0x43;
    s.nDvFormat = 192;
    EXPECT_EQ(std::string(CInfoBand::InputLine(s)), "input:  DV1  No Audio Track  SP");
    s.nDeckState = 2;
    EXPECT_EQ(std::string(CInfoBand::InputLine(s)), "input:  DV1") << "a stopped deck has no format";

    // Red for 16 ticks, then dark red for 16.
    EXPECT_EQ(CInfoBand::CaptureStatusColour(1), RGB(255, 0, 0));
    EXPECT_EQ(CInfoBand::CaptureStatusColour(15), RGB(255, 0, 0));
    EXPECT_EQ(CInfoBand::CaptureStatusColour(16), RGB(128, 0, 0));
    EXPECT_EQ(CInfoBand::CaptureStatusColour(32), RGB(255, 0, 0));
}

TEST_F(InfoBandTest, TheMeterLightsItsSegmentsAtThePanelsPlaces)
{
    for (int peak : {48, 49, 32767}) {
        SCOPED_TRACE(peak);
        state.nLeftPeak = peak;
        state.nRightPeak = 48;
        band.Draw(&window, kTop, state, TRUE);
        const int lit = CInfoBand::LevelSegments(peak);
        for (int n = 0; n < 32; ++n) {
            EXPECT_EQ(Segment(0, n), CInfoBand::SegmentColour(n, n < lit)) << n;
            EXPECT_EQ(Segment(1, n), CInfoBand::SegmentColour(n, FALSE)) << n;
        }
    }
    EXPECT_EQ(Segment(0, 31), RGB(255, 0, 0));
    EXPECT_EQ(Segment(0, 15), RGB(0, 255, 0));
    EXPECT_EQ(Segment(0, 16), RGB(255, 255, 0));
    // Without the board the meter shows nothing.
    state.bHoldsBoard = FALSE;
    band.Draw(&window, kTop, state, TRUE);
    EXPECT_EQ(Segment(0, 0), RGB(0, 128, 0));
}

TEST_F(InfoBandTest, ABurstsTopSegmentStaysLitForOneSecond)
{
    state.dwNow = 5000;
    band.Draw(&window, kTop, state, TRUE);
    // One loud tick, then silence every 40 ms.
    state.dwNow = 5040;
    state.nLeftPeak = 20003;  // 27 segments
    band.Draw(&window, kTop, state, FALSE);
    EXPECT_EQ(Segment(0, 26), RGB(255, 128, 0));
    EXPECT_EQ(Segment(0, 10), RGB(0, 255, 0));
    state.nLeftPeak = 0;
    for (DWORD t = 5080; t < 6040; t += 40) {
        state.dwNow = t;
        band.Draw(&window, kTop, state, FALSE);
        ASSERT_EQ(Segment(0, 26), RGB(255, 128, 0)) << "held at " << t;
        ASSERT_EQ(Segment(0, 25), RGB(128, 64, 0)) << "only the peak is held, at " << t;
        ASSERT_EQ(Segment(0, 0), RGB(0, 128, 0));
    }
    state.dwNow = 6040;
    band.Draw(&window, kTop, state, FALSE);
    EXPECT_EQ(Segment(0, 26), RGB(128, 64, 0)) << "gone a second after the burst";
    EXPECT_EQ(band.m_nLeftPeak, 0);
    // A lower level under a held peak keeps both.
    state.dwNow = 6080;
    state.nLeftPeak = 32767;
    band.Draw(&window, kTop, state, FALSE);
    state.dwNow = 6120;
    state.nLeftPeak = 390;  // 4 segments
    band.Draw(&window, kTop, state, FALSE);
    EXPECT_EQ(Segment(0, 31), RGB(255, 0, 0));
    EXPECT_EQ(Segment(0, 3), RGB(0, 255, 0));
    EXPECT_EQ(Segment(0, 4), RGB(0, 128, 0));
    EXPECT_EQ(Segment(0, 30), RGB(128, 64, 0));
}

TEST_F(InfoBandTest, DigitFieldsAreTheStripsCells)
{
    // NTSC drop-frame live input at 17982 frames.
    state.bPal = FALSE;
    state.bDropFrame = TRUE;
    state.nSourceFrame = 17982;
    band.Draw(&window, kTop, state, TRUE);
    EXPECT_TRUE(FieldIs(384, kTop + 30, "00:10:00;00"));
    EXPECT_TRUE(FieldIs(384, kTop + 54, "00017982"));
    EXPECT_FALSE(FieldIs(384, kTop + 30, "00:10:00;01")) << "the cells differ";
    // No document: dashes in the output and trimming fields.
    EXPECT_TRUE(FieldIs(56, kTop + 128, "--:--:--;-- --------"));
    EXPECT_TRUE(FieldIs(384, kTop + 128, "--:--:--;--"));
    // A file on the output: no source frame, its position and length, in and out.
    state.bLiveInput = FALSE;
    state.bDocument = TRUE;
    state.nPosition = 1800;
    state.nFrameCount = 107892;
    state.nIn = 30;
    state.nOut = 59;
    band.Draw(&window, kTop, state, FALSE);
    EXPECT_TRUE(FieldIs(384, kTop + 30, "--:--:--;--"));
    EXPECT_TRUE(FieldIs(384, kTop + 54, "--------"));
    EXPECT_TRUE(FieldIs(56, kTop + 128, "00:01:00;02 00001800"));
    EXPECT_TRUE(FieldIs(56, kTop + 152, "01:00:00;00 00107892"));
    EXPECT_TRUE(FieldIs(384, kTop + 128, "00:00:01;00"));
    EXPECT_TRUE(FieldIs(384, kTop + 152, "00:00:01;29"));
    // A tick draws only the cells that changed: a cell painted over stays as it is when its
    // character is the same.
    window.FillSolidRect(56, kTop + 128, 13, 18, RGB(9, 9, 9));
    state.nPosition = 1801;
    band.Draw(&window, kTop, state, FALSE);
    EXPECT_EQ(At(60, kTop + 130), RGB(9, 9, 9));
    EXPECT_TRUE(FieldIs(56 + 13, kTop + 128, "0:01:00;03 00001801"));
    // Out before in: no duration; the full drawing mends every cell.
    state.nOut = 10;
    band.Draw(&window, kTop, state, TRUE);
    EXPECT_TRUE(FieldIs(56, kTop + 128, "00:01:00;03 00001801"));
}

TEST_F(InfoBandTest, LiveInputTextsAreYellowAndFilesOrange)
{
    state.nConnectedDV = 16;
    state.nDeckState = 7;
    state.nDvStatus = 0x40;
    band.Draw(&window, kTop, state, TRUE);
    const int deckYellow = Count(342, kTop + 12, 191, 18, CInfoBand::kYellow);
    EXPECT_GT(deckYellow, 20) << "the deck line describes the live input";
    EXPECT_EQ(Count(342, kTop + 12, 191, 18, CInfoBand::kOrange), 0);
    state.bLiveInput = FALSE;
    band.Draw(&window, kTop, state, FALSE);
    EXPECT_EQ(Count(342, kTop + 12, 191, 18, CInfoBand::kYellow), 0);
    EXPECT_GT(Count(342, kTop + 12, 191, 18, CInfoBand::kOrange), 20);
    // The board released: the showing-file flag decides.
    state.bHoldsBoard = FALSE;
    state.bShowingFile = FALSE;
    band.Draw(&window, kTop, state, FALSE);
    EXPECT_GT(Count(342, kTop + 12, 191, 18, CInfoBand::kYellow), 20);
}

TEST_F(InfoBandTest, TheCaptureStatusBlinksEverySixteenTicks)
{
    state.bDocument = TRUE;
    state.bViewJob = TRUE;
    state.bCapturing = TRUE;
    state.nTransportState = 1;
    state.strStatus = "CAPTURE";
    band.Draw(&window, kTop, state, TRUE);
    auto red = [&] { return Count(128, kTop + 176, 190, 18, RGB(255, 0, 0)); };
    auto dark = [&] { return Count(128, kTop + 176, 190, 18, RGB(128, 0, 0)); };
    EXPECT_GT(red(), 10);
    for (int tick = 2; tick <= 40; ++tick) {
        band.Draw(&window, kTop, state, FALSE);
        const bool bright = (tick & 0x10) == 0;
        ASSERT_EQ(red() > 10, bright) << tick;
        ASSERT_EQ(dark() > 10, !bright) << tick;
    }
    // Once the capture ends the status keeps the panel's colour.
    state.bCapturing = FALSE;
    state.bViewJob = FALSE;
    band.Draw(&window, kTop, state, FALSE);
    EXPECT_EQ(red() + dark(), 0);
    EXPECT_EQ(band.m_nCaptureTicks, 0);
}

}  // namespace
