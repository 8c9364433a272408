// Tape positions and deck control of the media thread: where the tape stands (timecode packs of
// a frame or of the DV status mirror, or the absolute track number), the deck commands with
// their waits, the cue to a point before an IN frame, and the deck's preparation for recording.
//
// Every wait pumps the calling thread's messages. A wait gives up when the job it runs for
// leaves the state it was in when the wait began (or, for most of them, on the abort request);
// the deck stops that follow a stop keep waiting until their deadline.
#include "AVIThread.h"
#include "MediaMessages.h"
#include "TapePosition.h"
#include "TimeCode.h"

#include <kvtx32.h>
#include <kvtx32_dvstatus.h>

#include <cstdlib>

namespace {

constexpr BYTE kTimecodePack = 0x13;

constexpr DWORD kCommandRetryMs = 10000;
constexpr DWORD kDeckWaitMs = 20000;
constexpr DWORD kStandingSettleMs = 500;
constexpr int kMovingChanges = 10;
constexpr DWORD kStatusValidMs = 10000;

using dvstatus::kEject;
using dvstatus::kForward2;
using dvstatus::kPaused;
using dvstatus::kPlaying;
using dvstatus::kRecord;
using dvstatus::kRecordPause;
using dvstatus::kReverse2;
using dvstatus::kReversePause;
using dvstatus::kStopped;


BYTE MirrorByte(DWORD dwOffset)
{
    const volatile BYTE* pMirror = static_cast<const volatile BYTE*>(GetDvmillAddress());
    return pMirror ? pMirror[dwOffset] : 0;
}

DWORD MirrorTrack()
{
    DWORD word = 0;
    for (int i = 0; i < 4; ++i)
        word |= DWORD(MirrorByte(dvstatus::kTrack + i)) << (8 * i);
    return (word >> 1) & dvstatus::kNoTrack;
}

int Transport()
{
    return MirrorByte(dvstatus::kTransport);
}

bool StatusValid()
{
    return (MirrorByte(dvstatus::kStatus) & dvstatus::kStatusValid) != 0;
}

bool DeckPath()
{
    return KvtGetAdjustment(10) != 0;
}

// The frame of a timecode pack in the board's counting, -1 when it is none or unusable.
LONG PackFrame(const BYTE* pPack)
{
    BOOL bPal, bDropFrame;
    GetBoardTimecodeStandard(&bPal, &bDropFrame);
    return TapeFrameOfPack(pPack, bPal, bDropFrame);
}

LONG MirrorPackFrame()
{
    for (DWORD at : dvstatus::kPacks) {
        BYTE pack[5];
        for (int i = 0; i < 5; ++i)
            pack[i] = MirrorByte(at + i);
        if (pack[0] == kTimecodePack)
            return PackFrame(pack);
    }
    return -1;
}

bool IsStandingCode(DWORD dwCode, bool bDeckPath)
{
    static const DWORD kBoardCodes[] = {2, 5, 8, 9};
    if (bDeckPath)
        return dvstatus::TapeStandsAfter(dwCode);
    for (DWORD c : kBoardCodes)
        if (c == dwCode)
            return true;
    return false;
}

}  // namespace

// ---- tape positions ---------------------------------------------------------------------------

LONG CAVIThread::GetTapeFrame(DWORD dwTrack)
{
    if (KvtGetAdjustment(9))
        return MirrorPackFrame();
    if ((dwTrack & dvstatus::kNoTrack) == dvstatus::kNoTrack)
        return -1;
    const LONGLONG track = dwTrack & dvstatus::kNoTrack;
    const int format = MirrorByte(dvstatus::kFormat) >> 6;
    LONGLONG frame;
    if (s_bPal) {
        switch (format) {
        case 1: frame = track * 5 / 108; break;
        case 2: frame = track / 8; break;
        case 3: frame = track / 12; break;
        default: frame = track / 18; break;
        }
    } else {
        switch (format) {
        case 1: frame = track / 18; break;
        case 2: frame = (track * 3 + 19) / 20; break;
        case 3: frame = track / 10; break;
        default: frame = track / 15; break;
        }
    }
    return static_cast<LONG>(frame);
}

LONG CAVIThread::GetFrameTimecode(const BYTE* pFrame)
{
    if (!KvtGetAdjustment(9))
        return GetTapeFrame(MirrorTrack());
    if (!pFrame)
        return MirrorPackFrame();
    BOOL bPal, bDropFrame;
    GetBoardTimecodeStandard(&bPal, &bDropFrame);
    return TapeFrameOfFrame(pFrame, bPal, bDropFrame);
}

DWORD CAVIThread::ReadTrackNumber(const BYTE* pFrame)
{
    return TrackNumberOfFrame(pFrame);
}

// ---- waits ------------------------------------------------------------------------------------

BOOL CAVIThread::DeckWaitGoesOn(int nStartState, BOOL bWithAbort)
{
    if (m_nState != nStartState || (bWithAbort && InterlockedCompareExchange(&m_nAbortRequest, 0, 0) != 0)) {
        m_bDeckWaitCut = TRUE;
        return FALSE;
    }
    return TRUE;
}

void CAVIThread::DeckPumpTurn()
{
    PumpOneMessage();
    Sleep(1);
}

BOOL CAVIThread::SendDeckCommand(DWORD dwCode)
{
    const int nState = m_nState;
    const DWORD dwStart = timeGetTime();
    for (;;) {
        if (KvtDeckControl(dwCode))
            return TRUE;
        if (!DeckWaitGoesOn(nState, FALSE) || timeGetTime() - dwStart >= kCommandRetryMs)
            return FALSE;
        DeckPumpTurn();
    }
}

BOOL CAVIThread::PumpFor(DWORD dwMilliseconds)
{
    const int nState = m_nState;
    const DWORD dwStart = timeGetTime();
    while (timeGetTime() - dwStart < dwMilliseconds) {
        if (!DeckWaitGoesOn(nState, FALSE))
            return FALSE;
        DeckPumpTurn();
    }
    return TRUE;
}

BOOL CAVIThread::WaitStatusValid()
{
    const int nState = m_nState;
    const DWORD dwStart = timeGetTime();
    while (!StatusValid()) {
        if (!DeckWaitGoesOn(nState, FALSE) || timeGetTime() - dwStart >= kStatusValidMs)
            return FALSE;
        DeckPumpTurn();
    }
    return TRUE;
}

BOOL CAVIThread::DeckCommandWait(DWORD dwCode, int nExpected, BOOL bCheckMotion, BOOL bStopCommand)
{
    const bool bDeckPath = DeckPath();
    const bool bStanding = IsStandingCode(dwCode, bDeckPath);
    const int nState = m_nState;
    auto position = [&]() -> LONG {
        if (bDeckPath)
            return GetFrameTimecode(NULL);
        const DWORD track = MirrorTrack();
        return track == dvstatus::kNoTrack ? -1 : static_cast<LONG>(track);
    };
    LONG nPosition = position();
    if (bDeckPath && !SendDeckCommand(dwCode) && !bStopCommand)
        return FALSE;
    const DWORD dwStart = timeGetTime();
    DWORD dwSteady = dwStart;
    int nChanges = 0;
    while (timeGetTime() - dwStart < kDeckWaitMs) {
        // A stop command waits out its deadline whatever the job does meanwhile.
        if (!bStopCommand && !DeckWaitGoesOn(nState, TRUE))
            return FALSE;
        if (!bDeckPath)
            KvtDeckControl(dwCode);
        const LONG nNow = position();
        if (nNow != nPosition) {
            nChanges = nNow == -1 ? 0 : nChanges + 1;
            nPosition = nNow;
            dwSteady = timeGetTime();
        }
        if (StatusValid() && Transport() == nExpected) {
            if (!bCheckMotion)
                return TRUE;
            if (bStanding ? timeGetTime() - dwSteady >= kStandingSettleMs : nChanges > kMovingChanges)
                return TRUE;
        }
        DeckPumpTurn();
    }
    return FALSE;
}

void CAVIThread::StopDeckAfterRecording()
{
    DeckCommandWait(DeckPath() ? 130 : 2, kStopped, TRUE, TRUE);
}

LONG CAVIThread::ReadDeckTimecode()
{
    WORD h, m, s, f;
    KvtGetTimecodePtr(&h, &m, &s, &f);
    if (h == 0xFFFF || m == 0xFFFF || s == 0xFFFF || f == 0xFFFF)
        return -1;
    return TimecodeToFrame(h, m, s, f);
}

// ---- cueing -----------------------------------------------------------------------------------

BOOL CAVIThread::PlayToFrame(LONG nIn)
{
    const int nState = m_nState;
    const LONG nTarget = nIn < 150 ? 0 : nIn - 150;
    if (!StatusValid() || (Transport() != kPaused && Transport() != kReversePause)) {
        DeckCommandWait(138, kPaused, TRUE);
        WaitStatusValid();
    }
    LONG nLast = -1;
    int nMisses = 0;
    DWORD dwChanged = timeGetTime();
    for (int nChanges = 0; nChanges < 30000;) {
        if (!DeckWaitGoesOn(nState, TRUE))
            return FALSE;
        if (Transport() == kStopped)
            return FALSE;
        const LONG nNow = ReadDeckTimecode();
        if (nNow == -1) {
            if (++nMisses > 10)
                return FALSE;
            continue;
        }
        nMisses = 0;
        if (nNow == nLast) {
            // A deck that no longer answers the steps: give up after the wait's deadline.
            if (timeGetTime() - dwChanged >= kDeckWaitMs)
                return FALSE;
            DeckPumpTurn();
            continue;
        }
        nLast = nNow;
        dwChanged = timeGetTime();
        ++nChanges;
        if (nNow == nTarget)
            break;
        SendDeckCommand(nNow < nTarget ? 72 : 73);
        WaitStatusValid();
    }
    DeckCommandWait(135, kPlaying, FALSE);
    return TRUE;
}

// Reads deck timecodes until the goal is passed twice in a row (forward: at or above it,
// backward: at or below), or 30 reads in a row stood still. FALSE when the job stopped.
BOOL CAVIThread::ReadTowardGoal(LONG nGoal, BOOL bForward)
{
    const int nState = m_nState;
    int nPassed = 0, nSame = 0;
    LONG nLast = -2;
    while (nPassed < 2 && nSame < 30) {
        if (!DeckWaitGoesOn(nState, TRUE)) {
            DeckCommandWait(130, kStopped, TRUE, TRUE);
            return FALSE;
        }
        const LONG nNow = ReadDeckTimecode();
        nSame = nNow == nLast ? nSame + 1 : 0;
        nLast = nNow;
        if (nNow != -1 && (bForward ? nNow >= nGoal : nNow <= nGoal))
            ++nPassed;
        else
            nPassed = 0;
        DeckPumpTurn();
    }
    return TRUE;
}

// Waits up to the time for the deck's status to be valid and a tape position to be known.
LONG CAVIThread::WaitForPosition(DWORD dwMilliseconds)
{
    const int nState = m_nState;
    const DWORD dwStart = timeGetTime();
    for (;;) {
        if (StatusValid()) {
            const LONG n = GetFrameTimecode(NULL);
            if (n != -1)
                return n;
        }
        if (!DeckWaitGoesOn(nState, TRUE) || timeGetTime() - dwStart >= dwMilliseconds)
            return -1;
        DeckPumpTurn();
    }
}

// Waits up to 15 s for the deck to leave its stop once a wind began.
BOOL CAVIThread::WaitDeckMoving()
{
    const int nState = m_nState;
    const DWORD dwStart = timeGetTime();
    while (!StatusValid() || Transport() == kStopped) {
        if (!DeckWaitGoesOn(nState, TRUE) || timeGetTime() - dwStart >= 15000)
            return FALSE;
        DeckPumpTurn();
    }
    return TRUE;
}

BOOL CAVIThread::CueToFrame(LONG nIn)
{
    const int nState = m_nState;
    const LONG nSecond = s_nFramesPerSecond;
    const LONG nTarget = nIn < 150 ? 0 : nIn - 150;

    // 1-2: where the tape stands; a deck that shows none is played, then wound back.
    DeckCommandWait(138, kPaused, TRUE);
    WaitStatusValid();
    LONG nPosition = GetFrameTimecode(NULL);
    if (nPosition == -1) {
        if (DeckCommandWait(135, kPlaying, TRUE))
            nPosition = WaitForPosition(10000);
        if (nPosition == -1) {
            DeckCommandWait(66, kStopped, TRUE);
            SendDeckCommand(132);
            WaitDeckMoving();
            for (;;) {
                if (!DeckWaitGoesOn(nState, TRUE))
                    return FALSE;
                nPosition = ReadDeckTimecode();
                if (nPosition != -1)
                    break;
                if (Transport() == kEject || Transport() == kStopped)
                    return FALSE;
                DeckPumpTurn();
            }
        }
    }

    // 3: wind to two minutes from the target.
    if (std::labs(nPosition - nTarget) > 120 * nSecond) {
        const BOOL bForward = nPosition < nTarget;
        const LONG nGoal = bForward ? nTarget - 120 * nSecond : nTarget + 120 * nSecond;
        DeckCommandWait(130, kStopped, TRUE);
        SendDeckCommand(bForward ? 131 : 132);
        WaitDeckMoving();
        const DWORD dwStart = timeGetTime();
        bool bTimecode = false;
        while (!bTimecode && timeGetTime() - dwStart < 10000) {
            if (!DeckWaitGoesOn(nState, TRUE))
                return FALSE;
            bTimecode = ReadDeckTimecode() != -1;
        }
        if (bTimecode && !ReadTowardGoal(nGoal, bForward))
            return FALSE;
        SendDeckCommand(138);
        WaitStatusValid();
        nPosition = WaitForPosition(10000);
    }

    // 4: search to ten seconds from the target.
    if (nPosition != -1 && std::labs(nPosition - nTarget) > 10 * nSecond) {
        const BOOL bForward = nPosition < nTarget;
        const LONG nGoal = bForward ? nTarget - 10 * nSecond : nTarget + 10 * nSecond;
        SendDeckCommand(bForward ? 145 : 151);
        if (!ReadTowardGoal(nGoal, bForward))
            return FALSE;
        nPosition = WaitForPosition(10000);
    }

    // 5: close enough already.
    if (nPosition != -1 && std::labs(nPosition - nTarget) < nSecond)
        return TRUE;

    // 6: the final run at twice play speed toward the target.
    const bool bBack = nPosition == -1 || nPosition >= nTarget;
    const DWORD dwCode = bBack ? 150 : 141;
    const int nExpected = bBack ? kReverse2 : kForward2;
    SendDeckCommand(dwCode);
    {
        const DWORD dwStart = timeGetTime();
        while (!StatusValid() && timeGetTime() - dwStart < 5000) {
            if (!DeckWaitGoesOn(nState, TRUE))
                return FALSE;
            DeckPumpTurn();
        }
    }
    const DWORD dwRun = timeGetTime();
    for (;;) {
        if (!DeckWaitGoesOn(nState, TRUE) || timeGetTime() - dwRun >= 90000)
            return FALSE;
        if (StatusValid() && Transport() == nExpected && (nPosition = GetFrameTimecode(NULL)) != -1)
            break;
        DeckPumpTurn();
    }

    // 7: settle within the margin.
    const LONG nMargin = bBack ? nSecond : nSecond + nSecond / 3;
    int nClose = 0;
    DWORD dwSteady = timeGetTime();
    LONG nLast = nPosition;
    for (;;) {
        if (!DeckWaitGoesOn(nState, TRUE))
            return FALSE;
        if (StatusValid() && Transport() == kStopped)
            return TRUE;
        if (bBack && StatusValid() && Transport() == kReversePause) {
            DeckCommandWait(130, kStopped, TRUE);
            PumpFor(1000);
            return TRUE;
        }
        const LONG nNow = GetFrameTimecode(NULL);
        if (nNow != -1 && nNow != nLast) {
            const bool bToward = bBack ? nNow < nLast : nNow > nLast;
            const bool bWithin = bBack ? nNow < nTarget + nMargin : nTarget < nNow + nMargin;
            nClose = bToward && bWithin ? nClose + 1 : 0;
            if (nClose >= 2)
                return TRUE;
            nLast = nNow;
            dwSteady = timeGetTime();
        } else if (timeGetTime() - dwSteady >= 60000) {
            return FALSE;
        }
        DeckPumpTurn();
    }
}

BOOL CAVIThread::CueDeck(LONG nIn)
{
    const int nState = m_nState;
    if (!CueToFrame(nIn)) {
        MessageBox(m_hOwner, media_msg::kNoInFrame, AfxGetAppName(), MB_OK);
        return FALSE;
    }
    const bool bDeckPath = DeckPath();
    if (StatusValid() && Transport() == kStopped) {
        if (!PlayToFrame(nIn)) {
            MessageBox(m_hOwner, media_msg::kNoInFrame, AfxGetAppName(), MB_OK);
            return FALSE;
        }
    } else if (!DeckCommandWait(bDeckPath ? 135 : 4, kPlaying, TRUE)) {
        // A deck that still answers but does not play (its tape ended before the IN frame) has
        // no IN frame to give; only a deck that no longer answers is missing.
        MessageBox(m_hOwner, KvtIsConnectedDV() ? media_msg::kNoInFrame : media_msg::kNoDeck, AfxGetAppName(), MB_OK);
        return FALSE;
    }
    if (!bDeckPath)
        return TRUE;
    if (!PumpFor(1000) || !DeckWaitGoesOn(nState, TRUE)) {
        MessageBox(m_hOwner, media_msg::kNoInFrame, AfxGetAppName(), MB_OK);
        return FALSE;
    }
    const DWORD dwStart = timeGetTime();
    while (timeGetTime() - dwStart < 4000) {
        if (!DeckWaitGoesOn(nState, TRUE)) {
            MessageBox(m_hOwner, media_msg::kNoInFrame, AfxGetAppName(), MB_OK);
            return FALSE;
        }
        if (StatusValid() && GetFrameTimecode(NULL) != -1)
            break;
        DeckPumpTurn();
    }
    return TRUE;
}

// ---- recording to tape ------------------------------------------------------------------------

// Sends the step code until the deck's timecode is back at the one remembered: the first wait
// 2000 ms, then 800 ms a step, and never past the deadline of a deck command's wait.
BOOL CAVIThread::StepUntilTimecode(DWORD dwCode, DWORD dwTimecode)
{
    const DWORD dwStart = timeGetTime();
    DWORD dwWait = 2000;
    do {
        if (timeGetTime() - dwStart >= kDeckWaitMs)
            return FALSE;
        if (!SendDeckCommand(dwCode) || !PumpFor(dwWait))
            return FALSE;
        dwWait = 800;
    } while (KvtGetTimecode() != dwTimecode);
    return TRUE;
}

BOOL CAVIThread::PrepareRecordToTape()
{
    if (StatusValid() && Transport() == kRecordPause)
        return TRUE;
    m_bDeckWaitCut = FALSE;
    const int nTransport = Transport();
    if (!DeckPath()) {
        if (nTransport == kPaused || nTransport == kReversePause) {
            DeckCommandWait(3, kRecordPause, TRUE);
        } else {
            DeckCommandWait(2, kStopped, TRUE);
            DeckCommandWait(3, kRecord, TRUE);
            DeckCommandWait(5, kRecordPause, TRUE);
        }
        return !m_bDeckWaitCut;
    }
    if (nTransport != kPaused && nTransport != kReversePause) {
        DeckCommandWait(66, kStopped, TRUE);
        DeckCommandWait(71, kRecord, TRUE);
        DeckCommandWait(69, kRecordPause, TRUE);
        return !m_bDeckWaitCut;
    }
    // From a pause: back up by the record timing in frames, so that the recording engages
    // where the tape stood.
    const int n = static_cast<SHORT>(KvtGetAdjustment(18));
    const DWORD dwTimecode = KvtGetTimecode();
    InterlockedExchange(&m_nAbortRequest, 0);
    BOOL bOk = TRUE;
    auto send = [&](DWORD dwCode, DWORD dwMs) {
        if (bOk)
            bOk = SendDeckCommand(dwCode) && PumpFor(dwMs);
    };
    if (n > 0) {
        if (nTransport == kReversePause && dwTimecode != 0xFFFFFFFF) {
            send(149, 700);
            send(138, 1000);
            if (bOk)
                bOk = StepUntilTimecode(139, dwTimecode);
        }
        for (int i = 0; i < n && bOk; ++i)
            send(139, 800);
    } else if (n < 0) {
        if (nTransport == kPaused && dwTimecode != 0xFFFFFFFF) {
            send(135, 700);
            send(142, 1000);
            if (bOk)
                bOk = StepUntilTimecode(146, dwTimecode);
        }
        for (int i = 0; i < -n && bOk; ++i)
            send(146, 800);
        if (bOk && dwTimecode != 0xFFFFFFFF) {
            send(149, 1000);
            send(138, 1000);
            if (bOk)
                bOk = StepUntilTimecode(139, dwTimecode);
        }
    }
    send(134, 2500);
    return bOk && !m_bDeckWaitCut;
}
