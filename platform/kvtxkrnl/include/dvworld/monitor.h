// The monitor on the board's outputs. It keeps a log of every frame the board played out (its
// number, the timecode pack, a checksum of the video, the checksum of the decoded audio) and
// the last few frames themselves, in memory and in files under the machine root so that the
// board tool and tests in other processes can read them.
#pragma once

#include <dvworld/dvaudio.h>
#include <dvworld/timecode.h>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dvworld {

struct MonitorSettings
{
    bool connected = true;  // something watches the outputs
    int keepFrames = 8;     // last frames kept
    bool operator==(const MonitorSettings&) const = default;
};

struct MonitorEntry
{
    uint64_t index = 0;       // frames shown before this one
    uint64_t boardFrame = 0;  // the board's frame count when it was shown
    std::array<uint8_t, 5> timecodePack{0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint32_t videoChecksum = 0;
    uint32_t audioChecksum = 0;
    int audioSamples = 0;  // 0: no audio in the frame
    int audioRate = 0;
    bool muted = false;
    bool operator==(const MonitorEntry&) const = default;

    std::optional<Timecode> timecode() const;
};

// Checksums as the log gives them: of the frame's video blocks, and of the decoded samples
// (channels 1 and 2, then 3 and 4, 16-bit little-endian).
uint32_t VideoChecksum(const uint8_t* frame, Standard standard);
uint32_t AudioChecksum(const FrameAudio& audio);

std::string FormatMonitorEntry(const MonitorEntry& entry);
std::optional<MonitorEntry> ParseMonitorEntry(std::string_view line);
// The entries of a monitor log file, oldest first.
std::vector<MonitorEntry> ReadMonitorLog(const std::filesystem::path& log);

class Monitor
{
public:
    // `log` gets a line a frame, `frames` the last frames, frame k of the log in slot k modulo
    // the frames kept. Both start empty.
    Monitor(const MonitorSettings& settings, std::filesystem::path log, std::filesystem::path frames);
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    const MonitorSettings& Settings() const { return settings_; }
    // A frame of the outputs.
    void Show(const uint8_t* frame, Standard standard, uint64_t boardFrame, bool muted);

    // A line of its own in the log (not a frame).
    void Note(std::string_view text);
    uint64_t Shown() const;
    std::vector<MonitorEntry> Entries() const;
    // The last frames shown, oldest first.
    std::vector<std::vector<uint8_t>> LastFrames() const;
    // What went wrong when its files were opened.
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    MonitorSettings settings_;
    std::filesystem::path logPath_, framesPath_;
    int logFd_ = -1, framesFd_ = -1;
    std::vector<std::string> problems_;
    mutable std::mutex mutex_;
    uint64_t shown_ = 0;
    std::deque<MonitorEntry> entries_;
    std::deque<std::vector<uint8_t>> frames_;
};

}  // namespace dvworld
