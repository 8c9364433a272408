// The host's side of its play module: services, titles and the project's records.
#include "premiere/play.h"

#include <hal/dvaudio.h>
#include <win32x/paths.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <unordered_set>

namespace premiere {
namespace {

// Serves a play module through the host record and builds the timeline records it is given.
// PlayHost fills the record's groups with the plain functions of PlayHostServices, which reach
// their host through g_host. PlayProject::Load turns each line of a project into linked cut, layer
// and clip records, puts their data in host handles, registers titles and mattes with the host and
// gathers the sound that NewTimeline offers the module. The records point into the project, so it
// must outlive the timeline made from them, and the host must outlive the project, which gives its
// handles back through it.
PlayHost* g_host = nullptr;  // the host whose services are up (one a process)

// Blocks and handles handed to the module and not given back yet.
std::mutex g_blocksLock;
std::unordered_set<void*> g_blocks;

void Keep(void* block)
{
    std::lock_guard<std::mutex> lock(g_blocksLock);
    g_blocks.insert(block);
}
// True only for the first return of a block, so the dispose functions ignore a repeated or foreign
// address.
bool Drop(void* block)
{
    std::lock_guard<std::mutex> lock(g_blocksLock);
    return g_blocks.erase(block) != 0;
}

// A handle is the address of a block's address; the block's size stands before it.
struct HandleBox {
    // Must stay the first member: the handle given out is this field's address, and it is cast
    // back to the box.
    void* block;
    int32_t size;
};

uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void PutWord(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// A frame the host made for the module to draw into.
struct HostFrame {
    int32_t width, height;
    std::vector<uint8_t> pixels;  // B, G, R, A, bottom-up
};

}  // namespace

// The services behind the host record's groups.
struct PlayHostServices {
    static int32_t CALLBACK RegisterClass(uint32_t code, void* settings)
    {
        // Only the pointer is kept; Start copies the settings from it once the module's call has
        // returned.
        g_host->registered_.emplace_back(code, settings);
        return 0;
    }
    static void* CALLBACK NewPtr(int32_t size)
    {
        if (size < 0)
            return nullptr;
        // The spare byte gives a size of 0 a block of its own instead of a null that would read as
        // failure.
        void* block = std::calloc(1, size_t(size) + 1);
        if (block)
            Keep(block);
        return block;
    }
    static void CALLBACK DisposePtr(void* block)
    {
        if (block && Drop(block))
            std::free(block);
    }
    static void** CALLBACK NewHandle(int32_t size)
    {
        if (size < 0)
            return nullptr;
        auto* box = static_cast<HandleBox*>(std::calloc(1, sizeof(HandleBox)));
        if (!box)
            return nullptr;
        box->block = std::calloc(1, size_t(size) + 1);
        box->size = size;
        if (!box->block) {
            std::free(box);
            return nullptr;
        }
        // The box is recorded and not its block, so a handle counts once in Outstanding, and
        // DisposePtr on the inner block does nothing.
        Keep(box);
        return &box->block;
    }
    static void CALLBACK DisposeHandle(void** handle)
    {
        auto* box = reinterpret_cast<HandleBox*>(handle);
        // Drop only compares the address, so a handle already disposed of is turned away before
        // its memory is read.
        if (!box || !Drop(box))
            return;
        std::free(box->block);
        std::free(box);
    }
    static int32_t CALLBACK HandleSize(void** handle) { return handle ? reinterpret_cast<HandleBox*>(handle)->size : 0; }
    // Blocks never move, so locking is a plain dereference and unlocking has nothing to do.
    static void* CALLBACK LockHandle(void** handle) { return handle ? *handle : nullptr; }
    static void CALLBACK UnlockHandle(void**) {}

    static void* CALLBACK NewFrame(const RECT* bounds)
    {
        if (!bounds || bounds->right <= bounds->left || bounds->bottom <= bounds->top)
            return nullptr;
        // Frames are not entered in g_blocks: Outstanding does not count them, and only
        // DisposeFrame releases them.
        auto* frame = new HostFrame{bounds->right - bounds->left, bounds->bottom - bounds->top, {}};
        frame->pixels.assign(size_t(frame->width) * size_t(frame->height) * 4, 0);
        return frame;
    }
    // The title is drawn at the frame's top left, clipped to it; the rest stays transparent.
    static int32_t CALLBACK DrawClip(void* frame, int32_t code, int32_t reference)
    {
        auto* f = static_cast<HostFrame*>(frame);
        // The reference is the index AddTitle or AddMatte returned; a refused draw leaves the
        // frame and the counts as they were.
        if (!f || code != kPrDrawClipFrame || reference < 0 || size_t(reference) >= g_host->titles_.size())
            return -1;
        PlayHost::Drawn& title = g_host->titles_[size_t(reference)];
        // Cleared first, so nothing of an earlier, larger title remains around this one.
        std::fill(f->pixels.begin(), f->pixels.end(), uint8_t(0));
        // Width 0 marks a matte, whose pixels hold a single B, G, R, A value.
        if (title.width == 0) {
            // A matte: its colour over the whole frame.
            for (size_t i = 0; i < f->pixels.size(); i += 4)
                std::memcpy(&f->pixels[i], title.pixels.data(), 4);
        } else {
            const int32_t rows = std::min(title.height, f->height), columns = std::min(title.width, f->width);
            for (int32_t row = 0; row < rows; ++row) {
                // Bottom-up both: top-down row `row` is line height - 1 - row.
                const uint8_t* from = &title.pixels[size_t(title.height - 1 - row) * size_t(title.width) * 4];
                std::memcpy(&f->pixels[size_t(f->height - 1 - row) * size_t(f->width) * 4], from, size_t(columns) * 4);
            }
        }
        ++title.draws;
        ++g_host->draws_;
        return 0;
    }
    static void* CALLBACK LockFrame(void* frame) { return frame ? static_cast<HostFrame*>(frame)->pixels.data() : nullptr; }
    static void CALLBACK UnlockFrame(void*) {}
    static void CALLBACK DisposeFrame(void* frame) { delete static_cast<HostFrame*>(frame); }

    static int32_t CALLBACK Rebuild(int32_t a, int32_t start, int32_t end, int32_t all)
    {
        // Each request is kept as its four arguments in the order of the calls, for Rebuilds.
        g_host->rebuilds_.push_back({a, start, end, all});
        return 0;
    }
    static int32_t CALLBACK InvalidateRange(int32_t, int32_t, int32_t, int32_t, const char*) { return 0; }
    static HWND CALLBACK MainWindow() { return g_host->mainWindow_; }
    static int32_t CALLBACK CurrentPosition(void*) { return g_host->position_; }

    // The project values of an NTSC DV project of the board's codec.
    static int32_t CALLBACK ProjectValue(void*, int32_t id)
    {
        switch (id) {
        case kPrValueWidth: return 720;
        case kPrValueHeight: return 480;
        case kPrValueFieldOrder: return 2;
        case kPrValueAudioChannels: return 2;
        case kPrValueAudioBits: return 16;
        case kPrValueAudioRate: return 48000;
        case kPrValueTimeScale: return 100;
        // Over the scale of 100 this is 29.97 frames a second. Load writes the same pair into each
        // cut record, and the two must agree.
        case kPrValueTimeRate: return 2997;
        case kPrValueCodec: return 262174;
        // An unknown id answers 0, which a caller cannot tell from a real value of 0.
        default: return 0;
        }
    }
};

std::vector<uint8_t> TitleFileBytes(const TitleFile& title)
{
    // Sized once and filled in place: the picture follows the header.
    std::vector<uint8_t> bytes(kTitleHeader + title.pixels.size(), 0);
    PutWord(&bytes[0], title.type);
    PutWord(&bytes[4], uint32_t(title.width));
    PutWord(&bytes[8], uint32_t(title.height));
    // The colour takes bytes 18 to 20; bytes 12 to 17 and 21 to 23 stay zero. The picture's size
    // is not checked here, but ReadTitleFile refuses a file whose size does not match its width
    // and height.
    std::memcpy(&bytes[18], title.background, 3);
    if (!title.pixels.empty())
        std::memcpy(&bytes[kTitleHeader], title.pixels.data(), title.pixels.size());
    return bytes;
}

bool ReadTitleFile(const std::string& path, TitleFile& title, std::vector<uint8_t>* out)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as no bytes and fails here too.
    if (bytes.size() < kTitleHeader)
        return false;
    TitleFile t;
    t.type = Word(&bytes[0]);
    const uint32_t width = Word(&bytes[4]), height = Word(&bytes[8]);
    // The words are unsigned, so a negative size fails the upper limit. The length must match
    // exactly: 720 x 480 takes 24 + 1382400 bytes.
    if ((t.type != kTitleFileHost && t.type != kPrFileTypeTtl5) || width == 0 || height == 0 || width > 4096 ||
        height > 4096 || bytes.size() - kTitleHeader != size_t(width) * height * 4)
        return false;
    t.width = int32_t(width);
    t.height = int32_t(height);
    std::memcpy(t.background, &bytes[18], 3);
    t.pixels.assign(bytes.begin() + kTitleHeader, bytes.end());
    // The caller's title and bytes are changed only once the whole file has passed.
    title = std::move(t);
    if (out)
        *out = std::move(bytes);
    return true;
}

std::vector<int16_t> ReadSoundWithFfmpeg(const std::string& path)
{
    std::vector<int16_t> out;
    AVFormatContext* format = nullptr;
    // FFmpeg frees the context itself when opening fails, so nothing is left to close.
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
        // Freeing also sets codec to null, which skips the reading below and leaves the result
        // empty.
        if (codec && (avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0 ||
                      avcodec_open2(codec, decoder, nullptr) < 0))
            avcodec_free_context(&codec);
    }
    auto take = [&] {
        // One packet can give several frames, so the decoder is emptied after each packet.
        while (avcodec_receive_frame(codec, frame) == 0) {
            // Only interleaved 16-bit stereo is taken; frames of another format or channel count
            // are passed over, with no conversion.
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
    // A null packet tells the decoder the stream is over, and it then gives out the frames it
    // still holds.
    if (codec && avcodec_send_packet(codec, nullptr) == 0)
        take();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return out;
}

std::pair<int16_t, int16_t> TimelineSound::Sample(int64_t n) const
{
    for (const Span& s : spans_) {
        // An NTSC frame holds 1601.6 sample pairs at 48 kHz, so the edges come from the running
        // count and not from a fixed size. The end is the start of the following frame, so
        // adjoining spans neither overlap nor leave a gap.
        const int64_t begin = hal::SamplesBeforeFrame(uint32_t(s.first), 48000, false);
        const int64_t end = hal::SamplesBeforeFrame(uint32_t(s.last + 1), 48000, false);
        if (n < begin || n >= end)
            continue;
        const size_t at = size_t(n - begin) * 2;
        // A sound shorter than its span falls through to silence.
        if (at + 1 < s.sound.size())
            return {s.sound[at], s.sound[at + 1]};
    }
    return {0, 0};
}

int32_t CALLBACK TimelineSound::ReadSecond(void* source, int32_t second, int16_t* buffer, int32_t, int32_t rate)
{
    const auto* sound = static_cast<const TimelineSound*>(source);
    // Writes rate pairs, so the buffer must hold 2 x rate values whatever size the caller names.
    // Second 3 at 48000 starts at pair 144000; Sample places the spans at 48000, so the rate has
    // to be that too.
    for (int32_t k = 0; k < rate; ++k) {
        const auto [left, right] = sound ? sound->Sample(int64_t(second) * rate + k) : std::pair<int16_t, int16_t>{0, 0};
        buffer[2 * k] = left;
        buffer[2 * k + 1] = right;
    }
    return 1;
}

PlayHost::PlayHost(int32_t version)
{
    // Set before the tables are filled, since the services work on whichever host stands here.
    g_host = this;
    registration_.registerClass = PlayHostServices::RegisterClass;
    // Filled by position: the order must follow the members of PrMemoryGroup, as the next list
    // follows PrFrameGroup.
    memory_ = {PlayHostServices::NewPtr,     PlayHostServices::DisposePtr, PlayHostServices::NewHandle,
               PlayHostServices::DisposeHandle, PlayHostServices::HandleSize, PlayHostServices::LockHandle,
               PlayHostServices::UnlockHandle};
    frames_ = {PlayHostServices::NewFrame, PlayHostServices::DrawClip, PlayHostServices::LockFrame,
               PlayHostServices::UnlockFrame, PlayHostServices::DisposeFrame};
    timeline_.rebuild = PlayHostServices::Rebuild;
    timeline_.invalidateRange = PlayHostServices::InvalidateRange;
    timeline_.mainWindow = PlayHostServices::MainWindow;
    timeline_.currentPosition = PlayHostServices::CurrentPosition;
    utilities_.memory = &memory_;
    utilities_.frames = &frames_;
    utilities_.timeline = &timeline_;
    record_.version = version;
    record_.registration = &registration_;
    record_.utilities = &utilities_;
    record_.projectValue = PlayHostServices::ProjectValue;
    cut_.size = sizeof cut_;
    // One frame is 100 time units, the factor Load uses for every start and length.
    cut_.frameDuration = 100;
    // These point to members that NewTimeline fills in later; the host cannot be copied, so the
    // addresses hold for its lifetime.
    cut_.window = &window_;
    cut_.audio = &audio_;
}

PlayHost::~PlayHost()
{
    // First of all, because the module may still use the services and the settings while it
    // closes.
    End();
    // Frees the copy Start made; a record the module put in its place through Setup is freed only
    // if it came from NewPtr.
    PlayHostServices::DisposePtr(record_.settings);
    record_.settings = nullptr;
    g_host = nullptr;
}

PlayEntryProc PlayHost::FindEntry(HMODULE module)
{
    return module ? reinterpret_cast<PlayEntryProc>(reinterpret_cast<void*>(GetProcAddress(module, "xPlayEntry")))
                  : nullptr;
}

int32_t PlayHost::Call(int32_t selector, intptr_t a, intptr_t b)
{
    // Without an entry the answer is 9 and nothing is called.
    return entry_ ? entry_(selector, &record_, a, b) : 9;
}

int32_t PlayHost::Start()
{
    // Set whatever the module answers, so End sends selector 2 even after a start that failed.
    started_ = true;
    const int32_t result = Call(1);
    // The last registration counts, and settings already in place are kept. The registered address
    // must hold a full PrPlaySettings.
    if (!record_.settings && !registered_.empty() && registered_.back().second) {
        record_.settings = PlayHostServices::NewPtr(int32_t(sizeof(PrPlaySettings)));
        if (record_.settings)
            std::memcpy(record_.settings, registered_.back().second, sizeof(PrPlaySettings));
    }
    return result;
}

int32_t PlayHost::NewTimeline(HWND window, const TimelineSound* sound)
{
    // Without a window the size stays 0 x 0.
    window_ = {};
    window_.window = window;
    if (window) {
        RECT client{};
        GetClientRect(window, &client);
        window_.width = client.right - client.left;
        window_.height = client.bottom - client.top;
    }
    audio_.reader = &TimelineSound::ReadSecond;
    // The cast only fits the field's type, as ReadSecond takes the sound back as const. The sound
    // is not copied and must live as long as the timeline.
    cut_.hostReference = const_cast<TimelineSound*>(sound);
    void* made = nullptr;
    const int32_t result = Call(21, intptr_t(&made), intptr_t(&cut_));
    // Stays null when the module made no list, and End then leaves out selector 12.
    list_ = made;
    return result;
}

int32_t PlayHost::Setup()
{
    PrSettingsSlot slot{};
    slot.settings = record_.settings;
    const int32_t result = Call(34, 0, intptr_t(&slot));
    // Taken over whatever the result, so the record the module leaves in the slot is the one later
    // calls see.
    record_.settings = slot.settings;
    return result;
}

void PlayHost::End()
{
    // The timeline closes before its module. Clearing both marks makes a second End, such as the
    // destructor's after an explicit one, do nothing.
    if (list_)
        Call(12, intptr_t(list_));
    list_ = nullptr;
    if (started_)
        Call(2);
    started_ = false;
}

int32_t PlayHost::AddTitle(const TitleFile& title)
{
    Drawn drawn{title.width, title.height, std::vector<uint8_t>(title.pixels.size()), 0};
    const size_t line = size_t(title.width) * 4;
    for (int32_t row = 0; row < title.height && (size_t(row) + 1) * line <= title.pixels.size(); ++row)
        std::memcpy(&drawn.pixels[size_t(title.height - 1 - row) * line], &title.pixels[size_t(row) * line], line);
    titles_.push_back(std::move(drawn));
    // Entries are never removed, so a reference stays valid for the host's lifetime.
    return int32_t(titles_.size() - 1);
}

int32_t PlayHost::AddMatte(uint8_t red, uint8_t green, uint8_t blue)
{
    // The size of 0 is what DrawClip knows a matte by; the one pixel is stored blue first and
    // fully opaque.
    titles_.push_back({0, 0, {blue, green, red, 255}, 0});
    return int32_t(titles_.size() - 1);
}

long PlayHost::Outstanding() const
{
    std::lock_guard<std::mutex> lock(g_blocksLock);
    // Start's settings copy and the handles of a loaded project are counted as well, so the number
    // is not the module's alone.
    return long(g_blocks.size());
}

// The records of one span: the cut record, its layers and the clip records they point to.
struct PlayProject::Records {
    PrCutRecord cut{};
    PrLayerNode nodes[2]{};
    // lower is the base clip and upper the one laid over it; layer holds the filter or transition,
    // settings the title's key between upper and layer, and first and second a transition's
    // inputs. Those a span does not use stay zero.
    PrClipRecord lower{}, layer{}, settings{}, upper{}, first{}, second{};
    PrKeyframe keys[2]{};
    PrKeyframe settingsKey{};
};

namespace {

PrClipRecord ClipRecord(const std::string& path, int s, int e)
{
    PrClipRecord clip{};
    PrSetText(clip.body.path, path.c_str());
    clip.body.fileType = kPrFileTypeAviv;
    clip.body.subtype = PrFourCc('d', 'v', 's', 'd');
    clip.body.start = s * 100;
    // The last frame is included: frames 30 to 59 start at 3000 and are 3000 long.
    clip.body.length = (e - s + 1) * 100;
    clip.body.sourceScale = 100;
    clip.body.speed = 1.0;
    return clip;
}

PrClipRecord TitleRecord(const std::string& path, uint32_t fileType, int32_t reference, int s, int e, void** data)
{
    PrTitleBody body{};
    PrSetText(body.path, path.c_str());
    body.fileType = fileType;
    body.titleWord = 1;
    body.start = s * 100;
    body.length = (e - s + 1) * 100;
    body.fileReference = reference;
    body.fileData = data;
    PrClipRecord clip{};
    // The title's body is laid over the general clip body; type stays 0, as for a plain clip.
    std::memcpy(&clip.body, &body, sizeof body);
    return clip;
}

void SetFilter(PrClipRecord& record, const char* name, PrClipRecord* input, int s, int e, PrKeyframe* keys, int count)
{
    PrFilterBody body{};
    PrSetText(body.name, name);
    body.input = input;
    body.start = s * 100;
    body.length = (e - s + 1) * 100;
    body.keyframeCount = count;
    // The keyframes are pointed to and not copied, so they must live as long as the record; a
    // count of 0 gives null.
    body.keyframes = count ? keys : nullptr;
    // Cleared whole first, so nothing of an earlier body remains behind the shorter filter body.
    record = PrClipRecord{};
    record.type = 1;
    std::memcpy(&record.body, &body, sizeof body);
}

bool LinuxPath(const std::string& windows, std::string& linux)
{
    DWORD error = 0;
    return win32::detail::ToLinuxPath(windows, linux, error);
}

}  // namespace

PlayProject::PlayProject(PlayHost& host) : host_(host) {}

PlayProject::~PlayProject()
{
    // The records still point at these blocks, so the module must have let go of the timeline by
    // now.
    for (void** handle : handles_)
        host_.Memory()->disposeHandle(handle);
}

bool PlayProject::Load(const std::string& path, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    // Copies the data into a host handle, so callers may pass locals; the destructor gives the
    // handles back.
    auto handle = [&](const void* data, size_t size) {
        void** h = host_.Memory()->newHandle(int32_t(size));
        std::memcpy(*h, data, size);
        handles_.push_back(h);
        return h;
    };
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#')
            continue;
        // Fills in the message and returns false for the caller to pass on. Spans of earlier lines
        // stay loaded.
        auto fail = [&](const std::string& why) {
            if (error)
                *error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        // On the heap because the records point at one another and cuts_ points into them; growing
        // spans_ then moves only the owning pointer.
        auto r = std::make_unique<Records>();
        std::string a, b;
        int first = 0, last = 0;
        std::string soundOf;
        r->cut.size = 36;
        r->cut.kind = 1;
        r->cut.rate = 2997;
        r->cut.scale = 100;
        r->cut.layers = &r->nodes[0];
        int red = 0, green = 0, blue = 0;
        if (kind == "matte") {
            // A matte has no path, so its numbers are read separately. They are read as int, so
            // 300 is refused instead of wrapping to 44 in a byte.
            if (!(words >> red >> green >> blue >> first >> last) || std::max({red, green, blue}) > 255 ||
                std::min({red, green, blue}) < 0)
                return fail("matte <red> <green> <blue> <first> <last>");
        } else if (!(words >> a) || (kind != "clip" && kind != "filter" && !(words >> b)) || !(words >> first >> last)) {
            return fail("not a span");
        }
        if (first < 0 || last < first)
            return fail("the span's frames are out of order");
        // frames_ is one past the previous span: after 0 to 29 the next may start at 30 or later.
        // Gaps are allowed; going back is not.
        if (first < frames_)
            return fail("the span overlaps the one before");
        if (kind == "clip") {
            r->lower = ClipRecord(a, first, last);
            r->nodes[0].clip = &r->lower;
            soundOf = a;
        } else if (kind == "filter") {
            int32_t words2[2] = {};
            if (!(words >> words2[0] >> words2[1]))
                return fail("filter <path> <first> <last> <gain> <offset>");
            r->lower = ClipRecord(a, first, last);
            // Gain and offset travel as one keyframe of two 32-bit words, at time 0.
            r->keys[0].data = handle(words2, sizeof words2);
            SetFilter(r->layer, "fl-Sarvico Video Filter", &r->lower, first, last, r->keys, 1);
            r->nodes[0].clip = &r->layer;
            soundOf = a;
        } else if (kind == "fade" || kind == "title") {
            r->lower = ClipRecord(a, first, last);
            r->nodes[0].clip = &r->lower;
            // The lower clip is the first node and the faded clip or title the second, joined
            // through next.
            r->nodes[0].next = &r->nodes[1];
            r->nodes[1].layerCode = 1;
            r->nodes[1].clip = &r->layer;
            soundOf = a;
            if (kind == "fade") {
                int32_t from = 0, to = 0;
                if (!(words >> from >> to) || from < 0 || to < 0 || from > 256 || to > 256)
                    return fail("fade <lower> <upper> <first> <last> <from> <to> (0 .. 256)");
                r->upper = ClipRecord(b, first, last);
                r->keys[0] = {0, handle(&from, 4)};
                // The second keyframe stands at the start of the last frame: for frames 0 to 29 at
                // 2900, not at the length of 3000.
                r->keys[1] = {(last - first) * 100, handle(&to, 4)};
                SetFilter(r->layer, "Fade", &r->upper, first, last, r->keys, 2);
            } else {
                int32_t key = 4;
                // Without a word here the 4 stays, since the read fails before it stores anything;
                // a word that is not a number stores 0.
                words >> key;
                TitleFile title;
                std::string file;
                std::vector<uint8_t> bytes;
                if (!LinuxPath(b, file) || !ReadTitleFile(file, title, &bytes))
                    return fail("no title file " + b);
                // The title goes to the module in two ways: as a reference the host draws on
                // request, and as the file's bytes in a handle.
                const int32_t reference = host_.AddTitle(title);
                r->upper = TitleRecord(b, title.type, reference, first, last, handle(bytes.data(), bytes.size()));
                int32_t settings[11] = {};
                // The key type is the third word of the settings; the other ten stay zero.
                settings[2] = key;
                r->settingsKey.data = handle(settings, sizeof settings);
                SetFilter(r->settings, "Prem50 Transparency", &r->upper, first, last, &r->settingsKey, 1);
                // The chain runs from this fade, which has no keyframes, through the key settings
                // to the title, each being the input of the one before.
                SetFilter(r->layer, "Fade", &r->settings, first, last, nullptr, 0);
            }
        } else if (kind == "matte") {
            const int32_t reference = host_.AddMatte(uint8_t(red), uint8_t(green), uint8_t(blue));
            // A matte has no file data, and with soundOf left empty its span is silent.
            r->lower = TitleRecord("Color Matte", kPrFileTypeColr, reference, first, last, nullptr);
            r->nodes[0].clip = &r->lower;
        } else if (kind == "dissolve") {
            int32_t variant = 0;
            words >> variant;
            // Both clips cover the whole span, so the transition lasts from its first frame to its
            // last.
            r->first = ClipRecord(a, first, last);
            r->second = ClipRecord(b, first, last);
            PrTransitionBody body{};
            PrSetText(body.name, "fx-Sarvico Transition");
            body.first = &r->first;
            body.second = &r->second;
            body.start = first * 100;
            body.length = (last - first + 1) * 100;
            body.variant = variant;
            // Type 2 goes with a transition body, as type 1 does with a filter body in SetFilter.
            r->layer.type = 2;
            std::memcpy(&r->layer.body, &body, sizeof body);
            r->nodes[0].clip = &r->layer;
            soundOf = a;
        } else {
            // An unknown kind gets this far when its words read as two paths and two frames.
            return fail("no span kind " + kind);
        }
        r->cut.start = first * 100;
        // The cut ends at the start of its last frame, while the clips carry a length: frames 30
        // to 59 give 3000 and 5900 here.
        r->cut.end = last * 100;
        std::string file;
        // A path that cannot be converted leaves the span silent; it does not fail the project.
        if (!soundOf.empty() && LinuxPath(soundOf, file))
            sound_.Add(first, last, ReadSoundWithFfmpeg(file));
        frames_ = last + 1;
        cuts_.push_back(&r->cut);
        spans_.push_back(std::move(r));
    }
    // A file of blank lines and comments alone counts as a failure.
    if (spans_.empty()) {
        if (error)
            *error = "no spans in " + path;
        return false;
    }
    return true;
}

}  // namespace premiere
