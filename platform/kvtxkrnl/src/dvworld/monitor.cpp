/*
 * Records what the board puts out, frame by frame, as checksummed entries in a text log, in memory
 * and in a file of recent frames. Show builds an entry from the raw DV frame, then takes the mutex
 * to number it, log it and store it. The log is plain text that ParseMonitorEntry reads back, so
 * the formatter and the parser must change together. A file that cannot be opened adds a line to
 * problems_, and recording goes on without it.
 */
#include <dvworld/monitor.h>

#include <dvworld/files.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace dvworld {

namespace dv = softcodec::dv;

namespace {

// Entries kept in memory: an hour of frames.
constexpr size_t kKeptEntries = 108000;

// 32-bit FNV-1a: the xor comes before the multiplication, and unsigned overflow supplies the
// modulo.
struct Fnv
{
    uint32_t hash = 2166136261u;
    void Add(const uint8_t* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            hash = (hash ^ p[i]) * 16777619u;
    }
};

void AddSamples(Fnv& f, const std::vector<int16_t>& samples)
{
    for (int16_t s : samples) {
        // The low byte goes first whatever the host's byte order, so checksums compare across
        // machines: -2 is hashed as FE, FF.
        const uint8_t bytes[2] = {uint8_t(s), uint8_t(uint16_t(s) >> 8)};
        f.Add(bytes, 2);
    }
}

// The first subcode pack with the timecode header wins. Five FF bytes stand for a frame that has
// none.
std::array<uint8_t, 5> TimecodePackOf(const uint8_t* frame, Standard standard)
{
    for (int s = 0; s < Sequences(standard); ++s)
        for (int b = 0; b < 2; ++b)
            for (int k = 0; k < dv::kSubcodeSyncBlocks; ++k) {
                const uint8_t* p = frame + dv::SubcodePackOffset(s, b, k);
                if (p[0] == dv::kPackTimecode)
                    return {p[0], p[1], p[2], p[3], p[4]};
            }
    return {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
}

}  // namespace

std::optional<Timecode> MonitorEntry::timecode() const { return dv::ParseTimecodePack(timecodePack.data()); }

uint32_t VideoChecksum(const uint8_t* frame, Standard standard)
{
    Fnv f;
    for (int s = 0; s < Sequences(standard); ++s)
        for (int g = 0; g < dv::kAudioBlocks; ++g)
            f.Add(frame + dv::BlockOffset(s, dv::Section::Video, g * 15), 15 * dv::kBlockBytes);
    return f.hash;
}

uint32_t AudioChecksum(const FrameAudio& audio)
{
    Fnv f;
    AddSamples(f, audio.pair1);
    AddSamples(f, audio.pair2);
    return f.hash;
}

std::string FormatMonitorEntry(const MonitorEntry& e)
{
    // The longest possible line is 140 characters, with 20 digits for each 64-bit number and 11
    // for each int; a new field has to fit in what remains.
    char text[160];
    std::snprintf(text, sizeof text,
                  "frame %" PRIu64 " board %" PRIu64 " tc %02X%02X%02X%02X%02X video %08X audio %08X samples %d rate %d%s",
                  e.index, e.boardFrame, e.timecodePack[0], e.timecodePack[1], e.timecodePack[2], e.timecodePack[3],
                  e.timecodePack[4], e.videoChecksum, e.audioChecksum, e.audioSamples, e.audioRate,
                  e.muted ? " muted" : "");
    return text;
}

std::optional<MonitorEntry> ParseMonitorEntry(std::string_view line)
{
    MonitorEntry e;
    // %X stores a whole unsigned int, so the pack bytes are scanned here and narrowed afterwards.
    unsigned tc[5];
    char muted[8] = {};
    // sscanf needs a terminating null, which a string_view does not promise.
    const std::string text(line);
    const int n = std::sscanf(text.c_str(),
                              "frame %" SCNu64 " board %" SCNu64 " tc %2X%2X%2X%2X%2X video %8X audio %8X samples %d rate %d %7s",
                              &e.index, &e.boardFrame, &tc[0], &tc[1], &tc[2], &tc[3], &tc[4], &e.videoChecksum,
                              &e.audioChecksum, &e.audioSamples, &e.audioRate, muted);
    // Eleven conversions are required and the twelfth, the muted word, is optional. A line from
    // Note fails at the literal "frame" and yields no entry.
    if (n < 11)
        return std::nullopt;
    for (int i = 0; i < 5; ++i)
        e.timecodePack[size_t(i)] = uint8_t(tc[i]);
    e.muted = n == 12 && std::string_view(muted) == "muted";
    return e;
}

std::vector<MonitorEntry> ReadMonitorLog(const std::filesystem::path& log)
{
    std::vector<MonitorEntry> entries;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        if (auto e = ParseMonitorEntry(line))
            entries.push_back(*e);
    return entries;
}

Monitor::Monitor(const MonitorSettings& settings, std::filesystem::path log, std::filesystem::path frames)
    : settings_(settings), logPath_(std::move(log)), framesPath_(std::move(frames))
{
    // Show divides by keepFrames to choose a slot, so zero must not get through.
    if (settings_.keepFrames < 1)
        settings_.keepFrames = 1;
    // Both are truncated: a link put in their place is not followed (it would truncate its target).
    std::string why;
    logFd_ = OpenRegularFile(logPath_, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW, &why);
    if (logFd_ < 0)
        problems_.push_back(why + "; the monitor keeps no log");
    // No O_APPEND here, unlike the log: on Linux it would make pwrite ignore its offset and add
    // every frame at the end.
    framesFd_ = OpenRegularFile(framesPath_, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, &why);
    if (framesFd_ < 0)
        problems_.push_back(why + "; the monitor keeps no frames file");
}

Monitor::~Monitor()
{
    if (logFd_ >= 0)
        ::close(logFd_);
    if (framesFd_ >= 0)
        ::close(framesFd_);
}

void Monitor::Show(const uint8_t* frame, Standard standard, uint64_t boardFrame, bool muted)
{
    // While disconnected, frames are not even counted, so the index has no gap afterwards.
    if (!settings_.connected)
        return;
    MonitorEntry e;
    e.boardFrame = boardFrame;
    e.timecodePack = TimecodePackOf(frame, standard);
    e.videoChecksum = VideoChecksum(frame, standard);
    if (const std::optional<FrameAudio> audio = UnpackAudio(frame, standard)) {
        e.audioChecksum = AudioChecksum(*audio);
        e.audioSamples = audio->samples;
        e.audioRate = audio->format.rate;
    }
    e.muted = muted;
    const size_t bytes = FrameBytes(standard);

    // Unpacking and hashing are done before the lock. The number is given under it, so log lines
    // and entries stay in index order when threads call together.
    std::lock_guard lock(mutex_);
    e.index = shown_++;
    const std::string line = FormatMonitorEntry(e) + "\n";
    if (logFd_ >= 0) {
        [[maybe_unused]] ssize_t n = ::write(logFd_, line.data(), line.size());
    }
    if (framesFd_ >= 0) {
        // The file is a ring of equal slots: with keepFrames 3, frame 7 goes to slot 1. The stride
        // is the largest frame size, so the standard does not move the slots.
        const off_t at = off_t(e.index % uint64_t(settings_.keepFrames)) * off_t(dv::kMaxFrameBytes);
        [[maybe_unused]] ssize_t n = ::pwrite(framesFd_, frame, bytes, at);
    }
    entries_.push_back(e);
    if (entries_.size() > kKeptEntries)
        entries_.pop_front();
    frames_.emplace_back(frame, frame + bytes);
    while (frames_.size() > size_t(settings_.keepFrames))
        frames_.pop_front();
}

void Monitor::Note(std::string_view text)
{
    const std::string line = "note: " + std::string(text) + "\n";
    std::lock_guard lock(mutex_);
    if (logFd_ >= 0) {
        [[maybe_unused]] ssize_t n = ::write(logFd_, line.data(), line.size());
    }
}

uint64_t Monitor::Shown() const
{
    std::lock_guard lock(mutex_);
    return shown_;
}

std::vector<MonitorEntry> Monitor::Entries() const
{
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

// Copies in order of showing, newest last, whereas the frames file is ordered by slot.
std::vector<std::vector<uint8_t>> Monitor::LastFrames() const
{
    std::lock_guard lock(mutex_);
    return {frames_.begin(), frames_.end()};
}

}  // namespace dvworld
