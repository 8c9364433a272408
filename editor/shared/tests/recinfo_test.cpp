// Recording information: the date, time, source and timecode texts of a frame's head, and the
// Rec Information page filled from a clip's position, in and out frames through the media
// thread's head-only reads.
#include "FilePropertySheet.h"
#include "RecInfo.h"

#include <AVIThread.h>

#include "avi_fixture.h"
#include "board_stub.h"
#include "testroot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using avitest::Bytes;

// A frame head whose packs say nothing but what a case puts in: every pack byte 0xFF.
Bytes Head()
{
    Bytes h(recinfo::kHeadBytes, 0xFF);
    return h;
}
void PutPack(Bytes& b, size_t at, std::initializer_list<int> bytes)
{
    for (int v : bytes)
        b[at++] = static_cast<uint8_t>(v);
}
void PutTimecode(Bytes& b, int h, int m, int s, int f)
{
    auto bcd = [](int v) { return ((v / 10) << 4) | (v % 10); };
    PutPack(b, 110, {0x13, bcd(f), bcd(s), bcd(m), bcd(h)});
}
void PutDateTime(Bytes& b, int day, int month, int year, int h, int m, int s)
{
    PutPack(b, 458, {0x62, 0xFF, day, month, year});
    PutPack(b, 463, {0x63, 0xFF, s, m, h});
}

TEST(RecInfoTexts, DatesTakeTheCenturyFromTheYearAndTheWeekdayFromTheCalendar)
{
    const struct {
        int day, month, year, h, m, s;
        const char* date;
        const char* time;
    } cases[] = {
        {0x31, 0x12, 0x99, 0x23, 0x59, 0x58, "1999/12/31  金曜日", "23:59:58"},
        {0x01, 0x01, 0x90, 0x00, 0x00, 0x00, "2090/01/01  日曜日", "00:00:00"},
        {0x07, 0x06, 0x05, 0x08, 0x09, 0x10, "2005/06/07  火曜日", "08:09:10"},
        // The flag bits above each field's digits are not part of it.
        {0xC7, 0xE6, 0x05, 0xC8, 0x89, 0x90, "2005/06/07  火曜日", "08:09:10"},
        {0x29, 0x02, 0x00, 0x12, 0x00, 0x01, "2000/02/29  火曜日", "12:00:01"},
    };
    for (const auto& c : cases) {
        Bytes h = Head();
        PutDateTime(h, c.day, c.month, c.year, c.h, c.m, c.s);
        CString date, time;
        ASSERT_TRUE(recinfo::FrameDateTime(h.data(), &date, &time)) << c.date;
        EXPECT_STREQ(date, c.date);
        EXPECT_STREQ(time, c.time);
    }
}

TEST(RecInfoTexts, PacksWithTheWrongHeaderOrNothingButFFCarryNoDate)
{
    CString date, time;
    Bytes h = Head();
    PutDateTime(h, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF);
    EXPECT_FALSE(recinfo::FrameDateTime(h.data(), &date, &time));
    PutDateTime(h, 0x07, 0x06, 0x05, 0x08, 0x09, 0x10);
    h[458] = 0x61;
    EXPECT_FALSE(recinfo::FrameDateTime(h.data(), &date, &time));
    h[458] = 0x62;
    h[463] = 0x00;
    EXPECT_FALSE(recinfo::FrameDateTime(h.data(), &date, &time));
}

TEST(RecInfoTexts, TimecodesUseTheSeparatorOfTheDropFrameSetting)
{
    Bytes h = Head();
    PutTimecode(h, 1, 2, 3, 4);
    EXPECT_STREQ(recinfo::FrameTimecode(h.data(), FALSE), "01:02:03:04");
    EXPECT_STREQ(recinfo::FrameTimecode(h.data(), TRUE), "01:02:03;04");
    // The flag bits of the pack (colour frame, drop frame, field bits) are masked off.
    PutPack(h, 110, {0x13, 0xD2, 0xB0, 0xA0, 0xD0});
    EXPECT_STREQ(recinfo::FrameTimecode(h.data(), FALSE), "10:20:30:12");
    PutPack(h, 110, {0x13, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_STREQ(recinfo::FrameTimecode(h.data(), FALSE), "");
    PutPack(h, 110, {0x14, 0x01, 0x02, 0x03, 0x04});
    EXPECT_STREQ(recinfo::FrameTimecode(h.data(), FALSE), "");
}

TEST(RecInfoTexts, TheSourcePackNamesTheSource)
{
    const struct {
        int b448, b449, b450, b451, b452;
        const char* text;
    } cases[] = {
        {0x60, 0xFF, 0xFF, 0x00, 0xFF, "Camera"},
        {0x60, 0xFF, 0x0F, 0x3F, 0xFF, "Camera"},
        {0x60, 0xEE, 0xFE, 0x00, 0xFF, ""},
        {0x60, 0xFF, 0xFF, 0x40, 0xFF, "Line"},
        {0x60, 0xEE, 0xFE, 0x40, 0xFF, "Line ( MUSE )"},
        {0x60, 0xEE, 0xFE, 0x40, 0x00, ""},
        {0x60, 0x23, 0xF1, 0x80, 0xFF, "Cable Ch123"},
        {0x60, 0x23, 0xF1, 0x80, 0x00, ""},
        {0x60, 0xFF, 0xFF, 0xC0, 0xFF, ""},
        {0x60, 0xEE, 0xFE, 0xC0, 0xFF, "Pre-recorded tape"},
        {0x60, 0x07, 0xF0, 0xC0, 0xFF, "Tuner Ch7"},
        {0x61, 0xFF, 0xFF, 0x00, 0xFF, ""},
    };
    for (const auto& c : cases) {
        Bytes h = Head();
        PutPack(h, 448, {c.b448, c.b449, c.b450, c.b451, c.b452});
        EXPECT_STREQ(recinfo::FrameSource(h.data()), c.text) << std::hex << c.b449 << " " << c.b451;
    }
}

// ---- the page, filled from a clip ----

class RecInfoPageTest : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n");
        std::filesystem::create_directories(root.driveC() + "/clips");
    }
    void TearDown() override { enginetest::SetBoardAdjustments(1, 0); }

    // A clip of frames whose heads carry the given timecodes; the last frame's source pack is
    // the given one, every other frame's says Camera.
    void MakeClip(bool pal, std::initializer_list<int> frames, std::initializer_list<int> lastSource)
    {
        enginetest::SetBoardAdjustments(pal ? 1 : 0, pal ? 0 : 1);
        media = std::make_unique<CAVIThread>();
        avitest::AviSpec spec;
        spec.pal = pal;
        spec.height = pal ? 576 : 480;
        const size_t bytes = pal ? 144000 : 120000;
        size_t i = 0;
        for (int f : frames) {
            Bytes frame = avitest::Frame(bytes, static_cast<unsigned>(i));
            std::fill(frame.begin(), frame.begin() + 480, 0xFF);
            PutTimecode(frame, 0, 0, f / 10, f % 10);
            PutDateTime(frame, 0x01 + static_cast<int>(i), 0x02, 0x03, 0x04, 0x05, 0x06);
            PutPack(frame, 448, {0x60, 0xFF, 0xFF, 0x00, 0xFF});
            if (++i == frames.size())
                PutPack(frame, 448, lastSource);
            last = frame;
            spec.chunks.push_back(avitest::Entry{"00db", frame});
        }
        avitest::SaveFile(root.driveC() + "/clips/rec.avi", avitest::BuildAvi(spec));
        ASSERT_TRUE(media->OpenAvi("C:\\clips\\rec.avi", FALSE));
    }

    // The page filled from the clip's frames in, out and position.
    void Fill(CFilePropertySheet& sheet, LONG in, LONG out, LONG position)
    {
        recinfo::RecInfoSource src;
        src.pMedia = media.get();
        src.nIn = in;
        src.nOut = out;
        src.nPosition = position;
        recinfo::FillRecInfoPage(&sheet, src, FALSE);
    }
    // Date, time, position, in, out and source as the page holds them.
    static std::vector<std::string> Texts(const CFilePropertySheet& sheet)
    {
        const CRecInfoPage& p = sheet.m_RecPage;
        return {std::string(p.m_strDate), std::string(p.m_strTime), std::string(p.m_strPosition),
                std::string(p.m_strIn),   std::string(p.m_strOut),  std::string(p.m_strSource)};
    }

    std::unique_ptr<CAVIThread> media;
    Bytes last;
};

TEST_F(RecInfoPageTest, ThePositionGivesTheDateTheOutFrameTheSourceAndEachFrameItsTimecode)
{
    // Frames 0..4 with the timecodes 10, 11, ... and a cable source on the last.
    MakeClip(false, {10, 11, 12, 13, 14}, {0x60, 0x23, 0xF1, 0x80, 0xFF});
    CFilePropertySheet sheet;
    Fill(sheet, 1, 4, 2);
    EXPECT_EQ(Texts(sheet), (std::vector<std::string>{"2003/02/03  月曜日", "04:05:06", "00:00:01;02", "00:00:01;01",
                                                      "00:00:01;04", "Cable Ch123"}));
    EXPECT_FALSE(sheet.m_bRecPageRemoved);
    // Whole frames are read again afterwards.
    EXPECT_FALSE(CAVIThread::s_bPartialRead);
    EXPECT_EQ(CAVIThread::s_nPartialBytes, 0u);
    Bytes whole(120000);
    ASSERT_TRUE(media->ReadFrame(4, whole.data()));
    EXPECT_TRUE(whole == last);
}

TEST_F(RecInfoPageTest, FramesWithoutPacksOrPastTheEndSayNoInformation)
{
    MakeClip(true, {1, 2}, {0x60, 0xFF, 0xFF, 0xC0, 0xFF});
    CFilePropertySheet sheet;
    Fill(sheet, 0, 7, 1);    // the out frame is not in the file
    EXPECT_EQ(Texts(sheet), (std::vector<std::string>{"2003/02/02  日曜日", "04:05:06", "00:00:00:02", "00:00:00:01",
                                                      "No Information", "No Information"}));
    EXPECT_FALSE(CAVIThread::s_bPartialRead);
}

TEST_F(RecInfoPageTest, WithoutAMediaObjectOrWhilePlayingThePageGoesAndStaysOut)
{
    MakeClip(true, {1, 2}, {0x60, 0xFF, 0xFF, 0x00, 0xFF});
    for (int variant = 0; variant < 2; ++variant) {
        CFilePropertySheet sheet;
        const int pages = sheet.GetPageCount();
        recinfo::RecInfoSource src;
        if (variant == 1) {
            src.pMedia = media.get();
            src.bPlaying = TRUE;
        }
        recinfo::FillRecInfoPage(&sheet, src, FALSE);
        EXPECT_TRUE(sheet.m_bRecPageRemoved);
        EXPECT_EQ(sheet.GetPageCount(), pages - 1);
        EXPECT_LT(sheet.GetPageIndex(&sheet.m_RecPage), 0);
        // Once out it is not filled again, nor removed twice.
        src.pMedia = media.get();
        src.bPlaying = FALSE;
        recinfo::FillRecInfoPage(&sheet, src, FALSE);
        EXPECT_EQ(sheet.GetPageCount(), pages - 1);
        EXPECT_TRUE(sheet.m_RecPage.m_strTime.IsEmpty());
    }
    recinfo::FillRecInfoPage(nullptr, recinfo::RecInfoSource{}, TRUE);
}

// A clip whose packs FFmpeg's DV muxer wrote from the timecode and creation time it was given.
TEST_F(RecInfoPageTest, PacksThatFfmpegWroteReadAsTheyWereGiven)
{
    enginetest::SetBoardAdjustments(1, 0);
    media = std::make_unique<CAVIThread>();
    const std::string dv = root.driveC() + "/clips/ff.dv", avi = root.driveC() + "/clips/ff.avi";
    ASSERT_TRUE(avitest::RunCommand("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                                    "sine=sample_rate=48000 -t 0.4 -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ac 2 "
                                    "-timecode 10:20:30:12 -metadata creation_time=2005-06-07T08:09:10Z -f dv '" +
                                    dv + "'"));
    ASSERT_TRUE(avitest::RunCommand("ffmpeg -loglevel error -y -i '" + dv + "' -c copy -vtag dvsd '" + avi + "'"));
    ASSERT_TRUE(media->OpenAvi("C:\\clips\\ff.avi", FALSE));
    CFilePropertySheet sheet;
    Fill(sheet, 0, 9, 3);
    EXPECT_EQ(Texts(sheet), (std::vector<std::string>{"2005/06/07  火曜日", "08:09:10", "10:20:30:15", "10:20:30:12",
                                                      "10:20:30:21", "No Information"}));
}

}  // namespace
