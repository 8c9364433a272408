// The audio feed of the device objects: pulls the audio of source frames from the client's
// callback (through a one-second cache), honours speed, volume and mute, and hands each output
// frame's samples to the device's target.
#pragma once

#include <IHal.h>

#include <cstdint>
#include <vector>

namespace hal {

// Where a frame's samples go: the DV packer of a DV frame, or the audio area of a ring frame.
class AudioTarget
{
public:
    virtual ~AudioTarget() = default;
    // `empty`: the block is silence made by the feed itself (muted or without a source).
    virtual void Write(int32_t outputFrame, const int16_t* pairs, int32_t count, bool empty) = 0;
};

struct AudioFeedState {
    void* source = nullptr;
    int32_t cacheBlock = -1;  // second held in the cache; -1 none, -2 after a stop
    int32_t audioFrame = 0;   // next source frame
    int32_t volume = 4096;
    int32_t speed = 1;
    int32_t speedPhase = 0;
    int32_t rangeIn = 0, rangeOut = 0;
    int32_t rate = 48000;
};

class AudioFeed
{
public:
    AudioFeed();

    // Fills output frame r from source frame n with the first callback kind and answers the
    // next source frame.
    int32_t Fill(AudioFeedState& state, int32_t r, int32_t n, HalAudioReader reader, bool muted, bool pal,
                 AudioTarget& target);
    // The same with the second callback kind: position n x step.
    int32_t Fill2(AudioFeedState& state, int32_t r, int32_t n, int32_t step, HalAudioReader2 reader, bool muted,
                  bool pal, AudioTarget& target);
    // Keeps a source frame inside the play range: at or past its end back to its start.
    static int32_t Wrap(const AudioFeedState& state, int32_t n);

private:
    // The samples of source frame n (count pairs) into out; false when the cache cannot have them.
    void Read(AudioFeedState& state, int32_t n, HalAudioReader reader, bool pal, int16_t* out, int32_t count);

    std::vector<int16_t> cache_;  // one second of pairs
    std::vector<int16_t> work_;   // one frame of pairs
    std::vector<int16_t> step_;   // a source frame when resampling
    // One position of the second callback kind into step_; answers its pairs.
    int32_t Read2(AudioFeedState& state, int32_t n, int32_t step, HalAudioReader2 reader);
};

}  // namespace hal
