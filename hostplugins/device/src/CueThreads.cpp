/*
 * Brings the deck to a frame from a worker thread, either to stand there in pause or to play
 * through it. A goto first gets the deck to a point 150 frames short by winding or searching,
 * plays until 45 frames short, pauses, measures how the deck answers single steps and steps the
 * rest. The jump leaves the cueing to its base class and then watches the deck play up to the
 * target. Caller and worker signal each other through interlocked flags, and the running flag
 * falls last so that the result is ready by then.
 */
#include "CueThreads.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Deck codes of the cueing.
enum : DWORD {
    kStop = 130, kFastForward = 131, kRewind = 132, kPlay = 135, kForwardSearch = 136, kReverseSearch = 137,
    kPause = 138, kStepForward = 139, kStepBack = 146,
};
// Transport bytes: a deck standing after a frame step reports the step's state.
enum : BYTE {
    kEject = 1, kStopped = 2, kPlaying = 7, kPaused = 10, kStoodForward = 11, kReversePaused = 14, kStoodBack = 18,
};

constexpr DWORD kCommandMs = 9999;
constexpr DWORD kFirstTimecodeMs = 3000;
// A position that stays the same for longer than this counts as a deck that is stuck.
constexpr DWORD kStallMs = 10000;
constexpr DWORD kStepMs = 3000;
// For target 1000 the playing deck is paused from frame 955 on, and single steps cover the rest.
constexpr LONG kApproach = 45;
// For target 1000 the pre-roll point is 850.
constexpr LONG kPrerollFrames = 150;
// Up to this many frames from the pre-roll point the deck searches or plays; beyond it, it winds
// first. At 25 frames a second this is 144 seconds of tape.
constexpr LONG kWindDistance = 3600;
// Misses in a row that are borne; the fifth ends the goto.
constexpr int kMaxMisses = 4;

// The reverse pause (14) is not counted here; the reverse search in LocatePreroll tests for it by
// itself.
BOOL Standing(BYTE mode) { return mode == kPaused || mode == kStoodForward || mode == kStoodBack; }

void Log(const char* text, LONG value)
{
    char line[160];
    std::snprintf(line, sizeof line, "X-Tavik: %s %ld\n", text, static_cast<long>(value));
    OutputDebugStringA(line);
}

}  // namespace

// ---- CGotoThread ----

CGotoThread::CGotoThread() = default;

// The thread works on this object through a plain pointer, so it must have ended before the
// members go.
CGotoThread::~CGotoThread() { Cancel(); }

// TRUE means the request was taken, not that a thread runs: when the thread can't be made the
// result is already 0, so a caller has to look at GetResult.
BOOL CGotoThread::Start(LONG nTarget)
{
    if (IsRunning())
        return FALSE;
    // The handle of a finished goto is kept until the next Start or Cancel closes it.
    if (m_hThread) {
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    m_Rate = deck::Rate::OfBoard();
    // A negative target becomes frame 0.
    m_nTarget = nTarget < 0 ? 0 : nTarget;
    m_pShared = sharedstate::Block(KvtGetCommonMem());
    m_pMirror = static_cast<const BYTE*>(GetDvmillAddress());
    InterlockedExchange(&m_nStop, 0);
    InterlockedExchange(&m_nResult, -1);
    // A playing deck in the last approach of the target goes on into it.
    const LONG nNow = ReadFrame(FALSE);
    // With target 1000 a deck playing at 955 to 1000 is taken as there; at 954 or 1001 the thread
    // is started.
    if (Mode() == kPlaying && nNow != -1 && nNow <= m_nTarget && nNow >= m_nTarget - kApproach) {
        InterlockedExchange(&m_nResult, 1);
        return TRUE;
    }
    // Raised before the thread exists: set afterwards, it could overwrite the 0 of a thread that
    // ended quickly, and Cancel would then wait forever.
    InterlockedExchange(&m_nRunning, 1);
    m_hThread = CreateThread(nullptr, 0, &CGotoThread::ThreadProc, this, 0, nullptr);
    if (!m_hThread) {
        InterlockedExchange(&m_nResult, 0);
        InterlockedExchange(&m_nRunning, 0);
    }
    return TRUE;
}

void CGotoThread::Cancel()
{
    if (IsRunning())
        InterlockedExchange(&m_nStop, 1);
    // The flag falls just before the thread returns, so the wait on the handle below covers its
    // last instructions. The code sends of the thread don't look at the stop request, so this can
    // last several seconds.
    while (IsRunning())
        Sleep(1);
    if (m_hThread) {
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
}

DWORD WINAPI CGotoThread::ThreadProc(LPVOID pParam)
{
    CGotoThread* self = static_cast<CGotoThread*>(pParam);
    const LONG nResult = self->Run();
    // The host protocol has no answer for how a goto ended: the reason goes to the log.
    Log(nResult ? "goto reached frame" : "goto failed before frame", self->m_nTarget);
    // The result goes first, so whoever sees the running flag at 0 reads the final result and not
    // -1.
    InterlockedExchange(&self->m_nResult, nResult);
    InterlockedExchange(&self->m_nRunning, 0);
    return 0;
}

// Runs after a stop request too, so a cancelled goto also sends the deck stop. Returns 0 so that
// callers can return it as the result.
LONG CGotoThread::Fail()
{
    Send(kStop);
    return 0;
}

// Two waits of up to 9999 ms each: for a valid status, then for the driver to take the code.
BOOL CGotoThread::Send(DWORD dwCode)
{
    return deck::WaitFor([&] { return deck::StatusValid(m_pMirror); }, kCommandMs) &&
           deck::SendUntilTaken(dwCode, kCommandMs);
}

// Waits for a valid status once more after the code is taken, for callers that read the transport
// or the position next.
BOOL CGotoThread::SendSettle(DWORD dwCode)
{
    return Send(dwCode) && deck::WaitFor([&] { return deck::StatusValid(m_pMirror); }, kCommandMs);
}

// The subcode pack is asked first, except in driver states 17 to 19; without a frame from it the
// driver's timecode decides. The wait flag acts on the driver's timecode alone.
LONG CGotoThread::ReadFrame(BOOL bWait) const
{
    const DWORD state = KvtGetDriverState();
    if (m_bPackFirst && (state < 17 || state > 19)) {
        const LONG nFrame = deck::PackFrames(m_pMirror, m_Rate);
        if (nFrame != -1)
            return nFrame;
    }
    return deck::DriverFrames(m_Rate, bWait);
}

// A stop request ends the wait early but gives FALSE, like a timeout.
BOOL CGotoThread::WaitPaused(DWORD dwMilliseconds)
{
    return deck::WaitFor([&] { return Standing(Mode()) || Stopping(); }, dwMilliseconds) && !Stopping();
}

// The body of the thread. Failures leave through Fail, so the deck is sent stop before the result
// is set.
LONG CGotoThread::Run()
{
    if (!deck::WaitFor([&] { return deck::StatusValid(m_pMirror); }, kCommandMs))
        return Fail();
    if (!LocatePreroll())
        return Fail();
    // LocatePreroll also succeeds when its search ran into a stop; from there the deck is stepped
    // to the target, without the playing approach.
    if (Mode() == kStopped)
        return StoppedApproach();

    // Playing into the target: the last approach begins 45 frames before it. A deck that stops
    // short of it (or whose position stands still) ends the goto after the stall time.
    LONG nLast = -2;
    // The clock restarts with each change of frame. A position that stays at -1 doesn't change
    // either, so lost timecode ends in the same stall.
    DWORD dwChanged = GetTickCount();
    for (;;) {
        if (Stopping())
            return Fail();
        const LONG nFrame = ReadFrame(FALSE);
        // A deck already beyond the target leaves the loop here too.
        if (nFrame != -1 && nFrame >= m_nTarget - kApproach)
            break;
        if (nFrame != nLast) {
            nLast = nFrame;
            dwChanged = GetTickCount();
        } else if (GetTickCount() - dwChanged > kStallMs) {
            return Fail();
        }
        Sleep(1);
    }
    if (!SendSettle(kPause) || !Calibrate())
        return Fail();

    // Read anew, because the calibration has itself stepped the tape forward since the pause.
    LONG nLastValid = ReadFrame(TRUE);
    int nMisses = 0, nChanges = 0;
    for (;;) {
        if (Stopping())
            return Fail();
        if (nLastValid != -1 && nLastValid >= m_nTarget)
            return 1;
        LONG nAfter = -1;
        if (!Step(kStepForward, m_nStepCommands, nLastValid, &nAfter))
            return Fail();
        // No reading, or the frame from before, is a miss. The last valid frame stays as the base
        // for the next step, and a step that moves clears the count.
        if (nAfter == -1 || nAfter == nLastValid) {
            if (++nMisses > kMaxMisses)
                return Fail();
            continue;
        }
        nMisses = 0;
        nLastValid = nAfter;
        if (nAfter >= m_nTarget || ++nChanges >= 500)
            return 1;
    }
}

// FALSE stands for a command not taken, a deck that did not come to stand, or a stop request. A
// frame that did not move is no failure here: the caller sees it in pAfter and counts a miss.
BOOL CGotoThread::Step(DWORD dwCode, int nCommands, LONG nBefore, LONG* pAfter)
{
    for (int i = 0; i < nCommands; ++i)
        if (!SendSettle(dwCode))
            return FALSE;
    const DWORD dwSent = GetTickCount();
    // The deck may still show the pause from before the command, so a standing transport counts
    // only from 100 ms after it.
    if (!deck::WaitFor([&] { return (Standing(Mode()) && GetTickCount() - dwSent >= 100) || Stopping(); }, kStepMs))
        return FALSE;
    if (Stopping())
        return FALSE;
    const DWORD dwStart = GetTickCount();
    LONG nFrame = -1;
    // Reads at least once, then until the frame differs from the one before the step or 3000 ms
    // have passed.
    do {
        nFrame = ReadFrame(TRUE);
        if (nFrame != -1 && nFrame != nBefore)
            break;
        Sleep(1);
    } while (GetTickCount() - dwStart < kStepMs && !Stopping());
    *pAfter = nFrame;
    return !Stopping();
}

// Leaves the deck playing towards the target, or stopped where a search ended. A deck with no
// position is given one first, since direction and distance are worked out from it.
BOOL CGotoThread::LocatePreroll()
{
    // Target 1000 gives 850; a target under 150 gives 0.
    const LONG p = m_nTarget < kPrerollFrames ? 0 : m_nTarget - kPrerollFrames;

    // 1. A tape that shows no position is played, then wound back until it shows one.
    if (ReadFrame(FALSE) == -1) {
        if (!SendSettle(kPlay))
            return FALSE;
        // If 3000 ms of play show no position, the tape is rewound in search of one. A rewind that
        // ends in stop or eject without any gives up.
        if (!deck::WaitFor([&] { return ReadFrame(FALSE) != -1; }, kFirstTimecodeMs)) {
            SendSettle(kStop);
            SendSettle(kRewind);
            for (;;) {
                if (Stopping() || Mode() == kEject || Mode() == kStopped)
                    return FALSE;
                if (ReadFrame(FALSE) != -1)
                    break;
                Sleep(1);
            }
        }
    }

    // 2. Where the tape stands, in pause.
    if (!SendSettle(kPlay) || !SendSettle(kPause))
        return FALSE;
    LONG b = ReadFrame(FALSE);
    const BOOL bForward = b < p;
    const LONG nDistance = std::labs(p - b);

    // 3. A distant target: wind until the packed timecode has passed the aim twice.
    if (nDistance > kWindDistance) {
        // The aim lies on the near side of the pre-roll point, to leave tape for the stop: with p
        // 10000 it is 6700 when winding forward and 12700 in rewind. As the distance is over 3600,
        // the aim is still ahead of the deck in either direction.
        LONG nAim = bForward ? p - 3300 : p + 2700;
        if (nAim < 0)
            nAim = 0;
        int h, m, s, f;
        deck::FramesToTimecode(m_Rate, nAim, &h, &m, &s, &f);
        // One byte a field with the hours on top, so a plain compare orders timecodes: 01:02:03:04
        // becomes 0x01020304.
        const DWORD dwAim = static_cast<DWORD>(h) << 24 | static_cast<DWORD>(m) << 16 | static_cast<DWORD>(s) << 8 | f;
        if (!SendSettle(kStop))
            return FALSE;
        KvtGetTimecode();
        if (!SendSettle(bForward ? kFastForward : kRewind))
            return FALSE;
        // 0xFFFFFFFF is taken as no timecode; the wind is watched only once a first one has come.
        if (!deck::WaitFor([&] { return KvtGetTimecodeNoWait() != 0xFFFFFFFFu || Stopping(); }, kStallMs) || Stopping())
            return FALSE;
        DWORD dwLast = KvtGetTimecodeNoWait();
        DWORD dwChanged = GetTickCount();
        int nPasses = 0;
        while (nPasses < 2) {
            if (Stopping())
                return FALSE;
            const DWORD dwNow = KvtGetTimecodeNoWait();
            // Only a changed reading is judged, so one timecode read twice can't count as two
            // passes.
            if (dwNow == dwLast) {
                if (GetTickCount() - dwChanged > kStallMs)
                    return FALSE;
                Sleep(1);
                continue;
            }
            dwLast = dwNow;
            dwChanged = GetTickCount();
            if (dwNow == 0xFFFFFFFFu)
                continue;
            // A reading short of the aim clears the count, so a single wrong timecode can't end
            // the wind.
            if (bForward ? dwNow < dwAim : dwNow > dwAim)
                nPasses = 0;
            else
                ++nPasses;
        }
        // The wind runs on past the aim by an unknown amount, so the position is taken again from
        // a short play and pause.
        if (!SendSettle(kStop) || !SendSettle(kPlay) || !SendSettle(kPause))
            return FALSE;
        b = ReadFrame(FALSE);
    }

    // 4. The approach: play into a near target, else search towards the pre-roll point.
    DWORD dwCode = kReverseSearch;
    // With p 850, a deck at 701 to 849 just plays on and one at 700 or before searches forward. At
    // or after 850, or with no position, the search goes backward.
    if (b != -1 && b < p) {
        if (p < b + kPrerollFrames)
            return SendSettle(kPlay);
        dwCode = kForwardSearch;
    }

    // 5. Search until two changes in a row have arrived, then play.
    if (!SendSettle(dwCode))
        return FALSE;
    LONG nLast = ReadFrame(FALSE);
    DWORD dwChanged = GetTickCount();
    int nArrivals = 0;
    while (!Stopping()) {
        const LONG nFrame = ReadFrame(FALSE);
        if (nFrame == -1 || nFrame == nLast) {
            if (GetTickCount() - dwChanged > kStallMs)
                return FALSE;
            // A search that ran into a stop counts as done; Run then takes the path for a stopped
            // deck.
            if (Mode() == kStopped)
                return TRUE;
            if (dwCode == kReverseSearch && Mode() == kReversePaused)
                return Send(kStop);
            Sleep(1);
            continue;
        }
        nLast = nFrame;
        dwChanged = GetTickCount();
        // With p 850 a forward search has arrived from frame 700 on, a reverse search at 850 or
        // before.
        const BOOL bArrived = dwCode == kForwardSearch
                                  ? (nFrame + kPrerollFrames >= p || p + 1800 < nFrame + kPrerollFrames)
                                  : (p >= nFrame || nFrame < p - 1800);
        if (!bArrived) {
            nArrivals = 0;
            continue;
        }
        if (++nArrivals >= 2)
            return SendSettle(kPlay);
    }
    return FALSE;
}

// Finds how many commands move the deck by one frame, by stepping it on the tape itself; Run calls
// it while frames are still left before the target.
BOOL CGotoThread::Calibrate()
{
    if (!WaitPaused(kStallMs))
        return FALSE;
    // Three single steps: a deck that moves one frame a command needs one command a step; one
    // that does not move needs two; a deck moving by two keeps one command a step.
    LONG nMoved[3];
    for (LONG& moved : nMoved) {
        const LONG nBefore = ReadFrame(TRUE);
        if (!SendSettle(kStepForward) || !WaitPaused(kStepMs))
            return FALSE;
        const DWORD dwSent = GetTickCount();
        // The condition is the clock alone, which makes this a pause of 100 ms before the frame is
        // read.
        deck::WaitFor([&] { return GetTickCount() - dwSent >= 100; }, kStepMs);
        const LONG nAfter = ReadFrame(TRUE);
        moved = nBefore == -1 || nAfter == -1 ? -1 : nAfter - nBefore;
    }
    if (nMoved[0] == 1 && nMoved[1] == 1 && nMoved[2] == 1) {
        m_nStepCommands = 1;
        return TRUE;
    }
    // Three equal results of 0 or 2. If the position still changes with no command sent, the deck
    // was only late and one command is kept; if not, 0, 0, 0 gives two commands and 2, 2, 2 gives
    // one.
    if ((nMoved[0] == 0 || nMoved[0] == 2) && nMoved[1] == nMoved[0] && nMoved[2] == nMoved[0]) {
        // A second series of three reads decides whether the deck only showed its steps late.
        const LONG nShown = ReadFrame(TRUE);
        LONG nLater = nShown;
        for (int i = 0; i < 3; ++i)
            nLater = ReadFrame(TRUE);
        if (nLater != nShown) {
            m_nStepCommands = 1;
        } else {
            m_nStepCommands = nMoved[0] == 0 ? 2 : 1;
            Log(nMoved[0] == 0 ? "frame step moves no frame at target" : "frame step moves two frames at target",
                m_nTarget);
        }
        return TRUE;
    }
    // Anything else: one more step, one command a step.
    m_nStepCommands = 1;
    // Reached by mixed results such as 1, 0, 1 and by readings that were missing.
    return SendSettle(kStepForward) && WaitPaused(kStepMs);
}

// Plays until the driver gives a timecode, pauses, and steps from there in whichever direction the
// target lies.
LONG CGotoThread::StoppedApproach()
{
    if (!SendSettle(kPlay))
        return Fail();
    for (;;) {
        if (Stopping() || Mode() == kStopped || Mode() == kEject)
            return Fail();
        if (deck::DriverFrames(m_Rate, TRUE) != -1)
            break;
    }
    if (!SendSettle(kPause))
        return Fail();
    LONG b = ReadFrame(TRUE);
    const LONG c = m_nTarget;
    if (b == c)
        return 1;
    // Fixed once, so a step across the target ends the loop instead of turning back.
    const BOOL bForward = b < c;
    int nMisses = 0, nChanges = 0;
    for (;;) {
        if (Stopping())
            return Fail();
        LONG nAfter = -1;
        // Calibrate has not run on this path, so a step is one command whatever an earlier goto
        // found.
        if (!Step(bForward ? kStepForward : kStepBack, 1, b, &nAfter))
            return Fail();
        if (nAfter == -1 || nAfter == b) {
            if (++nMisses > kMaxMisses)
                return Fail();
            continue;
        }
        nMisses = 0;
        b = nAfter;
        if ((bForward && b >= c) || (!bForward && b <= c) || ++nChanges >= 300)
            return 1;
    }
}

// ---- CJumpThread ----

IMPLEMENT_DYNCREATE(CJumpThread, CAVIThread)

CJumpThread::CJumpThread() = default;

BOOL CJumpThread::StartJump(LONG nTarget, LONG nPreroll)
{
    if (IsJumpRunning())
        return FALSE;
    m_nTarget = nTarget;
    m_nPreroll = nPreroll < 0 ? 0 : nPreroll;
    InterlockedExchange(&m_nDone, 0);
    InterlockedExchange(&m_nReached, 0);
    InterlockedExchange(&m_nAbortRequest, 0);
    // Raised before the thread is created, so that IsJumpRunning holds as soon as this returns
    // TRUE.
    InterlockedExchange(&m_nJumpRunning, 1);
    m_nState = stateShuttling;
    // MFC would otherwise delete the object when the thread ends, while the caller still asks it
    // for Reached.
    m_bAutoDelete = FALSE;
    m_pMainWnd = NULL;
    m_hOwner = NULL;
    if (!CreateThread()) {
        m_nState = stateStopped;
        InterlockedExchange(&m_nJumpRunning, 0);
        return FALSE;
    }
    return TRUE;
}

// The abort request is for the cueing and the done flag for the watch loop, as the thread may be
// in either.
void CJumpThread::StopJump()
{
    RequestAbort();
    InterlockedExchange(&m_nDone, 1);
    while (IsJumpRunning())
        Sleep(1);
    if (m_hThread) {
        WaitForSingleObject(m_hThread, INFINITE);
    }
}

// Does all the work of the thread, from cueing to the end of the watch.
BOOL CJumpThread::InitInstance()
{
    InterlockedExchange(&m_nDone, 0);
    // The engine's cueing of an IN frame brings the deck near the point 150 frames before it
    // and steps it there exactly before it plays: asked for the frame 150 after the pre-roll
    // point (the target less the pre-roll, at least frame 0), the deck plays from that point
    // into the target.
    const LONG nFrom = m_nTarget - m_nPreroll < 0 ? 0 : m_nTarget - m_nPreroll;
    const BYTE* pMirror = static_cast<const BYTE*>(GetDvmillAddress());
    const deck::Rate rate = deck::Rate::OfBoard();
    // Target 1000 with pre-roll 90 gives 910, so the engine is asked for 1060. If either call
    // fails, the watch loop is never entered.
    if (!CueToFrame(nFrom + 150) || !PlayToFrame(nFrom + 150))
        InterlockedExchange(&m_nDone, 1);
    // Exchanging 0 for 0 changes nothing and serves as an atomic read.
    while (InterlockedCompareExchange(&m_nDone, 0, 0) == 0) {
        const LONG nFrame = deck::DriverFrames(rate, FALSE);
        if (nFrame != -1 && nFrame >= m_nTarget) {
            InterlockedExchange(&m_nReached, 1);
            break;
        }
        if (deck::Transport(pMirror) != kPlaying)
            InterlockedExchange(&m_nDone, 1);
        else
            Sleep(1);
    }
    m_nState = stateStopped;
    InterlockedExchange(&m_nJumpRunning, 0);
    // FALSE makes MFC end the thread without entering a message loop.
    return FALSE;
}
