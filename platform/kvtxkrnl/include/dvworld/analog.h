// The analog source on the board's analog inputs (0 composite, 1 S-video) and on its audio
// inputs: a generated picture of grey steps with a moving marker and a running timecode burnt in,
// and tone. Whether each input carries a signal is a setting. Also the digital audio input's
// source, known to the board by the rate in its channel status.
#pragma once

#include <dvworld/pictures.h>
#include <dvworld/timecode.h>

#include <cstdint>

namespace dvworld {

struct AnalogSettings
{
    bool signal[2] = {true, true};
    Timecode start;       // the running timecode at the first frame
    int digitalRate = 0;  // 48000, 44100 or 32000 on the digital audio input; 0: nothing there
    bool operator==(const AnalogSettings& o) const
    {
        return signal[0] == o.signal[0] && signal[1] == o.signal[1] && start == o.start && digitalRate == o.digitalRate;
    }
};

// Where the board takes its audio from when an analog input is selected.
enum class AudioInput { Pair1, Pair2, Digital };

class AnalogSource
{
public:
    AnalogSource(const AnalogSettings& settings, Standard standard);

    const AnalogSettings& Settings() const { return settings_; }
    Standard standard() const { return standard_; }

    // A frame period begins.
    void Tick() { ++frame_; }
    int64_t FrameCount() const { return frame_; }
    bool Signal(int input) const { return input >= 0 && input < 2 && settings_.signal[input]; }
    Timecode CurrentTimecode() const;
    // The picture of the input in this frame period (black without a signal).
    void Picture(int input, Yuy2Picture& picture) const;
    // Stereo samples of an audio input at a sample index of the given rate: pair 1 has 1 kHz
    // left and 440 Hz right, pair 2 the other way round, the digital input 1 kHz on both; an
    // input without a signal (for the digital one: without a source) is silent.
    void Audio(AudioInput input, int analogInput, int64_t first, int samples, int rate, int16_t* pairs) const;

private:
    AnalogSettings settings_;
    Standard standard_;
    int64_t frame_ = 0;
};

}  // namespace dvworld
