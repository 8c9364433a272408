// Frames per second of the codec's entries against libavcodec's DV coder called directly, on one
// core, so that what the entries add (picture conversion, the frame's control blocks, the copy
// behind the decoder's padding) shows as the difference of the two. The picture is colour bars:
// cheap to code, so the entries' share is as large as it gets.
//
// The Paired benchmarks time both ways in turn within each iteration, so that a machine shared
// with other work slows both alike; their "overhead_pct" counter is the figure to read.
#include "avpointers.h"
#include "pictures.h"

#include <qmcmzdv.h>

#include <benchmark/benchmark.h>
#include <sched.h>

#include <chrono>
#include <cstring>

namespace {

using namespace softcodec::test;
using softcodec::ContextPtr;
using softcodec::FramePtr;
using softcodec::PacketPtr;

const char* kFormatNames[] = {"YUY2", "RGB24", "RGB32"};
const Kind kKinds[] = {Kind::Yuy2, Kind::Rgb24, Kind::Rgb32};

int LinesOf(const benchmark::State& state) { return state.range(0) ? 576 : 480; }

// The layer's side: a picture of the format and the frame made from the bars.
struct LayerCoder {
  PictureSpec spec;
  BITMAPINFOHEADER header;
  std::vector<uint8_t> picture;
  std::vector<uint8_t> frame;

  LayerCoder(int lines, Kind kind) : spec{kind, kind == Kind::Yuy2, 720, lines} {
    header = HeaderOf(spec);
    picture = Picture(ColourBars(kind, 720, lines), spec);
    frame.resize(FrameBytesFor(lines));
    Encode();
  }
  bool Encode() { return SoftCodecEncodeDV(&header, picture.data(), frame.data()); }
  bool Decode() { return SoftCodecDecodeDV(frame.data(), &header, picture.data()); }
};

// libavcodec's side, one thread, coding the same bars already in its planar format and decoding
// the layer's frame from a padded buffer.
struct DirectCoder {
  ContextPtr encoder;
  ContextPtr decoder;
  FramePtr planar;
  FramePtr decoded;
  PacketPtr encoded;
  PacketPtr input;
  std::vector<uint8_t> frame;

  explicit DirectCoder(int lines) {
    const AVCodec* enc = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
    encoder.reset(avcodec_alloc_context3(enc));
    encoder->width = 720;
    encoder->height = lines;
    encoder->pix_fmt = lines == 576 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
    encoder->time_base = lines == 576 ? AVRational{1, 25} : AVRational{1001, 30000};
    encoder->flags |= AV_CODEC_FLAG_INTERLACED_DCT;  // as the layer codes
    encoder->thread_count = 1;
    avcodec_open2(encoder.get(), enc, nullptr);
    const AVCodec* dec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
    decoder.reset(avcodec_alloc_context3(dec));
    decoder->thread_count = 1;
    avcodec_open2(decoder.get(), dec, nullptr);

    planar.reset(av_frame_alloc());
    planar->format = encoder->pix_fmt;
    planar->width = 720;
    planar->height = lines;
    av_frame_get_buffer(planar.get(), 0);
    // The bars' chroma is even over the pixels of every chroma sample.
    const Image bars = ColourBars(Kind::Yuy2, 720, lines);
    const int xShift = lines == 576 ? 1 : 2, yShift = lines == 576 ? 1 : 0;
    for (int y = 0; y < lines; ++y)
      for (int x = 0; x < 720; ++x) {
        const uint8_t* p = bars.At(x, y);
        planar->data[0][y * planar->linesize[0] + x] = p[0];
        planar->data[1][(y >> yShift) * planar->linesize[1] + (x >> xShift)] = p[1];
        planar->data[2][(y >> yShift) * planar->linesize[2] + (x >> xShift)] = p[2];
      }
    decoded.reset(av_frame_alloc());
    encoded.reset(av_packet_alloc());
    input.reset(av_packet_alloc());
    frame = LayerCoder(lines, Kind::Yuy2).frame;
    frame.resize(frame.size() + AV_INPUT_BUFFER_PADDING_SIZE);
  }
  ~DirectCoder() {
    input->data = nullptr;  // the buffer is ours
    input->size = 0;
  }
  bool Encode() {
    if (avcodec_send_frame(encoder.get(), planar.get()) < 0 || avcodec_receive_packet(encoder.get(), encoded.get()) < 0)
      return false;
    benchmark::DoNotOptimize(encoded->data);
    av_packet_unref(encoded.get());
    return true;
  }
  bool Decode() {
    input->data = frame.data();
    input->size = int(frame.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    if (avcodec_send_packet(decoder.get(), input.get()) < 0 || avcodec_receive_frame(decoder.get(), decoded.get()) < 0)
      return false;
    benchmark::DoNotOptimize(decoded->data[0]);
    av_frame_unref(decoded.get());
    return true;
  }
};

void Label(benchmark::State& state, int format) {
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::string(state.range(0) ? "PAL" : "NTSC") + " " + kFormatNames[format]);
}

template <class Coder, bool Encoding>
void Run(benchmark::State& state, Coder& coder, int format) {
  for (auto _ : state)
    if (!(Encoding ? coder.Encode() : coder.Decode())) return state.SkipWithError("coding failed");
  Label(state, format);
}

void LayerEncode(benchmark::State& state) {
  LayerCoder coder(LinesOf(state), kKinds[state.range(1)]);
  Run<LayerCoder, true>(state, coder, int(state.range(1)));
}
void LayerDecode(benchmark::State& state) {
  LayerCoder coder(LinesOf(state), kKinds[state.range(1)]);
  Run<LayerCoder, false>(state, coder, int(state.range(1)));
}
void AvcodecEncode(benchmark::State& state) {
  DirectCoder coder(LinesOf(state));
  Run<DirectCoder, true>(state, coder, 0);
}
void AvcodecDecode(benchmark::State& state) {
  DirectCoder coder(LinesOf(state));
  Run<DirectCoder, false>(state, coder, 0);
}

// Both ways in turn (which goes first alternates), YUY2 through the layer.
template <bool Encoding>
void Paired(benchmark::State& state) {
  LayerCoder layer(LinesOf(state), Kind::Yuy2);
  DirectCoder direct(LinesOf(state));
  using Clock = std::chrono::steady_clock;
  double layerSeconds = 0, directSeconds = 0;
  bool layerFirst = false;
  auto timeLayer = [&] {
    const auto t = Clock::now();
    const bool ok = Encoding ? layer.Encode() : layer.Decode();
    layerSeconds += std::chrono::duration<double>(Clock::now() - t).count();
    return ok;
  };
  auto timeDirect = [&] {
    const auto t = Clock::now();
    const bool ok = Encoding ? direct.Encode() : direct.Decode();
    directSeconds += std::chrono::duration<double>(Clock::now() - t).count();
    return ok;
  };
  for (auto _ : state) {
    layerFirst = !layerFirst;
    const bool ok = layerFirst ? (timeLayer() && timeDirect()) : (timeDirect() && timeLayer());
    if (!ok) return state.SkipWithError("coding failed");
  }
  const double n = double(state.iterations());
  state.counters["layer_fps"] = n / layerSeconds;
  state.counters["avcodec_fps"] = n / directSeconds;
  state.counters["overhead_pct"] = (layerSeconds / directSeconds - 1) * 100;
  state.SetLabel(state.range(0) ? "PAL YUY2" : "NTSC YUY2");
}

// {PAL, format}: PAL 1 or 0 (NTSC); format 0 YUY2, 1 RGB24, 2 RGB32. libavcodec runs on its own
// planar format.
void LayerArgs(benchmark::internal::Benchmark* b) {
  for (int pal : {1, 0})
    for (int format : {0, 1, 2}) b->Args({pal, format});
}
void StandardArgs(benchmark::internal::Benchmark* b) {
  for (int pal : {1, 0}) b->Args({pal});
}

BENCHMARK(AvcodecEncode)->Apply(StandardArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(LayerEncode)->Apply(LayerArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(AvcodecDecode)->Apply(StandardArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(LayerDecode)->Apply(LayerArgs)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Paired, true)->Name("PairedEncode")->Apply(StandardArgs)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Paired, false)->Name("PairedDecode")->Apply(StandardArgs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // One core: the figures are per core, and staying on one keeps them steady.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof(one), &one);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
