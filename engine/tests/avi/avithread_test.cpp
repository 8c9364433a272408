// The media job model: one worker per job on a reused object, the completion messages, the
// busy word around captures, stopping state by state under the stop lock, Esc and the abort
// request, the waits that pump, the status text and the play range.
#include "AVIThread.h"

#include "avi_fixture.h"
#include "board_stub.h"
#include "media_board_stub.h"
#include "testroot.h"

#include <windows.h>
#include <win32test/clock.h>
#include <win32test/keyboard.h>
#include <win32test/msgbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace avitest;

// A window whose procedure records what reaches it.
struct Seen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
// Guards g_seen. SeenMessages copies the vector under it, so a caller can walk its copy while
// later messages are being recorded.
std::mutex g_seenLock;
std::vector<Seen> g_seen;

// Keeps commands, messages from WM_USER up and the wheel, and leaves out the creation and
// activation traffic that would upset the counts in the tests. Whatever is recorded still goes on
// to DefWindowProcA.
LRESULT CALLBACK RecordProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND || msg >= WM_USER || msg == WM_MOUSEWHEEL) {
        std::lock_guard<std::mutex> guard(g_seenLock);
        g_seen.push_back({msg, wParam, lParam});
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::vector<Seen> SeenMessages()
{
    std::lock_guard<std::mutex> guard(g_seenLock);
    return g_seen;
}

// Pumps the test thread until done() holds; false after a long while (100 s of the clock).
// Between looks it waits for a message or a millisecond of the clock.
bool PumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 100000; ++i) {
        MSG m;
        // The queue is emptied before done() is asked, so a completion message that has already
        // been posted is dispatched and recorded by the time the condition looks for it.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        if (done())
            return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    // One last look, because the state may have changed during the final wait.
    return done();
}

// Job bodies that run until stopped, counting their turns.
class ProbeThread : public CAVIThread {
public:
    // Runs on the job's thread and stays set from one job to the next, so a test sets it before
    // StartJob and keeps alive whatever the body captures by reference until the job has ended.
    std::function<void(ProbeThread&)> captureBody;
    // Counts on across jobs and is not reset by loop(), so a test either starts from a fresh
    // fixture or compares with a value it took earlier.
    std::atomic<int> turns{0};
    std::atomic<bool> inJob{false};
    // The busy word as the last capture body found it; -1 means that no capture job has run since
    // the value was reset.
    std::atomic<int> busySeen{-1};

    // Ends in one of two ways: another thread calls Stop, which makes the state stateStopped, or
    // CheckStopRequest reports Esc or an abort request on the job's own thread.
    void loop(int state)
    {
        // The state is set before inJob, so a test that has seen inJob can call Stop and be sure
        // that it finds the playing or shuttling state. In the other order Stop could come first,
        // and SetState would then overwrite stateStopped and keep the loop running.
        SetState(state);
        inJob = true;
        while (GetState() != stateStopped) {
            if (CheckStopRequest())
                break;
            PumpOneMessage();
            ++turns;
            Sleep(1);
        }
        inJob = false;
    }
    void CaptureJob() override
    {
        // Copies the four bytes 5112 to 5115 of the common memory and reads them as one value,
        // before the body runs, so the test learns whether the word was already set when the job's
        // body began.
        busySeen = static_cast<int>(Get32(Bytes(enginetest::CommonMemory() + 5112, enginetest::CommonMemory() + 5116), 0));
        if (captureBody)
            captureBody(*this);
    }
    void DeckCaptureJob() override { CaptureJob(); }
    // The free capture job itself, for bodies that run it.
    void freeCapture() { CAVIThread::CaptureJob(); }
    void PlaybackJob() override
    {
        loop(statePlaying);
        // Set after the loop, when Stop has already run, so the value is the one the completion
        // message carries in its lParam. The shuttle uses 7 instead of 42 to tell the two jobs
        // apart.
        SetPosition(42);
    }
    void ShuttleJob() override
    {
        loop(stateShuttling);
        SetPosition(7);
    }

    using CAVIThread::PumpOneMessage;
    // Writes the members directly, without SetState and without a worker, so that Stop and
    // UpdateStatusText can be called on the test thread for a chosen combination of state and
    // flags.
    void setStateFlags(int state, BOOL pause, BOOL rangeSet, BOOL sampleConversion, int speed)
    {
        m_nState = state;
        m_bPause = pause;
        m_bRangeSet = rangeSet;
        m_bSampleConversion = sampleConversion;
        m_nShuttleSpeed = speed;
    }
    void setFrames(LONG taken, LONG skipped, LONG count)
    {
        m_nFramesTaken = taken;
        m_nFramesSkipped = skipped;
        m_nFrameCount = count;
    }
};

// On the owned clock: the deck's 20 s and the other deadlines of the job pass as soon as every
// thread waits.
class AVIThreadTest : public win32test::MachineRootTest {
protected:
    // Declared ahead of job, so it is constructed earlier and destroyed later: the job object
    // never outlives the clock that its waits run on.
    win32test::OwnedClock clock;
    void SetUp() override
    {
        enginetest::SetBoardAdjustments(1, 0);
        enginetest::ResetBoardCalls();
        // Stop takes this lock around its board calls, so it has to exist before a job starts and
        // may go only after the last job has ended, which is the order TearDown keeps.
        InitializeCriticalSection(&MediaStopLock);
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordProc;
        wc.lpszClassName = "MediaOwner";
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "MediaOwner", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        std::lock_guard<std::mutex> guard(g_seenLock);
        // The record is global and outlives a fixture; without the clearing, commands of an
        // earlier test would satisfy finished() at once.
        g_seen.clear();
        std::filesystem::create_directories(root.driveC() + "/clips");
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test early with its job still running. The job is ended here,
        // while the messages are still pumped, because the window, the lock and the job object
        // itself are about to go.
        if (job.IsJobRunning()) {
            job.Stop();
            PumpUntil([&] { return !job.IsJobRunning(); });
        }
        DestroyWindow(owner);
        DeleteCriticalSection(&MediaStopLock);
        win32test::ResetKeyboard();
    }
    std::vector<Seen> commands() const
    {
        std::vector<Seen> out;
        for (const Seen& s : SeenMessages())
            if (s.msg == WM_COMMAND)
                out.push_back(s);
        return out;
    }
    // Waits for both signs of the end, since the worker's finish and the arrival of its message
    // are separate events and either may be seen first. It needs a record without commands at the
    // start: an old one would count as the new job's.
    bool finished()
    {
        return PumpUntil([&] { return !job.IsJobRunning() && !commands().empty(); });
    }

    HWND owner = nullptr;
    ProbeThread job;
};

TEST_F(AVIThreadTest, OneJobAtATimeOnAReusedObject)
{
    ASSERT_TRUE(job.StartJob(CAVIThread::modePlayback, "C:\\clips\\x.avi", 0, owner));
    ASSERT_TRUE(PumpUntil([&] { return job.inJob.load(); }));
    EXPECT_TRUE(job.IsJobRunning());
    // The refused start must leave the running job untouched, so the mode and the file name are
    // still those of the first call.
    EXPECT_FALSE(job.StartJob(CAVIThread::modeShuttle, "C:\\clips\\y.avi", 0, owner));
    EXPECT_EQ(job.GetMode(), CAVIThread::modePlayback);
    EXPECT_EQ(std::string(job.GetFileName()), "C:\\clips\\x.avi");

    job.Stop();
    ASSERT_TRUE(finished());
    EXPECT_EQ(job.GetMode(), CAVIThread::modeNone);

    // The object outlives the job and takes the next.
    ASSERT_TRUE(job.StartJob(CAVIThread::modeShuttle, "C:\\clips\\y.avi", 0, owner));
    // loop() cleared inJob when the first job ended, so a true value here can come only from the
    // second job.
    ASSERT_TRUE(PumpUntil([&] { return job.inJob.load(); }));
    job.Stop();
    // The record was not cleared between the jobs, so finished() would be content with the first
    // job's command; the count of two shows that the second has reported as well.
    ASSERT_TRUE(PumpUntil([&] { return !job.IsJobRunning() && commands().size() == 2; }));
}

TEST_F(AVIThreadTest, JobsReportTheirEndToTheOwner)
{
    struct Case {
        int mode;
        UINT command;
        LPARAM position;
    };
    const Case cases[] = {{CAVIThread::modePlayback, ID_MEDIA_PLAYBACK_DONE, 42}, {CAVIThread::modeShuttle, ID_MEDIA_SHUTTLE_DONE, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        {
            std::lock_guard<std::mutex> guard(g_seenLock);
            g_seen.clear();
        }
        ASSERT_TRUE(job.StartJob(c.mode, "", 0, owner));
        ASSERT_TRUE(PumpUntil([&] { return job.inJob.load(); }));
        job.Stop();
        ASSERT_TRUE(finished());
        ASSERT_EQ(commands().size(), 1u);
        EXPECT_EQ(commands()[0].wParam, c.command);
        EXPECT_EQ(commands()[0].lParam, c.position);
    }

    // A mode without a job ends at once and reports nothing.
    {
        std::lock_guard<std::mutex> guard(g_seenLock);
        g_seen.clear();
    }
    ASSERT_TRUE(job.StartJob(9, "", 0, owner));
    // finished() cannot be used here, because it waits for a command and this mode sends none.
    ASSERT_TRUE(PumpUntil([&] { return !job.IsJobRunning(); }));
    EXPECT_TRUE(commands().empty());
}

TEST_F(AVIThreadTest, CapturesHoldTheBusyWordAndEndWithTheReopenedFile)
{
    const std::string linuxPath = root.driveC() + "/clips/cap.avi";
    struct Case {
        int mode;
        bool writesFile;
    };
    const Case cases[] = {{CAVIThread::modeCapture, true}, {CAVIThread::modeCapture, false}, {CAVIThread::modeDeckCapture, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.writesFile ? " written" : " failed"));
        // Removes the file of the round before. Otherwise the failed capture would find the two
        // frames written by the first round and open them.
        std::filesystem::remove(linuxPath);
        {
            std::lock_guard<std::mutex> guard(g_seenLock);
            g_seen.clear();
        }
        job.busySeen = -1;
        // The body holds c and linuxPath by reference; finished() is waited for within the same
        // round, so both are still there when the worker uses them.
        job.captureBody = [&](ProbeThread&) {
            if (!c.writesFile)
                return;
            AviSpec s;
            s.chunks = {Entry{"00db", Frame(144000, 1)}, Entry{"00db", Frame(144000, 2)}};
            SaveFile(linuxPath, BuildAvi(s));
        };
        ASSERT_TRUE(job.StartJob(c.mode, "C:\\clips\\cap.avi", 0, owner));
        ASSERT_TRUE(finished());
        // Read inside the job, so 1 shows the word set during the capture; the check that follows
        // finds it back at 0 once the job is over.
        EXPECT_EQ(job.busySeen.load(), 1);
        // The busy word is the 32-bit word at byte 5112 of the common memory.
        EXPECT_EQ(Get32(Bytes(enginetest::CommonMemory() + 5112, enginetest::CommonMemory() + 5116), 0), 0u);
        ASSERT_EQ(commands().size(), 1u);
        EXPECT_EQ(commands()[0].wParam, static_cast<WPARAM>(ID_MEDIA_CAPTURE_DONE));
        EXPECT_EQ(commands()[0].lParam, 0);
        // The file is opened again from disk after the capture: a written one gives an open object
        // with its 2 frames, a missing one leaves the object closed with a count of 0.
        EXPECT_EQ(job.IsOpen(), c.writesFile);
        EXPECT_EQ(job.GetFrameCount(), c.writesFile ? 2 : 0);
    }
}

// Another program holds the board: the capture file the job was given stays as it was (or
// absent), the one message is the job's own, and the job still ends as every capture does.
TEST_F(AVIThreadTest, ABusyBoardEndsTheCaptureWithOneMessageAndTheTargetAsItWas)
{
    const std::string linuxPath = root.driveC() + "/clips/cap.avi";
    AviSpec s;
    s.chunks = {Entry{"00db", Frame(144000, 1)}, Entry{"00db", Frame(144000, 2)}, Entry{"00db", Frame(144000, 3)}};
    const Bytes earlier = BuildAvi(s);
    // Makes the stub refuse to begin a capture, which is how a board held by another program
    // appears to the job.
    enginetest::SetBeginCaptureResult(FALSE);
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "an earlier capture there" : "no file there");
        std::filesystem::remove(linuxPath);
        if (exists)
            SaveFile(linuxPath, earlier);
        {
            std::lock_guard<std::mutex> guard(g_seenLock);
            g_seen.clear();
        }
        win32test::ScriptedMessageBoxes boxes;
        job.captureBody = [](ProbeThread& t) { t.freeCapture(); };
        ASSERT_TRUE(job.StartJob(CAVIThread::modeCapture, "C:\\clips\\cap.avi", 0, owner));
        ASSERT_TRUE(finished());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "他のアプリケーションでハードウェアが使用されています。");
        EXPECT_EQ(std::filesystem::exists(linuxPath), exists);
        if (exists) {
            // Compared byte for byte, so a target that was truncated or rewritten with the same
            // number of frames would still be noticed.
            EXPECT_EQ(LoadFile(linuxPath), earlier);
        }
        // The earlier file is open again, as after any capture.
        EXPECT_EQ(job.IsOpen(), exists);
        EXPECT_EQ(job.GetFrameCount(), exists ? 3 : 0);
        EXPECT_EQ(Get32(Bytes(enginetest::CommonMemory() + 5112, enginetest::CommonMemory() + 5116), 0), 0u);
        ASSERT_EQ(commands().size(), 1u);
        EXPECT_EQ(commands()[0].wParam, static_cast<WPARAM>(ID_MEDIA_CAPTURE_DONE));
        const std::vector<std::string> calls = enginetest::BoardCalls();
        // The refusal comes at the begin step, so the capture must not go on to be started.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "KvtStartCapture"), 0);
        job.OpenAvi("", FALSE);
    }
}

TEST_F(AVIThreadTest, StopEndsEachStateItsOwnWay)
{
    // One way of stopping: the state and flags before Stop, and the exact sequence of board calls
    // it must make. For a capture the driver state decides: 2 needs KvtStopCapture and then
    // KvtEndCapture, while 1 needs the end alone.
    struct Case {
        const char* what;
        int state;
        DWORD driverState;
        BOOL pause;
        BOOL recordToTape;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"capture running", CAVIThread::stateCapturing, 2, FALSE, FALSE, {"KvtStopCapture", "KvtEndCapture"}},
        {"capture begun", CAVIThread::stateCapturing, 1, FALSE, FALSE, {"KvtEndCapture"}},
        {"playing", CAVIThread::statePlaying, 3, FALSE, FALSE, {"KvtPausePlayback(1)"}},
        {"paused", CAVIThread::statePlaying, 3, TRUE, FALSE, {"KvtSetPlaybackFrame(8)"}},
        {"recording to tape", CAVIThread::statePlaying, 3, FALSE, TRUE, {"KvtSyncRecAbort", "KvtPausePlayback(1)"}},
        {"shuttling", CAVIThread::stateShuttling, 3, FALSE, FALSE, {}},
        {"stopped", CAVIThread::stateStopped, 3, TRUE, FALSE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enginetest::ResetBoardCalls();
        enginetest::SetDriverState(c.driverState);
        // The stub's playback frame is 7, and the paused case expects KvtSetPlaybackFrame(8): a
        // stop out of pause sets the frame after the current one, where a stop out of running
        // playback pauses the board instead.
        enginetest::SetPlaybackFrame(7);
        // Every board call of a stop happens while the stop lock is held.
        std::vector<bool> lockHeld;
        enginetest::OnBoardCall([&](const std::string&) {
            bool entered = false;
            // The probe needs a thread of its own. A critical section can be entered again by the
            // thread that owns it, so a try on the calling thread would succeed even while Stop
            // holds the lock.
            std::thread([&] {
                entered = TryEnterCriticalSection(&MediaStopLock);
                if (entered)
                    LeaveCriticalSection(&MediaStopLock);
            }).join();
            lockHeld.push_back(!entered);
        });
        job.SetPosition(33);
        job.setStateFlags(c.state, c.pause, FALSE, FALSE, 0);
        job.SetRecordToTape(c.recordToTape);
        job.Stop();
        EXPECT_EQ(enginetest::BoardCalls(), c.calls);
        // Compares the length as well as the values: one true for each expected call, and an empty
        // vector for the states that make no call.
        EXPECT_EQ(lockHeld, std::vector<bool>(c.calls.size(), true));
        EXPECT_EQ(job.GetState(), CAVIThread::stateStopped);
        // A stopped capture goes back to position 0; the other states keep the 33 set above.
        EXPECT_EQ(job.GetPosition(), c.state == CAVIThread::stateCapturing ? 0 : 33);
        EXPECT_FALSE(job.GetRecordToTape());
        // Pause is cleared only on the way out of playing. The case that is already stopped goes
        // in with pause TRUE and must still have it afterwards.
        EXPECT_EQ(job.GetPause(), c.state == CAVIThread::statePlaying ? FALSE : c.pause);
    }
}

TEST_F(AVIThreadTest, EscStopsAJobOnlyWhileItsOwnerIsActive)
{
    HWND other = CreateWindowExA(0, "MediaOwner", "other", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(owner, SW_SHOW);
    ShowWindow(other, SW_SHOW);
    SetActiveWindow(other);
    ASSERT_EQ(GetActiveWindow(), other);

    ASSERT_TRUE(job.StartJob(CAVIThread::modePlayback, "", 0, owner));
    ASSERT_TRUE(PumpUntil([&] { return job.inJob.load(); }));
    // Holds the key down until the end of the test, so the one thing that changes between the two
    // halves is which window is active.
    win32test::ScopedKeyDown esc(VK_ESCAPE);
    const int turns = job.turns;
    // The loop asks CheckStopRequest before it counts a turn, so more than three further turns
    // mean that the held key was looked at repeatedly and ignored.
    ASSERT_TRUE(PumpUntil([&] { return job.turns > turns + 3; }));
    EXPECT_TRUE(job.inJob);

    SetActiveWindow(owner);
    ASSERT_TRUE(finished());
    EXPECT_EQ(commands()[0].wParam, static_cast<WPARAM>(ID_MEDIA_PLAYBACK_DONE));
    DestroyWindow(other);
}

TEST_F(AVIThreadTest, TheAbortRequestStopsTheJobAndIsClearedByTheNext)
{
    job.RequestAbort();
    ASSERT_TRUE(job.StartJob(CAVIThread::modeShuttle, "", 0, owner));
    // The request made before the start is forgotten: the job runs until asked again.
    ASSERT_TRUE(PumpUntil([&] { return job.turns > 3; }));
    EXPECT_TRUE(job.inJob);
    job.RequestAbort();
    ASSERT_TRUE(finished());
    EXPECT_EQ(commands()[0].wParam, static_cast<WPARAM>(ID_MEDIA_SHUTTLE_DONE));
}

TEST_F(AVIThreadTest, WaitsPumpOneMessageAndDropTheWheel)
{
    // A high word of 120 is one notch of the wheel. Both messages go to the test thread's own
    // queue, which is why PumpOneMessage is called directly here and not from a job.
    PostMessageA(owner, WM_MOUSEWHEEL, 120 << 16, 0);
    PostMessageA(owner, WM_USER + 1, 5, 0);
    job.PumpOneMessage();
    // RecordProc would have recorded the wheel, so an empty record shows that it was taken off the
    // queue without being dispatched.
    EXPECT_TRUE(SeenMessages().empty());
    job.PumpOneMessage();
    ASSERT_EQ(SeenMessages().size(), 1u);
    EXPECT_EQ(SeenMessages()[0].msg, static_cast<UINT>(WM_USER + 1));
    MSG m;
    // Two calls have emptied a queue of two, so the dropped wheel message counted as the one
    // message of its call.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(AVIThreadTest, StatusTextNamesStateAndModifiers)
{
    // The display is the position, 20, except when capturing or recording, where it is the frames
    // taken less those skipped: 50 - 8 = 42. PAUSE wins over IN-OUT when both flags are set. The
    // sign of the shuttle speed gives the direction and its size picks the label, so 3 reads x1
    // and -7 reads -x10. The unknown states 5 and -1 read STOP.
    struct Case {
        int state;
        BOOL pause, range, sc;
        int speed;
        const char* text;
        LONG display;
    };
    // Frames taken 50, 8 of them skipped while paused; position 20.
    const Case cases[] = {
        {CAVIThread::statePlaying, FALSE, FALSE, FALSE, 0, "PLAY", 20},
        {CAVIThread::statePlaying, TRUE, TRUE, FALSE, 0, "PLAY PAUSE", 20},
        {CAVIThread::statePlaying, FALSE, TRUE, FALSE, 0, "PLAY IN-OUT", 20},
        {CAVIThread::stateCapturing, TRUE, FALSE, TRUE, 0, "REC PAUSE + SC", 42},
        {CAVIThread::stateRecording, FALSE, FALSE, TRUE, 0, "REC + SC", 42},
        {CAVIThread::stateCapturing, FALSE, FALSE, FALSE, 0, "REC", 42},
        {CAVIThread::stateShuttling, FALSE, FALSE, FALSE, 0, "SHUTTLE STOP", 20},
        {CAVIThread::stateShuttling, FALSE, FALSE, FALSE, 1, "SHUTTLE 1/4", 20},
        {CAVIThread::stateShuttling, FALSE, FALSE, FALSE, 3, "SHUTTLE x1", 20},
        {CAVIThread::stateShuttling, FALSE, FALSE, FALSE, 9, "SHUTTLE x40", 20},
        {CAVIThread::stateShuttling, FALSE, FALSE, FALSE, -2, "SHUTTLE -1/2", 20},
        {CAVIThread::stateShuttling, FALSE, FALSE, FALSE, -7, "SHUTTLE -x10", 20},
        {5, FALSE, FALSE, FALSE, 0, "STOP", 20},
        {-1, FALSE, FALSE, FALSE, 0, "STOP", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        job.setFrames(50, 8, 100);
        job.SetPosition(20);
        job.setStateFlags(c.state, c.pause, c.range, c.sc, c.speed);
        job.UpdateStatusText();
        EXPECT_EQ(std::string(job.GetStatusText()), c.text);
        EXPECT_EQ(job.GetDisplayFrame(), c.display);
    }
    // Stopped: nothing changes.
    job.setStateFlags(CAVIThread::stateStopped, FALSE, FALSE, FALSE, 0);
    // The last case already left the text at STOP, so the text alone would prove nothing; the
    // display frame staying at 20 while the position is 99 shows that the update was skipped.
    job.SetPosition(99);
    job.UpdateStatusText();
    EXPECT_EQ(std::string(job.GetStatusText()), "STOP");
    EXPECT_EQ(job.GetDisplayFrame(), 20);
}

TEST_F(AVIThreadTest, InOutRanges)
{
    // With 100 frames the whole range is 0 to 99. An out point before the in point, 10 and 5,
    // counts as set but gives the whole range, with the position still moved to 10. A negative in
    // point sets nothing and leaves the position at 3. Equal points, 0 and 0, are a valid range of
    // one frame.
    struct Case {
        LONG in, out;
        BOOL set;
        LONG start, end, position;
    };
    const Case cases[] = {{10, 50, TRUE, 10, 50, 10}, {10, 5, TRUE, 0, 99, 10}, {-1, 50, FALSE, 0, 99, 3}, {0, 0, TRUE, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + "-" + std::to_string(c.out));
        job.setFrames(0, 0, 100);
        job.SetPosition(3);
        job.SetInOutRange(c.in, c.out);
        EXPECT_EQ(job.IsRangeSet(), c.set);
        EXPECT_EQ(job.GetRangeStart(), c.start);
        EXPECT_EQ(job.GetRangeEnd(), c.end);
        EXPECT_EQ(job.GetPosition(), c.position);
    }
}

TEST_F(AVIThreadTest, TimecodeFollowsTheBoardsCounting)
{
    // Drop-frame skips two labels a minute except in each tenth, so ten minutes hold 10 * 1800 - 9
    // * 2 = 17982 frames and an hour holds 6 * 17982 = 107892.
    struct Case {
        DWORD standard, dropFrame;
        DWORD frame;
        WORD h, m, s, f;
    };
    const Case cases[] = {
        {1, 1, 90000, 1, 0, 0, 0},      // PAL counts 25 a second whatever the drop-frame setting
        {0, 0, 108000, 1, 0, 0, 0},     // NTSC non-drop: 30
        {0, 1, 1800, 0, 1, 0, 2},       // drop-frame: labels 0 and 1 of the minute do not exist
        {0, 1, 17982, 0, 10, 0, 0},     // but the tenth minute keeps them
        {0, 1, 107892 * 61, 61, 0, 0, 0},  // drop-frame hours do not wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        enginetest::SetBoardAdjustments(c.standard, c.dropFrame);
        CAVIThread media;
        WORD h, m, s, f;
        CAVIThread::FrameToTimecode(c.frame, &h, &m, &s, &f);
        EXPECT_EQ((std::vector<WORD>{h, m, s, f}), (std::vector<WORD>{c.h, c.m, c.s, c.f}));
        // The way back must give the same frame, so a case checks both conversions against each
        // other as well as against the table.
        EXPECT_EQ(CAVIThread::TimecodeToFrame(c.h, c.m, c.s, c.f), static_cast<LONG>(c.frame));
    }
    enginetest::SetBoardAdjustments(0, 1);
    CAVIThread media;
    EXPECT_EQ(CAVIThread::TimecodeToFrame(0, 1, 0, 0), 1800);  // a label that does not exist
    // Tape positions count in 32 bits: 30000 hours still fit, 50000 do not.
    EXPECT_EQ(static_cast<DWORD>(CAVIThread::TimecodeToFrame(30000, 0, 0, 0)), 30000u * 107892u);
    // 30000 * 107892 = 3236760000 is below 2^32 but above the largest LONG, so that result is
    // negative and is read through a DWORD cast. 50000 * 107892 = 5394600000 is past 2^32. Failure
    // is therefore the value -1 exactly, and a test for "less than zero" would reject valid
    // positions.
    EXPECT_EQ(CAVIThread::TimecodeToFrame(50000, 0, 0, 0), -1);
    EXPECT_EQ(CAVIThread::TimecodeToFrame(0, 0, -5, 0), -1);
    enginetest::SetBoardAdjustments(1, 0);
}

}  // namespace
