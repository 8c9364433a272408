// FFmpeg's side of the export libraries.
#include "avwriter.h"

#include <SharedStateBlock.h>
#include <win32x/machine.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <vector>

namespace exporters {

// Turns pictures and sound into a finished media file: Open builds the whole chain (file handle,
// muxer, two encoders, scaler) and writes the header. WriteVideo and WriteAudio then push data
// through an encoder, and Drain moves the resulting packets into the muxer, whose bytes reach the
// handle through WritePacket and Seek. All of it lives in this one State, which the helpers share,
// including the single packet. Finish must follow a successful Open; it empties the encoders,
// writes the trailer and keeps the file. Abort releases everything and deletes the file unless the
// path has been cleared first. Log and HostState are separate diagnostic helpers.
struct FileWriter::State {
    FileSpec spec;
    HANDLE file = INVALID_HANDLE_VALUE;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    // Time stamps count pictures here and sample pairs in audioPts, each in its own encoder's time
    // base.
    int64_t videoPts = 0;
    int64_t audioPts = 0;
    // Interleaved left and right, so two elements make one pair. After a successful WriteAudio it
    // holds less than one audio frame.
    std::vector<int16_t> pending;  // pairs waiting for a whole audio frame
    int audioFrame = 1152;
    bool headerWritten = false;
};

namespace {

// Output callback of the AVIO context; opaque is the Win32 handle given to avio_alloc_context. A
// short write counts as an error, since the muxer takes the returned size as fully written.
int WritePacket(void* opaque, uint8_t* buf, int size)
{
    DWORD written = 0;
    HANDLE h = static_cast<HANDLE>(opaque);
    if (!::WriteFile(h, buf, static_cast<DWORD>(size), &written, nullptr) || written != static_cast<DWORD>(size))
        return AVERROR(EIO);
    return size;
}

int64_t Seek(void* opaque, int64_t offset, int whence)
{
    HANDLE h = static_cast<HANDLE>(opaque);
    LARGE_INTEGER to, at;
    // A request for the size alone: the answer is the file's length and the file pointer stays
    // where it is.
    if (whence & AVSEEK_SIZE) {
        LARGE_INTEGER size;
        return ::GetFileSizeEx(h, &size) ? size.QuadPart : -1;
    }
    to.QuadPart = offset;
    // The mask keeps only the origin, because FFmpeg may add flag bits such as AVSEEK_FORCE to
    // whence.
    DWORD method = (whence & 3) == SEEK_CUR ? FILE_CURRENT : (whence & 3) == SEEK_END ? FILE_END : FILE_BEGIN;
    if (!::SetFilePointerEx(h, to, &at, method))
        return -1;
    return at.QuadPart;
}

AVRational DisplayAspect(bool wide) { return wide ? AVRational{16, 9} : AVRational{4, 3}; }

// Run after each avcodec_send_frame, so that the encoder has room for the next one. One frame may
// give no packet or several, as encoders can hold frames back.
bool Drain(FileWriter::State& s, AVCodecContext* codec, AVStream* stream)
{
    for (;;) {
        int r = avcodec_receive_packet(codec, s.packet);
        // EAGAIN means the encoder wants more input, AVERROR_EOF that a flush has delivered
        // everything; both are normal ends.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        // The muxer may replace the stream's time base while writing the header. If it settles on
        // 1/90000, a PAL picture with time stamp 1 at 1/25 becomes 3600.
        av_packet_rescale_ts(s.packet, codec->time_base, stream->time_base);
        s.packet->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, so the same packet
        // serves the next round.
        if (av_interleaved_write_frame(s.format, s.packet) < 0)
            return false;
    }
}

// Moves the first pairs of pending into the sound frame and encodes them. The caller guarantees
// that pending holds that many and that they do not exceed audioFrame, the size the frame's buffer
// was allocated for.
bool SendAudio(FileWriter::State& s, int pairs)
{
    s.sound->nb_samples = pairs;
    // The encoder may still hold a reference to the last buffer; this gives the frame a buffer of
    // its own before it is overwritten.
    if (av_frame_make_writable(s.sound) < 0)
        return false;
    // A pair is two 16-bit samples, hence 4 bytes here and two vector elements in the erase below.
    std::memcpy(s.sound->data[0], s.pending.data(), size_t(pairs) * 4);
    s.sound->pts = s.audioPts;
    s.audioPts += pairs;
    s.pending.erase(s.pending.begin(), s.pending.begin() + size_t(pairs) * 2);
    return avcodec_send_frame(s.audio, s.sound) >= 0 && Drain(s, s.audio, s.audioStream);
}

}  // namespace

FileWriter::FileWriter() : s_(new State) {}
// A writer destroyed before Finish succeeded loses its partial file; after a good Finish, Abort
// finds nothing left to release.
FileWriter::~FileWriter() { Abort(); }

// The order matters: encoders are opened before their parameters are copied to the streams, and
// both streams must exist before the header is written. Failures after the file is created go
// through fail, which removes it again.
bool FileWriter::Open(const FileSpec& spec)
{
    State& s = *s_;
    // A copy is kept because WriteVideo needs the line count and Abort the path after the caller's
    // spec may be gone.
    s.spec = spec;
    const char* muxer = spec.container == Container::Asf ? "asf" : spec.container == Container::QuickTime ? "mov" : "vob";
    const AVCodecID videoId = spec.container == Container::Asf ? AV_CODEC_ID_MPEG4
                              : spec.container == Container::QuickTime ? AV_CODEC_ID_MJPEG
                                                                       : AV_CODEC_ID_MPEG2VIDEO;
    const AVCodecID audioId = spec.container == Container::Asf ? AV_CODEC_ID_PCM_S16LE
                              : spec.container == Container::QuickTime ? AV_CODEC_ID_PCM_S16BE
                                                                       : AV_CODEC_ID_MP2;
    // CREATE_ALWAYS empties a file already at this path, and share mode 0 keeps others from
    // opening it while it is written.
    s.file = ::CreateFileA(spec.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // Nothing has been acquired yet, so there is nothing for Abort to undo.
    if (s.file == INVALID_HANDLE_VALUE)
        return false;
    auto fail = [&] {
        Abort();
        return false;
    };
    if (avformat_alloc_output_context2(&s.format, nullptr, muxer, nullptr) < 0 || !s.format)
        return fail();
    const int ioSize = 65536;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(ioSize));
    // The 1 opens the context for writing; no read callback is given.
    s.io = avio_alloc_context(ioBuffer, ioSize, 1, s.file, nullptr, WritePacket, Seek);
    if (!s.io)
        return fail();
    s.format->pb = s.io;
    // Tells libavformat that pb belongs to the caller, so it does not close it itself.
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;

    const AVRational frameRate = spec.pal ? AVRational{25, 1} : AVRational{30000, 1001};
    const AVCodec* vc = avcodec_find_encoder(videoId);
    const AVCodec* ac = avcodec_find_encoder(audioId);
    if (!vc || !ac)
        return fail();
    s.video = avcodec_alloc_context3(vc);
    s.video->width = spec.width;
    s.video->height = spec.lines;
    // One tick is one picture: the time base is 1/25 for PAL and 1001/30000 otherwise, which lets
    // WriteVideo number pictures 0, 1, 2.
    s.video->time_base = av_inv_q(frameRate);
    s.video->framerate = frameRate;
    s.video->pix_fmt = videoId == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ422P : AV_PIX_FMT_YUV420P;
    // Pixels shaped so that the picture shows at 4:3 or 16:9.
    s.video->sample_aspect_ratio = av_div_q(DisplayAspect(spec.wide), AVRational{spec.width, spec.lines});
    av_reduce(&s.video->sample_aspect_ratio.num, &s.video->sample_aspect_ratio.den, s.video->sample_aspect_ratio.num,
              s.video->sample_aspect_ratio.den, 1 << 16);
    s.video->bit_rate = spec.videoBitRate ? spec.videoBitRate : (videoId == AV_CODEC_ID_MJPEG ? 0 : 6000000);
    // Motion JPEG is coded at a fixed quality instead of a bit rate, which is why its default rate
    // above is 0.
    if (videoId == AV_CODEC_ID_MJPEG) {
        s.video->flags |= AV_CODEC_FLAG_QSCALE;
        s.video->global_quality = FF_QP2LAMBDA * 3;
    }
    if (videoId == AV_CODEC_ID_MPEG2VIDEO) {
        s.video->gop_size = 12;
        s.video->max_b_frames = 2;
        // The peak is one and a half times the average but at least 9000000: 6000000 gives
        // 9000000, 15000000 gives 22500000.
        s.video->rc_max_rate = std::max<int64_t>(s.video->bit_rate * 3 / 2, 9000000);
        s.video->rc_buffer_size = 1835008;
    }
    // Such containers keep the codec headers in the file header rather than in the packets. The
    // flag has to be set before avcodec_open2, which then produces the extradata copied to the
    // stream below.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(s.video, vc, nullptr) < 0)
        return fail();
    s.videoStream = avformat_new_stream(s.format, nullptr);
    s.videoStream->time_base = s.video->time_base;
    s.videoStream->sample_aspect_ratio = s.video->sample_aspect_ratio;
    avcodec_parameters_from_context(s.videoStream->codecpar, s.video);

    s.audio = avcodec_alloc_context3(ac);
    s.audio->sample_rate = spec.rate;
    s.audio->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&s.audio->ch_layout, 2);
    s.audio->time_base = AVRational{1, spec.rate};
    if (audioId == AV_CODEC_ID_MP2)
        s.audio->bit_rate = 224000;
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(s.audio, ac, nullptr) < 0)
        return fail();
    // PCM encoders report a frame size of 0 because they take any count, so 1024 pairs are sent at
    // a time; MP2 has fixed frames of 1152.
    s.audioFrame = s.audio->frame_size > 0 ? s.audio->frame_size : 1024;
    s.audioStream = avformat_new_stream(s.format, nullptr);
    s.audioStream->time_base = s.audio->time_base;
    avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);

    s.picture = av_frame_alloc();
    s.picture->format = s.video->pix_fmt;
    s.picture->width = spec.width;
    s.picture->height = spec.lines;
    s.sound = av_frame_alloc();
    s.sound->format = AV_SAMPLE_FMT_S16;
    s.sound->sample_rate = spec.rate;
    av_channel_layout_default(&s.sound->ch_layout, 2);
    s.sound->nb_samples = s.audioFrame;
    s.packet = av_packet_alloc();
    // The buffers are sized from the format, dimensions and sample count set above, so those must
    // come first.
    if (av_frame_get_buffer(s.picture, 0) < 0 || av_frame_get_buffer(s.sound, 0) < 0 || !s.packet)
        return fail();
    // The source is fixed at 720 pixels a row, matching the 1440-byte stride in WriteVideo; the
    // two must change together. Only the width is scaled, the line count stays.
    s.scaler = sws_getContext(720, spec.lines, AV_PIX_FMT_YUYV422, spec.width, spec.lines, s.video->pix_fmt,
                              SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!s.scaler)
        return fail();
    // A QuickTime movie without an edit list: its readers then show every frame written.
    AVDictionary* options = nullptr;
    if (spec.container == Container::QuickTime)
        av_dict_set(&options, "use_editlist", "0", 0);
    const int header = avformat_write_header(s.format, &options);
    // avformat_write_header leaves options it did not use in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    if (header < 0)
        return fail();
    s.headerWritten = true;
    return true;
}

// Reads spec.lines rows of 1440 bytes and converts them before returning, so the caller may reuse
// its buffer at once. Without an open encoder it returns false.
bool FileWriter::WriteVideo(const BYTE* yuy2)
{
    State& s = *s_;
    if (!s.video || !yuy2)
        return false;
    // With B-frames the encoder keeps earlier pictures waiting, and scaling into a buffer it still
    // refers to would change them.
    if (av_frame_make_writable(s.picture) < 0)
        return false;
    const uint8_t* src[1] = {yuy2};
    const int stride[1] = {1440};
    sws_scale(s.scaler, src, stride, 0, s.spec.lines, s.picture->data, s.picture->linesize);
    s.picture->pts = s.videoPts++;
    return avcodec_send_frame(s.video, s.picture) >= 0 && Drain(s, s.video, s.videoStream);
}

// Cuts the incoming sound into encoder-sized frames. With frames of 1152, a call with 3000 pairs
// on an empty buffer encodes two frames and leaves 696 pairs for the next call or Finish.
bool FileWriter::WriteAudio(const int16_t* pairs, int count)
{
    State& s = *s_;
    if (!s.audio || count < 0)
        return false;
    s.pending.insert(s.pending.end(), pairs, pairs + size_t(count) * 2);
    while (s.pending.size() >= size_t(s.audioFrame) * 2)
        if (!SendAudio(s, s.audioFrame))
            return false;
    return true;
}

bool FileWriter::Finish()
{
    State& s = *s_;
    // A trailer is valid only after a header, so this refuses a writer whose Open did not succeed
    // or which has already been finished.
    if (!s.headerWritten)
        return false;
    bool ok = true;
    // The last samples: a short frame where the encoder takes one, else padded with silence.
    if (!s.pending.empty()) {
        const int left = static_cast<int>(s.pending.size() / 2);
        if (s.audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME || s.audio->frame_size == 0) {
            ok = SendAudio(s, left);
        } else {
            // With 1152-pair frames and 696 pairs left, 456 silent pairs fill the frame.
            s.pending.resize(size_t(s.audioFrame) * 2, 0);
            ok = SendAudio(s, s.audioFrame);
        }
    }
    // A null frame starts the flush: the encoder releases the pictures it held, and Drain runs
    // until AVERROR_EOF. Once a step has failed, the remaining ones are skipped.
    ok = ok && avcodec_send_frame(s.video, nullptr) >= 0 && Drain(s, s.video, s.videoStream);
    ok = ok && avcodec_send_frame(s.audio, nullptr) >= 0 && Drain(s, s.audio, s.audioStream);
    ok = ok && av_write_trailer(s.format) >= 0;
    // Pushes what is still in the 64 KB buffer through WritePacket while the handle is open.
    avio_flush(s.io);
    s.headerWritten = false;
    if (!ok) {
        Abort();
        return false;
    }
    // Closed, and kept.
    s.spec.path.clear();
    // With the path empty, Abort releases everything but skips the deletion.
    Abort();
    return true;
}

// Works from any stage of Open and may be called repeatedly, since the freeing calls accept null
// and the pointers are reset. The two streams belong to the format context and go with it.
void FileWriter::Abort()
{
    State& s = *s_;
    sws_freeContext(s.scaler);
    s.scaler = nullptr;
    av_frame_free(&s.picture);
    av_frame_free(&s.sound);
    av_packet_free(&s.packet);
    avcodec_free_context(&s.video);
    avcodec_free_context(&s.audio);
    if (s.format) {
        s.format->pb = nullptr;
        avformat_free_context(s.format);
        s.format = nullptr;
    }
    if (s.io) {
        // libavformat may have replaced the buffer allocated in Open, so the current one is freed;
        // avio_context_free does not free it.
        av_freep(&s.io->buffer);
        avio_context_free(&s.io);
    }
    if (s.file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(s.file);
        // The handle is closed before the deletion, because a file opened without sharing cannot
        // be deleted while it is open. The deletion sits inside this test, so a file this writer
        // never opened is left alone.
        s.file = INVALID_HANDLE_VALUE;
        if (!s.spec.path.empty())
            ::DeleteFileA(s.spec.path.c_str());
    }
    s.spec.path.clear();
    s.pending.clear();
    s.videoPts = s.audioPts = 0;
}

void Log(const std::string& line)
{
    // Opened and closed for each line, in append mode, so lines add up across calls. If the file
    // cannot be opened or written, the line is dropped and the caller is not told.
    int fd = win32::detail::OpenRootFile(win32::detail::MachineRoot() + "/exporters.log", O_WRONLY | O_CREAT | O_APPEND);
    if (fd < 0)
        return;
    std::string text = line + "\n";
    ssize_t n = ::write(fd, text.data(), text.size());
    (void)n;
    ::close(fd);
}

std::string HostState()
{
    // The driver of the program that loaded the library, when it has one: the library does not
    // open the board of its own.
    HMODULE driver = ::GetModuleHandleA("kvtx32.dll");
    // GetModuleHandleA only finds a module that is already loaded and takes no reference to it.
    // Without the driver both pointers are null and the dashes below are returned.
    auto commonMem = driver ? std::bit_cast<LPVOID(WINAPI*)()>(::GetProcAddress(driver, "KvtGetCommonMem")) : nullptr;
    auto window = driver ? std::bit_cast<HWND(WINAPI*)()>(::GetProcAddress(driver, "GetCallbackWindowHandle")) : nullptr;
    if (!commonMem || !window)
        return "busy=- window=-";
    const bool busy = sharedstate::IsBusy(sharedstate::Block(commonMem()));
    // Window handles carry 32 significant bits, so the narrowing loses nothing.
    return "busy=" + std::to_string(busy ? 1 : 0) +
           " window=" + std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window())));
}

}  // namespace exporters
