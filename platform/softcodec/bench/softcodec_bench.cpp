// Frames per second of the codec's entries against libavcodec's DV coder called directly, on one
// core, so that what the entries add (picture conversion, the frame's control blocks, the copy
// behind the decoder's padding) shows as the difference of the two.
#include "avpointers.h"
#include "pictures.h"

#include <qmcmzdv.h>

#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstring>
#include <memory>

namespace {

using namespace softcodec::test;

const char* kFormatNames[] = {"YUY2", "RGB24", "RGB32"};
const Kind kKinds[] = {Kind::Yuy2, Kind::Rgb24, Kind::Rgb32};

int LinesOf(const benchmark::State& state) { return state.range(0) ? 576 : 480; }

struct Fixture {
  PictureSpec spec;
  BITMAPINFOHEADER header;
  std::vector<uint8_t> picture;
  std::vector<uint8_t> frame;

  Fixture(int lines, Kind kind) : spec{kind, kind == Kind::Yuy2, 720, lines} {
    header = HeaderOf(spec);
    picture = Picture(ColourBars(kind, 720, lines), spec);
    frame.resize(FrameBytesFor(lines));
    const PictureSpec yuy2{Kind::Yuy2, true, 720, lines};
    const BITMAPINFOHEADER h = HeaderOf(yuy2);
    const std::vector<uint8_t> source = Picture(ColourBars(Kind::Yuy2, 720, lines), yuy2);
    SoftCodecEncodeDV(&h, source.data(), frame.data());
  }
};

void Label(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::string(state.range(0) ? "PAL" : "NTSC") + " " + kFormatNames[state.range(1)]);
}

void LayerEncode(benchmark::State& state) {
  Fixture f(LinesOf(state), kKinds[state.range(1)]);
  for (auto _ : state) {
    if (!SoftCodecEncodeDV(&f.header, f.picture.data(), f.frame.data())) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(f.frame.data());
  }
  Label(state);
}

void LayerDecode(benchmark::State& state) {
  Fixture f(LinesOf(state), kKinds[state.range(1)]);
  for (auto _ : state) {
    if (!SoftCodecDecodeDV(f.frame.data(), &f.header, f.picture.data())) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(f.picture.data());
  }
  Label(state);
}

using softcodec::ContextPtr;
using softcodec::FramePtr;
using softcodec::PacketPtr;

// libavcodec with a planar picture that is already in the coder's format, one thread.
void AvcodecEncode(benchmark::State& state) {
  const int lines = LinesOf(state);
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
  ContextPtr ctx(avcodec_alloc_context3(codec));
  ctx->width = 720;
  ctx->height = lines;
  ctx->pix_fmt = lines == 576 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
  ctx->time_base = lines == 576 ? AVRational{1, 25} : AVRational{1001, 30000};
  ctx->flags |= AV_CODEC_FLAG_INTERLACED_DCT;  // as the layer codes
  ctx->thread_count = 1;
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return state.SkipWithError("open failed");
  FramePtr picture(av_frame_alloc());
  picture->format = ctx->pix_fmt;
  picture->width = 720;
  picture->height = lines;
  av_frame_get_buffer(picture.get(), 0);
  // The same bars the layer encodes; their chroma is even over every chroma sample's pixels.
  const Image bars = ColourBars(Kind::Yuy2, 720, lines);
  const int xShift = lines == 576 ? 1 : 2, yShift = lines == 576 ? 1 : 0;
  for (int y = 0; y < lines; ++y)
    for (int x = 0; x < 720; ++x) {
      const uint8_t* p = bars.At(x, y);
      picture->data[0][y * picture->linesize[0] + x] = p[0];
      picture->data[1][(y >> yShift) * picture->linesize[1] + (x >> xShift)] = p[1];
      picture->data[2][(y >> yShift) * picture->linesize[2] + (x >> xShift)] = p[2];
    }
  PacketPtr packet(av_packet_alloc());
  for (auto _ : state) {
    if (avcodec_send_frame(ctx.get(), picture.get()) < 0 || avcodec_receive_packet(ctx.get(), packet.get()) < 0)
      return state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(packet->data);
    av_packet_unref(packet.get());
  }
  Label(state);
}

void AvcodecDecode(benchmark::State& state) {
  Fixture f(LinesOf(state), Kind::Yuy2);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
  ContextPtr ctx(avcodec_alloc_context3(codec));
  ctx->thread_count = 1;
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return state.SkipWithError("open failed");
  std::vector<uint8_t> input(f.frame);
  input.resize(input.size() + AV_INPUT_BUFFER_PADDING_SIZE);
  PacketPtr packet(av_packet_alloc());
  FramePtr decoded(av_frame_alloc());
  for (auto _ : state) {
    packet->data = input.data();
    packet->size = int(f.frame.size());
    if (avcodec_send_packet(ctx.get(), packet.get()) < 0 || avcodec_receive_frame(ctx.get(), decoded.get()) < 0)
      return state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(decoded->data[0]);
    av_frame_unref(decoded.get());
  }
  packet->data = nullptr;
  packet->size = 0;
  Label(state);
}

// {PAL, format}: PAL 0/1, format 0 YUY2, 1 RGB24, 2 RGB32. libavcodec runs on its own format.
void LayerArgs(benchmark::internal::Benchmark* b) {
  for (int pal : {1, 0})
    for (int format : {0, 1, 2}) b->Args({pal, format});
}
void AvcodecArgs(benchmark::internal::Benchmark* b) {
  for (int pal : {1, 0}) b->Args({pal, 0});
}

BENCHMARK(AvcodecEncode)->Apply(AvcodecArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(LayerEncode)->Apply(LayerArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(AvcodecDecode)->Apply(AvcodecArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(LayerDecode)->Apply(LayerArgs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // One core: the figures are per core, and a core of its own keeps them steady.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof(one), &one);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
