#include "hostproject.h"

#include <hal/dvaudio.h>
#include <win32x/paths.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <fstream>
#include <sstream>

namespace testhost {

std::vector<int16_t> ReadSoundWithFfmpeg(const std::string& path)
{
    std::vector<int16_t> out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return out;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const int stream = avformat_find_stream_info(format, nullptr) >= 0
                           ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
                           : -1;
    if (stream >= 0) {
        const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
        if (codec && (avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0 ||
                      avcodec_open2(codec, decoder, nullptr) < 0))
            avcodec_free_context(&codec);
    }
    auto take = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            if (frame->format == AV_SAMPLE_FMT_S16 && frame->ch_layout.nb_channels == 2) {
                const auto* p = reinterpret_cast<const int16_t*>(frame->data[0]);
                out.insert(out.end(), p, p + size_t(frame->nb_samples) * 2);
            }
            av_frame_unref(frame);
        }
    };
    while (codec && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(codec, packet) == 0)
            take();
        av_packet_unref(packet);
    }
    if (codec && avcodec_send_packet(codec, nullptr) == 0)
        take();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return out;
}

HostProject::~HostProject()
{
    for (Span& s : spans_)
        if (s.filter)
            host_.memory.disposeHandle(s.filter->keyframe.data);
}

bool HostProject::Load(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, clip;
        Span span;
        if (!(words >> kind) || kind[0] == '#')
            continue;
        if (!(words >> clip >> span.first >> span.last) || span.first < 0 || span.last < span.first)
            return false;
        if (kind == "clip") {
            span.clip = ClipCut(clip, span.first, span.last);
        } else if (kind == "filter") {
            int32_t gain = 0, offset = 0;
            if (!(words >> gain >> offset))
                return false;
            span.filter = FilterCut(host_, clip, span.first, span.last, gain, offset);
        } else {
            return false;
        }
        std::string file;
        DWORD error = 0;
        if (!win32::detail::ToLinuxPath(clip, file, error))
            return false;
        span.sound = ReadSoundWithFfmpeg(file);
        if (span.sound.empty())
            return false;
        spans_.push_back(std::move(span));
    }
    return !spans_.empty();
}

void HostProject::InsertInto(RtCutList& list) const
{
    for (const Span& s : spans_)
        list.InsertSegment(s.clip ? &s.clip->cut : &s.filter->cut);
}

std::pair<int16_t, int16_t> HostProject::Sample(int64_t n) const
{
    for (const Span& s : spans_) {
        const int64_t begin = hal::SamplesBeforeFrame(uint32_t(s.first), 48000, false);
        const int64_t end = hal::SamplesBeforeFrame(uint32_t(s.last + 1), 48000, false);
        if (n < begin || n >= end)
            continue;
        const size_t at = size_t(n - begin) * 2;
        if (at + 1 < s.sound.size())
            return {s.sound[at], s.sound[at + 1]};
    }
    return {0, 0};
}

int32_t CALLBACK HostProject::ReadSecond(void* source, int32_t second, int16_t* buffer, int32_t, int32_t rate)
{
    const HostProject* project = static_cast<const HostProject*>(source);
    for (int32_t k = 0; k < rate; ++k) {
        const auto [left, right] = project->Sample(int64_t(second) * rate + k);
        buffer[2 * k] = left;
        buffer[2 * k + 1] = right;
    }
    return 1;
}

}  // namespace testhost
