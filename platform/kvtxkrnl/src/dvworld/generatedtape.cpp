// The generated tape. Each frame is the codec's picture of the bars with the audio, subcode and
// VAUX recording packs of FFmpeg's DV muxer. The muxer numbers its frames itself (timecode,
// 525/60 sample cycles, recording time), so a run of it starts at a whole second of the tape
// and goes forward; a frame before the run or far after it starts a new run. Frames the run
// passes on the way carry a stand-in picture: only their audio and packs matter.
#include <dvworld/dvaudio.h>
#include <dvworld/pictures.h>
#include <dvworld/tape.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <deque>
#include <mutex>
#include <cstring>
#include <ctime>
#include <numbers>
#include <vector>

namespace dvworld {

namespace dv = softcodec::dv;

namespace {

// A second of a tone at a rate: the tone repeats after it exactly.
struct ToneTable
{
    int rate, hz;
    std::vector<int16_t> samples;
};

const std::vector<int16_t>& ToneSecond(int rate, int hz)
{
    static std::mutex lock;
    static std::deque<ToneTable> tables;
    std::lock_guard guard(lock);
    for (const ToneTable& t : tables)
        if (t.rate == rate && t.hz == hz)
            return t.samples;
    ToneTable& t = tables.emplace_back(ToneTable{rate, hz, std::vector<int16_t>(size_t(rate))});
    for (int i = 0; i < rate; ++i) {
        // The phase over whole periods of the rate, so that every second is the same.
        const int64_t phase = (int64_t(i) * hz) % rate;
        t.samples[size_t(i)] = int16_t(std::lround(kToneAmplitude * std::sin(2 * std::numbers::pi * double(phase) / rate)));
    }
    return t.samples;
}

}  // namespace

int16_t ToneSample(int channel, int64_t index, int rate)
{
    // Every frame asks for a frame's worth of samples of both tones, even on an idle board: the
    // table of each channel's last tone is kept by the thread, so that only a new rate takes the
    // tables' lock.
    struct Last
    {
        int rate = 0;
        const std::vector<int16_t>* second = nullptr;
    };
    thread_local Last last[2];
    Last& l = last[channel == 0 ? 0 : 1];
    if (!l.second || l.rate != rate)
        l = {rate, &ToneSecond(rate, channel == 0 ? kToneLeftHz : kToneRightHz)};
    const std::vector<int16_t>& second = *l.second;
    int64_t i = index % rate;
    if (i < 0)
        i += rate;
    return second[size_t(i)];
}

namespace {

// When the recording date of a generated tape's first frame was.
constexpr std::time_t kRecordedAt = 978307200;  // 2001-01-01 00:00:00 UTC

// Copies the video blocks of one frame into another.
void CopyVideoBlocks(const uint8_t* from, uint8_t* to, Standard standard)
{
    for (int s = 0; s < Sequences(standard); ++s)
        for (int g = 0; g < dv::kAudioBlocks; ++g) {
            const size_t first = dv::BlockOffset(s, dv::Section::Video, g * 15);
            std::memcpy(to + first, from + first, 15 * dv::kBlockBytes);
        }
}

class Muxer
{
public:
    Muxer(const GeneratedTapeSettings& settings, int64_t first) : settings_(settings), next_(first) {}
    ~Muxer()
    {
        if (context_) {
            if (context_->pb) {
                av_freep(&context_->pb->buffer);
                avio_context_free(&context_->pb);
            }
            avformat_free_context(context_);
        }
    }
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    bool Open()
    {
        const bool pal = settings_.standard == Standard::Pal;
        if (avformat_alloc_output_context2(&context_, nullptr, "dv", nullptr) < 0 || !context_)
            return false;
        AVStream* video = avformat_new_stream(context_, nullptr);
        AVStream* audio = avformat_new_stream(context_, nullptr);
        if (!video || !audio)
            return false;
        video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        video->codecpar->codec_id = AV_CODEC_ID_DVVIDEO;
        video->codecpar->width = 720;
        video->codecpar->height = softcodec::dv::Lines(settings_.standard);
        video->codecpar->format = pal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
        video->time_base = pal ? AVRational{1, 25} : AVRational{1001, 30000};
        video->avg_frame_rate = pal ? AVRational{25, 1} : AVRational{30000, 1001};
        audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        audio->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
        audio->codecpar->sample_rate = settings_.audioRate;
        av_channel_layout_default(&audio->codecpar->ch_layout, 2);
        audio->time_base = AVRational{1, settings_.audioRate};

        Timecode tc = TimecodeOfFrame(FrameOfTimecode(settings_.start, settings_.standard) + next_,
                                      settings_.standard, settings_.dropFrame);
        av_dict_set(&context_->metadata, "timecode", FormatTimecode(tc).c_str(), 0);
        const std::time_t when = kRecordedAt + std::time_t(next_ / FramesPerSecond(settings_.standard));
        std::tm tm{};
        gmtime_r(&when, &tm);
        char stamp[40];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S.000000Z", &tm);
        av_dict_set(&context_->metadata, "creation_time", stamp, 0);

        constexpr int kBuffer = 1 << 16;
        auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
        if (!buffer)
            return false;
        context_->pb = avio_alloc_context(buffer, kBuffer, 1, this, nullptr, &Muxer::Take, nullptr);
        if (!context_->pb) {
            av_free(buffer);
            return false;
        }
        return avformat_write_header(context_, nullptr) >= 0;
    }

    int64_t Next() const { return next_; }

    // Muxes the next frame with the video of `video` and returns it in `frame`.
    bool Step(const uint8_t* video, uint8_t* frame)
    {
        const Standard standard = settings_.standard;
        const int rate = settings_.audioRate;
        const int samples = SamplesInFrame(standard, rate, next_);
        const int64_t first = SamplesBeforeFrame(standard, rate, next_);
        AVPacket* packet = av_packet_alloc();
        if (!packet)
            return false;
        bool ok = av_new_packet(packet, samples * 4) >= 0;
        if (ok) {
            auto* pcm = reinterpret_cast<int16_t*>(packet->data);
            for (int i = 0; i < samples; ++i) {
                pcm[2 * i] = ToneSample(0, first + i, rate);
                pcm[2 * i + 1] = ToneSample(1, first + i, rate);
            }
            packet->stream_index = 1;
            packet->pts = packet->dts = first;
            packet->duration = samples;
            ok = av_write_frame(context_, packet) >= 0;
        }
        av_packet_unref(packet);
        if (ok) {
            ok = av_new_packet(packet, int(FrameBytes(standard))) >= 0;
            if (ok) {
                std::memcpy(packet->data, video, FrameBytes(standard));
                packet->stream_index = 0;
                packet->pts = packet->dts = next_;
                packet->duration = 1;
                out_.clear();
                ok = av_write_frame(context_, packet) >= 0;
                avio_flush(context_->pb);
                ok = ok && out_.size() == FrameBytes(standard);
                if (ok)
                    std::memcpy(frame, out_.data(), out_.size());
            }
        }
        av_packet_free(&packet);
        ++next_;
        return ok;
    }

private:
    static int Take(void* opaque, uint8_t* data, int size)
    {
        auto* self = static_cast<Muxer*>(opaque);
        self->out_.insert(self->out_.end(), data, data + size);
        return size;
    }

    GeneratedTapeSettings settings_;
    int64_t next_;
    AVFormatContext* context_ = nullptr;
    std::vector<uint8_t> out_;
};

class GeneratedTape final : public TapeSource
{
public:
    explicit GeneratedTape(const GeneratedTapeSettings& settings)
        : settings_(settings), picture_(settings.standard), standIn_(FrameBytes(settings.standard))
    {
        if (settings_.standard == Standard::Pal)
            settings_.dropFrame = false;
        settings_.start.dropFrame = settings_.dropFrame;
        // The stand-in for frames whose picture nobody looks at: black.
        DrawBlack(picture_);
        EncodePicture(picture_, standIn_.data());
        // The muxer makes no 525/60 frames at 32 kHz.
        ownPacking_ = settings_.standard == Standard::Ntsc && settings_.audioRate != 48000;
    }

    Standard standard() const override { return settings_.standard; }
    int64_t Frames() const override { return settings_.frames; }
    std::string Describe() const override
    {
        return std::string("generated tape, ") + (settings_.standard == Standard::Pal ? "PAL" : "NTSC") + ", " +
               std::to_string(settings_.audioRate) + " Hz, from " + FormatTimecode(settings_.start) + ", " +
               std::to_string(settings_.frames) + " frames";
    }

    bool ReadControl(int64_t position, uint8_t* frame) override
    {
        if (position < 0 || position >= settings_.frames)
            return false;
        // Frames are asked for twice (for their packs, then with their picture), and a deck
        // playing backwards asks for those a run of the muxer passed on its way.
        const size_t bytes = FrameBytes(settings_.standard);
        for (const auto& [at, kept] : made_)
            if (at == position) {
                std::memcpy(frame, kept.data(), bytes);
                return true;
            }
        return MakeControl(position, frame);
    }

    void Keep(int64_t position, const uint8_t* frame)
    {
        made_.emplace_back(position, std::vector<uint8_t>(frame, frame + FrameBytes(settings_.standard)));
        if (made_.size() > kKept)
            made_.pop_front();
    }

    bool MakeControl(int64_t position, uint8_t* frame)
    {
        if (ownPacking_) {
            if (!OwnControl(position, frame))
                return false;
            Keep(position, frame);
            return true;
        }
        const int fps = FramesPerSecond(settings_.standard);
        // A run goes on when the frame lies ahead of it within a second; else a new one starts.
        if (!muxer_ || position < muxer_->Next() || position > muxer_->Next() + fps) {
            muxer_ = std::make_unique<Muxer>(settings_, position - position % fps);
            if (!muxer_->Open()) {
                muxer_.reset();
                return false;
            }
        }
        while (muxer_->Next() <= position) {
            const int64_t at = muxer_->Next();
            if (!muxer_->Step(standIn_.data(), frame)) {
                muxer_.reset();
                return false;
            }
            Keep(at, frame);
        }
        return true;
    }

    bool ReadFrame(int64_t position, uint8_t* frame) override
    {
        if (!ReadControl(position, frame))
            return false;
        DrawTapePicture(picture_, position, TimecodeOf(position));
        std::vector<uint8_t>& coded = scratch_;
        coded.resize(FrameBytes(settings_.standard));
        if (!EncodePicture(picture_, coded.data()))
            return false;
        CopyVideoBlocks(coded.data(), frame, settings_.standard);
        return true;
    }

    std::optional<Timecode> TimecodeAt(int64_t position) override
    {
        if (position < 0 || position >= settings_.frames)
            return std::nullopt;
        return TimecodeOf(position);
    }

private:
    Timecode TimecodeOf(int64_t position) const
    {
        return TimecodeOfFrame(FrameOfTimecode(settings_.start, settings_.standard) + position, settings_.standard,
                               settings_.dropFrame);
    }

    bool OwnControl(int64_t position, uint8_t* frame)
    {
        const Standard standard = settings_.standard;
        std::memcpy(frame, standIn_.data(), FrameBytes(standard));
        dv::WriteSubcode(frame, standard, TimecodeOf(position));
        const int rate = settings_.audioRate;
        const int samples = SamplesInFrame(standard, rate, position);
        const int64_t first = SamplesBeforeFrame(standard, rate, position);
        std::vector<int16_t> pcm(size_t(samples) * 2);
        for (int i = 0; i < samples; ++i) {
            pcm[2 * size_t(i)] = ToneSample(0, first + i, rate);
            pcm[2 * size_t(i) + 1] = ToneSample(1, first + i, rate);
        }
        PackAudio(frame, standard, AudioFormat{rate, false}, samples, pcm);
        return true;
    }

    GeneratedTapeSettings settings_;
    Yuy2Picture picture_;
    std::vector<uint8_t> standIn_;
    std::vector<uint8_t> scratch_;
    std::unique_ptr<Muxer> muxer_;
    bool ownPacking_ = false;
    // The frames made last, a second and a bit of them.
    static constexpr size_t kKept = 32;
    std::deque<std::pair<int64_t, std::vector<uint8_t>>> made_;
};

}  // namespace

std::unique_ptr<TapeSource> MakeGeneratedTape(const GeneratedTapeSettings& settings)
{
    return std::make_unique<GeneratedTape>(settings);
}

}  // namespace dvworld
