// The clip information sheet filled for a timeline clip, an Ex Audio clip and a bin item: which
// clip is meant, every frame text, the recording data read from the clip's frames, the
// reference source page, and the pages taken out where there is nothing to show.
#include "ClipInfoSheet.h"
#include "FilePropertySheet.h"
#include "Timecode.h"

#include <AVIThread.h>
#include <MltAvi.h>

#include "avi_fixture.h"
#include "board_stub.h"
#include "testroot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using avitest::Bytes;

constexpr size_t kPalFrame = 144000;

std::string Text(const CString& s)
{
    return std::string(static_cast<LPCTSTR>(s));
}

class ClipInfoSheetTest : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n");
        std::filesystem::create_directories(root.driveC() + "/clips");
        enginetest::SetBoardAdjustments(1, 0);
        g_VideoStandard = CVideoStandard{};
        g_VideoStandard.bPal = TRUE;
    }
    void TearDown() override { g_VideoStandard = CVideoStandard{}; }

    // A PAL clip of n frames whose frame i carries the tape timecode 00:01:00:(first + i) and
    // a recording date of the 1st + i; its chunks' index offsets.
    std::vector<uint32_t> MakeClip(const std::string& name, int n, int first)
    {
        avitest::AviSpec spec;
        for (int i = 0; i < n; ++i) {
            Bytes frame = avitest::Frame(kPalFrame, static_cast<unsigned>(first + i));
            std::fill(frame.begin(), frame.begin() + 480, 0xFF);
            const int f = first + i;
            const Bytes tc = {0x13, static_cast<uint8_t>(((f / 10) << 4) | (f % 10)), 0x00, 0x01, 0x00};
            std::copy(tc.begin(), tc.end(), frame.begin() + 110);
            const Bytes date = {0x62, 0xFF, static_cast<uint8_t>(0x01 + i), 0x02, 0x03};
            std::copy(date.begin(), date.end(), frame.begin() + 458);
            const Bytes time = {0x63, 0xFF, 0x06, 0x05, 0x04};
            std::copy(time.begin(), time.end(), frame.begin() + 463);
            const Bytes source = {0x60, 0xFF, 0xFF, 0x00, 0xFF};
            std::copy(source.begin(), source.end(), frame.begin() + 448);
            spec.chunks.push_back(avitest::Entry{"00db", frame});
        }
        const Bytes file = avitest::BuildAvi(spec);
        avitest::SaveFile(root.driveC() + "/clips/" + name, file);
        std::vector<uint32_t> offsets;
        const size_t idx1 = file.size() - 8 - 16 * static_cast<size_t>(n);
        for (int i = 0; i < n; ++i)
            offsets.push_back(avitest::Get32(file, idx1 + 8 + static_cast<size_t>(i) * 16 + 8));
        return offsets;
    }
    // A WAVE file of one second at 48 kHz (25 PAL frames).
    void MakeWave(const std::string& name)
    {
        Bytes b;
        avitest::PutWaveHeader(b, 192000);
        b.resize(b.size() + 192000, 0);
        avitest::SaveFile(root.driveC() + "/clips/" + name, b);
    }
    static std::string Path(const std::string& name) { return "C:\\clips\\" + name; }

    // The File page's length, in, out, duration and position, then the Edit page's.
    static std::vector<std::string> FrameTexts(const CFilePropertySheet& s)
    {
        const CFilePropertyPage& f = s.m_FilePage;
        const CFilePropertyPage2& e = s.m_EditPage;
        return {Text(f.m_strLength), Text(f.m_strIn),     Text(f.m_strOut), Text(f.m_strDuration),
                Text(f.m_strPosition), Text(e.m_strLength), Text(e.m_strIn), Text(e.m_strOut),
                Text(e.m_strDuration), Text(e.m_strPosition)};
    }
    static bool HasPage(CFilePropertySheet& s, CPropertyPage* p) { return s.GetPageIndex(p) >= 0; }
};

// Two Main AV clips (frames 2..6 of a, then 1..3 of b from timeline frame 5) and one Insert AV
// clip (frames 0..1 of c at timeline frame 1). Frame numbers of the tape timecodes stay below 30.
TEST_F(ClipInfoSheetTest, TheClipAtTheCursorIsDescribedFromItsSourceFrameUnderTheCursor)
{
    MakeClip("a.avi", 8, 0);
    MakeClip("b.avi", 4, 30);
    MakeClip("c.avi", 2, 20);
    CMltAvi model;
    ASSERT_TRUE(model.AddClip(Path("a.avi").c_str(), 2, 6, FALSE));
    ASSERT_TRUE(model.AddClip(Path("b.avi").c_str(), 1, 3, FALSE));
    ASSERT_EQ(model.GetFrameCount(), 8);

    // The cursor on b's second timeline frame: source frame 2 of b.
    model.SetPosition(6);
    {
        CFilePropertySheet sheet;
        ASSERT_TRUE(clipinfo::FillVideoClipSheet(sheet, model, clipinfo::VideoPick{}, FALSE));
        EXPECT_EQ(Text(sheet.m_FilePage.m_strName), "b.avi");
        EXPECT_EQ(FrameTexts(sheet), (std::vector<std::string>{
                                         "00:00:00:04   [ 00000004 frame ]", "00:00:00:01   [ 00000001 frame ]",
                                         "00:00:00:03   [ 00000003 frame ]", "00:00:00:03   [ 00000003 frame ]",
                                         "00:00:00:02   [ 00000002 frame ]", "00:00:00:08   [ 00000008 frame ]",
                                         "00:00:00:05   [ 00000005 frame ]", "00:00:00:07   [ 00000007 frame ]",
                                         "00:00:00:03   [ 00000003 frame ]", "00:00:00:06   [ 00000006 frame ]"}));
        // The recording data of b's frames 2 (position), 1 (in) and 3 (out).
        EXPECT_EQ(Text(sheet.m_RecPage.m_strDate), "2003/02/03  月曜日");
        EXPECT_EQ(Text(sheet.m_RecPage.m_strTime), "04:05:06");
        EXPECT_EQ(Text(sheet.m_RecPage.m_strPosition), "00:01:00:32");
        EXPECT_EQ(Text(sheet.m_RecPage.m_strIn), "00:01:00:31");
        EXPECT_EQ(Text(sheet.m_RecPage.m_strOut), "00:01:00:33");
        EXPECT_FALSE(HasPage(sheet, &sheet.m_RefPage));
    }

    // An Insert AV clip at the cursor comes before the Main AV clip there.
    ASSERT_TRUE(model.AddInsClip(Path("c.avi").c_str(), 0, 1, 1));
    model.SetPosition(2);
    {
        CFilePropertySheet sheet;
        ASSERT_TRUE(clipinfo::FillVideoClipSheet(sheet, model, clipinfo::VideoPick{}, FALSE));
        EXPECT_EQ(Text(sheet.m_FilePage.m_strName), "c.avi");
        EXPECT_EQ(Text(sheet.m_FilePage.m_strPosition), "00:00:00:01   [ 00000001 frame ]");
        EXPECT_EQ(Text(sheet.m_EditPage.m_strIn), "00:00:00:01   [ 00000001 frame ]");
        EXPECT_EQ(Text(sheet.m_RecPage.m_strPosition), "00:01:00:21");
    }

    // A clip the popup picked is described from source frame 0, wherever the cursor is.
    {
        CFilePropertySheet sheet;
        ASSERT_TRUE(clipinfo::FillVideoClipSheet(sheet, model, clipinfo::VideoPick{0, 0}, FALSE));
        EXPECT_EQ(Text(sheet.m_FilePage.m_strName), "a.avi");
        EXPECT_EQ(Text(sheet.m_FilePage.m_strPosition), "00:00:00:00   [ 00000000 frame ]");
        EXPECT_EQ(Text(sheet.m_RecPage.m_strPosition), "00:01:00:00");
        EXPECT_EQ(Text(sheet.m_RecPage.m_strIn), "00:01:00:02");
    }

    // While the timeline plays the frames are not read for the sheet.
    {
        CFilePropertySheet sheet;
        ASSERT_TRUE(clipinfo::FillVideoClipSheet(sheet, model, clipinfo::VideoPick{}, TRUE));
        EXPECT_TRUE(sheet.m_bRecPageRemoved);
        EXPECT_FALSE(HasPage(sheet, &sheet.m_RecPage));
        EXPECT_FALSE(CAVIThread::s_bPartialRead);
    }
}

// A step of the cursor while the sheet is open reads the recording data at the new frame,
// across a clip boundary too.
TEST_F(ClipInfoSheetTest, TheOpenSheetFollowsTheCursor)
{
    MakeClip("a.avi", 4, 0);
    MakeClip("b.avi", 4, 20);
    CMltAvi model;
    ASSERT_TRUE(model.AddClip(Path("a.avi").c_str(), 0, 3, FALSE));
    ASSERT_TRUE(model.AddClip(Path("b.avi").c_str(), 2, 3, FALSE));
    model.SetPosition(2);
    CFilePropertySheet sheet;
    ASSERT_TRUE(clipinfo::FillVideoClipSheet(sheet, model, clipinfo::VideoPick{}, FALSE));
    const struct {
        LONG cursor;
        const char* position;
        const char* in;
    } steps[] = {{3, "00:01:00:03", "00:01:00:00"}, {4, "00:01:00:22", "00:01:00:22"}, {5, "00:01:00:23", "00:01:00:22"}};
    for (const auto& step : steps) {
        model.SetPosition(step.cursor);
        clipinfo::RefillRecInfo(sheet, model, FALSE);
        EXPECT_EQ(Text(sheet.m_RecPage.m_strPosition), step.position) << step.cursor;
        EXPECT_EQ(Text(sheet.m_RecPage.m_strIn), step.in) << step.cursor;
    }
    // Nothing at the cursor, or an empty timeline: no sheet.
    CMltAvi empty;
    CFilePropertySheet none;
    EXPECT_FALSE(clipinfo::FillVideoClipSheet(none, empty, clipinfo::VideoPick{}, FALSE));
}

// A reference AVI's sheet names the file and frame its frame under the cursor comes from; a
// frame of its own, or a playing timeline, adds no such page.
TEST_F(ClipInfoSheetTest, AReferenceClipNamesItsSourceFrame)
{
    const auto a = MakeClip("a.avi", 3, 10);
    avitest::AviSpec spec;
    spec.flags = 0x10;
    spec.chunks = {avitest::Entry{"00db", avitest::RefRecord(a[2], 2, Path("a.avi"))},
                   avitest::Entry{"00db", avitest::Frame(kPalFrame, 5)},
                   avitest::Entry{"00db", avitest::RefRecord(a[1], 1, Path("a.avi"))}};
    avitest::SaveFile(root.driveC() + "/clips/ref.avi", avitest::BuildAvi(spec));
    CMltAvi model;
    ASSERT_TRUE(model.AddClip(Path("ref.avi").c_str(), 0, 2, FALSE));
    const struct {
        LONG cursor;
        BOOL playing;
        const char* position;  // NULL: no reference page
    } cases[] = {{0, FALSE, "00:00:00:02   [ 00000002 frame ]"},
                 {2, FALSE, "00:00:00:01   [ 00000001 frame ]"},
                 {1, FALSE, NULL},
                 {0, TRUE, NULL}};
    for (const auto& c : cases) {
        model.SetPosition(c.cursor);
        CFilePropertySheet sheet;
        ASSERT_TRUE(clipinfo::FillVideoClipSheet(sheet, model, clipinfo::VideoPick{}, c.playing));
        ASSERT_EQ(HasPage(sheet, &sheet.m_RefPage), c.position != NULL) << c.cursor << c.playing;
        if (c.position == NULL)
            continue;
        EXPECT_EQ(Text(sheet.m_RefPage.m_strName), "a.avi");
        EXPECT_EQ(Text(sheet.m_RefPage.m_strPosition), c.position);
    }
}

// An Ex Audio clip (frames 5..14 of a WAVE file from timeline frame 3): no recording data, and
// the source frame only while the cursor lies in the clip.
TEST_F(ClipInfoSheetTest, AnExAudioClipHasNoRecordingDataAndAPositionOnlyInsideIt)
{
    MakeClip("a.avi", 20, 0);
    MakeWave("w.wav");
    CMltAvi model;
    ASSERT_TRUE(model.AddClip(Path("a.avi").c_str(), 0, 19, FALSE));
    ASSERT_TRUE(model.AddExClip(0, Path("w.wav").c_str(), 5, 14, 3));
    const struct {
        LONG cursor;
        const char* position;
    } cases[] = {{2, ""}, {3, "00:00:00:05   [ 00000005 frame ]"}, {12, "00:00:00:14   [ 00000014 frame ]"}, {13, ""}};
    for (const auto& c : cases) {
        model.SetPosition(c.cursor);
        CFilePropertySheet sheet;
        const int pages = sheet.GetPageCount();
        ASSERT_TRUE(clipinfo::FillExClipSheet(sheet, model, 0, 0));
        EXPECT_EQ(Text(sheet.m_FilePage.m_strPosition), c.position) << c.cursor;
        EXPECT_EQ(Text(sheet.m_FilePage.m_strLength), "00:00:01:00   [ 00000025 frame ]");
        EXPECT_EQ(Text(sheet.m_EditPage.m_strIn), "00:00:00:03   [ 00000003 frame ]");
        EXPECT_EQ(Text(sheet.m_EditPage.m_strOut), "00:00:00:12   [ 00000012 frame ]");
        EXPECT_EQ(Text(sheet.m_EditPage.m_strDuration), "00:00:00:10   [ 00000010 frame ]");
        EXPECT_TRUE(sheet.m_bRecPageRemoved);
        EXPECT_EQ(sheet.GetPageCount(), pages - 1);
    }
    CFilePropertySheet sheet;
    EXPECT_FALSE(clipinfo::FillExClipSheet(sheet, model, 1, 0));
}

// The bin's sheet: the item's file with its own lengths, no Edit Information page, recording
// data from an AVI only.
TEST_F(ClipInfoSheetTest, ABinItemShowsItsFileAndOnlyAnAviItsRecordingData)
{
    MakeClip("a.avi", 6, 20);
    MakeWave("w.wav");
    {
        CFilePropertySheet sheet;
        clipinfo::FillBinItemSheet(sheet, 0, Path("a.avi").c_str(), 1, 4, 48000, FALSE);
        EXPECT_EQ(Text(sheet.m_FilePage.m_strLength), "00:00:00:06   [ 00000006 frame ]");
        EXPECT_EQ(Text(sheet.m_FilePage.m_strDuration), "00:00:00:04   [ 00000004 frame ]");
        EXPECT_EQ(Text(sheet.m_FilePage.m_strPosition), "00:00:00:01   [ 00000001 frame ]");
        EXPECT_EQ(Text(sheet.m_RecPage.m_strPosition), "00:01:00:21");
        EXPECT_EQ(Text(sheet.m_RecPage.m_strOut), "00:01:00:24");
        EXPECT_FALSE(HasPage(sheet, &sheet.m_EditPage));
        EXPECT_TRUE(HasPage(sheet, &sheet.m_RecPage));
        EXPECT_FALSE(CAVIThread::s_bPartialRead);
    }
    {
        CFilePropertySheet sheet;
        clipinfo::FillBinItemSheet(sheet, 1, Path("w.wav").c_str(), 0, 24, 48000, FALSE);
        EXPECT_EQ(Text(sheet.m_FilePage.m_strLength), "00:00:01:00   [ 00000025 frame ]");
        EXPECT_TRUE(sheet.m_bRecPageRemoved);
        EXPECT_FALSE(HasPage(sheet, &sheet.m_RecPage));
        EXPECT_FALSE(HasPage(sheet, &sheet.m_EditPage));
    }
    // A still image, and an AVI while the timeline plays: no recording data; an item whose
    // out lies before its in has no duration.
    for (int kind : {2, 0}) {
        CFilePropertySheet sheet;
        clipinfo::FillBinItemSheet(sheet, kind, Path(kind == 2 ? "s.bmp" : "a.avi").c_str(), 3, 2, 0, kind == 0);
        EXPECT_TRUE(sheet.m_bRecPageRemoved) << kind;
        EXPECT_EQ(Text(sheet.m_FilePage.m_strDuration), "") << kind;
    }
}

}  // namespace
