// The simulated board of a sibling family: its state and ring in shared memory of the machine
// root, its counter on the layer's clock, its output record in the machine root's files.
#include <families/audioarea.h>
#include <families/board.h>

#include <SharedStateBlock.h>

#include <dvworld/dvaudio.h>

#include <win32/handleapi.h>
#include <win32/memoryapi.h>
#include <win32/timeapi.h>
#include <win32x/machine.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace families {

namespace fs = std::filesystem;

// Keeps a video board's state, frame ring and audio buffer in one shared mapping, and plays frames
// from it into a log and a WAV file. Begin, Start, Stop and End walk the state from idle to begun
// to running and back, while callers fill ring slots and raise the limit with Commit. Time passes
// through Advance or Step into TickLocked, which moves the counter and has OutputLocked record
// each new frame. The spin lock inside the mapping guards the state; methods whose names end in
// Locked expect it to be held.
constexpr uint32_t kMaxRing = 64;
constexpr uint32_t kDvRing = 32;
constexpr size_t kFrameBytes = kAudioAreaBytes + 720 * 576 * 2;
// The Tavik-RT board's audio buffer: 4 banks of 8192 pairs.
constexpr uint32_t kAudioBanks = 4;
constexpr uint32_t kAudioBankBytes = 8192 * 4;

// Lies at the start of the mapping and is used by several processes at once, so they must agree on
// its layout. Fresh mapping memory is zero, which means an open lock, an idle state and made
// unset.
struct FamilyBoard::Shared {
    std::atomic<uint32_t> lock;
    uint32_t made;
    uint32_t pal;
    uint32_t manual;
    uint32_t state;
    uint32_t ringFrames;
    uint32_t counter;
    uint32_t limit;
    uint32_t paused;
    uint32_t error;
    uint32_t logged;
    uint32_t rate;
    uint32_t tickOrigin;  // layer clock time of the last frame tick counted
    uint32_t adjustments[0x20];  // 0x101 ...
    uint32_t wavBytes;
    uint32_t dv;  // the ring holds DV frames (the software-playback families)
    uint32_t deck;  // a DV deck answers on the DV port
    uint32_t inputChannel, routeSets;
    uint32_t audioBuffer;  // the audio plays from the audio buffer (the Tavik-RT board)
    uint32_t audioResume;  // byte offset in it
    alignas(8) CommonMemory common;
    uint8_t dvStatus[4096];
};

namespace {

std::mutex g_boardsLock;
// The boards this process opened, by machine root and family; let go with the library.
std::map<std::string, std::unique_ptr<FamilyBoard>>& Boards()
{
    static std::map<std::string, std::unique_ptr<FamilyBoard>> boards;
    return boards;
}

// Excludes other processes as well as threads, because the word lies in shared memory. It is not
// recursive: a thread that takes it twice spins forever, which is why methods call Advance before
// taking the lock themselves.
class SpinLock
{
public:
    explicit SpinLock(std::atomic<uint32_t>& word) : word_(word)
    {
        while (word_.exchange(1, std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~SpinLock() { word_.store(0, std::memory_order_release); }

private:
    std::atomic<uint32_t>& word_;
};

// Frame ticks between two clock times: 25 a second, or 30000 in 1001 seconds.
uint64_t TicksAt(uint64_t ms, bool pal)
{
    return pal ? ms / 40 : ms * 30 / 1001;
}

// The earliest whole millisecond at which TicksAt reaches the tick, hence the rounding up: NTSC
// tick 1 is at 34 ms, since 33 * 30 / 1001 is still 0.
uint64_t MsOfTick(uint64_t tick, bool pal)
{
    return pal ? tick * 40 : (tick * 1001 + 29) / 30;
}

// Samples bytes 0, 7, 14 and so on, so frames that differ only between those log the same number.
uint32_t Checksum(const uint8_t* p, size_t n)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i += 7)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

void PutLe(std::string& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char(v >> (8 * i)));
}

}  // namespace

FamilyBoard* FamilyBoard::Open(const std::string& family)
{
    std::lock_guard guard(g_boardsLock);
    const std::string key = win32::detail::MachineRoot() + "|" + family;
    auto& boards = Boards();
    // The map keeps ownership; repeated opens share one pointer, which callers must not delete.
    if (auto it = boards.find(key); it != boards.end())
        return it->second.get();
    // The software-playback families play DV frames from a ring of 32.
    const bool dv = family == "zel" || family == "nimz";
    // Text that is no number gives 0 and is raised to 4; a negative value wraps to a huge one and
    // is cut to 64.
    uint32_t frames = uint32_t(std::atoi(win32::detail::MachineSetting("Families", "RingFrames", "16").c_str()));
    frames = dv ? kDvRing : std::clamp<uint32_t>(frames, 4, kMaxRing);
    const bool audioBuffer = family == "kvtxrt";
    const size_t ringBytes = size_t(frames) * kFrameBytes;
    // Layout in order: Shared, 4096 spare bytes, the ring, then the audio buffer where the family
    // has one. The pointers set below rely on it.
    const size_t bytes = sizeof(Shared) + 4096 + ringBytes + (audioBuffer ? kAudioBanks * kAudioBankBytes : 0);
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, uint32_t(uint64_t(bytes) >> 32),
                                        uint32_t(bytes), ("Families." + family + ".Board").c_str());
    if (!mapping)
        return nullptr;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, bytes);
    if (!view) {
        CloseHandle(mapping);
        return nullptr;
    }
    auto* s = static_cast<Shared*>(view);
    {
        SpinLock lock(s->lock);
        // Only the first opener fills in the state, under the lock; later openers find made set
        // and leave a running board alone. Settings changed after that have no effect on this
        // mapping.
        if (!s->made) {
            const std::string standard = win32::detail::MachineSetting("Families", "Standard", "PAL");
            s->pal = standard != "NTSC" && standard != "ntsc";
            s->manual = win32::detail::MachineSetting("Families", "Clock", "") == "manual";
            s->ringFrames = frames;
            s->dv = dv ? 1 : 0;
            s->audioBuffer = audioBuffer ? 1 : 0;
            s->rate = 48000;
            s->adjustments[0x101 - 0x101] = s->pal ? 1 : 0;
            s->adjustments[0x10A - 0x101] = 1;
            s->common.boardReleased = 1;
            s->made = 1;
        }
    }
    uint8_t* ring = static_cast<uint8_t*>(view) + sizeof(Shared) + 4096;
    auto* board = new FamilyBoard(family, mapping, s, ring, audioBuffer ? ring + ringBytes : nullptr);
    boards[key].reset(board);
    return board;
}

FamilyBoard::~FamilyBoard()
{
    // Shared is first in the mapping, so its address is also the view's. The ring and audio
    // pointers die with it.
    UnmapViewOfFile(s_);
    CloseHandle(static_cast<HANDLE>(mapping_));
}

BoardStatus FamilyBoard::Status()
{
    Advance();
    SpinLock lock(s_->lock);
    BoardStatus b;
    b.pal = s_->pal;
    b.state = s_->state;
    b.counter = s_->counter;
    b.limit = s_->limit;
    b.ringFrames = s_->ringFrames;
    b.logged = s_->logged;
    b.error = s_->error;
    b.deck = s_->deck != 0;
    b.routeSets = s_->routeSets;
    return b;
}

// One frame on output: its number and picture checksum into the log, its audio to the file.
void FamilyBoard::OutputLocked(uint32_t frame)
{
    const fs::path folder = fs::path(win32::detail::MachineRoot()) / "families" / family_;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const uint8_t* picture = Picture(frame);
    // Two bytes a pixel, 829440 for PAL and 691200 for NTSC; the audio area before the picture is
    // not part of the checksum.
    const size_t pictureBytes = s_->dv ? (s_->pal ? 144000 : 120000) : size_t(720) * (s_->pal ? 576 : 480) * 2;
    {
        std::ofstream log(folder / "output.log", std::ios::app);
        log << frame << ' ' << Checksum(picture, pictureBytes) << '\n';
    }
    std::vector<int16_t> pairs(2 * 2128);
    int count = 0;
    if (s_->audioBuffer) {
        // The frame's share of the samples from the resume position on.
        const uint64_t k = s_->logged, rate = s_->rate;
        // The NTSC share is the difference of two running totals, so fractions are never lost: at
        // 48000 the frames get 1601, 1602, 1601, 1602, 1602 pairs, together exactly 8008 in five
        // frames.
        count = s_->pal ? int(rate / 25) : int((k + 1) * rate * 1001 / 30000 - k * rate * 1001 / 30000);
        const uint32_t size = kAudioBanks * kAudioBankBytes;
        for (int i = 0; i < count; ++i) {
            std::memcpy(&pairs[size_t(2 * i)], audio_ + s_->audioResume, 4);
            // The offset stays a multiple of 4, so a pair never straddles the end: 131068 goes to
            // 0.
            s_->audioResume = (s_->audioResume + 4) % size;
        }
    } else if (!s_->dv) {
        // An unreadable area gives -1, and the frame is then logged without adding audio.
        count = ReadAudioArea(picture - kAudioAreaBytes, pairs.data());
    } else if (auto audio = dvworld::UnpackAudio(picture, s_->pal ? dvworld::Standard::Pal : dvworld::Standard::Ntsc)) {
        count = std::min<int>(audio->samples, 2128);
        // The rate found in the DV frame replaces the shared one, so the WAV header and
        // SamplingRate follow the material.
        s_->rate = uint32_t(audio->format.rate);
        // If there are fewer values than the count asks for, the rest stay zero from the vector's
        // construction.
        std::copy_n(audio->pair1.begin(), std::min<size_t>(audio->pair1.size(), size_t(count) * 2), pairs.begin());
    }
    const fs::path wav = folder / "output.wav";
    // The WAV starts afresh with the first frame after Begin, or when the file has gone, while the
    // log keeps growing across runs.
    if (s_->logged == 0 || !fs::exists(wav)) {
        s_->wavBytes = 0;
        std::ofstream(wav, std::ios::binary | std::ios::trunc);
    }
    if (count > 0)
        s_->wavBytes += uint32_t(count) * 4;
    // The 44-byte header is rewritten with each frame, so the file's sizes are current after every
    // output. One PAL frame of 1920 pairs gives 7680 data bytes and a RIFF size of 7716.
    std::string header = "RIFF";
    PutLe(header, 36 + s_->wavBytes, 4);
    header += "WAVEfmt ";
    PutLe(header, 16, 4);
    PutLe(header, 1, 2);
    PutLe(header, 2, 2);
    PutLe(header, s_->rate, 4);
    PutLe(header, s_->rate * 4, 4);
    PutLe(header, 4, 2);
    PutLe(header, 16, 2);
    header += "data";
    PutLe(header, s_->wavBytes, 4);
    // Opening for both in and out keeps the existing contents; the file must exist, which the step
    // above sees to.
    std::fstream file(wav, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(0);
    file.write(header.data(), std::streamsize(header.size()));
    if (count > 0) {
        file.seekp(0, std::ios::end);
        file.write(reinterpret_cast<const char*>(pairs.data()), std::streamsize(count) * 4);
    }
    // Counted last, because the sample share and the fresh-file test need the number of frames
    // before this one.
    ++s_->logged;
}

// Frame periods passed: the output goes on to the next committed frame, else holds.
void FamilyBoard::TickLocked(uint64_t ticks)
{
    for (uint64_t t = 0; t < ticks; ++t) {
        if (s_->state != kStateRunning || s_->paused)
            return;
        // With counter 4 and limit 6, the first tick outputs frame 5 and later ticks hold there.
        // Ticks spent holding are dropped, not made up after the next Commit.
        if (s_->counter + 1 < s_->limit) {
            ++s_->counter;
            OutputLocked(s_->counter);
        }
    }
}

void FamilyBoard::Advance()
{
    SpinLock lock(s_->lock);
    if (s_->manual || s_->state != kStateRunning)
        return;
    const uint32_t now = timeGetTime();
    // The 32-bit subtraction stays right when the millisecond clock wraps.
    const uint64_t passed = TicksAt(uint32_t(now - s_->tickOrigin), s_->pal);
    if (passed == 0)
        return;
    // Moves the origin by whole ticks only, keeping the remainder: 95 ms on PAL gives 2 ticks,
    // moves it 80 and leaves 15 for the next call.
    s_->tickOrigin += uint32_t(MsOfTick(passed, s_->pal));
    TickLocked(passed);
}

void FamilyBoard::Step(uint32_t frames)
{
    SpinLock lock(s_->lock);
    TickLocked(frames);
}

void FamilyBoard::RaiseOutputError()
{
    SpinLock lock(s_->lock);
    s_->error = 1;
}

void FamilyBoard::PlugDeck(bool plugged)
{
    SpinLock lock(s_->lock);
    s_->deck = plugged ? 1 : 0;
}

bool FamilyBoard::DeckConnected()
{
    SpinLock lock(s_->lock);
    return s_->deck != 0;
}

uint32_t FamilyBoard::InputChannel()
{
    SpinLock lock(s_->lock);
    return s_->inputChannel;
}

void FamilyBoard::SetInputChannel(uint32_t channel)
{
    SpinLock lock(s_->lock);
    s_->inputChannel = channel;
    ++s_->routeSets;
}

bool FamilyBoard::Begin()
{
    SpinLock lock(s_->lock);
    // A ring that is begun or running must be ended first. Rate, error, adjustments and routing
    // carry over from the previous run.
    if (s_->state != kStateIdle)
        return false;
    s_->state = kStateBegun;
    s_->counter = 0;
    s_->limit = 0;
    s_->logged = 0;
    s_->paused = 0;
    s_->audioResume = 0;
    return true;
}

bool FamilyBoard::Start()
{
    Advance();
    SpinLock lock(s_->lock);
    if (s_->state != kStateBegun && s_->state != kStateRunning)
        return false;
    // Starting a running ring succeeds without output or a new clock origin. After Stop, the
    // origin is reset so that the stopped time does not count as frames.
    const bool starting = s_->state == kStateBegun;
    s_->state = kStateRunning;
    if (starting) {
        // The output goes on from the frame it holds: it is output again.
        s_->tickOrigin = timeGetTime();
        if (s_->counter < s_->limit)
            OutputLocked(s_->counter);
    }
    return true;
}

bool FamilyBoard::Stop()
{
    // Frames due up to now must go out first, since Advance does nothing once the state has left
    // running.
    Advance();
    SpinLock lock(s_->lock);
    if (s_->state != kStateRunning)
        return false;
    s_->state = kStateBegun;
    return true;
}

bool FamilyBoard::End()
{
    SpinLock lock(s_->lock);
    if (s_->state != kStateBegun)
        return false;
    s_->state = kStateIdle;
    return true;
}

bool FamilyBoard::Pause(bool on)
{
    Advance();
    SpinLock lock(s_->lock);
    if (s_->state != kStateRunning)
        return false;
    // Without a new origin, time since the last counted tick could include the pause. A resume
    // that was not paused leaves it alone, so a partly elapsed period is kept.
    if (!on && s_->paused)
        s_->tickOrigin = timeGetTime();
    s_->paused = on;
    // Answers the pause state now in force, so a successful resume gives false, as does a ring
    // that is not running.
    return on;
}

uint32_t FamilyBoard::Counter()
{
    Advance();
    SpinLock lock(s_->lock);
    return s_->state == kStateIdle ? 0 : s_->counter;
}

uint32_t FamilyBoard::Commit(uint32_t limit)
{
    // Elapsed periods are settled against the old limit first; otherwise time spent holding would
    // rush through the newly committed frames.
    Advance();
    SpinLock lock(s_->lock);
    s_->limit = limit;
    return limit;
}

bool FamilyBoard::Error()
{
    SpinLock lock(s_->lock);
    return s_->error != 0;
}

void FamilyBoard::ClearError()
{
    SpinLock lock(s_->lock);
    s_->error = 0;
}

uint8_t* FamilyBoard::Picture(uint32_t n)
{
    // Takes no lock, as OutputLocked calls it with the lock held; ringFrames is set once in Open.
    // Slots have the PAL size for either standard: in a ring of 16, frame 17 lies in slot 1, with
    // its picture at byte 846720.
    return ring_ + size_t(n % s_->ringFrames) * kFrameBytes + kAudioAreaBytes;
}

uint8_t* FamilyBoard::AudioBuffer()
{
    return audio_;
}

uint32_t FamilyBoard::AudioBanks()
{
    return audio_ ? kAudioBanks : 0;
}

uint32_t FamilyBoard::AudioBankBytes()
{
    return audio_ ? kAudioBankBytes : 0;
}

uint32_t FamilyBoard::AudioResume()
{
    Advance();
    SpinLock lock(s_->lock);
    return s_->audioResume;
}

void* FamilyBoard::Common()
{
    return &s_->common;
}

void* FamilyBoard::DvStatus()
{
    return s_->dvStatus;
}

uint32_t FamilyBoard::Adjustment(uint32_t id)
{
    SpinLock lock(s_->lock);
    id &= 0xFFFF;
    // The table covers ids 0x101 to 0x120; others read as 0.
    return id >= 0x101 && id < 0x101 + 0x20 ? s_->adjustments[id - 0x101] : 0;
}

bool FamilyBoard::SetAdjustment(uint32_t id, uint32_t value)
{
    SpinLock lock(s_->lock);
    id &= 0xFFFF;
    // Id 0x101 mirrors the standard chosen in Open and is read-only.
    if (id < 0x101 || id >= 0x101 + 0x20 || id == 0x101)
        return false;
    s_->adjustments[id - 0x101] = value & 0xFFFF;
    return true;
}

uint32_t FamilyBoard::SamplingRate()
{
    SpinLock lock(s_->lock);
    return s_->rate;
}

bool FamilyBoard::SetSamplingRate(uint32_t rate)
{
    if (rate != 48000 && rate != 44100 && rate != 32000)
        return false;
    SpinLock lock(s_->lock);
    s_->rate = rate;
    return true;
}

}  // namespace families
