// Tapes of the simulated DV decks and cameras. A tape is what it was made from (a generated
// programme of colour bars, tone and timecode, or a DV file: raw DV or a DV AVI) with what was
// recorded onto it on top: recordings go to a raw DV file of the tape's name under the machine
// root, never into the file the tape was made from.
#pragma once

#include <dvworld/timecode.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace dvworld {

// What a tape was made from.
class TapeSource
{
public:
    virtual ~TapeSource() = default;
    virtual Standard standard() const = 0;
    virtual int64_t Frames() const = 0;
    virtual std::string Describe() const = 0;
    // The whole frame at a position; false when there is none (a damaged file).
    virtual bool ReadFrame(int64_t position, uint8_t* frame) = 0;
    // The frame without its picture: subcode, VAUX, AAUX and audio as ReadFrame gives them,
    // the video blocks as they happen to be. What a deck reports while it does not show the
    // picture; cheaper where the picture must be made.
    virtual bool ReadControl(int64_t position, uint8_t* frame) { return ReadFrame(position, frame); }
    // The timecode of the frame at a position.
    virtual std::optional<Timecode> TimecodeAt(int64_t position) = 0;
};

struct GeneratedTapeSettings
{
    Standard standard = Standard::Pal;
    int audioRate = 48000;       // 48000 or 32000
    Timecode start;              // timecode of the first frame
    bool dropFrame = false;      // 525/60 only
    int64_t frames = 90000;      // length
    bool operator==(const GeneratedTapeSettings&) const = default;
};

// Colour bars with a moving marker and the timecode burnt in, 1 kHz on the left channel and
// 440 Hz on the right at -12 dBFS. Pictures come from the software DV codec; audio, subcode
// timecode and recording date are packed by FFmpeg's DV muxer (an implementation of the audio
// packing independent of the board's and the engine's own), except for 525/60 at 32 kHz,
// which the muxer does not make: there the board's own packer stands in.
std::unique_ptr<TapeSource> MakeGeneratedTape(const GeneratedTapeSettings& settings);

// The tone of a generated tape at an absolute sample index of its audio.
int16_t ToneSample(int channel, int64_t index, int rate);
inline constexpr int kToneLeftHz = 1000;
inline constexpr int kToneRightHz = 440;
inline constexpr int kToneAmplitude = 8192;

// A raw DV file or a DV AVI (both types, with OpenDML extensions). Nothing (and `error` says
// why) when the file cannot be read as DV.
std::unique_ptr<TapeSource> OpenDvFile(const std::filesystem::path& path, std::string* error = nullptr);

// A tape: its source and the recording file on top.
class Tape
{
public:
    // `recording` is the raw DV file that holds what was recorded onto the tape; it is made
    // when the first frame is recorded. Of the source, the first `recordedFrames` are on the
    // tape (all of them when it is larger); the rest is blank tape until recorded onto.
    Tape(std::unique_ptr<TapeSource> source, std::filesystem::path recording,
         int64_t recordedFrames = std::numeric_limits<int64_t>::max());
    ~Tape();
    Tape(const Tape&) = delete;
    Tape& operator=(const Tape&) = delete;

    Standard standard() const { return source_->standard(); }
    int64_t Frames() const { return source_->Frames(); }
    std::string Describe() const;
    const std::filesystem::path& RecordingPath() const { return recordingPath_; }

    // Blank tape holds no frame and no timecode.
    bool ReadFrame(int64_t position, uint8_t* frame);
    bool ReadControl(int64_t position, uint8_t* frame);
    std::optional<Timecode> TimecodeAt(int64_t position);
    // Records a whole frame of the tape's standard at a position on the tape.
    bool Record(int64_t position, const uint8_t* frame);
    bool Recorded(int64_t position);
    // Nothing at the position: beyond the source's recorded part and never recorded onto.
    bool Blank(int64_t position);
    // The frames of the source that are on the tape.
    int64_t RecordedFrames() const { return std::min(recordedFrames_, Frames()); }

private:
    bool ReadRecorded(int64_t position, uint8_t* frame);

    std::unique_ptr<TapeSource> source_;
    std::filesystem::path recordingPath_;
    int recordingFd_ = -1;
    int64_t recordedFrames_;
};

}  // namespace dvworld
