// The capture program's rules that need no window: start switches, names, the key colour, the
// picture's rectangle, the window sizes, the requests it takes and numbered free names.
#include "VideoParts.h"

#include "Timecode.h"
#include <MediaUtil.h>

#include <testroot.h>

#include <gtest/gtest.h>

#include <cstring>
#include <climits>
#include <fstream>
#include <memory>

namespace {

// The character right after "/335" is skipped whatever it is, and the rest is read as the frame.
// So "/335x12" gives 12, while "/3351" uses up its 1 as the separator and leaves no digits, which
// counts as 0, the same as "/335 " does.
TEST(StartSwitches, TheSwitchesAndTheFrameAfterTheSeparator)
{
    // A frame of -1 means that none was given or that the text was refused. 2147483647 is the
    // largest LONG and is still accepted; one more is refused rather than wrapped.
    const struct {
        const char* line;
        BOOL edit;
        LONG frame;
        BOOL smart;
    } cases[] = {
        {"/335", TRUE, -1, FALSE},
        {"/335 1200", TRUE, 1200, FALSE},
        {"/335 ", TRUE, 0, FALSE},
        {"/335x12", TRUE, 12, FALSE},
        {"/3351", TRUE, 0, FALSE},  // the digit after the switch is the separator
        {"/335 2147483647", TRUE, 2147483647, FALSE},
        // Not a frame: no garbage frame to go to.
        {"/335 -5", TRUE, -1, FALSE},
        {"/335 12a", TRUE, -1, FALSE},
        {"/335 2147483648", TRUE, -1, FALSE},
        {"/335 99999999999999999999", TRUE, -1, FALSE},
        {"/345", FALSE, -1, TRUE},
        {"/345 C:\\whatever 12", FALSE, -1, TRUE},
        {"C:\\clip.avi", FALSE, -1, FALSE},
        {"", FALSE, -1, FALSE},
        {"/33", FALSE, -1, FALSE},
    };
    for (const auto& c : cases) {
        const CStartSwitches s = ParseStartSwitches(c.line);
        EXPECT_EQ(s.bEditRequest, c.edit) << c.line;
        EXPECT_EQ(s.nSourceFrame, c.frame) << c.line;
        EXPECT_EQ(s.bSmartPlayback, c.smart) << c.line;
    }
}

TEST(FileNames, OnlyAviAndProjectNamesOpenAndKindsGoByTheLastLetters)
{
    for (const char* ok : {"a.avi", "C:\\x\\Clip.AvI", "p.TSM", "Z:\\a b\\c.tsm"})
        EXPECT_TRUE(IsVideoOrProjectName(ok)) << ok;
    // Both the dot and a name before it are needed: ".avi" has no name, "clipavi" has no dot, and
    // in "clip.avi.bak" the extension is not at the end.
    for (const char* no : {".avi", "clip.mpg", "clip.avi.bak", "", "avi", "clipavi"})
        EXPECT_FALSE(IsVideoOrProjectName(no)) << no;
    EXPECT_TRUE(IsProjectName("a.tsm"));
    // The project test is looser than the open test about the dot: "abTSM" counts as a project
    // without one, while ".tsm", with nothing before its dot, does not.
    EXPECT_TRUE(IsProjectName("abTSM"));
    EXPECT_FALSE(IsProjectName(".tsm"));
    EXPECT_FALSE(IsProjectName("a.avi"));

    EXPECT_EQ(GetMediaKind("C:\\a.WAV"), 1);
    EXPECT_EQ(GetMediaKind("C:\\a.bmp"), 2);
    // No dot is needed here either, yet the bare extension ".bmp" below yields 0, the result for a
    // name of no known kind.
    EXPECT_EQ(GetMediaKind("xyzclr"), 3);
    EXPECT_EQ(GetMediaKind(".bmp"), 0);
    EXPECT_EQ(GetMediaKind("a.avi"), 0);
    // The still frame name follows every still image kind and colour clips, not only ".bmp".
    for (const char* still : {"a.bmp", "a.JPG", "a.tiff", "a.png", "a.targa", "0110000000000000000000000000000000.clr"})
        EXPECT_TRUE(HasStillFrameName(still)) << still;
    // Unlike the kinds above, a still frame name does need its dot, so "abmp" is refused.
    for (const char* other : {"a.avi", "a.wav", "abmp", "a.tdf", "a.mpg"})
        EXPECT_FALSE(HasStillFrameName(other)) << other;
}

TEST(FormatTimecode, ColonsAlwaysHoursWrapAndDropFrameSkipsTwoFrames)
{
    // ntsc keeps the defaults, which count 30 frames a second with no frames dropped.
    CVideoStandard pal, ntsc, drop;
    pal.bPal = TRUE;
    drop.bDropFrame = TRUE;
    // Ten drop-frame minutes are 10 * 1800 frames less 2 for nine of the minutes, so 17982. The
    // last separator stays a colon even for drop-frame.
    EXPECT_STREQ(FormatTimecode(17982, drop), "00:10:00:00");
    // Frame 1800 opens the second minute, where the numbers 00 and 01 are skipped, so it is
    // labelled 02.
    EXPECT_STREQ(FormatTimecode(1800, drop), "00:01:00:02");
    EXPECT_STREQ(FormatTimecode(1799, drop), "00:00:59:29");
    // Sixty hours of PAL wrap round to zero. In the next case 61 hours leave 1, and the 26 extra
    // frames make one second and one frame.
    EXPECT_STREQ(FormatTimecode(25 * 3600 * 60, pal), "00:00:00:00");
    EXPECT_STREQ(FormatTimecode(25 * 3600 * 61 + 26, pal), "01:00:01:01");
    EXPECT_STREQ(FormatTimecode(30 * 3600 * 60 + 29, ntsc), "00:00:00:29");
    EXPECT_STREQ(FormatTimecode(249, pal), "00:00:09:24");
}

// Builds a display record with only the fields that matter here. The default first word, 0xABCD,
// is a marker: a result equal to it shows that the record's own key value was passed through
// instead of one worked out from the colour.
DDINFORMATION Info(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD first = 0xABCD)
{
    DDINFORMATION info{};
    info.dwKeyColor = first;
    info.dwBitsPerPixel = bits;
    info.dwRedMask = r;
    info.dwGreenMask = g;
    info.dwBlueMask = b;
    return info;
}

TEST(KeyColor, InTheDisplaysPixelFormat)
{
    // The channels are 24, 44 and 15. Cut to 5 bits they become 3, 5 and 1; a 6-bit green keeps 44
    // / 4 = 11. At 24 and 32 bits the value has red in the top byte, the reverse of a COLORREF.
    const COLORREF key = RGB(0x18, 0x2C, 0x0F);
    const struct {
        DDINFORMATION info;
        BOOL ok;
        DWORD value;
    } cases[] = {
        {Info(15, 0x7C00, 0x03E0, 0x001F), TRUE, (3u << 10) | (5u << 5) | 1u},
        {Info(16, 0x7C00, 0x03E0, 0x001F), TRUE, (3u << 10) | (5u << 5) | 1u},
        {Info(16, 0xF800, 0x07E0, 0x001F), TRUE, (3u << 11) | (11u << 5) | 1u},
        {Info(16, 0x001F, 0x07E0, 0xF800), TRUE, 0xABCD},  // other masks: the record's first word
        {Info(24, 0, 0, 0), TRUE, 0x182C0Fu},
        {Info(32, 0, 0, 0), TRUE, 0x182C0Fu},
        {Info(4, 0, 0, 0), TRUE, 0xABCD},
        {Info(0, 0, 0, 0), FALSE, 0},
    };
    for (const auto& c : cases) {
        DWORD value = 0;
        // No palette is passed, since only the 8-bit case looks one up.
        EXPECT_EQ(KeyColorForDisplay(key, c.info, NULL, 0, &value), c.ok) << c.info.dwBitsPerPixel;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.info.dwBitsPerPixel << " " << std::hex << c.info.dwRedMask;
        }
    }
    // 8 bits: the palette entry of that colour, or none.
    PALETTEENTRY palette[256] = {};
    // The other 255 entries stay black, so 77 can only come from matching this colour.
    palette[77] = PALETTEENTRY{0x18, 0x2C, 0x0F, 0};
    DWORD value = 0;
    EXPECT_TRUE(KeyColorForDisplay(key, Info(8, 0, 0, 0), palette, 256, &value));
    EXPECT_EQ(value, 77u);
    // The match must be exact: RGB(1, 2, 3) is close to the black entries but is still not found.
    // A missing palette fails in the same way.
    EXPECT_FALSE(KeyColorForDisplay(RGB(1, 2, 3), Info(8, 0, 0, 0), palette, 256, &value));
    EXPECT_FALSE(KeyColorForDisplay(key, Info(8, 0, 0, 0), NULL, 0, &value));
    // The probe: level 16 of pure blue is taken as 15.
    EXPECT_EQ(KeyColorFromProbe(RGB(0, 0, 16)), RGB(0, 0, 15));
    EXPECT_EQ(KeyColorFromProbe(RGB(0, 0, 8)), RGB(0, 0, 8));
}

// The picture takes the largest size of its shape and the spare space is halved. At 800 x 576 PAL
// it is 720 wide, leaving 80, so it starts at 40. Wide PAL in 720 x 576 is 720 * 576 / 1024 = 405
// high, leaving 171, and the halved 85 is rounded down, giving 85 to 490.
TEST(VideoRect, FittedToTheAspectAndCentred)
{
    const struct {
        int w, h;
        BOOL pal, wide, square;
        CRect rect;
    } cases[] = {
        {720, 576, TRUE, FALSE, FALSE, CRect(0, 0, 720, 576)},
        {720, 480, FALSE, FALSE, FALSE, CRect(0, 0, 720, 480)},
        {800, 576, TRUE, FALSE, FALSE, CRect(40, 0, 760, 576)},
        {720, 600, TRUE, FALSE, FALSE, CRect(0, 12, 720, 588)},
        {720, 576, TRUE, FALSE, TRUE, CRect(0, 18, 720, 558)},
        {640, 480, FALSE, FALSE, TRUE, CRect(0, 0, 640, 480)},
        {1024, 576, TRUE, TRUE, FALSE, CRect(0, 0, 1024, 576)},
        {720, 576, TRUE, TRUE, FALSE, CRect(0, 85, 720, 490)},
        {856, 480, FALSE, TRUE, FALSE, CRect(0, 0, 856, 480)},
        // 720 x (306.0 / 480) is a hair below 459 in floating point: truncated to 458.
        {554, 306, FALSE, FALSE, FALSE, CRect(48, 0, 506, 306)},
        {0, 0, TRUE, FALSE, FALSE, CRect(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        CSize size;
        const CRect r = GetVideoRect(c.w, c.h, c.pal, c.wide, c.square, &size);
        EXPECT_EQ(r, c.rect) << c.w << "x" << c.h << " pal " << c.pal << " wide " << c.wide << " square " << c.square;
        // The size handed back must agree with the rectangle, also for an empty window, where both
        // are zero.
        EXPECT_EQ(size, CSize(c.rect.Width(), c.rect.Height()));
    }
}

// Only a normal picture with the information shown gets a top position, 20 or 5; the other
// combinations report -1. A wide picture with the information shown has one size whatever the
// standard or pixel shape.
TEST(OriginalSize, TheClientSizeByPictureAndDisplay)
{
    const struct {
        BOOL wide, info, square, pal;
        CSize size;
        int top;
    } cases[] = {
        {TRUE, TRUE, FALSE, TRUE, CSize(554, 504), -1},     {TRUE, TRUE, TRUE, FALSE, CSize(554, 504), -1},
        {TRUE, FALSE, FALSE, TRUE, CSize(1024, 576), -1},   {TRUE, FALSE, TRUE, FALSE, CSize(856, 480), -1},
        {FALSE, FALSE, FALSE, TRUE, CSize(720, 576), -1},   {FALSE, FALSE, FALSE, FALSE, CSize(720, 480), -1},
        {FALSE, FALSE, TRUE, TRUE, CSize(720, 540), -1},    {FALSE, FALSE, TRUE, FALSE, CSize(640, 480), -1},
        {FALSE, TRUE, FALSE, TRUE, CSize(554, 561), 20},    {FALSE, TRUE, TRUE, FALSE, CSize(554, 606), 5},
    };
    for (const auto& c : cases) {
        // Starts at a value that no case expects, so the -1 must really have been written by the
        // call.
        int top = 0;
        EXPECT_EQ(OriginalClientSize(c.wide, c.info, c.square, c.pal, &top), c.size) << c.wide << c.info << c.square << c.pal;
        EXPECT_EQ(top, c.top);
    }
}

TEST(EditRequests, OnlyTheBlocksRequestsAreTakenAndTheirPathStaysInItsField)
{
    auto block = std::make_unique<SharedStateBlock>();
    std::memset(block.get(), 0, sizeof *block);
    std::strcpy(block->requests[3].file, "C:\\clip.avi");
    // The field is filled to its last byte, so the copy has to stop at the field's size and not
    // look for a terminator further on. That is why the length below is exactly 256.
    std::memset(block->requests[15].file, 'x', sizeof block->requests[15].file);  // no NUL
    block->requests[15].in = 7;
    int index = -1;
    CString file;
    block->lastRequest = 3;
    ASSERT_TRUE(TakeRequestFile(*block, &index, &file));
    EXPECT_EQ(index, 3);
    EXPECT_STREQ(file, "C:\\clip.avi");
    block->lastRequest = 15;
    ASSERT_TRUE(TakeRequestFile(*block, &index, &file));
    EXPECT_EQ(file.GetLength(), 256);
    // 15 was accepted above, so 16 is the first index past the requests. The -7 shows that a
    // refused index leaves the caller's variable as it was.
    for (int32_t bad : {16, -1, 1000000, INT32_MIN}) {
        block->lastRequest = bad;
        index = -7;
        EXPECT_FALSE(TakeRequestFile(*block, &index, &file)) << bad;
        EXPECT_EQ(index, -7);
    }
}

class FreeNames : public win32test::MachineRootTest {};

// The name is both input and result: its number is raised until no file has it. It is raised once
// before the first look, so the starting name is not returned even when it is free.
TEST_F(FreeNames, TheFirstNumberedNameThatNoFileHas)
{
    // The test root's folder that stands for drive C, so files created here are found under "C:\\"
    // names.
    const std::string folder = root.driveC();
    CString name("C:\\Clip0000.avi");
    ASSERT_TRUE(FindFreeFileName(name));
    EXPECT_STREQ(name, "C:\\Clip0001.avi") << "the name always moves on once";
    for (const char* taken : {"Clip0001.avi", "Clip0002.avi", "Clip0004.avi"})
        std::ofstream(folder + "/" + taken) << "x";
    // 1, 2 and 4 are taken, so the search stops in the gap at 3 and does not go on past the
    // highest number. Starting from 1 leads to the same gap.
    name = "C:\\Clip0000.avi";
    ASSERT_TRUE(FindFreeFileName(name));
    EXPECT_STREQ(name, "C:\\Clip0003.avi");
    name = "C:\\Clip0001.avi";
    ASSERT_TRUE(FindFreeFileName(name));
    EXPECT_STREQ(name, "C:\\Clip0003.avi");
}

// ---- the profile's work lists and the points for the editor ---------------------------------

class WorkLists : public win32test::MachineRootTest {
protected:
    // Reads as the program reads its profile, from a file written here.
    void Write(const std::string& text) { std::ofstream(root.onDriveC("C:\\lists.ini")) << text; }
    ProfileStringReader Text()
    {
        // A missing key comes back as an empty string, which the list readers take as an empty
        // slot.
        return [](LPCTSTR section, LPCTSTR key) {
            char value[MAX_PATH] = {0};
            ::GetPrivateProfileString(section, key, "", value, sizeof value, "C:\\lists.ini");
            return CString(value);
        };
    }
    ProfileIntReader Number()
    {
        // The profile call returns an unsigned number, so the cast is what turns a default of -1
        // back into -1 for a missing key.
        return [](LPCTSTR section, LPCTSTR key, int def) {
            return static_cast<int>(::GetPrivateProfileInt(section, key, def, "C:\\lists.ini"));
        };
    }
};

TEST_F(WorkLists, SlotsZeroTo254InOrderWithGapsAndBothBatchKeys)
{
    // Slot 4 has an empty name and is passed over, as are the unused slots, without ending the
    // list. Slot 254 is the last one read. The section names must be spelled exactly as the
    // readers ask for them.
    Write("[MPF]\nFile0=C:\\a.avi\nFile0_in=10\nFile3=C:\\b.avi\nFile3_out=99\nFile4=\nFile254=C:\\c.avi\n"
          "File255=C:\\never.avi\n"
          "[Bach Capture]\nCap0_in=100\nCap0_out=200\nCap1_in=300\nCap2_out=400\nCap7_in=500\nCap7_out=500\n"
          "Cap254_in=9000\nCap254_out=9100\nCap255_in=1\nCap255_out=2\n");
    const std::vector<CListClip> clips = ReadMultiAviList(Text(), Number());
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].strPath, "C:\\a.avi");
    EXPECT_EQ(clips[0].nIn, 10);
    // A point with no key is -1, so a clip may carry only one of its two points. A batch range, by
    // contrast, needs both.
    EXPECT_EQ(clips[0].nOut, -1);
    EXPECT_EQ(clips[1].strPath, "C:\\b.avi");
    EXPECT_EQ(clips[1].nIn, -1);
    EXPECT_EQ(clips[1].nOut, 99);
    EXPECT_EQ(clips[2].strPath, "C:\\c.avi");
    const std::vector<CBatchRange> ranges = ReadBatchList(Number());
    // A slot with one key is no entry; 255 is never read.
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0].nIn, 100);
    EXPECT_EQ(ranges[0].nOut, 200);
    // Slot 7 has equal in and out points and is still kept.
    EXPECT_EQ(ranges[1].nIn, 500);
    EXPECT_EQ(ranges[1].nOut, 500);
    EXPECT_EQ(ranges[2].nIn, 9000);
    EXPECT_EQ(ranges[2].nOut, 9100);
    // No section: no list.
    Write("[Config]\nRepeat=1\n");
    // The second Write replaced the whole file, so neither section from before remains.
    EXPECT_TRUE(ReadMultiAviList(Text(), Number()).empty());
    EXPECT_TRUE(ReadBatchList(Number()).empty());
}

TEST(PointsForTheEditor, TheHeldRequestElseALooseClip)
{
    auto block = std::make_unique<SharedStateBlock>();
    std::memset(block.get(), 0, sizeof *block);
    // The editor's window and the request's owner get different handles, so the target shows which
    // of the two is to be told.
    block->editorWindow = 0x500;
    EditRequest& request = block->requests[3];
    request.owner = 0x501;
    request.state = 0x700;  // this program's window holds it
    uint32_t target = 0;
    // Held: in, out and done into the request, the owner told. Sent twice: written again.
    for (int i = 0; i < 2; ++i) {
        // Cleared on each pass, so the second send must set it again. The in point is 25 and then
        // 26, which proves that it is written anew.
        request.done = 0;
        EXPECT_EQ(WritePointsBack(*block, 3, 0x700, "C:\\clip.avi", 25 + i, 80, &target), PointsSent::kToRequest);
        EXPECT_EQ(request.in, 25 + i);
        EXPECT_EQ(request.out, 80);
        EXPECT_EQ(request.done, 1);
        EXPECT_EQ(target, 0x501u);
        // While the request is held, the loose clip's fields stay untouched.
        EXPECT_EQ(block->returnedPath[0], 0);
    }
    // Taken back by the editor meanwhile (or no request): a loose clip from this window.
    request.state = 0;
    // The request's state no longer equals this window's handle, so the points go to the block's
    // returned fields and the editor's main window is the target. Equal in and out points are sent
    // as they are.
    EXPECT_EQ(WritePointsBack(*block, 3, 0x700, "C:\\clip.avi", 5, 5, &target), PointsSent::kLooseClip);
    EXPECT_STREQ(block->returnedPath, "C:\\clip.avi");
    EXPECT_EQ(block->returnedIn, 5);
    EXPECT_EQ(block->returnedOut, 5);
    EXPECT_EQ(block->returnedSender, 0x700u);
    EXPECT_EQ(target, 0x500u);
    // Still the value of the second pass above: a request that is no longer held is not written
    // to.
    EXPECT_EQ(request.in, 26);
    // A shorter path leaves nothing of the longer one behind.
    EXPECT_EQ(WritePointsBack(*block, -1, 0x700, "C:\\b.avi", 1, 2, &target), PointsSent::kLooseClip);
    EXPECT_STREQ(block->returnedPath, "C:\\b.avi");
    // A path that does not fit its 256 bytes is not cut to another name: nothing is written.
    const std::string longPath = "C:\\" + std::string(252, 'x');  // 255 characters: fits
    // 3 + 252 characters and the terminator fill the 256 bytes exactly.
    EXPECT_EQ(WritePointsBack(*block, -1, 0x700, longPath.c_str(), 1, 2, &target), PointsSent::kLooseClip);
    EXPECT_EQ(std::string(block->returnedPath), longPath);
    const std::string tooLong = "C:\\" + std::string(297, 'y');
    target = 0;
    // With 300 characters the call must fail before it changes anything: the path and in point of
    // the previous send remain, and the target keeps the 0 set above.
    EXPECT_EQ(WritePointsBack(*block, -1, 0x700, tooLong.c_str(), 7, 8, &target), PointsSent::kPathTooLong);
    EXPECT_EQ(std::string(block->returnedPath), longPath);
    EXPECT_EQ(block->returnedIn, 1);
    EXPECT_EQ(target, 0u);
}

TEST(PointsForTheEditor, TheEditorsArgument)
{
    // Quoted, so that a folder with a blank stays one argument.
    EXPECT_EQ(EditorArgument(TRUE, "C:\\My Temp\\", "C:\\p.tsm"), "\"C:\\My Temp\\msp.tsm\"");
    // Without the first flag the project's own path is passed, in its original case. Anything that
    // is not a project name gives an empty argument.
    EXPECT_EQ(EditorArgument(FALSE, "C:\\T\\", "C:\\my work\\p.TSM"), "\"C:\\my work\\p.TSM\"");
    EXPECT_EQ(EditorArgument(FALSE, "C:\\T\\", "C:\\clip.avi"), "");
    EXPECT_EQ(EditorArgument(FALSE, "C:\\T\\", "tsm"), "");
    EXPECT_EQ(EditorArgument(FALSE, "C:\\T\\", ""), "");
}

TEST(PointsForTheEditor, OnlyTheEditorsProgramIsTold)
{
    // The file name is compared without regard to case, and a folder before it is optional.
    for (const char* editor : {"C:\\Program Files\\Zun\\zunedit.exe", "Z:\\work\\bin\\ZUNEDIT.EXE", "zunedit.exe"})
        EXPECT_TRUE(IsEditorProgram(editor)) << editor;
    // Only the whole last part of the path counts, so a folder called zunedit.exe or a longer name
    // ending in it does not match. The cast gives the null entry the same type as the strings; a
    // plain nullptr would keep the list from compiling.
    for (const char* other : {"C:\\bin\\zunvideo.exe", "C:\\zunedit.exe\\other.exe", "C:\\bin\\myzunedit.exe", "", static_cast<const char*>(nullptr)})
        EXPECT_FALSE(IsEditorProgram(other)) << (other ? other : "null");
}

}  // namespace
