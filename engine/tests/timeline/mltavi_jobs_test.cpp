// The timeline engine's stop and transport status: the board calls each state's stop makes
// (under the stop lock), the capture program's variant that keeps playback begun, and the
// status texts with their display frames.
#include "mltavi_fixture.h"

#include "media_board_stub.h"

#include <thread>

// The deck's status mirror: valid status, transport stopped, so that the deck stop after an
// aborted record to tape finds the deck stopped.
namespace {
BYTE g_stoppedDeck[0x400] = {};
}
// Both bytes are written again on each call, and the array has static storage, so the returned
// pointer stays usable after the call.
extern "C" LPVOID WINAPI GetDvmillAddress(void)
{
    g_stoppedDeck[606] = 0x40;
    g_stoppedDeck[590] = 2;
    return g_stoppedDeck;
}

namespace {

using namespace mltavitest;

// Reaches the transport words a running job would set.
class TransportEngine : public CMltAvi {
public:
    // Assigns the members directly, so a test can put the engine in the middle of a job without
    // starting one.
    void Set(int state, BOOL pause, int speed, LONG nextRing)
    {
        m_nState = state;
        m_bPause = pause;
        m_nShuttleSpeed = speed;
        m_nNextRingFrame = nextRing;
    }
};

class TimelineJobs : public MltAviTest {
protected:
    void SetUp() override
    {
        MltAviTest::SetUp();
        enginetest::ResetBoardCalls();
        InitializeCriticalSection(&MediaStopLock);
    }
    void TearDown() override
    {
        // Drops a hook that a test left set before the lock it probes is deleted.
        enginetest::OnBoardCall(nullptr);
        DeleteCriticalSection(&MediaStopLock);
        MltAviTest::TearDown();
    }
    // As a fixture member it is built before SetUp and destroyed after TearDown, so its
    // constructor and destructor run while MediaStopLock does not exist.
    TransportEngine engine;
};

TEST_F(TimelineJobs, StopOfEachStateAndTheKeptPlaybackVariant)
{
    struct Case {
        const char* what;
        int state;
        BOOL pause, recordToTape, keep;
        int playbackState;
        // Decides how much of a capture is undone: with 2 both KvtStopCapture and KvtEndCapture
        // are expected, with 1 only KvtEndCapture.
        DWORD driverState;
        std::vector<std::string> calls;
        int playbackAfter;
    };
    const Case cases[] = {
        {"capture with the driver capturing", 1, FALSE, FALSE, FALSE, 0, 2, {"KvtStopCapture", "KvtEndCapture"}, 0},
        {"capture begun only", 1, FALSE, FALSE, FALSE, 0, 1, {"KvtEndCapture"}, 0},
        {"play ends the board's playback", 2, TRUE, FALSE, FALSE, 2, 17, {"KvtStopPlayback", "KvtEndPlayback"}, 0},
        {"play to tape aborts the recording first", 2, FALSE, TRUE, FALSE, 1, 17,
         {"KvtSyncRecAbort", "KvtStopPlayback", "KvtEndPlayback"}, 0},
        {"play without board playback of its own", 2, FALSE, FALSE, FALSE, 0, 0, {}, 0},
        {"kept: playback stays begun, paused", 2, FALSE, FALSE, TRUE, 2, 17, {"KvtPausePlayback(1)"}, 2},
        {"kept and paused: the queue is dropped", 2, TRUE, FALSE, TRUE, 2, 17, {"KvtSetPlaybackFrame(8)"}, 2},
        {"shuttle", 4, FALSE, FALSE, FALSE, 1, 17, {}, 1},
        {"stopped", 0, FALSE, FALSE, FALSE, 1, 17, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enginetest::ResetBoardCalls();
        enginetest::SetDriverState(c.driverState);
        // The kept and paused row expects KvtSetPlaybackFrame(8), one past this 7.
        enginetest::SetPlaybackFrame(7);
        std::vector<bool> lockHeld;
        enginetest::OnBoardCall([&](const std::string&) {
            bool entered = false;
            // A critical section admits its owner again, so a try on the thread running Stop would
            // succeed even with the lock held. Another thread is refused, and the join makes the
            // result ready before it is read.
            std::thread([&] {
                entered = TryEnterCriticalSection(&MediaStopLock);
                if (entered)
                    LeaveCriticalSection(&MediaStopLock);
            }).join();
            lockHeld.push_back(!entered);
        });
        // One engine serves all rows, so every input is set again before each Stop.
        engine.SetKeepPlaybackOnStop(c.keep);
        engine.SetPosition(33);
        engine.Set(c.state, c.pause, 0, 0);
        engine.SetRecordToTape(c.recordToTape);
        engine.SetPlaybackState(c.playbackState);
        engine.Stop();
        // The hook refers to lockHeld, which ends with this pass of the loop.
        enginetest::OnBoardCall(nullptr);
        EXPECT_EQ(enginetest::BoardCalls(), c.calls);
        // One true per expected call; a row without calls expects an empty list.
        EXPECT_EQ(lockHeld, std::vector<bool>(c.calls.size(), true));
        EXPECT_EQ(engine.GetState(), CAVIThread::stateStopped);
        // Only a stopped capture goes back to frame 0; the other states keep the 33 set above.
        EXPECT_EQ(engine.GetPosition(), c.state == CAVIThread::stateCapturing ? 0 : 33);
        EXPECT_FALSE(engine.GetRecordToTape());
        EXPECT_EQ(engine.GetPause(), c.state == CAVIThread::statePlaying ? FALSE : c.pause);
        EXPECT_EQ(engine.GetPlaybackState(), c.playbackAfter);
    }
}

TEST_F(TimelineJobs, StatusTextAndDisplayFrame)
{
    struct Case {
        int state;
        BOOL pause;
        int speed;
        const char* text;
        // 12 is the next ring frame, expected for states 1 and 3; the other rows show the
        // position, 40.
        LONG display;
    };
    const Case cases[] = {
        {1, FALSE, 0, "REC", 12},        {3, TRUE, 0, "REC PAUSE", 12}, {2, FALSE, 0, "PLAY", 40},
        {2, TRUE, 0, "PLAY PAUSE", 40},  {4, FALSE, 3, "SHUTTLE x1", 40}, {4, FALSE, -1, "SHUTTLE -1/4", 40},
        {4, FALSE, 12, "SHUTTLE x40", 40}, {4, FALSE, 0, "SHUTTLE STOP", 40}, {7, FALSE, 0, "STOP", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine.SetPosition(40);
        // Ring frame and position differ, so the display frame tells which of them was used.
        engine.Set(c.state, c.pause, c.speed, 12);
        engine.UpdateStatusText();
        EXPECT_EQ(std::string(engine.GetStatusText()), c.text);
        EXPECT_EQ(engine.GetDisplayFrame(), c.display);
    }
    // Stopped: neither changes.
    engine.Set(0, FALSE, 0, 99);
    engine.SetPosition(5);
    engine.UpdateStatusText();
    // Text and frame are left over from the table's last row (state 7), so that row must stay
    // last; 5 or 99 here would mean state 0 had updated the display.
    EXPECT_EQ(std::string(engine.GetStatusText()), "STOP");
    EXPECT_EQ(engine.GetDisplayFrame(), 40);
}

}  // namespace
