// The capture dialogs on the test's board with the deck on DV1 and its generated tape: a batch
// list captured row by row from the setup dialog, a seamless run of consecutive frames, Stop and
// Cancel with what they leave, a job that does not start, the question before capturing over a
// file, marks taken from the deck, and clips saved through the save clip dialog.
#include "BatchCaptureDlg.h"
#include "CaptureDlgRes.h"
#include "CaptureSetupDlg.h"
#include "CreateAviDialog.h"

#include "guitest.h"
#include "media_world_test.h"

#include <dvworld/dvdevice.h>
#include <dvworld/tape.h>
#include <softcodec/dvframe.h>
#include <win32test/files.h>
#include <win32test/msgbox.h>
#include <winqt/winqt.h>

#include <QApplication>

#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <sstream>

namespace {

class CBoardTestApp : public CWinApp { };
CBoardTestApp theApp;

using dvworld::Transport;
using mediatest::Bytes;
using mediatest::MediaWorldTest;

class CaptureDialogsOnTheBoard : public MediaWorldTest {
protected:
    CaptureDialogsOnTheBoard() { ownedClock = false; }
    void SetUp() override
    {
        MediaWorldTest::SetUp();
        root.appendMachineIni("[System]\nLanguage=1033\n");
        static int argc = 1;
        static char name[] = "editor_capture_board_tests";
        static char* argv[] = {name, nullptr};
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        winqt::Start(argc, argv);
        // The boxes are answered by the script, in place of the window layer's presenter.
        scripted = std::make_unique<win32test::ScriptedMessageBoxes>();
    }
    void TearDown() override
    {
        StopPacing();
        scripted.reset();
        CAVIThread::s_bReferenceCapture = FALSE;
        QApplication::processEvents();
        MediaWorldTest::TearDown();
    }

    void StartDeck(bool pal, Transport transport)
    {
        worldSettings.dv[0].deck.transport = transport;
        Start(pal);
        ASSERT_TRUE(KvtSetInputChannel(16));
        ASSERT_EQ(KvtIsConnectedDV(), 1u);
        dvworld::GeneratedTapeSettings programme;
        programme.standard = standard;
        programme.dropFrame = !pal;
        programme.frames = dvworld::LengthInFrames(std::nullopt, standard, programme.dropFrame);
        tape = dvworld::MakeGeneratedTape(programme);
        std::filesystem::create_directories(root.driveC() + "/caps");
        theApp.WriteProfileString("Config", "CapInitDir", "C:\\caps");
    }
    // Board time moves while the board does not capture or the job is close behind it.
    void PaceToCapture()
    {
        PaceBy([this] {
            if (KvtGetDriverState() != 2)
                return true;
            const DWORD lag = KvtGetCapturedFrame() - Word(0xC004);
            return lag <= 4 || lag >= 0x80000000u;
        });
    }

    std::string Path(const std::string& name) const { return root.driveC() + "/caps/" + name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
    // The tape positions of the frames a file holds, each checked against the tape's picture,
    // and counted by FFmpeg's decoder too.
    std::vector<int64_t> Positions(const std::string& name)
    {
        mediatest::Run("ffmpeg -hide_banner -loglevel error -y -i '" + Path(name) + "' -map 0:v -c copy -f rawvideo '" +
                       Path(name) + ".dv'");
        const Bytes raw = mediatest::ReadFileBytes(Path(name) + ".dv");
        const size_t bytes = dvworld::FrameBytes(standard);
        std::vector<int64_t> out;
        for (size_t at = 0; at + bytes <= raw.size(); at += bytes) {
            const std::optional<dvworld::Timecode> tc = softcodec::dv::ReadTimecode(raw.data() + at, standard);
            out.push_back(tc ? dvworld::FrameOfTimecode(*tc, standard) : -1);
            if (tc) {
                EXPECT_EQ(dvworld::VideoChecksum(raw.data() + at, standard), Checksum(out.back())) << name;
            }
        }
        EXPECT_TRUE(mediatest::Run("ffmpeg -v error -y -xerror -c:v dvvideo -i '" + Path(name) +
                                   "' -map 0:v -f framecrc '" + Path(name) + ".crc'"));
        const Bytes text = mediatest::ReadFileBytes(Path(name) + ".crc");
        std::istringstream crc(std::string(text.begin(), text.end()));
        long frames = 0;
        for (std::string line; std::getline(crc, line);)
            frames += line.rfind("0, ", 0) == 0;
        EXPECT_EQ(frames, long(out.size())) << name;
        return out;
    }
    std::unique_ptr<win32test::ScriptedMessageBoxes> scripted;

    static std::vector<int64_t> Range(int64_t first, int64_t last)
    {
        std::vector<int64_t> out;
        for (int64_t p = first; p <= last; ++p)
            out.push_back(p);
        return out;
    }
    // The user's steps, each once its dialog is on screen (a timer of the GUI, on real time).
    using Step = std::pair<const char*, std::function<void(HWND)>>;
    static std::unique_ptr<guitest::Script> Steps(std::vector<Step> steps)
    {
        auto s = std::make_unique<guitest::Script>();
        for (Step& step : steps) {
            const char* caption = step.first;
            auto act = step.second;
            s->then([caption] {
                HWND w = ::FindWindowA(nullptr, caption);
                return w != nullptr && ::IsWindowVisible(w);
            }, [caption, act] { act(::FindWindowA(nullptr, caption)); });
        }
        s->start();
        return s;
    }
    static void Click(HWND d, int id)
    {
        ::SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(d, id)));
    }
    static void Type(HWND d, int id, const char* text)
    {
        ::SetDlgItemTextA(d, id, text);
        ::SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(::GetDlgItem(d, id)));
    }
    static std::string Text(HWND d, int id)
    {
        char text[512] = {};
        ::GetDlgItemTextA(d, id, text, sizeof text);
        return text;
    }
};

// Three batch rows typed in the setup dialog: each file holds exactly its tape range, the run
// dialog shows its rows, and the paths of the files come back after OK.
TEST_F(CaptureDialogsOnTheBoard, ABatchListFromTheSetupDialogCapturesEachRowsTapeRange)
{
    StartDeck(true, Transport::Stop);
    CCaptureSetupDlg dlg(nullptr, CaptureRunSettings{});
    std::string rowCounter, caption;
    HWND run = nullptr;
    auto user = Steps({{"Capture", [&](HWND d) {
                                       const char* rows[][2] = {{"10:00", "10:11"}, {"24:00", "24:07"}, {"36:00", "36:04"}};
                                       for (auto& r : rows) {
                                           Type(d, IDC_CAP_IN, r[0]);
                                           Type(d, IDC_CAP_OUT, r[1]);
                                           Click(d, IDC_CAP_ADD);
                                       }
                                       ASSERT_EQ(dlg.GetRowCount(), 3);
                                       PaceToCapture();
                                       ::PostMessageA(d, WM_COMMAND, IDC_CAP_CAPTURE, 0);
                                   }},
                                  {"Batch Capture", [&](HWND r) { run = r; }}});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    StopPacing();
    EXPECT_NE(run, nullptr) << "the run dialog was shown with its caption";
    ASSERT_EQ(dlg.m_nRunCount, 3);
    EXPECT_STREQ(dlg.m_RunPaths[0], "C:\\caps\\clip0001.avi");
    EXPECT_STREQ(dlg.m_RunPaths[2], "C:\\caps\\clip0003.avi");
    EXPECT_EQ(Positions("clip0001.avi"), Range(250, 261));
    EXPECT_EQ(Positions("clip0002.avi"), Range(600, 607));
    EXPECT_EQ(Positions("clip0003.avi"), Range(900, 904));
    EXPECT_EQ(BatchCaptureWindow, nullptr);
    EXPECT_FALSE(scripted->boxes().empty());
    EXPECT_EQ(scripted->boxes().back().text, "Total Time : 00:00:01:00 [Frame : 25] captured");
}

// A seamless run: consecutive tape frames across the files, the Pause button enabled.
TEST_F(CaptureDialogsOnTheBoard, ASeamlessRunGivesConsecutiveFramesAcrossItsFiles)
{
    StartDeck(true, Transport::Play);
    CBatchCaptureDlg dlg(nullptr, CaptureRunSettings{});
    const char* names[] = {"s1.avi", "s2.avi", "s3.avi"};
    for (const char* n : names)
        dlg.AddRun((std::string("C:\\caps\\") + n).c_str(), -1, 40);
    bool pauseEnabled = false;
    auto user = Steps({{"Seamless Capture", [&](HWND r) {
                                       pauseEnabled = ::IsWindowEnabled(::GetDlgItem(r, IDC_RUN_PAUSE));
                                   }}});
    PaceToCapture();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    StopPacing();
    EXPECT_TRUE(pauseEnabled);
    std::vector<int64_t> all;
    for (const char* n : names) {
        const std::vector<int64_t> p = Positions(n);
        EXPECT_EQ(p.size(), 40u) << n;
        all.insert(all.end(), p.begin(), p.end());
    }
    ASSERT_EQ(all.size(), 120u);
    for (size_t j = 1; j < all.size(); ++j)
        ASSERT_EQ(all[j], all[0] + int64_t(j)) << "frame " << j;
}

// Stop ends the list after the row being captured; only the files that exist come back.
TEST_F(CaptureDialogsOnTheBoard, AStoppedRunHandsBackOnlyTheFilesItMade)
{
    StartDeck(true, Transport::Play);
    CCaptureSetupDlg dlg(nullptr, CaptureRunSettings{});
    auto user = Steps(
        {{"Capture", [&](HWND d) {
              Click(d, IDC_CAP_SEAMLESS);
              for (const char* out : {"20:00", "20:00", "20:00"}) {
                  Type(d, IDC_CAP_OUT, out);
                  Click(d, IDC_CAP_INSERT);
              }
              ASSERT_EQ(dlg.GetRowCount(), 3);
              PaceToCapture();
              ::PostMessageA(d, WM_COMMAND, IDC_CAP_CAPTURE, 0);
          }},
         {"Seamless Capture", [&](HWND) {}}});
    // Stop once the first file is being written (the run dialog shows its frames).
    HWND run = nullptr;
    guitest::Script stop;
    stop.then([&] {
        run = ::FindWindowA(nullptr, "Seamless Capture");
        return run != nullptr && Text(run, IDC_RUN_ROW) == "1 / 3" && Text(run, IDC_RUN_FRAME).rfind("00:00:00;00", 0) != 0 &&
               !Text(run, IDC_RUN_FRAME).empty();
    }, [&] { ::PostMessageA(run, WM_COMMAND, IDC_RUN_STOP, 0); });
    stop.start();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    StopPacing();
    ASSERT_GE(dlg.m_nRunCount, 1);
    EXPECT_LT(dlg.m_nRunCount, 3) << "the rows never reached are not handed back";
    for (int i = 0; i < dlg.m_nRunCount; ++i)
        EXPECT_TRUE(::GetFileAttributesA(dlg.m_RunPaths[i]) != INVALID_FILE_ATTRIBUTES) << dlg.m_RunPaths[i];
}

// Cancel: the run ends with IDCANCEL, the setup dialog is shown again with its list and hands
// back no files.
TEST_F(CaptureDialogsOnTheBoard, ACancelledRunShowsTheSetupDialogAgainWithItsList)
{
    StartDeck(true, Transport::Play);
    CCaptureSetupDlg dlg(nullptr, CaptureRunSettings{});
    HWND setup = nullptr, run = nullptr;
    bool shownAgain = false;
    guitest::Script s;
    s.then([&] { return (setup = ::FindWindowA(nullptr, "Capture")) != nullptr; }, [&] {
        Click(setup, IDC_CAP_SEAMLESS);
        Type(setup, IDC_CAP_OUT, "40:00");
        Click(setup, IDC_CAP_INSERT);
        Click(setup, IDC_CAP_INSERT);
        PaceToCapture();
        ::PostMessageA(setup, WM_COMMAND, IDC_CAP_CAPTURE, 0);
    });
    s.then([&] { return (run = ::FindWindowA(nullptr, "Seamless Capture")) != nullptr && !::IsWindowVisible(setup); },
           [&] { ::PostMessageA(run, WM_COMMAND, IDCANCEL, 0); });
    s.then([&] { return !::IsWindow(run) && ::IsWindowVisible(setup); }, [&] {
        shownAgain = true;
        EXPECT_EQ(dlg.GetRowCount(), 2);
        ::EndDialog(setup, IDCANCEL);
    });
    s.start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    StopPacing();
    EXPECT_EQ(s.done(), s.size());
    EXPECT_TRUE(shownAgain);
    EXPECT_EQ(dlg.m_nRunCount, 0);
}

// A job that does not start ends the run at once with IDCANCEL and shows the parent again.
class RefusedRun : public CBatchCaptureDlg {
public:
    using CBatchCaptureDlg::CBatchCaptureDlg;
    BOOL StartRunJob() override { return FALSE; }
};

TEST_F(CaptureDialogsOnTheBoard, ARunWhoseJobDoesNotStartEndsAtOnce)
{
    StartDeck(true, Transport::Stop);
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "setup", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL, NULL));
    parent.ShowWindow(SW_HIDE);
    RefusedRun dlg(&parent, CaptureRunSettings{});
    dlg.AddRun("C:\\caps\\r.avi", 250, 260);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(parent.IsWindowVisible());
    EXPECT_EQ(BatchCaptureWindow, nullptr);
    parent.DestroyWindow();
}

// A batch row whose file exists asks once before the run; No keeps the dialog and the file.
TEST_F(CaptureDialogsOnTheBoard, CapturingOverAnExistingFileAsksFirst)
{
    StartDeck(true, Transport::Stop);
    std::ofstream(Path("clip0001.avi")) << "an earlier capture";
    std::ofstream(Path("clip0002.avi")) << "another";
    CCaptureSetupDlg dlg(nullptr, CaptureRunSettings{});
    auto user = Steps({{"Capture", [&](HWND d) {
                                       // Typed over the offered name: the name of an existing file.
                                       Type(d, IDC_CAP_FILE, "C:\\caps\\clip0001.avi");
                                       Type(d, IDC_CAP_IN, "10:00");
                                       Type(d, IDC_CAP_OUT, "10:04");
                                       Click(d, IDC_CAP_ADD);
                                       Click(d, IDC_CAP_ADD);
                                       scripted->answer(IDNO);
                                       Click(d, IDC_CAP_CAPTURE);
                                       ::EndDialog(d, IDCANCEL);
                                   }}});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    std::vector<std::string> asked;
    for (const auto& b : scripted->boxes())
        if (b.text.find("already exists") != std::string::npos)
            asked.push_back(b.text);
    ASSERT_EQ(asked.size(), 1u) << "asked once";
    EXPECT_NE(asked[0].find("C:\\caps\\clip0001.avi"), std::string::npos) << "naming the first";
    EXPECT_EQ(mediatest::ReadFileBytes(Path("clip0001.avi")).size(), 18u) << "not captured over";
}

// Mark In and Out take the deck's position with the offsets; without position or timecode the
// point stays.
TEST_F(CaptureDialogsOnTheBoard, MarksTakeTheDecksPositionWithTheirOffsets)
{
    StartDeck(true, Transport::Pause);
    PaceBy([] { return true; });
    CCaptureSetupDlg dlg(nullptr, CaptureRunSettings{});
    LONG deckFrame = -2, marked = -2, offsetMarked = -2;
    guitest::Script s;
    HWND d = nullptr;
    // Once the paused deck's position has reached the status mirror.
    s.then([&] { return (d = ::FindWindowA(nullptr, "Capture")) != nullptr && dlg.GetDeckFrame() >= 0; }, [&] {
        StopPacing();
        deckFrame = dlg.GetDeckFrame();
        Click(d, IDC_CAP_MARK_IN);
        marked = dlg.GetCurrentIn();
        ::SendDlgItemMessageA(d, IDC_CAP_OUT_OFFSET, CB_SETCURSEL, 7, 0);
        Click(d, IDC_CAP_MARK_OUT);
        offsetMarked = dlg.GetCurrentOut();
        ::EndDialog(d, IDCANCEL);
    });
    s.start();
    dlg.DoModal();
    ASSERT_GE(deckFrame, 0);
    EXPECT_EQ(marked, deckFrame);
    EXPECT_EQ(offsetMarked, deckFrame + 50) << "+2 sec";
}

// Without a deck there is neither a tape position nor a timecode: a mark beeps and keeps the
// point the field holds.
TEST_F(CaptureDialogsOnTheBoard, AMarkWithoutADeckKeepsThePoint)
{
    worldSettings.dv[0].device = dvworld::DeviceKind::None;
    Start(true);
    CCaptureSetupDlg dlg(nullptr, CaptureRunSettings{});
    LONG in = -2, out = -2;
    size_t beeps = 0;
    auto user = Steps({{"Capture", [&](HWND d) {
                            Type(d, IDC_CAP_IN, "100");
                            Type(d, IDC_CAP_OUT, "200");
                            const size_t before = scripted->beeps().size();
                            Click(d, IDC_CAP_MARK_IN);
                            Click(d, IDC_CAP_MARK_OUT);
                            beeps = scripted->beeps().size() - before;
                            in = dlg.GetCurrentIn();
                            out = dlg.GetCurrentOut();
                            ::EndDialog(d, IDCANCEL);
                        }}});
    dlg.DoModal();
    EXPECT_EQ(in, 100);
    EXPECT_EQ(out, 200);
    EXPECT_EQ(beeps, 2u);
}

// Save clip: a clip's range as a new and as a reference AVI, each read back as the range's
// frames; and a range on a drive without room is refused with the message.
TEST_F(CaptureDialogsOnTheBoard, ASavedClipHoldsItsRange)
{
    StartDeck(true, Transport::Stop);
    const mediatest::Clip source = mediatest::MakeFfmpegClip(root.driveC() + "/caps", "source", true, 60);
    ASSERT_EQ(source.frames.size(), 60u);
    for (BOOL reference : {FALSE, TRUE}) {
        SCOPED_TRACE(reference ? "reference" : "new");
        const std::string name = reference ? "ref.avi" : "copy.avi";
        CCreateAviDialog dlg;
        ASSERT_TRUE(dlg.SetupJob("C:\\caps\\source.avi", 10, 29, ("C:\\caps\\" + name).c_str(), reference));
        EXPECT_EQ(dlg.DoModal(), IDOK);
        // The engine reads the file back as the range's frames, a reference AVI too.
        CAVIThread back;
        ASSERT_TRUE(back.OpenAvi(("C:\\caps\\" + name).c_str(), TRUE));
        EXPECT_EQ(back.GetFrameCount(), 20);
        EXPECT_EQ(back.IsReferenceAvi(), reference);
    }
    EXPECT_LT(std::filesystem::file_size(Path("ref.avi")), std::filesystem::file_size(Path("copy.avi")));
    win32test::SetDiskFullAfter('C', 60000);
    CCreateAviDialog full;
    EXPECT_FALSE(full.SetupJob("C:\\caps\\source.avi", 0, 0, "C:\\caps\\none.avi", TRUE));
    EXPECT_EQ(scripted->boxes().back().text, "ディスクの空き容量が足りません。");
    EXPECT_EQ(scripted->boxes().back().style & MB_ICONSTOP, UINT(MB_ICONSTOP));
    win32test::ClearFileFaults();
}

}  // namespace
