// DV files as tapes, and the recording file on top of every tape.
#include <dvworld/tape.h>

#include <dvworld/files.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dvworld {

namespace dv = softcodec::dv;

namespace {

// Whole transfers at an offset: pread/pwrite until all is moved, an error or the end of the file.
template <typename Byte, typename Transfer>
bool WholeAt(Transfer transfer, int fd, uint64_t offset, Byte* p, size_t size)
{
    while (size) {
        const ssize_t n = transfer(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        offset += uint64_t(n);
        size -= size_t(n);
    }
    return true;
}

bool ReadAt(int fd, uint64_t offset, void* data, size_t size)
{
    return WholeAt(::pread, fd, offset, static_cast<uint8_t*>(data), size);
}

bool WriteAt(int fd, uint64_t offset, const void* data, size_t size)
{
    return WholeAt(::pwrite, fd, offset, static_cast<const uint8_t*>(data), size);
}

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

class DvFile final : public TapeSource
{
public:
    DvFile(int fd, std::filesystem::path path, Standard standard, std::vector<uint64_t> offsets)
        : fd_(fd), path_(std::move(path)), standard_(standard), offsets_(std::move(offsets))
    {
    }
    ~DvFile() override { ::close(fd_); }

    Standard standard() const override { return standard_; }
    int64_t Frames() const override { return int64_t(offsets_.size()); }
    std::string Describe() const override
    {
        return "DV file " + path_.string() + ", " + (standard_ == Standard::Pal ? "PAL" : "NTSC") + ", " +
               std::to_string(offsets_.size()) + " frames";
    }
    bool ReadFrame(int64_t position, uint8_t* frame) override
    {
        if (position < 0 || position >= Frames())
            return false;
        return ReadAt(fd_, offsets_[size_t(position)], frame, FrameBytes(standard_));
    }
    std::optional<Timecode> TimecodeAt(int64_t position) override
    {
        // The subcode of the first sequence carries the timecode packs.
        if (position < 0 || position >= Frames())
            return std::nullopt;
        uint8_t sequence[dv::kSequenceBytes];
        if (!ReadAt(fd_, offsets_[size_t(position)], sequence, sizeof sequence))
            return std::nullopt;
        for (int b = 0; b < 2; ++b)
            for (int k = 0; k < dv::kSubcodeSyncBlocks; ++k)
                if (auto tc = dv::ParseTimecodePack(sequence + dv::SubcodePackOffset(0, b, k)))
                    return tc;
        return std::nullopt;
    }

private:
    int fd_;
    std::filesystem::path path_;
    Standard standard_;
    std::vector<uint64_t> offsets_;
};

// The standard of a frame whose first bytes are at `head`, when they are a DV frame's: the id
// of the first header block, with its reserved bits set.
std::optional<Standard> StandardOfHead(const uint8_t* head)
{
    const dv::BlockId id = dv::ReadBlockId(head);
    if (id.section != dv::Section::Header || id.sequence != 0 || id.number != 0 || !(head[0] & 0x10) ||
        (head[1] & 0x07) != 0x07)
        return std::nullopt;
    return (head[3] & 0x80) ? Standard::Pal : Standard::Ntsc;
}

// A raw DV file's standard: that of its first frame, wherever the first frame that can be read
// stands (a recording file starts with holes where nothing was recorded).
std::optional<Standard> RawStandard(int fd, uint64_t size)
{
    const uint64_t ntsc = FrameBytes(Standard::Ntsc), pal = FrameBytes(Standard::Pal);
    uint8_t head[8];
    for (uint64_t n = 0, p = 0; n < size || p < size;) {
        const bool takeNtsc = n <= p;
        const uint64_t at = takeNtsc ? n : p;
        (takeNtsc ? n : p) += takeNtsc ? ntsc : pal;
        if (at >= size || !ReadAt(fd, at, head, sizeof head))
            continue;
        if (const std::optional<Standard> s = StandardOfHead(head); s && at % FrameBytes(*s) == 0)
            return s;
    }
    return std::nullopt;
}

// Walks the chunks of a RIFF file from `offset` to `end`, collecting the chunks that hold one
// whole DV frame each, in file order. Lists (movi, rec, and the AVIX parts) are entered.
void WalkChunks(int fd, uint64_t offset, uint64_t end, std::optional<Standard>& standard, std::vector<uint64_t>& frames)
{
    uint8_t head[12];
    while (offset + 8 <= end && ReadAt(fd, offset, head, 8)) {
        const uint32_t size = Le32(head + 4);
        const uint64_t data = offset + 8;
        const bool list = !std::memcmp(head, "LIST", 4) || !std::memcmp(head, "RIFF", 4);
        if (list) {
            if (size >= 4 && ReadAt(fd, data, head + 8, 4) &&
                (!std::memcmp(head + 8, "movi", 4) || !std::memcmp(head + 8, "rec ", 4) ||
                 !std::memcmp(head + 8, "AVIX", 4) || !std::memcmp(head + 8, "AVI ", 4)))
                WalkChunks(fd, data + 4, std::min<uint64_t>(data + size, end), standard, frames);
        } else if (size == FrameBytes(Standard::Pal) || size == FrameBytes(Standard::Ntsc)) {
            uint8_t frameHead[8];
            if (ReadAt(fd, data, frameHead, sizeof frameHead)) {
                const std::optional<Standard> s = StandardOfHead(frameHead);
                if (s && FrameBytes(*s) == size && (!standard || *standard == *s)) {
                    standard = s;
                    frames.push_back(data);
                }
            }
        }
        offset = data + size + (size & 1);
    }
}

}  // namespace

std::unique_ptr<TapeSource> OpenDvFile(const std::filesystem::path& path, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::unique_ptr<TapeSource> {
        if (error)
            *error = path.string() + ": " + why;
        return nullptr;
    };
    // A tape is a regular file: a named pipe given as one would hold up its reader for ever.
    std::string why;
    const int fd = OpenRegularFile(path, O_RDONLY, &why);
    if (fd < 0) {
        if (error)
            *error = why;
        return nullptr;
    }
    struct stat st{};
    uint8_t head[12] = {};
    if (::fstat(fd, &st) < 0 || !ReadAt(fd, 0, head, sizeof head)) {
        ::close(fd);
        return fail("cannot be read");
    }
    const uint64_t size = uint64_t(st.st_size);
    std::optional<Standard> standard;
    std::vector<uint64_t> frames;
    if (!std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "AVI ", 4)) {
        WalkChunks(fd, 0, size, standard, frames);
        if (frames.empty()) {
            ::close(fd);
            return fail("an AVI file without DV frames");
        }
    } else {
        standard = RawStandard(fd, size);
        if (!standard) {
            ::close(fd);
            return fail("neither raw DV nor an AVI file");
        }
        const uint64_t bytes = FrameBytes(*standard);
        for (uint64_t at = 0; at + bytes <= size; at += bytes)
            frames.push_back(at);
        if (frames.empty()) {
            ::close(fd);
            return fail("shorter than one frame");
        }
    }
    return std::make_unique<DvFile>(fd, path, *standard, std::move(frames));
}

// ---- Tape

Tape::Tape(std::unique_ptr<TapeSource> source, std::filesystem::path recording, int64_t recordedFrames)
    : source_(std::move(source)), recordingPath_(std::move(recording)), recordedFrames_(std::max<int64_t>(0, recordedFrames))
{
    // An existing recording is opened at once; a new one is made by the first recorded frame.
    // The daemon writes into it: never through a link, never into what is not a regular file.
    recordingFd_ = OpenRegularFile(recordingPath_, O_RDWR | O_NOFOLLOW);
}

Tape::~Tape()
{
    if (recordingFd_ >= 0)
        ::close(recordingFd_);
}

std::string Tape::Describe() const
{
    std::string text = source_->Describe();
    if (recordedFrames_ < Frames())
        text += ", recorded up to frame " + std::to_string(recordedFrames_) + " and blank after";
    return text + ", recordings in " + recordingPath_.string();
}

// The recording file holds frame n at n x frame bytes; what was never recorded reads as zero
// (a hole of the file), which is no DV header.
bool Tape::Recorded(int64_t position)
{
    if (recordingFd_ < 0 || position < 0)
        return false;
    uint8_t head[8];
    return ReadAt(recordingFd_, uint64_t(position) * FrameBytes(standard()), head, sizeof head) &&
           StandardOfHead(head) == standard();
}

bool Tape::Blank(int64_t position)
{
    return position >= recordedFrames_ && !Recorded(position);
}

bool Tape::ReadRecorded(int64_t position, uint8_t* frame)
{
    return Recorded(position) &&
           ReadAt(recordingFd_, uint64_t(position) * FrameBytes(standard()), frame, FrameBytes(standard()));
}

bool Tape::ReadFrame(int64_t position, uint8_t* frame)
{
    return ReadRecorded(position, frame) || (position < recordedFrames_ && source_->ReadFrame(position, frame));
}

bool Tape::ReadControl(int64_t position, uint8_t* frame)
{
    return ReadRecorded(position, frame) || (position < recordedFrames_ && source_->ReadControl(position, frame));
}

std::optional<Timecode> Tape::TimecodeAt(int64_t position)
{
    if (Recorded(position)) {
        std::vector<uint8_t> frame(FrameBytes(standard()));
        if (ReadRecorded(position, frame.data()))
            return dv::ReadTimecode(frame.data(), standard());
    }
    return position < recordedFrames_ ? source_->TimecodeAt(position) : std::nullopt;
}

bool Tape::Record(int64_t position, const uint8_t* frame)
{
    if (position < 0 || position >= Frames() || dv::FrameStandard(frame) != standard())
        return false;
    if (recordingFd_ < 0) {
        std::error_code ec;
        std::filesystem::create_directories(recordingPath_.parent_path(), ec);
        recordingFd_ = OpenRegularFile(recordingPath_, O_RDWR | O_CREAT | O_NOFOLLOW);
        if (recordingFd_ < 0)
            return false;
    }
    const size_t bytes = FrameBytes(standard());
    return WriteAt(recordingFd_, uint64_t(position) * bytes, frame, bytes);
}

}  // namespace dvworld
