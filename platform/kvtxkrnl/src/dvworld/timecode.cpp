/*
 * Converts between a frame count from the start of the day and hours, minutes, seconds and frames,
 * for PAL, NTSC and NTSC drop-frame. The two conversions share the drop constants and must stay
 * each other's inverse within one day. Text enters through ParseTimecode, which checks the ranges;
 * FrameOfTimecode takes its fields as they are.
 */
#include <dvworld/timecode.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace dvworld {

namespace {

constexpr int64_t kDropFramesPerTenMinutes = 17982;  // 10 x 1800 - 9 x 2
constexpr int64_t kDropFramesPerMinute = 1798;       // minutes 1-9 of each ten

}  // namespace

int64_t FramesPerDay(Standard standard, bool dropFrame)
{
    // Drop-frame skips numbers, not pictures, so its day is shorter: 144 x 17982 = 2589408 frames.
    // The flag means nothing for PAL.
    if (standard == Standard::Ntsc && dropFrame)
        return 144 * kDropFramesPerTenMinutes;
    return int64_t(FramesPerSecond(standard)) * 86400;
}

Timecode TimecodeOfFrame(int64_t frame, Standard standard, bool dropFrame)
{
    const bool drop = dropFrame && standard == Standard::Ntsc;
    const int64_t day = FramesPerDay(standard, drop);
    // Counts outside one day wrap: in drop-frame, frame -1 becomes 2589407, which is 23:59:59;29.
    frame %= day;
    if (frame < 0)
        frame += day;
    Timecode tc;
    tc.dropFrame = drop;
    const int fps = FramesPerSecond(standard);
    if (drop) {
        // Counting from the start of each ten minutes: the first minute has all 1800 frames,
        // each following one starts at frame number 2.
        const int64_t tens = frame / kDropFramesPerTenMinutes;
        int64_t rest = frame % kDropFramesPerTenMinutes;
        int64_t minute = 0;
        if (rest >= 1800) {
            rest -= 1800;
            minute = 1 + rest / kDropFramesPerMinute;
            // The 2 skips the numbers that do not exist: frame 1800 leaves rest 0 in minute 1 and
            // reads 00:01:00;02.
            rest = rest % kDropFramesPerMinute + 2;
        }
        const int64_t minutes = tens * 10 + minute;
        tc.hours = int(minutes / 60);
        tc.minutes = int(minutes % 60);
        tc.seconds = int(rest / fps);
        tc.frames = int(rest % fps);
        return tc;
    }
    tc.frames = int(frame % fps);
    const int64_t seconds = frame / fps;
    tc.seconds = int(seconds % 60);
    tc.minutes = int(seconds / 60 % 60);
    tc.hours = int(seconds / 3600);
    return tc;
}

int64_t FrameOfTimecode(const Timecode& tc, Standard standard)
{
    const int fps = FramesPerSecond(standard);
    if (tc.dropFrame && standard == Standard::Ntsc) {
        const int64_t minutes = int64_t(tc.hours) * 60 + tc.minutes;
        int64_t frame = minutes / 10 * kDropFramesPerTenMinutes;
        const int64_t minute = minutes % 10;
        int64_t inMinute = int64_t(tc.seconds) * fps + tc.frames;
        if (minute == 0)
            return frame + inMinute;
        // Frames 0 and 1 of a dropping minute do not exist: they stand for frame 2.
        inMinute = std::max<int64_t>(inMinute, 2);
        // Undoes the + 2 of TimecodeOfFrame: 00:01:00;02 gives 1800 + 0 + 2 - 2 = 1800.
        return frame + 1800 + (minute - 1) * kDropFramesPerMinute + inMinute - 2;
    }
    return ((int64_t(tc.hours) * 60 + tc.minutes) * 60 + tc.seconds) * fps + tc.frames;
}

std::optional<Timecode> ParseTimecode(std::string_view text, Standard standard)
{
    std::vector<int> parts;
    bool drop = false;
    int value = -1;
    for (size_t i = 0; i <= text.size(); ++i) {
        // One step past the end a colon is made up, so that the last number is closed like the
        // others.
        const char c = i < text.size() ? text[i] : ':';
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // -1 stands for no digit yet, which lets an empty field be refused. White space is
            // skipped even inside a number.
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            if (value > 99)
                return std::nullopt;
        } else if (c == ':' || c == ';' || c == '.') {
            if (value < 0)
                return std::nullopt;
            parts.push_back(value);
            value = -1;
            // A semicolon marks drop-frame where it stands before the frames, after the third
            // number.
            if (c == ';' && i < text.size())
                drop = parts.size() == 3;
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
    }
    if (parts.size() != 4)
        return std::nullopt;
    Timecode tc{parts[0], parts[1], parts[2], parts[3], drop && standard == Standard::Ntsc};
    // Numbers that drop-frame skips, such as 00:01:00;00, pass here; FrameOfTimecode maps them to
    // frame 2 of the minute.
    if (tc.hours > 23 || tc.minutes > 59 || tc.seconds > 59 || tc.frames >= FramesPerSecond(standard))
        return std::nullopt;
    return tc;
}

std::string FormatTimecode(const Timecode& tc)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", tc.hours, tc.minutes, tc.seconds,
                  tc.dropFrame ? ';' : ':', tc.frames);
    return text;
}

int64_t LengthInFrames(const std::optional<Timecode>& length, Standard standard, bool dropFrame)
{
    Timecode tc = length.value_or(Timecode{1, 0, 0, 0});
    // The caller's flag replaces the one in the text. The default hour is 107892 frames in
    // drop-frame.
    tc.dropFrame = dropFrame && standard == Standard::Ntsc;
    return std::max<int64_t>(1, FrameOfTimecode(tc, standard));
}

uint32_t BcdWord(const Timecode& tc)
{
    using softcodec::dv::ToBcd;
    // One byte a field, hours on top: 12:34:56:07 becomes 0x12345607. The drop-frame flag is not
    // carried.
    return uint32_t(ToBcd(tc.hours)) << 24 | uint32_t(ToBcd(tc.minutes)) << 16 | uint32_t(ToBcd(tc.seconds)) << 8 |
           ToBcd(tc.frames);
}

}  // namespace dvworld
