// The audio feed shared by the device objects.
#include <hal/audiofeed.h>
#include <hal/dvaudio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hal {

namespace {
// Makes the samples of one output frame per call, hands them to the target and answers the source
// frame to pass in next. Fill reads through Read, which serves frames from a cached second, while
// Fill2 asks its callback for each position through Read2 and caches nothing. The state carries
// the cached second's number and the resampling phase from call to call. The cached samples
// themselves lie in the feed, so a state has to stay with one feed.
constexpr int32_t kFramePairs = 2000;
}

AudioFeed::AudioFeed() : cache_(size_t(48048) * 2), work_(size_t(kFramePairs) * 2), step_(size_t(kFramePairs) * 2) {}

int32_t AudioFeed::Wrap(const AudioFeedState& state, int32_t n)
{
    // rangeOut is exclusive. A frame before rangeIn also goes to rangeIn, so stepping backwards
    // out of the range lands on its start, not its end.
    if (n >= state.rangeOut || n < state.rangeIn)
        return state.rangeIn;
    return n;
}

void AudioFeed::Read(AudioFeedState& state, int32_t n, HalAudioReader reader, bool pal, int16_t* out, int32_t count)
{
    const int32_t rate = state.rate;
    int64_t start = SamplesBeforeFrame(uint32_t(n), rate, pal);
    int32_t done = 0;
    // A frame can straddle two seconds: NTSC frame 29 at 48000 starts at pair 46446 and has 1602
    // pairs, so 1554 come from second 0 and 48 from second 1.
    while (done < count) {
        const int32_t block = int32_t(start / rate);
        if (block != state.cacheBlock) {
            // Clearing first turns whatever the callback leaves unwritten into silence. The cache
            // is known by its second alone, so a new source or rate needs cacheBlock reset.
            std::fill(cache_.begin(), cache_.end(), 0);
            reader(state.source, block, cache_.data(), 768, rate);
            state.cacheBlock = block;
        }
        const int32_t offset = int32_t(start - int64_t(block) * rate);
        const int32_t take = std::min(count - done, rate - offset);
        std::memcpy(out + 2 * done, cache_.data() + 2 * offset, size_t(take) * 4);
        done += take;
        start += take;
    }
}

int32_t AudioFeed::Fill(AudioFeedState& state, int32_t r, int32_t n, HalAudioReader reader, bool muted, bool pal,
                        AudioTarget& target)
{
    if (n < 0)
        n = 0;
    // The cache must hold a whole second at this rate; otherwise the target gets no Write and n
    // comes back unstepped.
    if (state.rate <= 0 || size_t(state.rate) * 2 > cache_.size())
        return n;
    int32_t count = SamplesPerFrame(uint32_t(n), state.rate, pal);
    int16_t* pairs = work_.data();
    const bool empty = muted || !state.source || !reader;
    if (empty) {
        std::fill(work_.begin(), work_.begin() + 2 * count, 0);
        n += state.speed < 0 ? -1 : 1;
    } else if (state.speed == 1 || state.speed == -1) {
        Read(state, n, reader, pal, pairs, count);
        if (state.speed < 0) {
            for (int32_t a = 0, b = count - 1; a < b; ++a, --b) {
                std::swap(pairs[2 * a], pairs[2 * b]);
                std::swap(pairs[2 * a + 1], pairs[2 * b + 1]);
            }
            n = std::max(0, n - 1);
        } else {
            ++n;
        }
    } else {
        int32_t e = SamplesPerFrame(uint32_t(n), state.rate, pal);
        Read(state, n, reader, pal, step_.data(), e);
        const int32_t magnitude = std::abs(state.speed);
        for (int32_t k = 0; k < count; ++k) {
            // The phase outlives the call. At speed 2 in PAL at 48000, 960 pairs come from frame n
            // and 960 from n + 1; the phase ends at 1920, which the next call turns into a step to
            // n + 2.
            while (state.speedPhase >= e) {
                state.speedPhase -= e;
                n = state.speed < 0 ? std::max(0, n - 1) : n + 1;
                e = SamplesPerFrame(uint32_t(n), state.rate, pal);
                Read(state, n, reader, pal, step_.data(), e);
            }
            const int32_t at = state.speed > 0 ? state.speedPhase : e - 1 - state.speedPhase;
            pairs[2 * k] = step_[2 * size_t(at)];
            pairs[2 * k + 1] = step_[2 * size_t(at) + 1];
            state.speedPhase += magnitude;
        }
    }
    // 4096 is unity: 2048 turns 1000 into 500, and 8192 turns 20000 into 40000, which is clamped
    // to 32767.
    if (!empty && state.volume != 4096)
        for (int32_t k = 0; k < 2 * count; ++k)
            pairs[k] = int16_t(std::clamp(int32_t(pairs[k]) * state.volume / 4096, -32768, 32767));
    target.Write(r, pairs, count, empty);
    return n;
}

int32_t AudioFeed::Read2(AudioFeedState& state, int32_t n, int32_t step, HalAudioReader2 reader)
{
    int32_t length = 0;
    std::fill(step_.begin(), step_.end(), 0);
    reader(state.source, n * step, 768, state.rate, step_.data(), &length);
    // The callback reports bytes, four to a pair. The clamp keeps a longer answer from being read
    // past the end of step_.
    return std::clamp(length / 4, 0, kFramePairs);
}

int32_t AudioFeed::Fill2(AudioFeedState& state, int32_t r, int32_t n, int32_t step, HalAudioReader2 reader,
                         bool muted, bool pal, AudioTarget& target)
{
    if (n < 0)
        n = 0;
    int32_t count = SamplesPerFrame(uint32_t(n), state.rate, pal);
    int16_t* pairs = work_.data();
    const bool empty = muted || !state.source || !reader;
    if (empty) {
        std::fill(work_.begin(), work_.begin() + 2 * count, 0);
        n += state.speed < 0 ? -1 : 1;
    } else if (state.speed == 1 || state.speed == -1) {
        count = Read2(state, n, step, reader);
        std::memcpy(pairs, step_.data(), size_t(count) * 4);
        if (state.speed < 0) {
            for (int32_t a = 0, b = count - 1; a < b; ++a, --b) {
                std::swap(pairs[2 * a], pairs[2 * b]);
                std::swap(pairs[2 * a + 1], pairs[2 * b + 1]);
            }
            n = std::max(0, n - 1);
        } else {
            ++n;
        }
    } else {
        int32_t e = Read2(state, n, step, reader);
        const int32_t magnitude = std::abs(state.speed);
        for (int32_t k = 0; k < count; ++k) {
            // A position without samples plays as silence; without the test for e > 0 the loop
            // would go on asking for further positions.
            while (e > 0 && state.speedPhase >= e) {
                state.speedPhase -= e;
                n = state.speed < 0 ? std::max(0, n - 1) : n + 1;
                e = Read2(state, n, step, reader);
            }
            const int32_t at = e == 0 ? -1 : state.speed > 0 ? state.speedPhase : e - 1 - state.speedPhase;
            pairs[2 * k] = at < 0 ? int16_t(0) : step_[2 * size_t(at)];
            pairs[2 * k + 1] = at < 0 ? int16_t(0) : step_[2 * size_t(at) + 1];
            state.speedPhase += magnitude;
        }
    }
    if (!empty && state.volume != 4096)
        for (int32_t k = 0; k < 2 * count; ++k)
            pairs[k] = int16_t(std::clamp(int32_t(pairs[k]) * state.volume / 4096, -32768, 32767));
    target.Write(r, pairs, count, empty);
    return n;
}

}  // namespace hal
