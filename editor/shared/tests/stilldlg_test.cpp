// The still image dialog: the integer colour conversion, the field byte the codec honours, the
// rebuilt field (everywhere or where the picture moves) on frames the software codec made from
// test pictures, the sizes and formats written, and on screen the numbered names, the refusals
// and the owner's commands, for the editor's owner (decoded frames) and the capture program's
// (DV frames the dialog decodes).
#include "StillCaptureDlg.h"
#include "StillDlgRes.h"

#include "avi_fixture.h"
#include "board_stub.h"
#include "guitest.h"
#include "usertest.h"

#include <pixlo.h>
#include <qmcmzdv.h>
#include <win32test/msgbox.h>
#include <winqt/winqt.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

class CStillTestApp : public CWinApp { };
CStillTestApp theApp;

using Bytes = std::vector<BYTE>;
using guitest::Script;

// A DV frame of a test picture: luma by place, flat chroma.
Bytes EncodeFrame(int lines, const std::function<int(int x, int y)>& luma, int u = 128, int v = 128)
{
    BITMAPINFOHEADER header = avitest::Yuy2Header(lines);
    Bytes picture(size_t(1440) * lines);
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < 720; ++x) {
            BYTE* p = &picture[(size_t(y) * 720 + x) * 2];
            p[0] = BYTE(luma(x, y));
            p[1] = BYTE(x % 2 == 0 ? u : v);
        }
    Bytes frame(lines == 576 ? 144000 : 120000);
    EXPECT_TRUE(SoftCodecEncodeDV(&header, picture.data(), frame.data()));
    return frame;
}

// The owner as the editor (decodes the marked frames itself) or the capture program (hands
// the DV frames over) behaves.
struct TestOwner : CStillImageOwner {
    BOOL dv = FALSE, wide = FALSE, fail = FALSE, pal = TRUE;
    Bytes frames[2];
    // YUY2 pictures handed over as they are, in place of decoded frames.
    Bytes pictures[2];
    std::vector<int> fieldBytes, fields, sizeChoices;

    BOOL GivesDvFrames() const override { return dv; }
    BOOL GrabStillFrames(BYTE* pFirst, BYTE* pSecond, BYTE nFieldByte) override
    {
        fieldBytes.push_back(nFieldByte);
        if (fail)
            return FALSE;
        BYTE* out[2] = {pFirst, pSecond};
        if (!pictures[0].empty()) {
            for (int i = 0; i < 2; ++i)
                std::copy(pictures[i].begin(), pictures[i].end(), out[i]);
            return TRUE;
        }
        for (int i = 0; i < 2; ++i) {
            Bytes copy = frames[i];
            CStillCaptureDialog::MarkFieldByte(copy.data(), pal, nFieldByte);
            if (!CStillCaptureDialog::DecodeFrame(copy.data(), pal ? 576 : 480, out[i]))
                return FALSE;
        }
        return TRUE;
    }
    BOOL GrabDvFrames(BYTE* pFirst, BYTE* pSecond) override
    {
        if (fail)
            return FALSE;
        std::copy(frames[0].begin(), frames[0].end(), pFirst);
        std::copy(frames[1].begin(), frames[1].end(), pSecond);
        return TRUE;
    }
    BOOL IsWide() override { return wide; }
    void SetStillField(int nMode) override { fields.push_back(nMode); }
    void OnSizeChoiceChanged(int nChoice) override { sizeChoices.push_back(nChoice); }
};

// Luma (the green of a grey picture) at (x, y) of the dialog's bottom-up RGB picture.
int LumaAt(const CStillCaptureDialog& d, int x, int y)
{
    return d.GetRgb()[size_t(d.m_nLines - 1 - y) * 2160 + size_t(x) * 3 + 1];
}

std::string RunTool(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr)
        return out;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    ::pclose(p);
    return out;
}

class StillImage : public usertest::UserTest {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "editor_still_tests";
        static char* argv[] = {name, nullptr};
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        winqt::Start(argc, argv);
        UserTest::SetUp();
        enginetest::SetBoardAdjustments(1, 0);
        enginetest::SetBoardAdjustment(7, 0);
        ASSERT_TRUE(IMG_Initialize());
    }
    void TearDown() override
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string Linux(const std::string& name) const { return root.driveC() + "/" + name; }

    // The picture the dialog makes of the owner's frames in the given modes.
    void Process(CStillCaptureDialog& d, TestOwner& owner, int field, int filter, LPCTSTR name = "C:\\s.bmp")
    {
        d.m_bPal = owner.pal;
        ASSERT_TRUE(d.AllocateBuffers());
        d.m_pOwner = &owner;
        d.m_nFieldMode = field;
        d.m_nFilterMode = filter;
        d.ProcessAndSave(name);
    }
};

TEST_F(StillImage, IntegerConversionTruncatesTowardZeroAndClamps)
{
    const struct {
        int y, u, v, b, g, r;
    } cases[] = {
        {16, 128, 128, 16, 16, 16},      // black
        {235, 128, 128, 235, 235, 235},  // white
        {255, 255, 255, 255, 123, 255},  // the upper limits: blue and red clamp, green falls
        {0, 0, 0, 0, 134, 0},            // the lower limits: blue and red clamp
        {100, 127, 129, 99, 100, 101},   // -111 / 64 is -1, -23 / 64 is 0 (not -2 and -1)
        {120, 90, 170, 55, 104, 177},
        {250, 250, 40, 255, 255, 129},
    };
    constexpr int lines = 2;
    Bytes yuy2(size_t(1440) * lines, 0), rgb(size_t(2160) * lines, 0xAA);
    for (size_t i = 0; i < std::size(cases); ++i) {
        BYTE* p = &yuy2[i * 4];
        p[0] = p[2] = BYTE(cases[i].y);
        p[1] = BYTE(cases[i].u);
        p[3] = BYTE(cases[i].v);
    }
    for (int x = 0; x < 720; x += 2) {  // the second row: Y 16, U 128, V 128
        yuy2[1440 + size_t(x) * 2] = yuy2[1440 + size_t(x) * 2 + 2] = 16;
        yuy2[1440 + size_t(x) * 2 + 1] = yuy2[1440 + size_t(x) * 2 + 3] = 128;
    }
    CStillCaptureDialog::Yuy2ToRgb(yuy2.data(), rgb.data(), lines);
    for (size_t i = 0; i < std::size(cases); ++i)
        for (int pixel = 0; pixel < 2; ++pixel) {
            // The first picture row is the last RGB row.
            const BYTE* q = &rgb[2160 + (i * 2 + pixel) * 3];
            EXPECT_EQ(std::vector<int>({q[0], q[1], q[2]}),
                      std::vector<int>({cases[i].b, cases[i].g, cases[i].r}))
                << cases[i].y << "," << cases[i].u << "," << cases[i].v;
        }
    EXPECT_EQ(rgb[0], 16);
    EXPECT_EQ(rgb[2159], 16);

    // A still of a flat frame: the table's colour within the codec's rounding.
    TestOwner owner;
    owner.frames[0] = owner.frames[1] = EncodeFrame(576, [](int, int) { return 120; }, 90, 170);
    CStillCaptureDialog d;
    Process(d, owner, 0, 2);
    for (int y : {0, 300, 575})
        for (int x : {0, 360, 719}) {
            const BYTE* q = d.GetRgb() + size_t(575 - y) * 2160 + size_t(x) * 3;
            EXPECT_NEAR(q[0], 55, 3) << x << "," << y;
            EXPECT_NEAR(q[1], 104, 3) << x << "," << y;
            EXPECT_NEAR(q[2], 177, 3) << x << "," << y;
        }
}

// Even rows 60, odd rows 180: the two fields differ everywhere.
int FineLines(int, int y) { return y % 2 == 0 ? 60 : 180; }

TEST_F(StillImage, TheFieldByteMakesTheCodecDoubleOneFieldOrShowBoth)
{
    const struct {
        int field, filter, byte;
    } bytes[] = {{0, 0, 0xFC}, {1, 0, 0x5C}, {2, 0, 0x1C}, {0, 1, 0xFC}, {0, 2, 0xFC},
                 {1, 1, 0xFC}, {2, 2, 0xFC}};
    for (const auto& c : bytes)
        EXPECT_EQ(CStillCaptureDialog::StillFieldByte(c.field, c.filter), c.byte) << c.field << "/" << c.filter;

    // The mark changes byte 3 of the source control pack of each DIF sequence and nothing else.
    for (BOOL pal : {TRUE, FALSE}) {
        const Bytes plain = EncodeFrame(pal ? 576 : 480, FineLines);
        Bytes marked = plain;
        CStillCaptureDialog::MarkFieldByte(marked.data(), pal, 0x5C);
        std::vector<size_t> changed;
        for (size_t i = 0; i < plain.size(); ++i)
            if (plain[i] != marked[i])
                changed.push_back(i);
        std::vector<size_t> expected;
        for (size_t s = 0; s < (pal ? 12u : 10u); ++s)
            expected.push_back(s * 12000 + (s % 2 == 0 ? 456 : 251));
        EXPECT_EQ(changed, expected) << pal;
    }

    // Through the editor's owner (marks and decodes) and the capture program's (the dialog
    // marks and decodes the DV frames), PAL and NTSC.
    const struct {
        int field;
        int even, odd;  // expected rows 2k and 2k + 1
    } shown[] = {{1, 60, 60}, {2, 180, 180}, {0, 60, 180}};
    for (BOOL dv : {FALSE, TRUE})
        for (BOOL pal : {TRUE, FALSE})
            for (const auto& c : shown) {
                SCOPED_TRACE(testing::Message() << "dv " << dv << " pal " << pal << " field " << c.field);
                TestOwner owner;
                owner.dv = dv;
                owner.pal = pal;
                owner.frames[0] = owner.frames[1] = EncodeFrame(pal ? 576 : 480, FineLines);
                CStillCaptureDialog d;
                Process(d, owner, c.field, 0);
                ASSERT_EQ(d.m_nLines, pal ? 576 : 480);
                for (int y = 0; y < d.m_nLines; y += 2)
                    for (int x : {0, 361, 719}) {
                        ASSERT_NEAR(LumaAt(d, x, y), c.even, 4) << x << "," << y;
                        ASSERT_NEAR(LumaAt(d, x, y + 1), c.odd, 4) << x << "," << y + 1;
                    }
                if (!dv) {
                    EXPECT_EQ(owner.fieldBytes, std::vector<int>({CStillCaptureDialog::StillFieldByte(c.field, 0)}));
                }
            }
}

TEST_F(StillImage, AStaticSceneKeepsItsWovenRowsInMotionOnlyAndLosesThemInFullScreen)
{
    TestOwner owner;
    owner.frames[0] = owner.frames[1] = EncodeFrame(576, FineLines);
    for (int field : {1, 2}) {
        SCOPED_TRACE(field);
        CStillCaptureDialog motion, full;
        Process(motion, owner, field, 2);
        Process(full, owner, field, 1);
        const int kept = field == 1 ? 60 : 180;
        for (int y = 0; y < 576; ++y)
            for (int x : {0, 1, 2, 200, 717, 718, 719}) {
                ASSERT_NEAR(LumaAt(motion, x, y), FineLines(x, y), 4) << x << "," << y;
                // The rebuilt rows take the kept field's value, except the edge row without a
                // kept line on both sides (the last row of Odd Field, the first of Even Field).
                const bool edge = (field == 1 && y == 575) || (field == 2 && y == 0);
                ASSERT_NEAR(LumaAt(full, x, y), edge ? FineLines(x, y) : kept, 4) << x << "," << y;
            }
    }
}

// The mean comb, |row 2k+1 - (row 2k + row 2k+2) / 2|, over the moving band.
double Comb(const CStillCaptureDialog& d, int x0, int x1)
{
    double sum = 0;
    int n = 0;
    for (int k = 20; k < 260; ++k)
        for (int x = x0; x < x1; ++x, ++n)
            sum += std::abs(LumaAt(d, x, 2 * k + 1) - (LumaAt(d, x, 2 * k) + LumaAt(d, x, 2 * k + 2)) / 2.0);
    return sum / n;
}

TEST_F(StillImage, AMovingEdgeLosesItsCombInBothModesAndTheRowEndsStayInside)
{
    // A bright area whose left edge moves 20 pixels a field: the first frame's fields at 300
    // and 320, the second's at 340 and 360. The row ends hold a bright stripe in the first
    // field only, so the rebuilt samples at columns 0 and 719 take their neighbours there.
    auto moving = [](int edge0) {
        return [edge0](int x, int y) {
            const int edge = edge0 + (y % 2) * 20;
            if (x < 4 || x > 715)
                return y % 2 == 0 ? 200 : 40;
            return x >= edge ? 200 : 40;
        };
    };
    TestOwner owner;
    owner.frames[0] = EncodeFrame(576, moving(300));
    owner.frames[1] = EncodeFrame(576, moving(340));
    CStillCaptureDialog woven;
    Process(woven, owner, 0, 2);
    const double before = Comb(woven, 290, 330);
    ASSERT_GT(before, 20.0);
    for (int field : {1, 2})
        for (int filter : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "field " << field << " filter " << filter);
            CStillCaptureDialog d;
            Process(d, owner, field, filter);
            EXPECT_LE(Comb(d, 290, 330), before / 2);
            // The first and last rows keep their woven content.
            for (int x : {100, 500}) {
                EXPECT_NEAR(LumaAt(d, x, 0), LumaAt(woven, x, 0), 2);
                EXPECT_NEAR(LumaAt(d, x, 575), LumaAt(woven, x, 575), 2);
            }
        }
    // Full screen rebuilds the row ends from the kept field's own samples there (Odd Field
    // keeps the bright stripe; reading past the row would mix in other values).
    CStillCaptureDialog full;
    Process(full, owner, 1, 1);
    for (int y = 1; y < 575; y += 2)
        for (int x : {0, 1, 718, 719})
            ASSERT_NEAR(LumaAt(full, x, y), 200, 6) << x << "," << y;
}

// The chroma pass on a rebuilt line: a U spike of the kept lines, copied into the rebuilt line,
// is pulled towards its neighbours (by a third along the line, then towards the kept lines'
// four values), by less where the spike is above 8192 and less again above 16384 (256 a step).
TEST_F(StillImage, TheChromaPassPullsARebuiltSpikeLessTheLargerItIs)
{
    const struct {
        int spike;
        double kept;  // of the spike that the rebuilt line keeps
    } cases[] = {{24, 12 / 24.0}, {48, 28 / 48.0}, {80, 63.3 / 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spike);
        Bytes picture(size_t(1440) * 576);
        for (int y = 0; y < 576; ++y)
            for (int x = 0; x < 720; ++x) {
                BYTE* p = &picture[(size_t(y) * 720 + x) * 2];
                p[0] = 60;
                p[1] = BYTE(x == 360 && y % 2 == 0 ? 128 + c.spike : 128);
            }
        TestOwner owner;
        owner.pictures[0] = owner.pictures[1] = picture;
        auto blue = [](const CStillCaptureDialog& d, int x, int y) {
            return int(d.GetRgb()[size_t(575 - y) * 2160 + size_t(x) * 3]);
        };
        CStillCaptureDialog full, motion;
        Process(full, owner, 1, 1);
        Process(motion, owner, 1, 2);
        for (int y = 200; y < 204; y += 2) {
            // The kept line keeps its chroma; the rebuilt one is pulled, by the rules above.
            EXPECT_NEAR(blue(full, 360, y) - 60, 1.734375 * c.spike, 1.0);
            EXPECT_NEAR(blue(full, 361, y + 1) - 60, 1.734375 * c.spike * c.kept, 2.0);
            EXPECT_EQ(blue(full, 356, y + 1), 60);
            // Nothing moves in Motion only: the woven line keeps its own chroma.
            EXPECT_EQ(blue(motion, 360, y + 1), 60);
            EXPECT_NEAR(blue(motion, 360, y) - 60, 1.734375 * c.spike, 1.0);
        }
    }
}

TEST_F(StillImage, SizesAndFormatsReadBackByTheTools)
{
    TestOwner owner;
    const struct {
        BOOL pal, wide;
        int choice;
        const char* size;
    } sizes[] = {
        {TRUE, FALSE, 0, "720x576"}, {TRUE, FALSE, 1, "720x540"}, {FALSE, FALSE, 0, "720x480"},
        {FALSE, FALSE, 1, "640x480"}, {TRUE, TRUE, 0, "1024x576"}, {TRUE, TRUE, 1, "1024x576"},
        {FALSE, TRUE, 0, "856x480"}, {FALSE, TRUE, 1, "856x480"},
    };
    int n = 0;
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.size);
        owner.pal = c.pal;
        owner.wide = c.wide;
        owner.frames[0] = owner.frames[1] = EncodeFrame(c.pal ? 576 : 480, FineLines);
        CStillCaptureDialog d;
        d.m_nSizeChoice = c.choice;
        const std::string name = "size" + std::to_string(n++) + ".bmp";
        Process(d, owner, 0, 0, ("C:\\" + name).c_str());
        ASSERT_EQ(d.m_SavedFiles.GetSize(), 1);
        EXPECT_EQ(RunTool("gm identify -format '%wx%h' " + Linux(name)), std::string(c.size) + "\n");
    }
    owner.pal = TRUE;
    owner.wide = FALSE;
    owner.frames[0] = owner.frames[1] = EncodeFrame(576, FineLines);
    for (const char* ext : {"bmp", "jpg", "tif", "tga"}) {
        SCOPED_TRACE(ext);
        CStillCaptureDialog d;
        const std::string name = std::string("fmt.") + ext;
        Process(d, owner, 1, 2, ("C:\\" + name).c_str());
        ASSERT_EQ(d.m_SavedFiles.GetSize(), 1);
        EXPECT_EQ(RunTool("gm identify -format '%wx%h' " + Linux(name)), "720x576\n");
    }
    CStillCaptureDialog psd;
    Process(psd, owner, 0, 0, "C:\\fmt.psd");
    ASSERT_EQ(psd.m_SavedFiles.GetSize(), 1);
    EXPECT_EQ(RunTool("ffmpeg -v error -i " + Linux("fmt.psd") + " -f rawvideo -pix_fmt rgb24 - | wc -c"),
              std::to_string(720 * 576 * 3) + "\n");

    // A write the image library refuses lists nothing; so does a grab that fails.
    CStillCaptureDialog refused;
    Process(refused, owner, 0, 0, "C:\\missing\\x.bmp");
    EXPECT_EQ(refused.m_SavedFiles.GetSize(), 0);
    owner.fail = TRUE;
    CStillCaptureDialog failed;
    Process(failed, owner, 0, 0, "C:\\failed.bmp");
    EXPECT_EQ(failed.m_SavedFiles.GetSize(), 0);
    EXPECT_EQ(::GetFileAttributesA("C:\\failed.bmp"), INVALID_FILE_ATTRIBUTES);
}

std::string ItemText(HWND dlg, int id)
{
    char text[512] = {};
    ::GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
}

void Click(HWND dlg, int id)
{
    ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(::GetDlgItem(dlg, id)));
}

bool Exists(const char* path) { return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

TEST_F(StillImage, TheDialogOffersNumberedNamesAndRefusesUnknownTypesAndMissingFolders)
{
    ASSERT_TRUE(::CreateDirectoryA("C:\\stills", nullptr));
    theApp.WriteProfileString("Config", "StillCapOpenDir", "C:\\stills");
    theApp.WriteProfileInt("Config", "StillCapFileType", 3);
    theApp.WriteProfileInt("Config", "StillCapMode", 2);
    enginetest::SetBoardAdjustment(7, 1);
    TestOwner owner;
    owner.frames[0] = owner.frames[1] = EncodeFrame(576, FineLines);
    win32test::ScriptedMessageBoxes boxes;
    CStillCaptureDialog d;
    ASSERT_TRUE(d.AllocateBuffers());
    d.m_pOwner = &owner;
    std::string first, second, unknown, missingName, afterFailure;
    size_t beepsAfterUnknown = 0, boxesAfterMissing = 0;
    bool filtersEnabled = false, filtersAfterFrame = true, motionChecked = false, oddChecked = false;
    Script s;
    s.then([&] { return d.m_hWnd != nullptr && ::IsWindowVisible(d.m_hWnd); }, [&] {
        HWND h = d.m_hWnd;
        first = ItemText(h, IDC_STILL_NAME);
        oddChecked = ::IsDlgButtonChecked(h, IDC_STILL_ODD) == BST_CHECKED;
        motionChecked = ::IsDlgButtonChecked(h, IDC_STILL_MOTION) == BST_CHECKED;
        filtersEnabled = ::IsWindowEnabled(::GetDlgItem(h, IDC_STILL_MOTION)) != FALSE;
        Click(h, IDOK);
        second = ItemText(h, IDC_STILL_NAME);
        ::SetDlgItemTextA(h, IDC_STILL_NAME, "C:\\stills\\pic.xyz");
        Click(h, IDOK);
        unknown = ItemText(h, IDC_STILL_NAME);
        beepsAfterUnknown = boxes.beeps().size();
        ::SetDlgItemTextA(h, IDC_STILL_NAME, "C:\\nothere\\a.bmp");
        Click(h, IDOK);
        missingName = ItemText(h, IDC_STILL_NAME);
        boxesAfterMissing = boxes.boxes().size();
        // A grab that fails saves nothing, and the name still advances.
        owner.fail = TRUE;
        ::SetDlgItemTextA(h, IDC_STILL_NAME, "C:\\stills\\Clip0002.jpg");
        Click(h, IDOK);
        afterFailure = ItemText(h, IDC_STILL_NAME);
        // Frame: the filters are greyed and the owner's still field follows.
        Click(h, IDC_STILL_FRAME);
        filtersAfterFrame = ::IsWindowEnabled(::GetDlgItem(h, IDC_STILL_MOTION)) != FALSE;
        Click(h, IDC_STILL_EVEN);
        Click(h, IDC_STILL_FULL_SCREEN);
        Click(h, IDCANCEL);
    });
    s.start();
    d.DoModal();
    ASSERT_EQ(s.done(), s.size());

    EXPECT_EQ(first, "C:\\stills\\Clip0001.jpg");
    EXPECT_TRUE(oddChecked);
    EXPECT_TRUE(motionChecked);
    EXPECT_TRUE(filtersEnabled);
    EXPECT_EQ(second, "C:\\stills\\Clip0002.jpg");
    ASSERT_EQ(d.m_SavedFiles.GetSize(), 1);
    EXPECT_EQ(std::string(d.m_SavedFiles[0]), "C:\\stills\\Clip0001.jpg");
    EXPECT_TRUE(Exists("C:\\stills\\Clip0001.jpg"));
    EXPECT_EQ(RunTool("gm identify -format '%m' " + Linux("stills/Clip0001.jpg")), "JPEG\n");

    EXPECT_EQ(unknown, "C:\\stills\\pic.bmp");
    EXPECT_EQ(beepsAfterUnknown, 1u);
    EXPECT_FALSE(Exists("C:\\stills\\pic.bmp"));
    EXPECT_FALSE(Exists("C:\\stills\\pic.xyz"));

    EXPECT_EQ(missingName, "C:\\nothere\\a.bmp");
    ASSERT_EQ(boxesAfterMissing, 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "ファイルの書き込みに失敗しました。");
    EXPECT_EQ(boxes.boxes()[0].style & MB_ICONMASK, UINT(MB_ICONSTOP));

    EXPECT_EQ(afterFailure, "C:\\stills\\Clip0003.jpg");
    EXPECT_FALSE(Exists("C:\\stills\\Clip0002.jpg"));
    EXPECT_EQ(d.m_SavedFiles.GetSize(), 1);

    EXPECT_FALSE(filtersAfterFrame);
    EXPECT_EQ(owner.fields, std::vector<int>({0, 2}));
    EXPECT_EQ(theApp.GetProfileInt("Config", "StillCapMode", -1), 1u);
}

TEST_F(StillImage, SizeButtonsByStandardAndWideAndTheOwnersSquarePixelToggle)
{
    const struct {
        BOOL pal, wide;
        const char *full, *reduced;
    } cases[] = {
        {TRUE, FALSE, "720 x 576(&L)", "720 x 540(&Q)"},
        {FALSE, FALSE, "720 x 480(&L)", "640 x 480(&Q)"},
        {TRUE, TRUE, "1024 x 576(&L)", "720 x 540(&Q)"},
        {FALSE, TRUE, "856 x 480(&L)", "640 x 480(&Q)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full);
        enginetest::SetBoardAdjustments(c.pal ? 1 : 0, 0);
        TestOwner owner;
        owner.dv = TRUE;
        owner.wide = c.wide;
        CStillCaptureDialog d;
        d.m_pOwner = &owner;
        d.m_nSizeChoice = 1;  // the capture program starts it at its square pixel setting
        std::string full, reduced;
        bool reducedEnabled = false, fullChecked = false, frameChecked = false, filtersEnabled = true;
        Script s;
        s.then([&] { return d.m_hWnd != nullptr && ::IsWindowVisible(d.m_hWnd); }, [&] {
            HWND h = d.m_hWnd;
            full = ItemText(h, IDC_STILL_SIZE_FULL);
            reduced = ItemText(h, IDC_STILL_SIZE_REDUCED);
            reducedEnabled = ::IsWindowEnabled(::GetDlgItem(h, IDC_STILL_SIZE_REDUCED)) != FALSE;
            fullChecked = ::IsDlgButtonChecked(h, IDC_STILL_SIZE_FULL) == BST_CHECKED;
            frameChecked = ::IsDlgButtonChecked(h, IDC_STILL_FRAME) == BST_CHECKED;
            filtersEnabled = ::IsWindowEnabled(::GetDlgItem(h, IDC_STILL_NO_FILTER)) != FALSE;
            Click(h, IDC_STILL_SIZE_FULL);
            Click(h, IDC_STILL_SIZE_FULL);
            Click(h, IDC_STILL_SIZE_REDUCED);
            Click(h, IDCANCEL);
        });
        s.start();
        d.DoModal();
        ASSERT_EQ(s.done(), s.size());
        EXPECT_EQ(full, c.full);
        EXPECT_EQ(reduced, c.reduced);
        EXPECT_EQ(reducedEnabled, !c.wide);
        EXPECT_EQ(fullChecked, bool(c.wide));
        EXPECT_TRUE(frameChecked);
        EXPECT_FALSE(filtersEnabled);
        // Each change outside 16:9 goes to the owner once; in 16:9 none.
        EXPECT_EQ(owner.sizeChoices, c.wide ? std::vector<int>() : std::vector<int>({0, 1}));
    }
}

}  // namespace
