/*
 * Generates the picture and sound of an analog input: the frame counter sets the picture and its
 * timecode, while the caller's sample index sets the tones.
 */
#include <dvworld/analog.h>
#include <dvworld/tape.h>

namespace dvworld {

AnalogSource::AnalogSource(const AnalogSettings& settings, Standard standard)
    : settings_(settings), standard_(standard)
{
    // Drop-frame counting belongs to 525/60 only, so the flag must not reach CurrentTimecode for
    // PAL.
    if (standard_ == Standard::Pal)
        settings_.start.dropFrame = false;
}

Timecode AnalogSource::CurrentTimecode() const
{
    return TimecodeOfFrame(FrameOfTimecode(settings_.start, standard_) + frame_, standard_, settings_.start.dropFrame);
}

void AnalogSource::Picture(int input, Yuy2Picture& picture) const
{
    if (Signal(input))
        DrawAnalogPicture(picture, frame_, CurrentTimecode());
    else
        DrawBlack(picture);
}

void AnalogSource::Audio(AudioInput input, int analogInput, int64_t first, int samples, int rate, int16_t* pairs) const
{
    // The digital input depends on its configured rate alone; analogInput is ignored for it.
    const bool present = input == AudioInput::Digital ? settings_.digitalRate != 0 : Signal(analogInput);
    for (int i = 0; i < samples; ++i) {
        int16_t left = 0, right = 0;
        if (present) {
            // Counting from first keeps the tones continuous when the next call starts at first +
            // samples.
            const int16_t a = ToneSample(0, first + i, rate), b = ToneSample(1, first + i, rate);
            switch (input) {
            case AudioInput::Pair1:
                left = a, right = b;
                break;
            case AudioInput::Pair2:
                left = b, right = a;
                break;
            case AudioInput::Digital:
                left = right = a;
                break;
            }
        }
        // Written without a signal too, so all 2 * samples values become silence.
        pairs[2 * i] = left;
        pairs[2 * i + 1] = right;
    }
}

}  // namespace dvworld
