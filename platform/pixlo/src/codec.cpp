/*
 * Turns image files into blue, green, red, alpha pictures, and packed 24-bit pixels into image
 * files. Reading loads the whole file, takes the format from its contents, checks the size in the
 * header against a shared pixel limit and then decodes, with FFmpeg for Photoshop and the image
 * library for the other formats. Writing goes by the name's extension and builds the complete file
 * in memory before touching the disk. The image library is initialised on first need, and the
 * limit is kept both here and in that library.
 */
#include "codec.h"

#include <win32/fileapi.h>
#include <win32/handleapi.h>

#include <Magick++.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace pixlo {
namespace {

// Files larger than this are not images the library reads.
constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;

// Shared by all threads, hence atomic; SizeAllowed reads it afresh at each check.
std::atomic<uint64_t> g_pixelLimit{uint64_t{8192} * 8192};

struct FormatName
{
    Format format;
    const char* extension;
};

// Extensions are in lower case because FormatOfName folds the name before comparing.
constexpr FormatName kExtensions[] = {
    {Format::Bmp, "bmp"},   {Format::Bmp, "dib"},   {Format::Jpeg, "jpg"},      {Format::Jpeg, "jpeg"},
    {Format::Jpeg, "jpe"},  {Format::Png, "png"},   {Format::Tiff, "tif"},      {Format::Tiff, "tiff"},
    {Format::Gif, "gif"},   {Format::Targa, "tga"}, {Format::Photoshop, "psd"}, {Format::Pnm, "ppm"},
    {Format::Pnm, "pnm"},
};

// The decoder of the format in the image library's own names.
const char* CoderOf(Format format)
{
    // Photoshop and None have no coder and give null. Callers must sort them out first, because
    // the result is used as a string without a check.
    switch (format) {
    case Format::Bmp: return "BMP";
    case Format::Jpeg: return "JPEG";
    case Format::Png: return "PNG";
    case Format::Tiff: return "TIFF";
    case Format::Gif: return "GIF";
    case Format::Targa: return "TGA";
    case Format::Pnm: return "PNM";
    default: return nullptr;
    }
}

void InitializeCoders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        // One thread: pictures are small and the callers run their own threads.
        MagickLib::SetMagickResourceLimit(MagickLib::ThreadsResource, 1);
    });
}

bool ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes)
{
    HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    // An empty file is refused. The cap of 1 << 30 bytes also keeps the size within the DWORD used
    // here and the int that ReadPhotoshop passes on.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0 && uint64_t(size.QuadPart) <= kMaxFileBytes;
    if (ok) {
        bytes.resize(size_t(size.QuadPart));
        DWORD got = 0;
        ok = ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size();
    }
    CloseHandle(file);
    return ok;
}

bool WriteWholeFile(const std::string& fileName, const void* data, size_t size)
{
    HANDLE file = CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    bool ok = WriteFile(file, data, DWORD(size), &put, nullptr) && put == size;
    // The handle is closed whether or not the write succeeded, and a failing close counts as a
    // failed write. The close also has to precede DeleteFileA, since the file was opened without
    // sharing.
    ok = CloseHandle(file) && ok;
    if (!ok)
        DeleteFileA(fileName.c_str());
    return ok;
}

// The format from the file's first bytes; Targa has no mark and is taken from the name.
Format FormatOfContents(const std::vector<uint8_t>& b, Format byName)
{
    // The length is tested first, so a file shorter than the mark is never read past its end. It
    // is passed explicitly because the TIFF marks contain a zero byte.
    auto starts = [&](const char* mark, size_t n) { return b.size() >= n && std::memcmp(b.data(), mark, n) == 0; };
    if (starts("BM", 2) || starts("BA", 2) || starts("CI", 2) || starts("CP", 2) || starts("IC", 2) ||
        starts("PT", 2))
        return Format::Bmp;
    if (starts("\xFF\xD8\xFF", 3))
        return Format::Jpeg;
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return Format::Png;
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return Format::Gif;
    if (starts("II*\0", 4) || starts("MM\0*", 4))
        return Format::Tiff;
    if (starts("8BPS", 4))
        return Format::Photoshop;
    if (b.size() >= 3 && b[0] == 'P' && (b[1] == '3' || b[1] == '6') && std::isspace(b[2]))
        return Format::Pnm;
    // The name counts only when no mark matched: a PNG named x.tga has already been returned as
    // Png, while unmarked bytes named x.png give None.
    return byName == Format::Targa ? Format::Targa : Format::None;
}

// The bound on each side keeps the product far below 64 bits and four bytes per pixel of a row
// within an int. With the default limit of 67108864 pixels, 8192 x 8192 passes and 8193 x 8192
// does not.
bool SizeAllowed(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= 0x7FFFFFF && height <= 0x7FFFFFF &&
           width * height <= g_pixelLimit.load();
}

// Packed blue, green, red at the front of the buffer to blue, green, red, 255.
void SpreadOpaque(std::vector<uint8_t>& pixels, size_t count)
{
    // Works in place from the last pixel and the last byte down, because the wider result would
    // otherwise overwrite colours not yet read. Pixel 1 moves from bytes 3 to 5 to bytes 4 to 6:
    // writing byte 4 first would destroy the green still to be read there. The buffer must already
    // hold 4 * count bytes.
    for (size_t i = count; i-- > 0;) {
        pixels[4 * i + 3] = 255;
        pixels[4 * i + 2] = pixels[3 * i + 2];
        pixels[4 * i + 1] = pixels[3 * i + 1];
        pixels[4 * i + 0] = pixels[3 * i + 0];
    }
}

// Reads with the image library's decoder of the format and no other: without the affirm flag the
// library guesses the format from the contents, and some of its guesses run outside programs.
class ForcedRead {
public:
    explicit ForcedRead(Format format) : info_(MagickLib::CloneImageInfo(nullptr))
    {
        MagickLib::GetExceptionInfo(&exception_);
        // The format must be one that CoderOf names. The coder is given both as magick and as a
        // filename prefix.
        std::snprintf(info_->magick, sizeof info_->magick, "%s", CoderOf(format));
        std::snprintf(info_->filename, sizeof info_->filename, "%s:", CoderOf(format));
        info_->affirm = MagickTrue;
        info_->subrange = 1;  // the first picture of a file of several
    }
    ~ForcedRead()
    {
        if (image_)
            MagickLib::DestroyImageList(image_);
        MagickLib::DestroyExceptionInfo(&exception_);
        MagickLib::DestroyImageInfo(info_);
    }
    ForcedRead(const ForcedRead&) = delete;
    ForcedRead& operator=(const ForcedRead&) = delete;

    // The image returned still belongs to this object and dies with it, also when null is returned
    // after a failed check. Call it once per object, as a second call would overwrite the pointer
    // to the first image. Corrupt-image warnings are refused like errors, other warnings are let
    // through, and the image must report the requested coder as its own.
    MagickLib::Image* Read(const std::vector<uint8_t>& bytes, bool headerOnly)
    {
        image_ = headerOnly ? MagickLib::PingBlob(info_, bytes.data(), bytes.size(), &exception_)
                            : MagickLib::BlobToImage(info_, bytes.data(), bytes.size(), &exception_);
        if (image_ && (exception_.severity >= MagickLib::ErrorException ||
                       exception_.severity == MagickLib::CorruptImageWarning ||
                       std::strcmp(image_->magick, info_->magick) != 0))
            return nullptr;
        return image_;
    }

    // Writes four bytes per pixel for an image with alpha and three without, so the caller has to
    // spread the latter.
    bool Export(MagickLib::Image* image, uint8_t* pixels)
    {
        return MagickLib::DispatchImage(image, 0, 0, image->columns, image->rows, image->matte ? "BGRA" : "BGR",
                                        MagickLib::CharPixel, pixels, &exception_) == MagickPass;
    }

private:
    MagickLib::ImageInfo* info_;
    MagickLib::ExceptionInfo exception_;
    MagickLib::Image* image_ = nullptr;
};

bool ReadWithImageLibrary(const std::vector<uint8_t>& bytes, Format format, Picture& picture)
{
    InitializeCoders();
    {
        // The header alone first: its size is checked before any pixel is allocated.
        ForcedRead ping(format);
        const MagickLib::Image* header = ping.Read(bytes, true);
        if (!header || !SizeAllowed(header->columns, header->rows))
            return false;
    }
    ForcedRead read(format);
    MagickLib::Image* image = read.Read(bytes, false);
    // Checked again, since the full decode reports its own size, and the buffer below is sized
    // from it.
    if (!image || !SizeAllowed(image->columns, image->rows))
        return false;
    const int width = int(image->columns), height = int(image->rows);
    picture.pixels.assign(size_t(width) * height * 4, 0);
    if (!read.Export(image, picture.pixels.data()))
        return false;
    if (!image->matte)
        SpreadOpaque(picture.pixels, size_t(width) * height);
    picture.width = width;
    picture.height = height;
    return true;
}

// Photoshop files are read by FFmpeg's decoder.
bool ReadPhotoshop(const std::vector<uint8_t>& bytes, Picture& picture)
{
    if (bytes.size() < 26)
        return false;
    auto be32 = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
               bytes[at + 3];
    };
    // The header holds the height at byte 14 and the width at byte 18, which is why at least 26
    // bytes are required above.
    if (!SizeAllowed(be32(18), be32(14)))
        return false;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PSD);
    if (!codec)
        return false;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = false;
    if (context && packet && frame) {
        // The decoder gets the same limit for what it allocates itself, clamped so that it stays
        // positive as a signed number.
        context->max_pixels = int64_t(std::min<uint64_t>(g_pixelLimit.load(), INT64_MAX));
        context->thread_count = 1;
        // The bytes are copied into a packet because FFmpeg decoders need padding after the data,
        // which av_new_packet adds and the vector lacks.
        if (avcodec_open2(context, codec, nullptr) == 0 && av_new_packet(packet, int(bytes.size())) == 0) {
            std::memcpy(packet->data, bytes.data(), bytes.size());
            if (avcodec_send_packet(context, packet) == 0 && avcodec_receive_frame(context, frame) == 0 &&
                SizeAllowed(frame->width, frame->height)) {
                SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                                 frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                                 nullptr, nullptr);
                if (sws) {
                    picture.pixels.assign(size_t(frame->width) * frame->height * 4, 0);
                    uint8_t* planes[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
                    int strides[4] = {frame->width * 4, 0, 0, 0};
                    // sws_scale returns the number of rows written; fewer than the full height is
                    // a failure.
                    ok = sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides) ==
                         frame->height;
                    sws_freeContext(sws);
                    picture.width = frame->width;
                    picture.height = frame->height;
                }
            }
        }
    }
    // All paths past the allocations end here; these calls accept pointers that are still null.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return ok;
}

// Highest byte first: 300 in 2 bytes becomes 1, 44.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A Photoshop file of three 8-bit channels without compression, layers or resources: the image
// library here has no Photoshop coder.
std::vector<uint8_t> PhotoshopFile(const std::vector<uint8_t>& bgr, int width, int height)
{
    std::vector<uint8_t> out;
    // The header of 26 bytes, three empty sections of 4 bytes each and the 2 bytes of the
    // compression code come before the pixels.
    out.reserve(26 + 4 * 3 + 2 + bgr.size());
    out.insert(out.end(), {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0});
    PutBigEndian(out, 3, 2);       // channels
    PutBigEndian(out, height, 4);
    PutBigEndian(out, width, 4);
    PutBigEndian(out, 8, 2);       // bits per channel
    PutBigEndian(out, 3, 2);       // RGB colour mode
    PutBigEndian(out, 0, 4);       // colour mode data
    PutBigEndian(out, 0, 4);       // image resources
    PutBigEndian(out, 0, 4);       // layers and masks
    PutBigEndian(out, 0, 2);       // raw image data: planes of red, green, blue
    const size_t count = size_t(width) * height;
    // Channel 2 of a blue, green, red pixel is red, so the pixels 1 2 3 and 4 5 6 come out as 3 6,
    // 2 5, 1 4.
    for (int channel = 2; channel >= 0; --channel)
        for (size_t i = 0; i < count; ++i)
            out.push_back(bgr[3 * i + channel]);
    return out;
}

}  // namespace

// A dot counts only after the last separator: C:\a.b\photo has no extension and gives None, while
// PIC.TGA gives Targa. A name ending in a dot has an empty extension, which matches no entry.
Format FormatOfName(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of("\\/:");
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return Format::None;
    std::string extension = fileName.substr(dot + 1);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const FormatName& entry : kExtensions)
        if (extension == entry.extension)
            return entry.format;
    return Format::None;
}

// The image library is initialised before its own limit is set. That limit works inside its
// decoders, next to the checks made by SizeAllowed.
void SetPixelLimit(uint64_t pixels)
{
    InitializeCoders();
    g_pixelLimit = pixels;
    MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, int64_t(pixels));
}

uint64_t PixelLimit()
{
    return g_pixelLimit;
}

// The picture counts only when this returns true; a failed decode may already have resized its
// pixels.
bool ReadPicture(const std::string& fileName, Picture& picture)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(fileName, bytes))
        return false;
    const Format format = FormatOfContents(bytes, FormatOfName(fileName));
    switch (format) {
    case Format::None: return false;
    case Format::Photoshop: return ReadPhotoshop(bytes, picture);
    default: return ReadWithImageLibrary(bytes, format, picture);
    }
}

// The pixels must be packed, 3 * width * height bytes without row padding. Encoding finishes in
// memory before the file is opened, so a failed encode leaves an existing file of that name
// untouched; a failed write deletes it.
bool WritePicture(const std::string& fileName, const std::vector<uint8_t>& bgr, int width, int height)
{
    const Format format = FormatOfName(fileName);
    if (format == Format::None)
        return false;
    if (format == Format::Photoshop) {
        const std::vector<uint8_t> file = PhotoshopFile(bgr, width, height);
        return WriteWholeFile(fileName, file.data(), file.size());
    }
    InitializeCoders();
    try {
        Magick::Image image;
        // Keeps mere warnings from being thrown, which the handler below would turn into a
        // failure.
        image.quiet(true);
        image.read(width, height, "BGR", Magick::CharPixel, bgr.data());
        image.magick(CoderOf(format));
        image.depth(8);
        if (format == Format::Jpeg)
            image.quality(92);
        Magick::Blob blob;
        image.write(&blob);
        return blob.length() > 0 && WriteWholeFile(fileName, blob.data(), blob.length());
    } catch (const Magick::Exception&) {
        return false;
    }
}

}  // namespace pixlo
