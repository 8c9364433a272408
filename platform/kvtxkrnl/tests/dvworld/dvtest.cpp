/*
 * Drives a simulated board and its world for the DV tests, and reads DV frames back through FFmpeg
 * as a second opinion on their contents. Build comes first, since the other fixture helpers work
 * on the board it creates. Settings, commands and requests then go through registers and the
 * common buffer, and the board takes them up as frames are stepped, so a test steps before it
 * looks for the effect. The FFmpeg functions keep nothing between calls: they copy pictures and
 * samples into plain vectors, which the comparison functions check against dvworld's values.
 */
#include "dvtest.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstring>

namespace dvtest {

using namespace boardsim;
using namespace boardsim::saa7146;

void WorldTest::Build(const std::string& boardIni, VideoStandard standard)
{
    BoardSettings settings;
    settings.standard = standard;
    pal = standard == VideoStandard::Pal;
    // A test may build several times. The old world was made on the old board, so it has to go
    // before the next line destroys that board.
    world.reset();
    board = std::make_unique<Board>(settings);
    boardtest::Configure(*board);
    board->WriteRegister(kIer, kStatusRpsI0);
    std::vector<std::string> errors;
    const dvworld::WorldSettings world_settings =
        dvworld::ReadWorldSettings(win32::detail::IniFile::Parse(boardIni), &errors);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    world = std::make_unique<dvworld::World>(*board, root.path(), world_settings);
    // The library unmutes the audio when it brings the board up.
    SetBoardRegister(0x100A, 0x2000);
}

// The buffer address belongs to the present board, so a program's target has to be asked for again
// after each Build.
boardtest::ProgramTarget WorldTest::Target() const { return {board->CommonBufferPhysical(), pal, 0x201}; }

void WorldTest::SetBoardRegister(uint16_t address, uint16_t value)
{
    // Writing only the board register would not last for these two: the running program would
    // forward the stale copy over it.
    if (address == 0x1004) {
        SetWord(0xC0A0, value);
        board->WriteRegister(0x28, value);
    } else if (address == 0x100A) {
        SetWord(0xC0A4, value);
        board->WriteRegister(0x24, value);
    }
    ASSERT_TRUE(boardtest::DebiWriteIO(*board, address, value, 2));
}

uint16_t WorldTest::BoardRegister(uint16_t address)
{
    uint32_t value = 0;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(boardtest::DebiReadIO(*board, address, value, 2));
    return uint16_t(value);
}

void WorldTest::SetRoute(Route route)
{
    // Both masks clear the bits of every route before the new ones go in, so routes can follow one
    // another in any order. From 0x2000 in 0x100A, Dv2 gives 0x2004 and a later Dv1 gives 0x2000
    // again.
    uint16_t control = uint16_t(Word(0xC0A0) & 0x8F3A);
    uint16_t serial = uint16_t(Word(0xC0A4) & ~0x000Du);
    switch (route) {
    case Route::Analog2:
        serial |= 1;
        break;
    case Route::Analog1:
        break;
    case Route::Dv2:
        // The two DV routes share their 0x1004 bits and differ only in this bit of 0x100A.
        serial |= 4;
        [[fallthrough]];
    case Route::Dv1:
        control |= 0x0005;
        break;
    case Route::Playback:
        control |= 0x0045;
        break;
    case Route::Encoder:
        control |= 0x3080;
        break;
    case Route::Decoder:
        control |= 0x2045;
        break;
    }
    SetBoardRegister(0x1004, control);
    SetBoardRegister(0x100A, serial);
}

void WorldTest::SetAudioClass(uint8_t audioClass, uint8_t format)
{
    ASSERT_TRUE(boardtest::DebiWriteIO(*board, 0x241, format, 1));
    ASSERT_TRUE(boardtest::DebiWriteIO(*board, 0x243, uint8_t(audioClass | 0xF0), 1));
    Frames(2);
    // Only the low three bits are compared, so audioClass must be at most 7.
    ASSERT_EQ(ControllerByte(0x243) & 7, audioClass);
}

uint8_t WorldTest::ControllerByte(uint16_t address)
{
    uint32_t value = 0;
    EXPECT_TRUE(boardtest::DebiReadIO(*board, address, value, 1));
    return uint8_t(value);
}

void WorldTest::Start(const std::vector<uint32_t>& program, bool run)
{
    boardtest::StartProgram(*board, program);
    if (run)
        boardtest::Signals(*board, boardtest::SignalBit(3), boardtest::SignalBit(4));
}

void WorldTest::SendDeckCommand(uint8_t opcode, uint8_t operand)
{
    // The second byte counts the AV/C bytes after it, four here. It reads 0 once the block is
    // taken; a command sent before then overwrites the one still waiting.
    const uint8_t bytes[6] = {0xBF, 0x04, 0x00, 0x20, opcode, operand};
    std::memcpy(boardtest::At(*board, 0xC0E0), bytes, sizeof bytes);
}

// The request word is set to 1 and falls to 0 when the answer is in place. At least one frame
// passes, so a playing tape may move on meanwhile. A timecode of 10:20:30:04 comes back as
// 0x10203004; a timeout records a failure and returns zeros.
std::pair<uint32_t, uint32_t> WorldTest::RequestTimecode(unsigned maxFrames)
{
    SetWord(0xC0D0, 1);
    for (unsigned i = 0; i < maxFrames; ++i) {
        Frames(1);
        if (Word(0xC0D0) == 0)
            return {Word(0xC0D4), Word(0xC0D8)};
    }
    ADD_FAILURE() << "the timecode request was not served";
    return {0, 0};
}

uint8_t Decoded::U(int x, int line) const
{
    return u[size_t(line * chromaHeight / height) * size_t(chromaWidth) + size_t(x * chromaWidth / width)];
}

uint8_t Decoded::V(int x, int line) const
{
    return v[size_t(line * chromaHeight / height) * size_t(chromaWidth) + size_t(x * chromaWidth / width)];
}

std::optional<Decoded> FfmpegDecode(const uint8_t* frame, size_t bytes)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    std::optional<Decoded> out;
    if (avcodec_open2(context, codec, nullptr) == 0) {
        AVPacket* packet = av_packet_alloc();
        AVFrame* picture = av_frame_alloc();
        // The packet gets its own buffer because FFmpeg's decoders may read past the data and need
        // the padding this call adds.
        av_new_packet(packet, int(bytes));
        std::memcpy(packet->data, frame, bytes);
        if (avcodec_send_packet(context, packet) == 0 && avcodec_receive_frame(context, picture) == 0) {
            Decoded d;
            d.width = picture->width;
            d.height = picture->height;
            int sx = 0, sy = 0;
            av_pix_fmt_get_chroma_sub_sample(AVPixelFormat(picture->format), &sx, &sy);
            // The shifts follow the pixel format: 4:2:0 halves both dimensions, while 4:1:1
            // quarters the width and keeps the height.
            d.chromaWidth = d.width >> sx;
            d.chromaHeight = d.height >> sy;
            auto copy = [](std::vector<uint8_t>& to, const AVFrame* f, int plane, int w, int h) {
                to.resize(size_t(w) * size_t(h));
                // FFmpeg's rows may be padded to linesize; copying row by row packs them, as Y, U
                // and V index without a stride.
                for (int row = 0; row < h; ++row)
                    std::memcpy(to.data() + size_t(row) * size_t(w), f->data[plane] + row * f->linesize[plane], size_t(w));
            };
            copy(d.y, picture, 0, d.width, d.height);
            copy(d.u, picture, 1, d.chromaWidth, d.chromaHeight);
            copy(d.v, picture, 2, d.chromaWidth, d.chromaHeight);
            out = std::move(d);
        }
        av_frame_free(&picture);
        av_packet_free(&packet);
    }
    avcodec_free_context(&context);
    return out;
}

namespace {

struct Reader
{
    const std::vector<uint8_t>* data;
    size_t at = 0;
    static int Read(void* opaque, uint8_t* buffer, int size)
    {
        auto* r = static_cast<Reader*>(opaque);
        const size_t n = std::min(size_t(size), r->data->size() - r->at);
        // The end has to be reported as AVERROR_EOF; a read callback must not return 0 for it.
        if (n == 0)
            return AVERROR_EOF;
        std::memcpy(buffer, r->data->data() + r->at, n);
        r->at += n;
        return int(n);
    }
};

}  // namespace

DemuxedAudio FfmpegDemuxAudio(const std::vector<uint8_t>& frames)
{
    DemuxedAudio out;
    Reader reader{&frames};
    AVFormatContext* context = avformat_alloc_context();
    auto* buffer = static_cast<uint8_t*>(av_malloc(1 << 16));
    context->pb = avio_alloc_context(buffer, 1 << 16, 0, &reader, &Reader::Read, nullptr, nullptr);
    if (avformat_open_input(&context, nullptr, av_find_input_format("dv"), nullptr) == 0) {
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(context, packet) >= 0) {
            const AVStream* stream = context->streams[packet->stream_index];
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && packet->stream_index ==
                av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)) {
                out.rate = stream->codecpar->sample_rate;
                const auto* s = reinterpret_cast<const int16_t*>(packet->data);
                // The size is in bytes and a sample takes two, so 7680 bytes append 3840 values,
                // 1920 for each channel.
                out.samples.insert(out.samples.end(), s, s + packet->size / 2);
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        // Closing the input frees the context but leaves a caller's own I/O context alone, so its
        // pointer is saved first.
        AVIOContext* pb = context->pb;
        avformat_close_input(&context);
        // FFmpeg may have replaced the buffer since it was allocated, so it is freed through pb
        // and not through the local pointer.
        av_freep(&pb->buffer);
        avio_context_free(&pb);
    } else {
        av_freep(&context->pb->buffer);
        avio_context_free(&context->pb);
        avformat_free_context(context);
    }
    return out;
}

::testing::AssertionResult ShowsBars(const Decoded& picture, Standard standard, int tolerance)
{
    const int line = dvworld::BarLines(standard) / 2;
    for (int i = 0; i < 8; ++i) {
        // The middle of each bar is sampled, away from the edges, where compression smears
        // neighbouring colours.
        const int x = i * dvworld::kBarWidth + dvworld::kBarWidth / 2;
        const dvworld::Yuv want = dvworld::BarColours()[size_t(i)];
        const int got[3] = {picture.Y(x, line), picture.U(x, line), picture.V(x, line)};
        const int wanted[3] = {want.y, want.u, want.v};
        for (int c = 0; c < 3; ++c)
            if (std::abs(got[c] - wanted[c]) > tolerance)
                return ::testing::AssertionFailure() << "bar " << i << " reads Y U V " << got[0] << " " << got[1] << " "
                                                     << got[2] << ", not " << wanted[0] << " " << wanted[1] << " "
                                                     << wanted[2];
    }
    return ::testing::AssertionSuccess();
}

double LumaPsnr(const dvworld::Yuy2Picture& a, const Decoded& b)
{
    double error = 0;
    // The loops run over a's size, so b must be at least as large; Y does not check its range.
    for (int line = 0; line < a.lines; ++line)
        for (int x = 0; x < a.width; ++x) {
            const double d = double(a.Pixel(x, line)[0]) - double(b.Y(x, line));
            error += d * d;
        }
    error /= double(a.lines) * a.width;
    // Identical pictures would divide by zero and get 99 instead. A constant difference of 5 gives
    // a mean square of 25, about 34.2 dB.
    return error == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / error);
}

}  // namespace dvtest
