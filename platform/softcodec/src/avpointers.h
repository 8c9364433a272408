// Owning pointers for libavcodec's contexts, frames and packets.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace softcodec {

struct ContextFree {
  // The free call wants the pointer's address so it can null it; here it nulls only the by-value
  // parameter.
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  // Releases packet data only through its buffer reference, so the input array that Decode points
  // a packet at is left alone.
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using ContextPtr = std::unique_ptr<AVCodecContext, ContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

}  // namespace softcodec
