// The two entries of the software DV codec over libavcodec's DV coder. Every thread has its own
// coder contexts and buffers, made on its first call and freed when it ends, so that threads
// never wait for each other.
#include "avpointers.h"
#include "picture.h"

#include <qmcmzdv.h>
#include <softcodec/dvframe.h>

#include <cstring>
#include <memory>

namespace softcodec {
namespace {

// The kinds of frame the encoder makes: 525/60 4:1:1, 625/50 4:2:0 and 625/50 4:1:1.
enum Profile { kNtsc, kPal, kPal411, kProfiles };

struct Encoder {
  ContextPtr context;
  FramePtr picture;  // planar input picture, reused
};

struct ThreadCoders {
  Encoder encoders[kProfiles];
  PacketPtr encoded;
  ContextPtr decoder;
  FramePtr decoded;
  PacketPtr packet;
  // The decoder reads a little past the end of its input: frames are copied behind padding.
  uint8_t input[dv::kMaxFrameBytes + AV_INPUT_BUFFER_PADDING_SIZE] = {};
};

thread_local std::unique_ptr<ThreadCoders> t_coders;

ThreadCoders& Coders() {
  if (!t_coders) t_coders = std::make_unique<ThreadCoders>();
  return *t_coders;
}

ContextPtr OpenCoder(const AVCodec* codec, int width, int height, AVPixelFormat format, AVRational frameTime) {
  if (!codec) return nullptr;
  ContextPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx) return nullptr;
  ctx->thread_count = 1;  // the caller's thread does the work; callers run their own threads
  if (width) {
    // Pictures are interlaced: blocks whose two fields differ are coded field by field.
    ctx->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = format;
    ctx->time_base = frameTime;
    ctx->sample_aspect_ratio = AVRational{0, 1};
  }
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
  return ctx;
}

Encoder* EncoderFor(ThreadCoders& coders, Profile profile) {
  Encoder& enc = coders.encoders[profile];
  if (enc.context) return &enc;
  const bool pal = profile != kNtsc;
  const AVPixelFormat format = profile == kPal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
  const int lines = dv::Lines(pal ? dv::Standard::Pal : dv::Standard::Ntsc);
  ContextPtr ctx = OpenCoder(avcodec_find_encoder(AV_CODEC_ID_DVVIDEO), dv::kWidth, lines, format,
                             pal ? AVRational{1, 25} : AVRational{1001, 30000});
  FramePtr picture(av_frame_alloc());
  if (!ctx || !picture) return nullptr;
  picture->format = format;
  picture->width = dv::kWidth;
  picture->height = lines;
  if (av_frame_get_buffer(picture.get(), 0) < 0) return nullptr;
  enc.context = std::move(ctx);
  enc.picture = std::move(picture);
  return &enc;
}

bool EnsureDecoder(ThreadCoders& coders) {
  if (coders.decoder) return true;
  coders.decoder = OpenCoder(avcodec_find_decoder(AV_CODEC_ID_DVVIDEO), 0, 0, AV_PIX_FMT_NONE, {});
  coders.decoded.reset(av_frame_alloc());
  coders.packet.reset(av_packet_alloc());
  if (coders.decoder && coders.decoded && coders.packet) return true;
  coders.decoder.reset();
  return false;
}

bool Encode(const PictureLayout& layout, const void* picture, uint8_t* frame) {
  ThreadCoders& coders = Coders();
  const dv::Standard standard = layout.standard;
  const bool dvcpro = standard == dv::Standard::Pal && layout.flags411;
  const Profile profile = standard == dv::Standard::Ntsc ? kNtsc : dvcpro ? kPal411 : kPal;
  Encoder* enc = EncoderFor(coders, profile);
  if (!enc) return false;
  if (av_frame_make_writable(enc->picture.get()) < 0) return false;

  PictureToPlanar(layout.format, layout.RowsOf(picture), layout.width, layout.height, enc->picture.get());

  if (!coders.encoded) coders.encoded.reset(av_packet_alloc());
  AVPacket* packet = coders.encoded.get();
  if (!packet) return false;
  if (avcodec_send_frame(enc->context.get(), enc->picture.get()) < 0) return false;
  if (avcodec_receive_packet(enc->context.get(), packet) < 0) return false;
  const bool whole = size_t(packet->size) == dv::FrameBytes(standard);
  if (whole) std::memcpy(frame, packet->data, dv::FrameBytes(standard));
  av_packet_unref(packet);
  if (!whole) return false;
  // The coder writes the video blocks; the rest of the frame is written as a deck records it.
  dv::WriteControlBlocks(frame, standard, dv::FrameInfo{false, std::nullopt, dvcpro ? 1 : 0});
  return true;
}

bool Decode(const uint8_t* frame, const PictureLayout& layout, void* picture) {
  const std::optional<dv::Standard> standard = dv::FrameStandard(frame);
  if (!standard || *standard != layout.standard) return false;
  ThreadCoders& coders = Coders();
  if (!EnsureDecoder(coders)) return false;

  const size_t bytes = dv::FrameBytes(*standard);
  std::memcpy(coders.input, frame, bytes);
  AVPacket* packet = coders.packet.get();
  packet->data = coders.input;
  packet->size = int(bytes);
  AVFrame* decoded = coders.decoded.get();
  if (avcodec_send_packet(coders.decoder.get(), packet) < 0) return false;
  const int got = avcodec_receive_frame(coders.decoder.get(), decoded);
  packet->data = nullptr;
  packet->size = 0;
  if (got < 0) return false;
  const std::unique_ptr<AVFrame, void (*)(AVFrame*)> release(decoded, av_frame_unref);
  const int lines = dv::Lines(*standard);
  if (decoded->width != dv::kWidth || decoded->height != lines) return false;
  if (decoded->format != AV_PIX_FMT_YUV420P && decoded->format != AV_PIX_FMT_YUV411P) return false;

  const dv::Fields fields = dv::FrameFields(frame, *standard);
  const Rows dst = layout.RowsOf(picture);
  if (layout.halved) {
    // One field at half width: the one the frame shows twice, else the first.
    PlanarToPicture(decoded, fields == dv::Fields::SecondTwice ? 1 : 0, layout.format, dst, layout.width,
                    layout.height);
    return true;
  }
  PlanarToPicture(decoded, -1, layout.format, dst, layout.width, layout.height);
  if (fields != dv::Fields::Both)
    DoubleField(dst, layout.height, RowBytes(layout.format, layout.width), fields == dv::Fields::FirstTwice);
  return true;
}

}  // namespace
}  // namespace softcodec

using namespace softcodec;

extern "C" SOFTCODEC_API BOOL WINAPI SoftCodecEncodeDV(const BITMAPINFOHEADER* header, const void* picture,
                                                       void* dvFrame) {
  if (!picture || !dvFrame) return FALSE;
  const std::optional<PictureLayout> layout = ReadPictureHeader(header, false);
  if (!layout) return FALSE;
  try {
    return Encode(*layout, picture, static_cast<uint8_t*>(dvFrame)) ? TRUE : FALSE;
  } catch (...) {  // nothing may leave the entries; out of memory is the one thing that throws
    return FALSE;
  }
}

extern "C" SOFTCODEC_API BOOL WINAPI SoftCodecDecodeDV(const void* dvFrame, const BITMAPINFOHEADER* header,
                                                       void* picture) {
  if (!dvFrame || !picture) return FALSE;
  const std::optional<PictureLayout> layout = ReadPictureHeader(header, true);
  if (!layout) return FALSE;
  try {
    return Decode(static_cast<const uint8_t*>(dvFrame), *layout, picture) ? TRUE : FALSE;
  } catch (...) {  // nothing may leave the entries; out of memory is the one thing that throws
    return FALSE;
  }
}
