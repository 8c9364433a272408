/*
 * Builds DV frames and takes them apart again, so that tests can compare them with what FFmpeg
 * finds in them. Demuxing and decoding run in the process on frames held in memory, while making a
 * clip and probing the aspect ratio start the ffmpeg and ffprobe programs and pass data through
 * files with fixed names in the caller's folder. Failures come back as empty results and not as
 * errors, so a caller has to check for emptiness before using the content.
 */
#include "dvoracle.h"

#include <qmcmzdv.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace dvaudiotest {

Bytes BlankFrame(bool pal, uint8_t luma)
{
    const int lines = pal ? 576 : 480;
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = 720;
    // A negative height marks the rows as stored top-down.
    header.biHeight = -lines;
    header.biPlanes = 1;
    header.biBitCount = 16;
    header.biCompression = 0x32595559;  // "YUY2"
    std::vector<uint8_t> picture(size_t(720) * size_t(lines) * 2);
    // YUY2 alternates a luma byte with a chroma byte; chroma 128 is neutral, which makes the
    // picture grey at any luma.
    for (size_t i = 0; i < picture.size(); i += 2) {
        picture[i] = luma;
        picture[i + 1] = 128;
    }
    // A DV frame has a fixed size: 12 sequences of 150 blocks of 80 bytes for PAL (144000), 10
    // sequences for NTSC (120000).
    Bytes frame(pal ? 144000 : 120000);
    if (!SoftCodecEncodeDV(&header, picture.data(), frame.data()))
        frame.clear();
    return frame;
}

namespace {

// Lets libavformat read a byte vector as if it were a file. It keeps only a pointer, so the vector
// must outlive the demuxing.
struct MemoryReader
{
    const Bytes* data;
    size_t at = 0;
    static int Read(void* opaque, uint8_t* buffer, int size)
    {
        auto* r = static_cast<MemoryReader*>(opaque);
        // The last read is cut to what is left; once nothing is left, the end has to be reported
        // as AVERROR_EOF, not as 0 bytes.
        const size_t n = std::min(size_t(size), r->data->size() - r->at);
        if (n == 0)
            return AVERROR_EOF;
        std::memcpy(buffer, r->data->data() + r->at, n);
        r->at += n;
        return int(n);
    }
};

std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer;
        while (fgets(buffer.data(), int(buffer.size()), p))
            out += buffer.data();
        pclose(p);
    }
    // The programs end their output with a newline, which would spoil a comparison with a plain
    // "4:3".
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

Bytes ReadAll(const std::string& path)
{
    // A file that cannot be opened yields an empty vector.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<DemuxedStream> DemuxDvAudio(const Bytes& frames)
{
    std::vector<DemuxedStream> streams;
    MemoryReader reader{&frames};
    AVFormatContext* context = avformat_alloc_context();
    auto* buffer = static_cast<uint8_t*>(av_malloc(1 << 16));
    AVIOContext* pb = avio_alloc_context(buffer, 1 << 16, 0, &reader, &MemoryReader::Read, nullptr, nullptr);
    context->pb = pb;
    if (avformat_open_input(&context, nullptr, av_find_input_format("dv"), nullptr) == 0) {
        std::vector<int> indexOf(context->nb_streams, -1);
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(context, packet) >= 0) {
            const AVStream* stream = context->streams[packet->stream_index];
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                // The demuxer can add streams while packets are being read, so the table grows
                // when a packet's index lies beyond the count seen at opening.
                if (size_t(packet->stream_index) >= indexOf.size())
                    indexOf.resize(size_t(packet->stream_index) + 1, -1);
                int& index = indexOf[size_t(packet->stream_index)];
                // Results are numbered by the first packet of each audio stream: with video as
                // stream 0 and audio as stream 1, indexOf[1] becomes 0.
                if (index < 0) {
                    index = int(streams.size());
                    streams.emplace_back();
                }
                DemuxedStream& s = streams[size_t(index)];
                s.rate = stream->codecpar->sample_rate;
                const auto* p = reinterpret_cast<const int16_t*>(packet->data);
                // Sizes are in bytes of 16-bit stereo: a packet of 7680 bytes adds 3840 samples
                // and counts as 1920 pairs.
                s.samples.insert(s.samples.end(), p, p + packet->size / 2);
                s.packetPairs.push_back(packet->size / 4);
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        avformat_close_input(&context);
    } else {
        // After a failed open the library has already freed the context and set the pointer to
        // null, so this call does nothing then.
        avformat_free_context(context);
    }
    // Closing the input leaves a caller-supplied I/O context alone. Its buffer is freed through pb
    // because the library may have replaced the one allocated above.
    av_freep(&pb->buffer);
    avio_context_free(&pb);
    return streams;
}

Bytes FfmpegMakeDv(const std::string& folder, bool pal, const std::string& audio, double seconds)
{
    const std::string out = folder + "/made.dv";
    // Without this, a run that fails before writing would hand back the clip of an earlier call.
    std::remove(out.c_str());
    // The DV encoder accepts only matching sets of size, rate and pixel format: 576 lines at 25
    // frames with 4:2:0, or 480 lines at 30000/1001 with 4:1:1.
    const std::string video = pal ? "testsrc=size=720x576:rate=25" : "testsrc=size=720x480:rate=30000/1001";
    const std::string command = "ffmpeg -v error -y -f lavfi -i " + video + " -f lavfi -i " + audio + " -t " +
                                std::to_string(seconds) + " -ac 2 -pix_fmt " + (pal ? "yuv420p" : "yuv411p") +
                                " -c:v dvvideo -c:a pcm_s16le -f dv " + out + " 2>&1";
    Run(command);
    return ReadAll(out);
}

Luma DecodeLuma(const Bytes& frame)
{
    Luma out;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // With several threads the decoder may hold frames back; with one, a single packet gives its
    // picture at once.
    context->thread_count = 1;
    if (avcodec_open2(context, codec, nullptr) == 0) {
        AVPacket* packet = av_packet_alloc();
        // The decoder may read past the end of the packet, so zeroed padding follows the data,
        // while packet->size counts the frame alone.
        std::vector<uint8_t> padded(frame.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        std::copy(frame.begin(), frame.end(), padded.begin());
        packet->data = padded.data();
        packet->size = int(frame.size());
        AVFrame* picture = av_frame_alloc();
        if (avcodec_send_packet(context, packet) == 0 && avcodec_receive_frame(context, picture) == 0) {
            out.width = picture->width;
            out.height = picture->height;
            out.y.resize(size_t(out.width) * size_t(out.height));
            // Rows are copied one by one because linesize can be larger than the width; the result
            // has no gaps between rows.
            for (int line = 0; line < out.height; ++line)
                std::memcpy(out.y.data() + size_t(line) * size_t(out.width),
                            picture->data[0] + line * picture->linesize[0], size_t(out.width));
        }
        av_frame_free(&picture);
        av_packet_free(&packet);
    }
    avcodec_free_context(&context);
    return out;
}

std::string ProbeAspect(const std::string& folder, const Bytes& frames)
{
    const std::string path = folder + "/probe.dv";
    {
        // The inner scope closes the file, and so flushes it, before ffprobe opens it.
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(frames.data()), std::streamsize(frames.size()));
    }
    return Run("ffprobe -v error -select_streams v:0 -show_entries stream=display_aspect_ratio -of csv=p=0 " +
               path);
}

}  // namespace dvaudiotest
