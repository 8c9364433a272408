// The host editor's side of its play module: the host record with its registration, memory,
// frame and timeline services, the project's settings record, the titles and colour mattes the
// host draws for the module, and a project of the host's own whose spans become the cut, layer
// and clip records the module is given.
#pragma once

#include "premiere/PrPlayHost.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace premiere {

typedef int32_t(WINAPI* PlayEntryProc)(int32_t selector, PrHostRecord* host, intptr_t a, intptr_t b);

// A title file of the host: its type word at 0 (the host's own kind, or 'Ttl5'), width at 4,
// height at 8, the background's red, green and blue at 18, and from 24 the picture, 32 bits a
// pixel (B, G, R, A), top-down.
constexpr uint32_t kTitleFileHost = PrFourCc('P', 'T', 't', 'l');
constexpr size_t kTitleHeader = 24;
struct TitleFile {
    uint32_t type = kTitleFileHost;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t background[3] = {0, 0, 0};  // red, green, blue
    std::vector<uint8_t> pixels;        // B, G, R, A, top-down
};
// The file's bytes; the picture is width x height x 4 bytes.
std::vector<uint8_t> TitleFileBytes(const TitleFile& title);
// Reads a title file (a path of this machine); false when it is not one.
bool ReadTitleFile(const std::string& path, TitleFile& title, std::vector<uint8_t>* bytes = nullptr);

// The sample pairs of a file's first audio stream, decoded by FFmpeg as 16-bit stereo; empty
// when it has none.
std::vector<int16_t> ReadSoundWithFfmpeg(const std::string& path);

// The timeline's sound: the sample pairs of each span from its first frame, silence elsewhere
// (48 kHz, NTSC frames).
class TimelineSound {
public:
    void Add(int first, int last, std::vector<int16_t> sound) { spans_.push_back({first, last, std::move(sound)}); }
    // Sample pair n (left, right).
    std::pair<int16_t, int16_t> Sample(int64_t n) const;
    // The host's first audio reader kind: second `second` of the timeline.
    static int32_t CALLBACK ReadSecond(void* source, int32_t second, int16_t* buffer, int32_t size, int32_t rate);

private:
    struct Span {
        int first, last;
        std::vector<int16_t> sound;
    };
    std::vector<Span> spans_;
};

// The host of the play module. One a process: its services are plain functions.
class PlayHost {
public:
    explicit PlayHost(int32_t version = 3);
    ~PlayHost();
    PlayHost(const PlayHost&) = delete;
    PlayHost& operator=(const PlayHost&) = delete;

    // The module's entry in a loaded module; null when it has none.
    static PlayEntryProc FindEntry(HMODULE module);
    void SetEntry(PlayEntryProc entry) { entry_ = entry; }
    int32_t Call(int32_t selector, intptr_t a = 0, intptr_t b = 0);
    // Selector 1: the module registers its class; the project's settings record is a copy of
    // the one it registered.
    int32_t Start();
    // The host's main window, which the timeline group names (the module's timers go there);
    // the picture is shown in another window.
    void SetMainWindow(HWND window) { mainWindow_ = window; }
    // Selector 21 for a timeline of the project values' format, the host's picture window and
    // its audio readers over the sound; the list is kept for the later selectors.
    int32_t NewTimeline(HWND picture, const TimelineSound* sound);
    // Selector 31 for each cut record.
    int32_t Insert(const PrCutRecord* cut) { return Call(31, intptr_t(list_), intptr_t(cut)); }
    // Selector 34 on the project's settings slot; the record the module leaves there is kept.
    int32_t Setup();
    // Selectors 12 (the timeline) and 2 (the module), where they were made.
    void End();

    // The titles and mattes the host draws: each has a file reference.
    int32_t AddTitle(const TitleFile& title);
    int32_t AddMatte(uint8_t red, uint8_t green, uint8_t blue);
    // How often the host drew them: all, or the one of a file reference.
    int Draws() const { return draws_; }
    int Draws(int32_t reference) const
    {
        return reference >= 0 && size_t(reference) < titles_.size() ? titles_[size_t(reference)].draws : 0;
    }

    PrHostRecord* Record() { return &record_; }
    PrMemoryGroup* Memory() { return &memory_; }
    PrPlaySettings* Settings() { return static_cast<PrPlaySettings*>(record_.settings); }
    void* List() const { return list_; }
    const std::vector<std::pair<uint32_t, void*>>& Registered() const { return registered_; }
    const std::vector<std::vector<int32_t>>& Rebuilds() const { return rebuilds_; }
    // The position the timeline group reports (host time), -1 for none.
    void SetPosition(int32_t position) { position_ = position; }
    // Host blocks and handles the module holds.
    long Outstanding() const;

private:
    struct Drawn {
        int32_t width = 0, height = 0;
        std::vector<uint8_t> pixels;  // B, G, R, A, bottom-up
        int draws = 0;
    };

    PlayEntryProc entry_ = nullptr;
    bool started_ = false;
    void* list_ = nullptr;
    std::vector<Drawn> titles_;
    int draws_ = 0;
    int32_t position_ = -1;
    HWND mainWindow_ = nullptr;
    std::vector<std::pair<uint32_t, void*>> registered_;
    std::vector<std::vector<int32_t>> rebuilds_;
    PrRegistration registration_{};
    PrMemoryGroup memory_{};
    PrFrameGroup frames_{};
    PrTimelineGroup timeline_{};
    PrUtilityTable utilities_{};
    PrHostRecord record_{};
    PrAudioRecord audio_{};
    PrWindowRecord window_{};
    PrCutDescription cut_{};

    friend struct PlayHostServices;
};

// A project of the host: a text file, one span a line, frames of the NTSC timeline, each span's
// clips from their files' frame 0. Paths are Windows paths without blanks.
//   clip <path> <first> <last>
//   filter <path> <first> <last> <gain> <offset>         the video filter over the clip
//   fade <lower> <upper> <first> <last> <from> <to>      the upper clip faded (0 .. 256) over the lower
//   title <lower> <title file> <first> <last> [<key>]    a title keyed (type 4 unless given) over a clip
//   matte <red> <green> <blue> <first> <last>            a colour matte
//   dissolve <a> <b> <first> <last> [<variant>]          the maker's transition from a to b (1: a wipe)
// Lines starting with # are left out. The span's sound is its first clip's.
class PlayProject {
public:
    explicit PlayProject(PlayHost& host);
    ~PlayProject();
    PlayProject(const PlayProject&) = delete;
    PlayProject& operator=(const PlayProject&) = delete;

    // Reads the project (a path of this machine); false with the line's fault otherwise.
    bool Load(const std::string& path, std::string* error = nullptr);
    const std::vector<const PrCutRecord*>& Cuts() const { return cuts_; }
    const TimelineSound& Sound() const { return sound_; }
    // One past the last frame of the last span.
    int32_t Frames() const { return frames_; }

    struct Records;

private:
    PlayHost& host_;
    std::vector<std::unique_ptr<Records>> spans_;
    std::vector<const PrCutRecord*> cuts_;
    std::vector<void**> handles_;
    TimelineSound sound_;
    int32_t frames_ = 0;
};

}  // namespace premiere
