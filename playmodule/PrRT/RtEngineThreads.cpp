// The engine's threads: the render thread walks the timeline and fills the board's ring, the
// reader thread reads the clips' DV frames ahead into each stream's ring of 64 frames (4 banks of
// 16), and one decoder thread a stream decodes them when a clip asks. Between plays the threads
// wait idle on the start event, or park by suspending themselves.
#include "RtEngine.h"

#include "RtCutList.h"
#include "RtObject.h"

#include <algorithm>
#include <cstring>

namespace {

// The end is exclusive in both directions: played forward from 0 with end 100 the last frame is
// 99, played in reverse from 99 with end -1 it is 0.
BOOL PastEnd(int nFrame, int nEnd, BOOL bForward) { return bForward ? nFrame >= nEnd : nFrame <= nEnd; }

}  // namespace

// Returns once every thread waits idle. On failure it answers FALSE and leaves what was made so
// far; EndThreads closes only handles that are set, so it can clear up a half-done start.
BOOL RtEngine::StartThreads()
{
    m_bTerminate = FALSE;
    m_nReaderBusy = 0;
    // Manual reset, since one signal has to start the render thread, the reader and the decoders;
    // RenderThread resets it once they have taken it.
    m_hStart = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    for (int k = 0; k < banks; ++k) {
        // Free is auto-reset: the one reader uses it up when it claims the bank. Filled is
        // manual-reset, because the render thread and several decoders wait on the same bank, and
        // it stays set until RenderLoop hands the bank back.
        m_hBankFree[k] = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        m_hBankFilled[k] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    // Several processors: every thread at normal priority; one: the render thread above the
    // reader, the decoders in between.
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const BOOL several = system.dwNumberOfProcessors > 1;
    BOOL ok = m_hStart != nullptr;
    for (int j = 0; j < m_nStreams && ok; ++j) {
        Stream& s = m_Streams[j];
        // These are set before CreateThread, because the new thread reads engine and index at once
        // and may run before CreateThread returns.
        s.engine = this;
        s.index = j;
        s.state = stateNone;
        s.pending = FALSE;
        s.finished = FALSE;
        s.request = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        s.done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        s.ring.assign(size_t(ringFrames) * maxDvFrame, 0);
        // No place holds a frame yet: a decoder accepts a place only if its tag is the wanted
        // frame and its size is above zero.
        std::fill(std::begin(s.tags), std::end(s.tags), kRtNoFrame);
        std::fill(std::begin(s.sizes), std::end(s.sizes), 0);
        s.thread = CreateThread(nullptr, 0, &DecoderThreadProc, &s, 0, nullptr);
        ok = s.request && s.done && s.thread;
        if (s.thread && !several)
            SetThreadPriority(s.thread, THREAD_PRIORITY_NORMAL);
    }
    if (ok) {
        m_hRenderThread = CreateThread(nullptr, 0, &RenderThreadProc, this, 0, nullptr);
        m_hReaderThread = CreateThread(nullptr, 0, &ReaderThreadProc, this, 0, nullptr);
        ok = m_hRenderThread && m_hReaderThread;
        if (ok && !several) {
            SetThreadPriority(m_hRenderThread, THREAD_PRIORITY_ABOVE_NORMAL);
            SetThreadPriority(m_hReaderThread, THREAD_PRIORITY_BELOW_NORMAL);
        }
    }
    // The threads are up once each waits on the start event.
    while (ok && !AllInState(stateIdle))
        Sleep(1);
    return ok;
}

// Must not run on one of the engine's own threads, as it waits for all of them to end.
void RtEngine::EndThreads()
{
    std::vector<HANDLE> threads;
    for (HANDLE h : {m_hRenderThread, m_hReaderThread})
        if (h)
            threads.push_back(h);
    for (int j = 0; j < kRtMaxStreams; ++j)
        if (m_Streams[j].thread)
            threads.push_back(m_Streams[j].thread);
    // Terminate makes WaitForStart answer FALSE, which ends the thread. The stop flag also cuts
    // short the draining wait in RenderLoop, which does not look at m_bTerminate; it is still TRUE
    // when this method returns.
    m_bTerminate = TRUE;
    m_bStopFlag = TRUE;
    // Parked threads are resumed, waiting ones woken, until every one has ended.
    while (!threads.empty()) {
        if (m_hStart)
            SetEvent(m_hStart);
        SetAllEvents();
        // ResumeThread answers the suspend count before the call: 0 was running, 1 runs now, 2 or
        // more is still suspended and needs another turn. The outer loop repeats, as a thread may
        // suspend itself just after this pass.
        for (HANDLE h : threads)
            for (DWORD previous = ResumeThread(h); previous != DWORD(-1) && previous > 1; previous = ResumeThread(h)) {
            }
        if (WaitForMultipleObjects(DWORD(threads.size()), threads.data(), TRUE, 10) != WAIT_TIMEOUT)
            break;
    }
    for (HANDLE h : threads)
        CloseHandle(h);
    m_hRenderThread = m_hReaderThread = nullptr;
    auto close = [](HANDLE& h) {
        if (h)
            CloseHandle(h);
        h = nullptr;
    };
    close(m_hStart);
    for (int k = 0; k < banks; ++k) {
        close(m_hBankFree[k]);
        close(m_hBankFilled[k]);
    }
    for (Stream& s : m_Streams) {
        s.thread = nullptr;
        close(s.request);
        close(s.done);
        s.ring.clear();
        s.ring.shrink_to_fit();
        s.state = stateNone;
    }
    m_nRenderState = stateNone;
    m_nReaderState = stateNone;
    m_bTerminate = FALSE;
}

DWORD WINAPI RtEngine::RenderThreadProc(LPVOID pEngine)
{
    static_cast<RtEngine*>(pEngine)->RenderThread();
    return 0;
}

DWORD WINAPI RtEngine::ReaderThreadProc(LPVOID pEngine)
{
    static_cast<RtEngine*>(pEngine)->ReaderThread();
    return 0;
}

DWORD WINAPI RtEngine::DecoderThreadProc(LPVOID pStream)
{
    Stream* s = static_cast<Stream*>(pStream);
    s->engine->DecoderThread(s->index);
    return 0;
}

// The start event has two meanings, told apart by the stop flag: with the flag clear the thread
// goes to work (TRUE), with it set the thread parks. A resumed thread goes round and waits on the
// event again.
BOOL RtEngine::WaitForStart(volatile LONG& state, HANDLE* phSelf)
{
    for (;;) {
        state = stateIdle;
        WaitForSingleObject(m_hStart, INFINITE);
        if (m_bTerminate)
            return FALSE;
        if (!m_bStopFlag)
            return TRUE;
        state = stateParked;
        // The handle is read now: a thread may begin before CreateThread has handed it out.
        SuspendThread(*phSelf);
        state = stateIdle;
        if (m_bTerminate)
            return FALSE;
    }
}

void RtEngine::ResumeParked(HANDLE hThread, volatile LONG& state)
{
    // A thread that has said it parks may not have suspended itself yet: resume until it runs.
    while (hThread && state == stateParked && WaitForSingleObject(hThread, 0) == WAIT_TIMEOUT) {
        const DWORD previous = ResumeThread(hThread);
        if (previous == DWORD(-1))
            break;
        // Previous count 0 means the thread has not suspended itself yet, 1 that it runs again but
        // has not updated its state; both need a moment before the next look.
        if (previous <= 1 && state == stateParked)
            Sleep(1);
    }
}

// A stream without a thread is passed over, but the render and reader states count even when those
// threads do not exist.
BOOL RtEngine::AllInState(LONG nState) const
{
    if (m_nRenderState != nState || m_nReaderState != nState)
        return FALSE;
    for (int j = 0; j < m_nStreams; ++j)
        if (m_Streams[j].thread && m_Streams[j].state != nState)
            return FALSE;
    return TRUE;
}

// Releases the waits inside the play loops, not the one on the start event. Code that wakes up
// checks the flags, pending or finished again, so a signal without work behind it does no harm.
void RtEngine::SetAllEvents()
{
    for (int k = 0; k < banks; ++k) {
        if (m_hBankFree[k])
            SetEvent(m_hBankFree[k]);
        if (m_hBankFilled[k])
            SetEvent(m_hBankFilled[k]);
    }
    for (Stream& s : m_Streams) {
        if (s.request)
            SetEvent(s.request);
        if (s.done)
            SetEvent(s.done);
    }
}

// Clears what SetAllEvents left behind. A bank still marked filled would let a decoder look at its
// places before the reader has written them.
void RtEngine::ResetAllEvents()
{
    for (int k = 0; k < banks; ++k) {
        if (m_hBankFree[k])
            ResetEvent(m_hBankFree[k]);
        if (m_hBankFilled[k])
            ResetEvent(m_hBankFilled[k]);
    }
    for (Stream& s : m_Streams) {
        if (s.request)
            ResetEvent(s.request);
        if (s.done)
            ResetEvent(s.done);
        s.pending = FALSE;
    }
}

// Must not be called on an engine thread: it waits until all of them are parked, which would
// include the caller.
void RtEngine::ParkAll()
{
    if (!m_hRenderThread)
        return;
    EnterCriticalSection(&m_ParkLock);
    if (!AllInState(stateParked)) {
        m_bStopFlag = TRUE;
        SetEvent(m_hStart);
        while (!AllInState(stateParked)) {
            // Repeated on each turn, because a thread can use up an auto-reset signal and then
            // come to another wait before it sees the stop flag.
            SetAllEvents();
            Sleep(10);
        }
        ResetEvent(m_hStart);
        SetAllEvents();
    }
    LeaveCriticalSection(&m_ParkLock);
}

void RtEngine::BringToIdle()
{
    if (!m_hRenderThread)
        return;
    EnterCriticalSection(&m_ParkLock);
    if (!AllInState(stateIdle)) {
        // Reset before any thread is resumed: a woken thread that found the event set and the stop
        // flag on would park again at once.
        ResetEvent(m_hStart);
        // The flag stays set afterwards. It has to be cleared before m_hStart is set for a play,
        // or the threads park instead of starting.
        m_bStopFlag = TRUE;
        ResumeParked(m_hRenderThread, m_nRenderState);
        ResumeParked(m_hReaderThread, m_nReaderState);
        for (int j = 0; j < m_nStreams; ++j)
            ResumeParked(m_Streams[j].thread, m_Streams[j].state);
        while (!AllInState(stateIdle)) {
            SetAllEvents();
            Sleep(10);
        }
        ResetAllEvents();
    }
    LeaveCriticalSection(&m_ParkLock);
}

// ---- decode requests ----

void RtEngine::DecodeRequest(int nStream, RtClipObject* pClip, int nFrame, void* pPicture, uint32_t nFlags)
{
    if (nStream < 0 || nStream >= m_nStreams || !m_Streams[nStream].thread)
        return;
    // Each stream has one request slot, so a request must be collected by WaitForDecode before the
    // next one is made, or it is overwritten.
    Stream& s = m_Streams[nStream];
    s.clip = pClip;
    s.frame = nFrame;
    s.picture = pPicture;
    s.flags = nFlags;
    s.decoded = FALSE;
    s.dv = nullptr;
    // Everything the decoder reads is written before pending and the event, since it may begin as
    // soon as it is signalled.
    s.finished = FALSE;
    s.pending = TRUE;
    SetEvent(s.request);
    ResumeParked(s.thread, s.state);
}

// Answers whether the picture was decoded. The DV pointer can be set even when the answer is
// FALSE, if the frame was read but not decoded; after a stop it is null.
BOOL RtEngine::WaitForDecode(int nStream, const BYTE** ppDv)
{
    *ppDv = nullptr;
    if (nStream < 0 || nStream >= m_nStreams || !m_Streams[nStream].thread)
        return FALSE;
    Stream& s = m_Streams[nStream];
    // The event may carry an old signal or one from SetAllEvents, so finished decides and the
    // event only wakes.
    while (!s.finished && !m_bStopFlag && !m_bTerminate)
        WaitForSingleObject(s.done, INFINITE);
    if (!s.finished)
        return FALSE;
    *ppDv = s.dv;
    return s.decoded;
}

void RtEngine::DecoderThread(int nStream)
{
    Stream& s = m_Streams[nStream];
    while (WaitForStart(s.state, &s.thread)) {
        s.state = stateRunning;
        // Reports that this thread has taken the start; RenderThread waits for the count to run
        // out before it resets the event.
        InterlockedDecrement(&m_nReaderBusy);
        for (;;) {
            WaitForSingleObject(s.request, INFINITE);
            if (m_bTerminate || m_bStopFlag)
                break;
            if (!s.pending)
                continue;
            s.pending = FALSE;
            // The board's picture in print-to-tape mode on a software-playback board is one
            // field at half size.
            const BOOL halved = (m_nBoardFlags & kHalBoardSoftPlayback) && m_pActive && m_pActive->Hal() &&
                                m_pActive->Hal()->IsPrintToTape();
            // With 16 frames a bank, place 37 lies in bank 2, which covers places 32 to 47.
            const int place = RingPlace(s.frame, m_nRate);
            const int bank = place / framesPerBank;
            WaitForSingleObject(m_hBankFilled[bank], INFINITE);
            if (m_bTerminate || m_bStopFlag)
                break;
            const BYTE* dv = &s.ring[size_t(place) * maxDvFrame];
            // A stale tag or an empty place leaves decoded FALSE and dv null, yet the request
            // still finishes, so Render gets an answer. The pointer leads straight into the ring
            // and holds until RenderLoop frees the bank.
            if (s.tags[place] == s.frame && s.sizes[place] > 0) {
                s.dv = dv;
                s.decoded = s.picture && DecodeDv(dv, s.picture, s.flags, halved);
            }
            s.finished = TRUE;
            SetEvent(s.done);
        }
    }
}

// ---- the reader ----

void RtEngine::ReaderThread()
{
    while (WaitForStart(m_nReaderState, &m_hReaderThread)) {
        m_nReaderState = stateRunning;
        InterlockedDecrement(&m_nReaderBusy);
        ReadBanks();
    }
}

// Claims a free bank, reads its frames for every stream, marks it filled and goes on to the next.
// It is held back only by the render thread, which frees banks as it finishes them.
void RtEngine::ReadBanks()
{
    RtCutList* list = m_pActive;
    if (!list)
        return;
    IHalAudio* audio = list->HalAudio();
    const int rate = m_nRate;
    const BOOL forward = rate > 0;
    const int pause = RtModule().nBusBandControl;
    int hint = 0;
    int b = m_nCurrent;
    std::vector<int> frames;
    for (;;) {
        if (m_bStopFlag || m_bTerminate)
            return;
        if (PastEnd(b, m_nEnd, forward)) {
            if (!m_bLoop)
                return;
            b = m_nStart;
        }
        const int bank = BankOf(b, rate);
        WaitForSingleObject(m_hBankFree[bank], INFINITE);
        if (m_bStopFlag || m_bTerminate)
            return;
        // The frames of this bank: in reverse play its places are filled from the bank's end.
        frames.clear();
        // Frame b passes all of these tests itself, so the list has at least one entry and front()
        // and back() below are valid.
        for (int f = b; !PastEnd(f, m_nEnd, forward) && BankOf(f, rate) == bank && frames.size() < framesPerBank;
             f += rate)
            frames.push_back(f);
        for (int j = 0; j < m_nStreams; ++j) {
            Stream& s = m_Streams[j];
            for (int f : frames) {
                if (m_bStopFlag || m_bTerminate)
                    return;
                const int place = RingPlace(f, rate);
                RtSegment* segment = list->Lookup(f, &hint);
                RtClipObject* clip = segment && j < std::min(segment->m_nStreamsUsed, kRtMaxStreams)
                                         ? segment->m_Streams[j]
                                         : nullptr;
                // Where the stream has no clip at this frame the size is 0 and the tag is still
                // written, so the decoder sees an empty place and not an old frame.
                s.sizes[place] = clip ? clip->ReadDvFrame(f, &s.ring[size_t(place) * maxDvFrame]) : 0;
                s.tags[place] = f;
                if (pause > 0)
                    Sleep(DWORD(std::min(pause, 100)));
            }
        }
        if (audio)
            audio->PrimeAudio(list->m_pHostReference, frames.front(), framesPerBank);
        // Signalled only after all streams are written, because the decoders read tags, sizes and
        // data without a lock.
        SetEvent(m_hBankFilled[bank]);
        b = frames.back() + rate;
    }
}

// ---- the render thread ----

void RtEngine::RenderThread()
{
    while (WaitForStart(m_nRenderState, &m_hRenderThread)) {
        // The reader and the decoders take the start too.
        ResumeParked(m_hReaderThread, m_nReaderState);
        for (int j = 0; j < m_nStreams; ++j)
            ResumeParked(m_Streams[j].thread, m_Streams[j].state);
        // The start event may be reset only when the reader and the decoders have taken it; a late
        // one would otherwise stay waiting while the render thread needs its frames.
        while (m_nReaderBusy > 0 && !m_bTerminate && !m_bStopFlag)
            Sleep(1);
        if (m_bTerminate)
            break;
        ResetEvent(m_hStart);
        if (m_bStopFlag)
            continue;
        RenderLoop();
    }
    ResumeParked(m_hReaderThread, m_nReaderState);
}

// TRUE lets play go on. A short buffer marks the segment for the host; play stops as well if the
// option asks for it, in print-to-tape, or at a level below -256.
BOOL RtEngine::CheckBufferLevel(RtSegment* pSegment, int nFrame, int nMade)
{
    IHal* hal = m_pActive->Hal();
    const int level = hal->GetBufferLevel();
    // The first two frames are exempt, as the buffer has had no chance to fill.
    if (level > 1 || nMade < 2)
        return TRUE;
    const BOOL printToTape = hal->IsPrintToTape() != 0;
    if (level >= -256 && pSegment) {
        if (pSegment->m_nOverride != 1) {
            pSegment->m_nOverride = 1;
            if (!(m_nBoardFlags & kHalBoardSoftPlayback))
                InvalidateSpan(pSegment);
        }
    }
    const BOOL stopAtDrop = RtModule().settings.stopAtFrameDrop != 0;
    if (!stopAtDrop && !printToTape && level >= -256)
        return TRUE;
    switch (level) {
    case kHalLevelUnderrun:
        m_nStopReason = stopBusUnderrun;
        break;
    case kHalLevelRecording:
        m_nStopReason = stopSyncRecDrop;
        break;
    case kHalLevelDeckGone:
        m_nStopReason = stopDeviceGone;
        break;
    default:
        m_nStopReason = printToTape ? stopSyncRecDrop : stopFrameDrop;
        break;
    }
    m_bStopFlag = TRUE;
    hal->Stop();
    (void)nFrame;
    return FALSE;
}

// Frames are turned into host time by the frame duration. Without a host of version 3 or the
// callback nothing happens.
void RtEngine::InvalidateSpan(RtSegment* pSegment)
{
    const PrTimelineGroup* timeline =
        m_pActive->Host() && m_pActive->Host()->utilities ? m_pActive->Host()->utilities->timeline : nullptr;
    if (HostVersion() >= 3 && timeline && timeline->invalidateRange)
        timeline->invalidateRange(0, pSegment->m_nStart * m_pActive->m_nFrameDuration,
                                  pSegment->m_nEnd * m_pActive->m_nFrameDuration, 1, "frame drop");
}

void RtEngine::RecoverRealtime(RtSegment* pSegment, int nBehind)
{
    IHal* hal = m_pActive->Hal();
    const BOOL printToTape = hal->IsPrintToTape() != 0;
    if (printToTape ? (m_nBoardFlags & kHalBoardSoftPlayback) : (m_nBoardFlags & kHalBoardDvFrames))
        return;
    // The mark stays only if both hold: at level 3 with 5 short frames it stays, at level 3 with 4
    // or at level 5 with 9 it is taken back.
    if (hal->GetBufferLevel() <= 4 && nBehind >= 5)
        return;
    // A span marked for the host after a drop that now played in time is real time again.
    if (pSegment->m_nOverride != 1)
        return;
    pSegment->m_nOverride = -1;
    if (HostVersion() >= 3 && !(m_nBoardFlags & kHalBoardSoftPlayback))
        InvalidateSpan(pSegment);
}

void RtEngine::RenderLoop()
{
    RtCutList* list = m_pActive;
    IHal* hal = list->Hal();
    IHalAudio* audio = list->HalAudio();
    const BOOL printToTape = hal->IsPrintToTape() != 0;
    if (!printToTape)
        hal->ShowStatus(RtModule().settings.bufferStatus);
    const BOOL rateChange = m_bRateChange;
    // The number of frames queued before the board is updated frame by frame: 10 as a rule, 5
    // after a rate change, and the board's output position in print-to-tape or with Shift held.
    const int lead = (printToTape || (GetKeyState(VK_SHIFT) & 0x8000)) ? hal->GetOutputPosition() : rateChange ? 5 : 10;
    const BOOL forward = m_nRate > 0;
    m_nRenderState = stateRunning;
    InterlockedIncrement(&m_nPlays);
    // After a rate change the segments have already begun, and m_Played still lists them from the
    // round before.
    if (!rateChange) {
        m_Played.clear();
        for (RtSegment* s : list->m_Segments) {
            // Turns the exclusive end into an inclusive span: in reverse from 99 with end -1 it is
            // 0 to 99.
            const int lo = forward ? m_nStart : m_nEnd + 1, hi = forward ? m_nEnd - 1 : m_nStart;
            if (s->m_nEnd >= lo && s->m_nStart <= hi && s->m_pRoot) {
                s->m_pRoot->BeginPlay();
                m_Played.push_back(s);
            }
        }
    }
    // The rate change waits for this.
    if (rateChange)
        m_bHold = FALSE;
    // The reader may fill every bank; the first frame waits for its own.
    for (int k = 0; k < banks; ++k)
        SetEvent(m_hBankFree[k]);
    if (m_nStreams > 0)
        WaitForSingleObject(m_hBankFilled[BankOf(m_nCurrent, m_nRate)], INFINITE);
    const BOOL normalSpeed = m_nRate == 1 && m_nDivisor == 1;
    int made = 0;
    int hint = 0;
    int behind = 0;  // frames of the segment the board was short of
    BOOL audioStarted = FALSE;
    const int first = m_nCurrent;
    int t = first;
    for (;;) {
        if (PastEnd(t, m_nEnd, forward)) {
            if (!m_bLoop || m_bStopFlag)
                break;
            t = m_nStart;
            continue;
        }
        if (m_bStopFlag || m_bTerminate)
            break;
        RtSegment* segment = list->Lookup(t, &hint);
        // With a lead of 10 the frames counted 0 to 9 are only queued; the eleventh starts the
        // sound and the updates.
        const BOOL queued = made < lead;
        if (!queued && !audioStarted && (m_nBoardFlags & (kHalBoardSoftPlayback | kHalBoardDvFrames)) && audio &&
            m_pAudio) {
            // The device's audio begins at the first frame of the run: the play's current frame.
            if (list->m_bOption1 && !printToTape)
                audio->StartAudio2(list->m_pHostReference, first, m_pAudio->reader2, list->m_nFrameDuration);
            else
                audio->StartAudio(list->m_pHostReference, first, m_pAudio->reader);
            audioStarted = TRUE;
        }
        if (!queued && normalSpeed && !rateChange) {
            if (made >= 2 && hal->GetBufferLevel() <= 1)
                ++behind;
            if (!CheckBufferLevel(segment, t, made))
                break;
        }
        void* picture = nullptr;
        void* dv = nullptr;
        hal->GetBuffers(&picture, &dv);
        if (picture && segment && segment->m_pRoot) {
            // Request goes through the whole tree first, so the decoders of all its streams work
            // at the same time while Render waits for them in turn.
            segment->m_pRoot->Request(t, picture, dv);
            segment->m_pRoot->Render(t, picture, dv);
            if (!forward)
                std::memmove(picture, static_cast<BYTE*>(picture) + 1440, size_t(m_nPictureSize) - 1440);
        }
        ++made;
        const int next = t + m_nRate;
        // The bank is done after its last frame (in either direction) or the last of the range.
        if (PastEnd(next, m_nEnd, forward) || BankOf(next, m_nRate) != BankOf(t, m_nRate)) {
            const int bank = BankOf(t, m_nRate);
            // Reset comes before the bank is freed: the other way round the reader could refill
            // and signal it in between, and the reset would wipe out that signal.
            ResetEvent(m_hBankFilled[bank]);
            SetEvent(m_hBankFree[bank]);
        }
        list->m_nCurrentFrame = t;
        // Slow play repeats the frame in the following ring places.
        for (int k = 1; k < m_nDivisor; ++k) {
            void* picture2 = nullptr;
            void* dv2 = nullptr;
            hal->GetBuffers(&picture2, &dv2);
            if (picture && picture2)
                std::memcpy(picture2, picture, size_t(m_nPictureSize));
            if (dv && dv2)
                std::memcpy(dv2, dv, size_t(m_nDvSize));
        }
        if (!queued) {
            hal->Update(0);
            // The sound of the frames put out so far.
            if (audioStarted) {
                if (list->m_bOption1 && !printToTape)
                    audio->FeedAudio2(m_pAudio->reader2, list->m_nFrameDuration);
                else
                    audio->FeedAudio(m_pAudio->reader);
            }
        }
        // After a segment's last frame a span that dropped may be real time again.
        if (segment && normalSpeed && !rateChange &&
            (PastEnd(next, m_nEnd, forward) || next > segment->m_nEnd || next < segment->m_nStart)) {
            RecoverRealtime(segment, behind);
            behind = 0;
        }
        t = next;
    }
    // Neither Stop nor EndPlay is called here, so m_Played and the objects' play state carry over
    // into the next round.
    if (m_bHold) {
        // A rate change: the device plays on, the next round takes over.
        m_nRenderState = stateIdle;
        return;
    }
    m_nRenderState = stateDraining;
    // The board plays out what it holds (at most 10 s), unless play was stopped.
    for (int wait = 0; wait < 1000 && !m_bStopFlag && hal->GetBufferLevel() > 1; ++wait)
        Sleep(10);
    hal->Stop();
    for (RtSegment* s : m_Played)
        if (s->m_pRoot)
            s->m_pRoot->EndPlay();
    m_Played.clear();
    Sleep(40);
    hal->Enable(list->m_hWindow, int32_t(list->m_nActive != 0));
    if (!printToTape)
        hal->ShowStatus(0);
    // After a full run the current frame is the last one shown, one short of the exclusive end;
    // after a stop it stays where play got to.
    if (!m_bStopFlag)
        list->m_nCurrentFrame = forward ? m_nEnd - 1 : m_nEnd + 1;
    m_nRenderState = stateIdle;
}
