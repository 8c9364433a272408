// Playing the timeline to the simulated board in real time: every frame the monitor on the outputs
// received is the one the timeline holds there (its picture by the logged checksum of the source
// frame FFmpeg wrote, its audio by the checksum of the samples the test mixes itself from FFmpeg's
// reading of the sources), the hold at the out point, loop play, pause, the ways a play is ended,
// a board that ran past the ring, a board another program plays, and recording to tape.
#include "media_world_test.h"

#include "DvAudio.h"
#include "MltAvi.h"
#include "avi_fixture.h"

#include <dvworld/tape.h>
#include <softcodec/dvframe.h>
#include <win32test/clock.h>
#include <win32test/keyboard.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace {

using mediatest::Bytes;
using mediatest::Clip;

// A top-level window that owns the play job: it can be the active window, and it keeps the
// commands it got.
class OwnerWindow {
public:
    OwnerWindow()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "TimelinePlayOwner";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "TimelinePlayOwner", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~OwnerWindow() { DestroyWindow(hwnd); }
    std::vector<LPARAM> Values(UINT id) const
    {
        std::lock_guard lock(mutex_);
        std::vector<LPARAM> out;
        for (const auto& [c, v] : commands_)
            if (c == id)
                out.push_back(v);
        return out;
    }
    HWND hwnd = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_COMMAND)
            if (auto* self = reinterpret_cast<OwnerWindow*>(GetWindowLongPtrA(h, GWLP_USERDATA))) {
                std::lock_guard lock(self->mutex_);
                self->commands_.emplace_back(LOWORD(wp), lp);
                return 0;
            }
        return DefWindowProcA(h, msg, wp, lp);
    }
    mutable std::mutex mutex_;
    std::vector<std::pair<UINT, LPARAM>> commands_;
};

// A DV AVI with a stereo PCM stream (48 kHz unless told): the pictures of an FFmpeg source, a
// sine tone.
Clip MakeClip(const std::string& folder, const std::string& name, bool pal, int frames, const std::string& source,
              int frequency, int rate = 48000)
{
    return mediatest::MakeFfmpegClip(folder, name, pal, frames, source, frequency, rate);
}

// A 16-bit stereo WAVE of that many pairs, loud enough that level 150 saturates part of the time
// and not all of it; right = -left. Its samples, interleaved.
std::vector<int16_t> WriteLoudWave(const std::string& path, int rate, size_t pairs)
{
    std::vector<int16_t> pcm(pairs * 2);
    for (size_t j = 0; j < pairs; ++j) {
        pcm[j * 2] = int16_t(int(j * 37 % 40000) - 20000);
        pcm[j * 2 + 1] = int16_t(-pcm[j * 2]);
    }
    Bytes b;
    const uint32_t data = uint32_t(pcm.size() * 2);
    avitest::PutWaveHeader(b, data, uint32_t(rate));
    for (int16_t v : pcm)
        avitest::Put16(b, uint16_t(v));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), long(b.size()));
    return pcm;
}

// One stream's share of a frame: its samples from pair `first` on, at a level in percent.
struct Share {
    const std::vector<int16_t>* pcm;
    size_t first;
    int level;
};
// Value i of the sum by the mixing rules: each product truncated toward zero, the sum saturated.
int MixValue(const std::vector<Share>& shares, size_t i)
{
    int v = 0;
    for (const Share& s : shares) {
        const size_t at = s.first * 2 + i;
        v += (at < s.pcm->size() ? (*s.pcm)[at] : 0) * s.level / 100;
    }
    return std::clamp(v, -32768, 32767);
}

// Reaches the play job's words the tests watch.
class PlayEngine : public CMltAvi {
public:
    HANDLE Thread() const { return m_hThread; }
    LONG BoardSeen() const { return m_nBoardFrame; }
    bool SpansBuilt() const { return m_bSpansBuilt != FALSE; }
};

enum Source { kA, kB, kC };

// What timeline frame f shows: the picture (checksum) and the clip streams its audio sums, the
// one of the clip shown (or the A side) first, with their source frames.
struct Read {
    Source file;
    int source;
};
struct Expected {
    uint32_t video;
    std::vector<Read> audio;
};

class TimelinePlay : public mediatest::MediaWorldTest, public testing::WithParamInterface<bool> {
protected:
    TimelinePlay() { ownedClock = true; }
    void TearDown() override
    {
        EndJob(engine, 60000);
        CMltAvi::SetStillFieldMode(0);
        MediaWorldTest::TearDown();
    }

    void Open(bool pal)
    {
        OpenTimelineWorld(pal);
        engine = std::make_unique<PlayEngine>();
        owner = std::make_unique<OwnerWindow>();
    }

    // Clip 0 = A 0..29, clip 1 = B 0..29, clip 2 = C 0..29; an unrendered transition of 6 frames
    // over timeline frames 24..29 and one of 4 rendered into a segment (pictures of A 30..33)
    // over 50..53: 80 frames.
    void BuildTimeline(bool pal)
    {
        const std::string folder = root.driveC();
        clips[kA] = MakeClip(folder, "a", pal, 40, "testsrc", 1000);
        clips[kB] = MakeClip(folder, "b", pal, 40, "testsrc2", 440);
        clips[kC] = MakeClip(folder, "c", pal, 40, "negated", 660);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(clips[k].frames.size(), 40u) << "ffmpeg made no clip " << k;
        Bytes segment;
        for (int k = 30; k < 34; ++k) {
            const Bytes& f = clips[kA].frames[size_t(k)];
            segment.insert(segment.end(), {'0', '0', 'd', 'c'});
            const uint32_t size = uint32_t(f.size());
            for (int b = 0; b < 4; ++b)
                segment.push_back(uint8_t(size >> (8 * b)));
            segment.insert(segment.end(), f.begin(), f.end());
        }
        {
            std::ofstream out(root.driveC() + "/Windows/Temp/seg.dvf", std::ios::binary);
            out.write(reinterpret_cast<const char*>(segment.data()), long(segment.size()));
        }
        for (const char* name : {"C:\\a.avi", "C:\\b.avi", "C:\\c.avi"})
            ASSERT_TRUE(engine->AddClip(name, 0, 29, FALSE)) << name;
        ASSERT_EQ(engine->AddTransition(0, -1, 6, nullptr), 0);
        ASSERT_EQ(engine->AddTransition(1, -1, 4, nullptr), 1);
        ASSERT_TRUE(engine->SetTransitionRendered(1, "C:\\Windows\\Temp\\seg.dvf"));
        ASSERT_EQ(engine->GetFrameCount(), 80);

        auto sum = [&](Source s, int k) { return dvworld::VideoChecksum(clips[s].frames[size_t(k)].data(), standard); };
        expected.clear();
        for (int f = 0; f < 80; ++f) {
            if (f < 24)
                expected.push_back({sum(kA, f), {{kA, f}}});
            else if (f < 30)
                expected.push_back({sum(kA, f), {{kA, f}, {kB, f - 24}}});  // playing shows the A side
            else if (f < 50)
                expected.push_back({sum(kB, f - 24), {{kB, f - 24}}});
            else if (f < 54)
                expected.push_back({sum(kA, 30 + f - 50), {{kB, f - 24}, {kC, f - 50}}});
            else
                expected.push_back({sum(kC, f - 50), {{kC, f - 50}}});
        }
        std::vector<uint32_t> distinct;
        for (const Expected& e : expected)
            distinct.push_back(e.video);
        std::sort(distinct.begin(), distinct.end());
        ASSERT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "frames not told apart";
    }

    // Time moves while the play keeps at least four frames queued beyond the board, once the
    // range is queued until the board shows the last frame queued (there the job pauses it: a
    // loaded machine must not let the board run on into a slot of an earlier frame before the
    // job's pause reached the board), while the board stands paused (to tape, where the job
    // does not pause the board, while the job's pause word is set) and whenever no play runs.
    // The pacer also keeps the deepest queue it saw and what was queued while the pre-roll was
    // under way.
    bool PlayPace()
    {
        if (!engine->IsJobRunning() || engine->GetState() != CAVIThread::statePlaying)
            return true;
        const LONG board = LONG(KvtGetPlaybackFrame());
        const LONG next = engine->GetNextRingFrame();
        const DWORD driver = KvtGetDriverState();
        if (driver == 18 || driver == 19)
            maxQueued = std::max<LONG>(maxQueued, next - board);
        if (CMltAvi::GetPreRoll()) {
            prerollQueued = std::max<LONG>(prerollQueued, next - 1 - board);
            prerollStarted = prerollStarted || driver != 17;
        }
        if (driver == 18 || driver == 19)
            boardStarted = true;
        else if (driver == 17 && !boardStarted && !CMltAvi::GetPreRoll())
            queuedAtStart = std::max<LONG>(queuedAtStart, next - board);
        if (driver == 19 || (toTape && engine->GetPause()))
            return true;
        if (engine->GetPlayRemaining() == 0)
            return board + 1 < next;
        return next >= board + 4;
    }
    void PaceToPlay()
    {
        PaceBy([this] { return PlayPace(); });
    }

    bool WaitPlayEnd(DWORD ms = 600000) { return PumpUntil([&] { return !engine->IsJobRunning(); }, ms); }
    std::vector<LPARAM> Done() const { return owner->Values(ID_MEDIA_PLAYBACK_DONE); }
    bool WaitDone()
    {
        return PumpUntil([&] { return !Done().empty(); }, 10000);
    }

    // Where the run of timeline frames first..last begins among the monitor's entries from
    // `from` on; npos when it is not there one after another.
    size_t FindRun(size_t from, int first, int last) const
    {
        const std::vector<uint32_t> shown = Shown(from);
        std::vector<uint32_t> want;
        for (int f = first; f <= last; ++f)
            want.push_back(expected[size_t(f)].video);
        const auto at = std::search(shown.begin(), shown.end(), want.begin(), want.end());
        return at == shown.end() ? std::string::npos : from + size_t(at - shown.begin());
    }

    // The timeline frame a checksum belongs to, or -1.
    int FrameOf(uint32_t video) const
    {
        for (size_t f = 0; f < expected.size(); ++f)
            if (expected[f].video == video)
                return int(f);
        return -1;
    }
    std::string Describe(size_t from) const
    {
        std::string t;
        for (uint32_t v : Shown(from))
            t += std::to_string(FrameOf(v)) + " ";
        return t;
    }

    // The checksum of the frame's pairs: the streams summed and saturated. A stream reads on
    // from where it stood while it keeps its place (shown clip or A side first, B side second);
    // taking another place it starts again at its source frame's first pair.
    struct Cursor {
        size_t slot = 99;
        size_t at = 0;
    };
    uint32_t MixChecksum(const std::vector<Read>& reads, std::map<int, Cursor>& cursors, int pairs) const
    {
        dvworld::FrameAudio audio;
        audio.samples = pairs;
        audio.pair1.assign(size_t(pairs) * 2, 0);
        std::vector<int> sum(size_t(pairs) * 2, 0);
        for (size_t slot = 0; slot < reads.size(); ++slot) {
            const Read& r = reads[slot];
            const std::vector<int16_t>& pcm = clips[r.file].pcm;
            Cursor& c = cursors[r.file];
            if (c.slot != slot) {
                c.slot = slot;
                c.at = size_t(engine->GetClipMedia(int(r.file))->AudioBytesAtFrame(r.source, 48000) / 4);
            }
            size_t& at = c.at;
            for (size_t j = 0; j < sum.size(); ++j)
                sum[j] += at * 2 + j < pcm.size() ? pcm[at * 2 + j] : 0;
            at += size_t(pairs);
        }
        for (size_t j = 0; j < sum.size(); ++j)
            audio.pair1[j] = int16_t(std::clamp(sum[j], -32767, 32767));
        return dvworld::AudioChecksum(audio);
    }

    std::unique_ptr<PlayEngine> engine;
    std::unique_ptr<OwnerWindow> owner;
    Clip clips[3];
    std::vector<Expected> expected;
    std::atomic<LONG> maxQueued{0};      // ring frames queued from the one on output on
    std::atomic<LONG> prerollQueued{0};  // frames queued beyond the one on output
    std::atomic<bool> prerollStarted{false};
    // Ring frames filled from the one on output on, seen between the pre-roll and the board's
    // start (seen only where the job waits there, as for the deck).
    std::atomic<LONG> queuedAtStart{0};
    std::atomic<bool> boardStarted{false};
    bool toTape = false;  // set before the pacer starts
};

// The whole timeline: every frame in order with its audio, the last one held paused and marked
// for still display for a second of the clock, then the completion with the range end.
TEST_P(TimelinePlay, EveryFrameReachesTheMonitorInOrderWithItsMixAndTheLastHoldsForASecond)
{
    const bool pal = GetParam();
    Open(pal);
    BuildTimeline(pal);
    CMltAvi::SetStillFieldMode(1);
    engine->SetPosition(80);  // at the end: the play starts from frame 0
    std::atomic<bool> holding{false};
    const auto pacing = StopPacingAtScopeEnd();
    PaceBy([&] {
        // Time stands once the job holds the last frame.
        if (engine->IsJobRunning() && engine->GetState() == CAVIThread::statePlaying && engine->GetPause() &&
            engine->GetPlayRemaining() == 0 && engine->GetPosition() >= 79) {
            holding = true;
            return false;
        }
        return PlayPace();
    });
    const size_t before = ShownCount();
    ASSERT_TRUE(engine->StartJob(CAVIThread::modePlayback, "", 0, owner->hwnd));
    ASSERT_TRUE(PumpUntil([&] { return holding.load(); }, 600000));
    HoldTime();
    // The hold: the board shows the last frame again and again, marked for still display, while
    // the job waits on the clock.
    ASSERT_TRUE(PumpUntil(
        [&] { return win32test::ClockWaiters() > 0 && KvtGetDriverState() == DWORD(KVT_STATE_PAUSED); }, 10000));
    for (int i = 0; i < 3; ++i)
        board->AdvanceTime(std::chrono::milliseconds(40));
    const std::vector<std::vector<uint8_t>> last = world->monitor()->LastFrames();
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(dvworld::VideoChecksum(last.back().data(), standard), expected[79].video);
    const uint8_t* pack = last.back().data() + softcodec::dv::VideoControlPackOffset(0);
    EXPECT_EQ(pack[0], 0x61);
    EXPECT_EQ(pack[3], 0x5C) << "the held frame is marked for still display";
    win32test::AdvanceClock(990);
    for (int i = 0; i < 50; ++i)
        Sleep(0);
    EXPECT_TRUE(engine->IsJobRunning()) << "the hold lasts a second";
    EXPECT_TRUE(Done().empty());
    win32test::AdvanceClock(20);
    ticker->Resume();
    ASSERT_TRUE(WaitPlayEnd());
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Done(), std::vector<LPARAM>{79});
    EXPECT_EQ(engine->GetPosition(), 79);
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_IDLE)) << "the stop ends the board's playback";
    EXPECT_EQ(engine->GetPlaybackState(), 0);
    EXPECT_FALSE(engine->GetPause());
    EXPECT_EQ(engine->GetState(), CAVIThread::stateStopped);
    EXPECT_LE(maxQueued.load(), 31);
    EXPECT_GE(maxQueued.load(), 20) << "the ring ran well ahead of the output";
    EXPECT_LE(prerollQueued.load(), 5);
    EXPECT_FALSE(prerollStarted.load()) << "the board starts after the pre-roll";
    EXPECT_EQ(CMltAvi::SetStillFieldMode(1), 1) << "the marking is back as it was";
    EXPECT_FALSE(engine->SpansBuilt()) << "the span caches are emptied";
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(engine->GetClipMedia(k)->GetState(), 0) << "media mode of clip " << k;

    // Pictures: the 80 frames one after another, then only the last again.
    const size_t at = FindRun(before, 0, 79);
    ASSERT_NE(at, std::string::npos) << Describe(before);
    const std::vector<dvworld::MonitorEntry> entries = world->monitor()->Entries();
    for (size_t i = before; i < at; ++i)
        EXPECT_EQ(FrameOf(entries[i].videoChecksum), -1) << "a timeline frame before the first: " << Describe(before);
    for (size_t i = at + 80; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].videoChecksum, expected[79].video) << i;
    // Audio: each frame carries its share of the clips' streams, summed in the transitions.
    std::map<int, Cursor> read;
    for (int f = 0; f < 80; ++f) {
        const dvworld::MonitorEntry& e = entries[at + size_t(f)];
        ASSERT_EQ(e.audioRate, 48000) << f;
        if (pal)
            EXPECT_EQ(e.audioSamples, 1920) << f;
        else
            EXPECT_TRUE(e.audioSamples >= 1600 && e.audioSamples <= 1602) << f << ": " << e.audioSamples;
        EXPECT_EQ(e.audioChecksum, MixChecksum(expected[size_t(f)].audio, read, e.audioSamples)) << "frame " << f;
    }
}

// The insert track and an extra audio track while playing: a still (level 0: the main stream
// goes on under it), an AVI at level 50 mixed with the main stream, a WAVE at level 150 over
// the end of the insert and the main clip after it. Every frame's picture is the track's on
// top, and its samples are the sum of the streams' products as the test computes them from the
// sources.
TEST_P(TimelinePlay, InsertsAndAnExtraWaveAreMixedAtTheirLevels)
{
    const bool pal = GetParam();
    Open(pal);
    const std::string folder = root.driveC();
    clips[kA] = MakeClip(folder, "a", pal, 40, "testsrc", 1000);
    clips[kB] = MakeClip(folder, "b", pal, 10, "testsrc2", 440);
    clips[kC] = MakeClip(folder, "c", pal, 10, "negated", 660);
    ASSERT_EQ(clips[kA].frames.size(), 40u);
    ASSERT_EQ(clips[kB].frames.size(), 10u);
    ASSERT_EQ(clips[kC].frames.size(), 10u);
    const std::vector<int16_t> wave = WriteLoudWave(folder + "/w.wav", 48000, 48000);
    const Bytes& still = clips[kB].frames[5];
    // Main A 0..39; insert: the still over 4..7, C 0..9 over 12..21 at 50; extra: W over 18..29.
    ASSERT_TRUE(engine->AddClip("C:\\a.avi", 0, 39, FALSE));
    ASSERT_TRUE(engine->AddInsStillClip("still", still.data(), DWORD(still.size()), 4, 4, nullptr));
    ASSERT_TRUE(engine->AddInsClip("C:\\c.avi", 0, 9, 12));
    engine->SetInsClipLevelAll(1, 50);
    ASSERT_TRUE(engine->AddExClip(0, "C:\\w.wav", 0, 11, 18));
    engine->SetExClipLevelAll(0, 0, 150);
    ASSERT_EQ(engine->GetFrameCount(), 40);

    auto sum = [&](const Bytes& f) { return dvworld::VideoChecksum(f.data(), standard); };
    expected.clear();
    for (int f = 0; f < 40; ++f) {
        const bool onStill = f >= 4 && f < 8, onC = f >= 12 && f < 22;
        expected.push_back({onStill ? sum(still) : onC ? sum(clips[kC].frames[size_t(f - 12)])
                                                       : sum(clips[kA].frames[size_t(f)]),
                            {}});
    }
    PaceToPlay();
    const size_t before = ShownCount();
    ASSERT_TRUE(engine->StartJob(CAVIThread::modePlayback, "", 0, owner->hwnd));
    ASSERT_TRUE(WaitPlayEnd());
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Done(), std::vector<LPARAM>{39});
    const size_t at = FindRun(before, 0, 39);
    ASSERT_NE(at, std::string::npos) << Describe(before);

    // The insert AVI is read from its source frame's first pair on; the main stream and the WAVE
    // read on from where they stood, as many pairs as each frame carries (under the insert its
    // count, which with NTSC differs from the main clip's in some frames).
    const CAVIThread* media = engine->GetClipMedia(0);
    auto first = [&](int source) { return size_t(media->AudioBytesAtFrame(source, 48000) / 4); };
    auto count = [&](int source) { return int(first(source + 1) - first(source)); };
    const std::vector<dvworld::MonitorEntry> entries = world->monitor()->Entries();
    size_t mainAt = 0, waveAt = 0;
    for (int f = 0; f < 40; ++f) {
        SCOPED_TRACE(f);
        const dvworld::MonitorEntry& e = entries[at + size_t(f)];
        ASSERT_EQ(e.audioRate, 48000);
        const bool onStill = f >= 4 && f < 8, onC = f >= 12 && f < 22, onWave = f >= 18 && f < 30;
        // The insert's count for its source frame rules its frames (the still's too); elsewhere
        // the main clip's.
        LONG insSource = 0;
        int ins = -1;
        if (onStill || onC) {
            ASSERT_TRUE(engine->MapFrameToInsClip(f, &insSource, &ins));
            EXPECT_EQ(e.audioSamples, engine->GetInsClipMedia(ins, nullptr, nullptr)->SamplesPerFrame(insSource, 48000));
        } else {
            EXPECT_EQ(e.audioSamples, count(f));
        }
        std::vector<Share> shares = {{&clips[kA].pcm, mainAt, 100}};
        mainAt += size_t(e.audioSamples);
        if (onC)
            shares.push_back({&clips[kC].pcm, first(f - 12), 50});
        if (onWave) {
            shares.push_back({&wave, waveAt, 150});
            waveAt += size_t(e.audioSamples);
        }
        dvworld::FrameAudio audio;
        audio.samples = e.audioSamples;
        for (size_t i = 0; i < size_t(e.audioSamples) * 2; ++i)
            audio.pair1.push_back(int16_t(std::max(MixValue(shares, i), -32767)));  // -32768 is no sample
        EXPECT_EQ(e.audioChecksum, dvworld::AudioChecksum(audio));
    }
}

// 32 kHz 12-bit output with the extra audio routed to channels 3 and 4: in what the monitor
// decodes, channels 1 and 2 carry the clip's stream alone and 3 and 4 the WAVE at its level,
// both through the 12-bit quantisation; frames without the WAVE have silence there.
TEST_P(TimelinePlay, RoutedExtraAudioAt32kTwelveBitGoesToChannels3And4)
{
    const bool pal = GetParam();
    Open(pal);
    CAVIThread::SetAudioRateCode(32000);
    const std::string folder = root.driveC();
    clips[kA] = MakeClip(folder, "a", pal, 30, "testsrc", 1000, 32000);
    ASSERT_EQ(clips[kA].frames.size(), 30u);
    const std::vector<int16_t> wave = WriteLoudWave(folder + "/w.wav", 32000, 32000);
    ASSERT_TRUE(engine->AddClip("C:\\a.avi", 0, 29, FALSE));
    ASSERT_TRUE(engine->AddExClip(0, "C:\\w.wav", 0, 9, 10));
    engine->SetExClipLevelAll(0, 0, 150);
    engine->SetRouting(TRUE);
    expected.clear();
    for (int f = 0; f < 30; ++f)
        expected.push_back({dvworld::VideoChecksum(clips[kA].frames[size_t(f)].data(), standard), {}});
    PaceToPlay();
    const size_t before = ShownCount();
    ASSERT_TRUE(engine->StartJob(CAVIThread::modePlayback, "", 0, owner->hwnd));
    ASSERT_TRUE(WaitPlayEnd());
    ASSERT_TRUE(WaitDone());
    const size_t at = FindRun(before, 0, 29);
    ASSERT_NE(at, std::string::npos) << Describe(before);

    const CAVIThread* media = engine->GetClipMedia(0);
    auto first = [&](int source) { return size_t(media->AudioBytesAtFrame(source, 32000) / 4); };
    auto twelve = [](int v) { return dvworld::ExpandSample12(dvworld::CompressSample12(int16_t(v))); };
    const std::vector<dvworld::MonitorEntry> entries = world->monitor()->Entries();
    size_t waveAt = 0;
    for (int f = 0; f < 30; ++f) {
        SCOPED_TRACE(f);
        const dvworld::MonitorEntry& e = entries[at + size_t(f)];
        ASSERT_EQ(e.audioRate, 32000);
        EXPECT_EQ(e.audioSamples, int(first(f + 1) - first(f)));
        dvworld::FrameAudio audio;
        audio.format = {32000, true};
        audio.samples = e.audioSamples;
        const bool onWave = f >= 10 && f < 20;
        for (size_t i = 0; i < size_t(e.audioSamples) * 2; ++i) {
            audio.pair1.push_back(twelve(MixValue({{&clips[kA].pcm, first(f), 100}}, i)));
            audio.pair2.push_back(onWave ? twelve(MixValue({{&wave, waveAt, 150}}, i)) : 0);
        }
        if (onWave)
            waveAt += size_t(e.audioSamples);
        EXPECT_EQ(e.audioChecksum, dvworld::AudioChecksum(audio));
    }
}

// A board another program plays: the message, no play, and nothing written into its ring.
TEST_P(TimelinePlay, ABoardAnotherProgramPlaysIsRefusedAndItsRingIsLeftAlone)
{
    Open(GetParam());
    BuildTimeline(GetParam());
    // Someone else's playback with frames of its own in slots 0 and 1, frame 1 on output.
    ASSERT_TRUE(KvtBeginPlayback());
    const size_t bytes = clips[kA].frames[0].size();
    std::memcpy(KvtGetPlaybackFrameAddr(0), clips[kB].frames[39].data(), bytes);
    std::memcpy(KvtGetPlaybackFrameAddr(1), clips[kC].frames[39].data(), bytes);
    KvtSetPlaybackFrame(2);
    ASSERT_TRUE(KvtStartPlayback());
    ASSERT_TRUE(PumpUntil([] { return KvtGetPlaybackFrame() >= 1; }, 60000));
    ASSERT_TRUE(engine->StartJob(CAVIThread::modePlayback, "", 0, owner->hwnd));
    ASSERT_TRUE(WaitPlayEnd(60000));
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"他のアプリケーションでハードウェアが使用されています。"});
    EXPECT_EQ(Done(), std::vector<LPARAM>{0});
    EXPECT_EQ(std::memcmp(KvtGetPlaybackFrameAddr(0), clips[kB].frames[39].data(), bytes), 0)
        << "the other program's slot 0 was written";
    EXPECT_EQ(std::memcmp(KvtGetPlaybackFrameAddr(1), clips[kC].frames[39].data(), bytes), 0);
    EXPECT_EQ(engine->GetState(), CAVIThread::stateStopped);
    EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_PLAYING)) << "the other program plays on";
    EXPECT_TRUE(KvtStopPlayback());
    EXPECT_TRUE(KvtEndPlayback());
}

// Our own playback begun before (a frame shown): that frame stays on the outputs while the
// board begins again, through slot 0, and no stale slot shows in between.
TEST_P(TimelinePlay, TheFrameOnOutputOfOurOwnPlaybackStaysUntilThePlayFollows)
{
    Open(GetParam());
    BuildTimeline(GetParam());
    const size_t bytes = clips[kA].frames[0].size();
    ASSERT_TRUE(KvtBeginPlayback());
    std::memcpy(KvtGetPlaybackFrameAddr(0), clips[kB].frames[39].data(), bytes);  // stale
    std::memcpy(KvtGetPlaybackFrameAddr(1), clips[kC].frames[39].data(), bytes);  // shown
    KvtSetPlaybackFrame(2);
    ASSERT_TRUE(KvtStartPlayback());
    ASSERT_TRUE(PumpUntil([] { return KvtGetPlaybackFrame() >= 1; }, 60000));
    KvtPausePlayback(1);
    ASSERT_TRUE(PumpUntil([] { return KvtGetDriverState() == 19; }, 60000));
    // The frame on output is the one the paused board holds: slot 1's, unless the board took
    // the next slot before the pause reached it.
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::vector<std::vector<uint8_t>> last = world->monitor()->LastFrames();
            return last.size() >= 2 && last[last.size() - 2] == last.back();
        },
        60000));
    engine->SetPlaybackState(2);
    engine->SetInOutRange(40, 49);
    const uint32_t shownSum = dvworld::VideoChecksum(world->monitor()->LastFrames().back().data(), standard);
    const uint32_t staleSum = dvworld::VideoChecksum(clips[kB].frames[39].data(), standard);
    ASSERT_NE(shownSum, staleSum);
    PaceToPlay();
    const size_t before = ShownCount();
    ASSERT_TRUE(engine->StartJob(CAVIThread::modePlayback, "", 0, owner->hwnd));
    ASSERT_TRUE(WaitPlayEnd());
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Done(), std::vector<LPARAM>{49});
    const size_t at = FindRun(before, 40, 49);
    ASSERT_NE(at, std::string::npos) << Describe(before);
    const std::vector<uint32_t> shown = Shown(before);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), staleSum), 0) << "a stale slot reached the outputs";
    for (size_t i = 0; i < at - before; ++i)
        EXPECT_EQ(shown[i], shownSum) << "before the play only the frame that was on output: " << i;
}

// Ways a running play ends: the window thread's stop, the end request, Esc while the owner is
// the active window. Each ends the board's playback, posts the completion once, and the position
// is a frame the outputs showed: the one on output when the job looked last, so at most the
// queue behind the last frame shown.
TEST_P(TimelinePlay, StopEndRequestAndEscEndThePlayAtTheFrameOnOutput)
{
    Open(GetParam());
    BuildTimeline(GetParam());
    const struct {
        const char* what;
        std::function<void()> end;
    } cases[] = {
        {"stop", [&] { engine->Stop(); }},
        {"end request", [&] { engine->RequestEnd(); }},
        {"Esc", [&] {
             SetActiveWindow(owner->hwnd);
             win32test::ScopedKeyDown esc(VK_ESCAPE);
             PumpUntil([&] { return !engine->IsJobRunning(); }, 60000);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        owner = std::make_unique<OwnerWindow>();
        engine->SetPosition(0);
        PaceToPlay();
        const size_t before = ShownCount();
        ASSERT_TRUE(engine->StartJob(CAVIThread::modePlayback, "", 0, owner->hwnd));
        ASSERT_TRUE(PumpUntil([&] { return engine->GetPosition() >= 30; }, 600000));
        c.end();
        ASSERT_TRUE(WaitPlayEnd(60000));
        ASSERT_TRUE(WaitDone());
        const std::vector<LPARAM> done = Done();
        ASSERT_EQ(done.size(), 1u);
        const std::vector<uint32_t> shown = Shown(before);
        ASSERT_FALSE(shown.empty());
        const LONG last = FrameOf(shown.back());
        EXPECT_TRUE(done[0] <= last && done[0] >= last - 31) << done[0] << " " << Describe(before);
        EXPECT_NE(std::find(shown.begin(), shown.end(), expected[size_t(done[0])].video), shown.end());
        EXPECT_EQ(engine->GetPosition(), done[0]);
        EXPECT_GE(done[0], 30);
        EXPECT_LT(done[0], 79);
        EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_IDLE));
        EXPECT_EQ(engine->GetState(), CAVIThread::stateStopped);
        ASSERT_NE(FindRun(before, 0, int(done[0])), std::string::npos) << Describe(before);
    }
    EXPECT_TRUE(BoxTexts().empty());
}

// A frame that cannot be composed (its source file lost its tail) stops the play there: while
// playing, nothing from that frame on reaches the outputs; within the pre-roll, the board never
// starts. The board's playback is ended either way.
TEST_P(TimelinePlay, AFrameThatCannotBeComposedStopsThePlay)
{
    Open(GetParam());
    BuildTimeline(GetParam());
    const std::string c = root.driveC() + "/c.avi";
    std::filesystem::resize_file(c, std::filesystem::file_size(c) / 3);
    std::vector<BYTE> buffer(clips[kA].frames[0].size());
    LONG failing = -1;
    for (LONG f = 54; f < 80 && failing < 0; ++f)
        if (!engine->ComposeFrame(f, buffer.data()))
            failing = f;
    ASSERT_GT(failing, 60) << "the cut leaves some frames of C";
    struct Case {
        const char* what;
        LONG from;
        bool started;
    };
    const Case cases[] = {{"while playing", 0, true}, {"within the pre-roll", failing - 2, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        owner = std::make_unique<OwnerWindow>();
        engine->SetInOutRange(k.from, 79);
        PaceToPlay();
        const size_t before = ShownCount();
        ASSERT_TRUE(engine->StartJob(CAVIThread::modePlayback, "", 0, owner->hwnd));
        ASSERT_TRUE(WaitPlayEnd());
        ASSERT_TRUE(WaitDone());
        EXPECT_EQ(KvtGetDriverState(), DWORD(KVT_STATE_IDLE));
        EXPECT_EQ(engine->GetState(), CAVIThread::stateStopped);
        const std::vector<uint32_t> shown = Shown(before);
        LONG last = -1;
        for (uint32_t v : shown)
            last = std::max<LONG>(last, FrameOf(v));
        const LONG done = LONG(Done().at(0));
        if (k.started) {
            EXPECT_GE(last, failing - 33) << Describe(before);
            EXPECT_LT(last, failing) << Describe(before);
            EXPECT_NE(FindRun(before, 0, int(last)), std::string::npos) << Describe(before);
            EXPECT_TRUE(done <= last && done >= last - 31) << done;
        } else {
            EXPECT_EQ(last, -1) << "the board started: " << Describe(before);
            EXPECT_EQ(done, k.from);
        }
    }
    EXPECT_TRUE(BoxTexts().empty());
}

// Loop play over a range wraps to its start without stopping the board; a pause holds the frame
// on output marked for still display, and the position is that frame.
TEST_P(TimelinePlay, LoopPlayWrapsAndAPauseHoldsTheFrameShownAsThePosition)
{
    Open(GetParam());
    BuildTimeline(GetParam());
    CMltAvi::SetStillFieldMode(2);
    engine->SetInOutRange(20, 27);
    engine->SetLoopPlay(TRUE);
    PaceToPlay();
    const size_t before = ShownCount();
    ASSERT_TRUE(engine->StartJob(CAVIThread::modePlayback, "", 0, owner->hwnd));
    std::vector<uint32_t> twice;
    for (int k = 0; k < 2; ++k)
        for (int f = 20; f <= 27; ++f)
            twice.push_back(expected[size_t(f)].video);
    twice.push_back(expected[20].video);
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::vector<uint32_t> s = Shown(before);
            return std::search(s.begin(), s.end(), twice.begin(), twice.end()) != s.end();
        },
        600000))
        << Describe(before);
    EXPECT_TRUE(engine->IsJobRunning()) << "loop play does not end at the range end";

    engine->SetPause(TRUE);
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::vector<std::vector<uint8_t>> last = world->monitor()->LastFrames();
            if (last.size() < 2 || last[last.size() - 2] != last.back())
                return false;
            const uint8_t* pack = last.back().data() + softcodec::dv::VideoControlPackOffset(0);
            return pack[0] == 0x61 && pack[3] == 0x1C;
        },
        600000))
        << "the paused frame is not marked for still display";
    const LONG held = FrameOf(dvworld::VideoChecksum(world->monitor()->LastFrames().back().data(), standard));
    EXPECT_TRUE(held >= 20 && held <= 27) << held;
    ASSERT_TRUE(PumpUntil([&] { return engine->GetPosition() == held; }, 60000))
        << "position " << engine->GetPosition() << " while the board holds " << held << " seen " << engine->BoardSeen()
        << " board " << KvtGetPlaybackFrame() << " entry " << world->monitor()->Entries().back().boardFrame
        << " next " << engine->GetNextRingFrame() << Describe(before);
    engine->Stop();
    ASSERT_TRUE(WaitPlayEnd(60000));
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Done(), std::vector<LPARAM>{held});
    EXPECT_FALSE(engine->GetPause());
    const std::vector<uint32_t> shown = Shown(before);
    for (uint32_t v : shown) {
        const int f = FrameOf(v);
        EXPECT_TRUE(f == -1 || (f >= 20 && f <= 27)) << "frame " << f << " outside the range";
    }
}

// The board runs 40 frames past the ring while the job stands: it goes on with the frame the
// board shows next, so the frames it ran past are not played late, and the range ends in order.
TEST_P(TimelinePlay, ABoardThatRanPastTheRingIsFollowedFromWhereItStands)
{
    Open(GetParam());
    BuildTimeline(GetParam());
    PaceToPlay();
    const size_t before = ShownCount();
    ASSERT_TRUE(engine->StartJob(CAVIThread::modePlayback, "", 0, owner->hwnd));
    ASSERT_TRUE(PumpUntil([&] { return engine->GetPosition() >= 10; }, 600000));
    HoldTime();
    ASSERT_NE(SuspendThread(engine->Thread()), DWORD(-1));
    const LONG suspendedAt = engine->GetPosition();
    const uint64_t period = GetParam() ? 40 : 34;
    const size_t gapFrom = ShownCount();
    const DWORD boardBefore = KvtGetPlaybackFrame();
    const LONG nextBefore = engine->GetNextRingFrame();
    board->AdvanceTime(std::chrono::milliseconds(40 * period));
    win32test::AdvanceClock(40 * period);
    const DWORD boardAfter = KvtGetPlaybackFrame();
    ResumeThread(engine->Thread());
    // From here the board moves only as the pacer lets it.
    ticker->Resume();
    PaceToPlay();
    ASSERT_TRUE(WaitPlayEnd());
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Done(), std::vector<LPARAM>{79});

    // After the run past the ring: the frames the board ran past are not played late; the job
    // goes on from where the board stood, one frame after another to the range end.
    const std::vector<dvworld::MonitorEntry> entries = world->monitor()->Entries();
    std::vector<int> after;
    for (size_t k = gapFrom; k < entries.size(); ++k) {
        const int f = FrameOf(entries[k].videoChecksum);
        if (f >= 0 && (after.empty() || after.back() != f))
            after.push_back(f);
    }
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back(), 79) << Describe(gapFrom) << " / " << Describe(before) << " board " << boardBefore << " "
                                << boardAfter << " next " << nextBefore << " at " << suspendedAt;
    size_t first = after.size() - 1;
    while (first > 0 && after[first - 1] == after[first] - 1)
        --first;
    EXPECT_GE(after.size() - first, 10u) << Describe(gapFrom);
    EXPECT_GT(after[first], suspendedAt + 31) << "frames the board ran past were played late: " << Describe(gapFrom);
    std::vector<uint32_t> distinct = Shown(before);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const auto played = std::count_if(distinct.begin(), distinct.end(), [&](uint32_t v) { return FrameOf(v) >= 0; });
    EXPECT_LT(played, 75) << Describe(before);
}

INSTANTIATE_TEST_SUITE_P(Standards, TimelinePlay, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Pal" : "Ntsc"; });

// Recording the timeline to the deck on DV1: the deck's tape gets the timeline's frames in
// order, and the job clears the record flag.
class TimelineToTape : public TimelinePlay {};

TEST_P(TimelineToTape, TheDecksTapeReceivesTheTimelineFrameForFrame)
{
    const bool pal = GetParam();
    worldSettings.dv[0].deck.transport = dvworld::Transport::Play;
    worldSettings.dv[0].name = "master";
    Open(pal);
    ASSERT_TRUE(KvtSetInputChannel(16));
    ASSERT_EQ(KvtIsConnectedDV(), 1u);
    BuildTimeline(pal);
    engine->SetRecordToTape(TRUE);
    toTape = true;
    PaceToPlay();
    ASSERT_TRUE(engine->StartJob(CAVIThread::modePlayback, "", 0, owner->hwnd));
    ASSERT_TRUE(WaitPlayEnd());
    ASSERT_TRUE(WaitDone());
    EXPECT_FALSE(engine->GetRecordToTape());
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_LE(prerollQueued.load(), 31);
    EXPECT_FALSE(prerollStarted.load());
    // While the deck gets ready the board stands begun with the whole pre-roll queued: 31 ring
    // frames from the one on output on, that frame included (the tape starts with it).
    EXPECT_EQ(queuedAtStart.load(), 31);

    const std::filesystem::path recording = dvworld::TapesFolder(root.path()) / "master.dv";
    ASSERT_TRUE(std::filesystem::exists(recording));
    const Bytes tape = mediatest::ReadFileBytes(recording);
    const size_t frameBytes = pal ? 144000 : 120000;
    std::vector<uint32_t> recorded;
    for (size_t at = 0; at + frameBytes <= tape.size(); at += frameBytes)
        recorded.push_back(dvworld::VideoChecksum(tape.data() + at, standard));
    std::vector<uint32_t> want;
    for (const Expected& e : expected)
        want.push_back(e.video);
    const auto at = std::search(recorded.begin(), recorded.end(), want.begin(), want.end());
    if (at == recorded.end()) {
        std::string t;
        for (uint32_t r : recorded)
            t += std::to_string(FrameOf(r)) + " ";
        FAIL() << "the timeline is not on the tape frame for frame: " << t;
    }
    EXPECT_EQ(recorded.end() - at, 80) << "frames after the range went to tape";
    if (at != recorded.begin()) {
        EXPECT_EQ(FrameOf(*(at - 1)), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Standards, TimelineToTape, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Pal" : "Ntsc"; });

}  // namespace
