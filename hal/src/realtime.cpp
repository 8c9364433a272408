/*
 * Keeps the class-wide state and the common memory's words in step for the realtime devices.
 * AttachCommon and then TakeBoard bring a family up, and LetBoardGo undoes both at the last
 * release. Between them the device methods move three ring positions, writePos, runStart and
 * audioPos, which the audio feed and the played-frame count are measured against. Operations that
 * take both locks take output before state, and the protected helpers take none themselves.
 */
#include "realtime.h"

#include "devices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hal {

bool AttachCommon(RealtimeClass& c)
{
    c.common = static_cast<CommonMemory*>(g_kvt.KvtGetCommonMem());
    if (!c.common)
        return false;
    // The words in the common memory are reached through atomics because other programs change
    // them too.
    Word(c.common->block.realtimePlaying).store(0);
    Word(c.common->block.realtimeDeviceActive).store(1);
    return true;
}

void MakeStatusFont(RealtimeClass& c)
{
    c.font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, nullptr);
}

void TakeBoard(RealtimeClass& c)
{
    MakeStatusFont(c);
    // The wait applies only if some program is counted as a user; when it runs out, the board is
    // taken all the same.
    if (Word(c.common->useCount).load() != 0)
        for (int i = 0; i < 50 && Word(c.common->boardReleased).load() == 0; ++i)
            Sleep(100);
    Word(c.common->boardReleased).store(1);
    Word(c.common->useCount).fetch_add(1);
    c.resources = 1;
}

void LetBoardGo(RealtimeClass& c, bool handBack)
{
    delete[] c.rgb;
    // Must become null, because FreeClassIfUnused deletes rgb once more.
    c.rgb = nullptr;
    if (c.font)
        DeleteObject(c.font);
    c.font = nullptr;
    Word(c.common->block.realtimeDeviceActive).store(0);
    Word(c.common->block.realtimePlaying).store(0);
    // fetch_sub gives the count before the subtraction, so 1 means this was the last user; going
    // from 2 to 1 leaves the released word alone. The first test keeps the count from falling
    // below 0.
    if (Word(c.common->useCount).load() != 0 && Word(c.common->useCount).fetch_sub(1) == 1 && handBack)
        Word(c.common->boardReleased).store(1);
    // The software-playback families' boards close by their own entry.
    const BOOL closed = g_kvt.VPClose ? g_kvt.VPClose() : g_kvt.ZELClose((g_alternateOpen & 1) ? 0 : 1);
    // A failed close keeps one resource, so FreeClassIfUnused leaves the class in place.
    c.resources = closed ? 0 : 1;
}

void KillReleaseTimer(const RealtimeClass& c)
{
    if (c.timerWindow)
        KillTimer(c.timerWindow, kReleaseTimer);
}

bool RealtimeDevice::HasResources() const
{
    const RealtimeClass* c = Shared();
    return c && c->resources > 0;
}

void* RealtimeDevice::GetInterface(int32_t id)
{
    switch (id) {
    case 0:
    case 2: return static_cast<IHal*>(this);
    case 1:
    case 3: return static_cast<IHalAudio*>(this);
    default: return nullptr;
    }
}

int32_t RealtimeDevice::Initialize(HWND window, int32_t rate, uint32_t flags)
{
    Locked output(OutputLock()), state(StateLock());
    if (!HasResources())
        return 0;
    RealtimeClass& c = *Shared();
    if (!c.timerWindow && IsWindow(window))
        c.timerWindow = window;
    feed_.rate = rate;
    // Bit 0 is the aspect, bits 1 and 2 stay in place as size flags: flags of 7 give aspect 1 and
    // sizeFlags 6.
    aspect_ = flags & 1;
    c.sizeFlags = flags & 6;
    return 1;
}

int32_t RealtimeDevice::Delete()
{
    // The destructor takes the output lock first, then the state lock.
    if (HasResources())
        delete this;
    return 0;
}

int32_t RealtimeDevice::Mute(int32_t on)
{
    Locked state(StateLock());
    if (!HasResources())
        return 0;
    Shared()->mute = on;
    return 1;
}

int32_t RealtimeDevice::ShowStatus(int32_t on)
{
    if (RealtimeClass* c = Shared())
        c->statusOn = on;
    return 1;
}

int32_t RealtimeDevice::GetPlayedFrames()
{
    if (!HasResources())
        return 0;
    RealtimeClass& c = *Shared();
    if (!c.ringBegun) {
        // Without a begun ring the last count is handed out once, and later calls get 0.
        const int32_t last = c.playedCache;
        c.playedCache = 0;
        return last;
    }
    // With the output at 150 and the run begun at 100 this gives 50 plus PlayedBeyond. Outside
    // playing, the value stored last stands.
    if (c.mode == kHalModePlaying)
        c.playedCache = OutputCounter() - c.runStart + PlayedBeyond();
    return c.playedCache;
}

int32_t RealtimeDevice::SetVolume(int32_t percent)
{
    Locked output(OutputLock());
    // Fixed point with 4096 as full volume: 50 percent gives 2048, and 33 gives 1351 as the
    // fraction is dropped.
    feed_.volume = percent * 4096 / 100;
    return 0;
}

int32_t RealtimeDevice::SetAudioRange(int32_t a, int32_t start, int32_t b, int32_t speed, int32_t)
{
    Locked output(OutputLock()), state(StateLock());
    // The two ends may come in either order.
    rangeIn_ = feed_.rangeIn = std::min(a, b);
    rangeOut_ = feed_.rangeOut = std::max(a, b);
    startFrame_ = start;
    feed_.speed = speed;
    return 0;
}

int32_t RealtimeDevice::StartAudio(void* source, int32_t frame, HalAudioReader reader)
{
    Locked output(OutputLock()), state(StateLock());
    if (!HasResources() || !outputOn_)
        return 0;
    BeginFeed(source, frame);
    // Takes the output lock again on the same thread, which a critical section allows.
    FeedAudio(reader);
    audioStartState_ = 2;
    return 1;
}

int32_t RealtimeDevice::StartAudio2(void* source, int32_t frame, HalAudioReader2 reader, int32_t step)
{
    Locked output(OutputLock()), state(StateLock());
    if (!HasResources() || !outputOn_)
        return 0;
    BeginFeed(source, frame);
    FeedAudio2(reader, step);
    // During the first fill the state is 1, which lets the ring device's FeedAudio2 fill nearly
    // the whole ring; from 2 on it keeps just 5 frames ahead of the counter.
    audioStartState_ = 2;
    return 1;
}

void RealtimeDevice::BeginFeed(void* source, int32_t frame)
{
    feed_.audioFrame = frame;
    feed_.cacheBlock = -1;
    Shared()->audioPos = Shared()->runStart;
    feed_.source = source;
    feed_.speedPhase = 0;
    audioStartState_ = 1;
}

void RealtimeDevice::EndRun(int32_t p)
{
    RealtimeClass& c = *Shared();
    c.writePos = c.runStart = c.audioPos = p;
    c.mode = kHalModeStill;
    feed_.cacheBlock = -2;
    audioStartState_ = 0;
    feed_.source = nullptr;
}

void RealtimeDevice::BeginCue(void* source, int32_t frame)
{
    RealtimeClass& c = *Shared();
    c.mode = kHalModeStill;
    feed_.audioFrame = frame;
    feed_.source = source;
    // writePos is the next frame to hand out, so at 41 the last one handed out is 40.
    c.audioPos = c.writePos - 1;
    feed_.speedPhase = 0;
}

void RealtimeDevice::DrawStatus(const char* format, int32_t ringFrames)
{
    const RealtimeClass& c = *Shared();
    if (!IsWindow(clientWindow_))
        return;
    HDC dc = GetDC(clientWindow_);
    if (!dc)
        return;
    const int32_t queued = c.writePos - OutputCounter();
    char text[64];
    // The format must take three integers in this order; a text over 63 characters is cut off.
    std::snprintf(text, sizeof text, format, queued, ringFrames, feed_.speed);
    IntersectClipRect(dc, pictureRect_.left, pictureRect_.top, pictureRect_.right, pictureRect_.bottom);
    HGDIOBJ old = c.font ? SelectObject(dc, c.font) : nullptr;
    // Red at 0, 1 or 2 queued frames; a negative count wraps to a large unsigned number and stays
    // white.
    SetBkColor(dc, uint32_t(queued) < 3 ? RGB(255, 0, 0) : RGB(255, 255, 255));
    TextOutA(dc, pictureRect_.left, pictureRect_.top, text, int(std::strlen(text)));
    if (old)
        SelectObject(dc, old);
    ReleaseDC(clientWindow_, dc);
}

bool RealtimeDevice::TakeStartUp()
{
    RealtimeClass& c = *Shared();
    KillReleaseTimer(c);
    if (c.common->block.busy)
        return false;
    int32_t expected = 0;
    // Compare and set in one step, so of two programs starting at once just one gets the word.
    return Word(c.common->block.startingUp).compare_exchange_strong(expected, 1);
}

void RealtimeDevice::PaintStill(HWND window, const uint8_t* picture)
{
    RealtimeClass& c = *Shared();
    if (!picture || !IsWindow(window) || window == c.timerWindow)
        return;
    // c.lines must match the size of the first painting, as c.rgb is kept from then on.
    PaintYuy2(window, pictureRect_, picture, kPictureWidth, c.lines, c.rgb);
}

}  // namespace hal
