// The outside editing application's side of the playback plug-in.
#include "uphost/host.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace uphost {
namespace {

template <class T>
bool Resolve(HMODULE module, const char* name, T& proc)
{
    proc = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return proc != nullptr;
}

bool ParseLong(const std::string& text, LONG& value)
{
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < 0 || v > 0x7FFFFFFF)
        return false;
    value = static_cast<LONG>(v);
    return true;
}

}  // namespace

bool ReadClipList(const std::string& file, std::vector<Clip>& clips, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        // type, then the path up to the last two fields.
        size_t typeEnd = line.find_first_of(" \t", first);
        size_t outStart = line.find_last_of(" \t");
        size_t inEnd = outStart == std::string::npos ? std::string::npos : line.find_last_not_of(" \t", outStart);
        size_t inStart = inEnd == std::string::npos ? std::string::npos : line.find_last_of(" \t", inEnd);
        Clip clip;
        LONG type = 0;
        if (typeEnd == std::string::npos || inStart == std::string::npos || inStart <= typeEnd ||
            !ParseLong(line.substr(first, typeEnd - first), type) ||
            !ParseLong(line.substr(inStart + 1, inEnd - inStart), clip.in) ||
            !ParseLong(line.substr(outStart + 1), clip.out)) {
            error = "line " + std::to_string(number) + ": expected \"type path in out\"";
            return false;
        }
        size_t pathStart = line.find_first_not_of(" \t", typeEnd);
        size_t pathEnd = line.find_last_not_of(" \t", inStart);
        if (pathStart == std::string::npos || pathStart > pathEnd) {
            error = "line " + std::to_string(number) + ": no path";
            return false;
        }
        clip.type = static_cast<DWORD>(type);
        clip.path = line.substr(pathStart, pathEnd - pathStart + 1);
        clips.push_back(clip);
    }
    return true;
}

upb::VideoFormat MakeVideoFormat(const Format& format)
{
    upb::VideoFormat video{};
    video.size = sizeof video;
    video.height = format.pal ? 576 : 480;
    video.width = format.wide ? (format.pal ? 1024 : 856) : 720;
    video.bitCount = 24;
    video.fourcc = format.fourcc;
    return video;
}

WAVEFORMATEX MakeAudioFormat(const Format& format)
{
    WAVEFORMATEX audio{};
    audio.wFormatTag = WAVE_FORMAT_PCM;
    audio.nChannels = 2;
    audio.nSamplesPerSec = format.rate;
    audio.wBitsPerSample = 16;
    audio.nBlockAlign = 4;
    audio.nAvgBytesPerSec = format.rate * 4;
    return audio;
}

Host::Host() = default;

Host::~Host()
{
    Finish();
    Unload();
}

bool Host::Load(const std::string& folder)
{
    Unload();
    std::string path = folder.empty() ? "KVTXSP.dll" : folder + (folder.back() == '\\' ? "" : "\\") + "KVTXSP.dll";
    module_ = LoadLibraryA(path.c_str());
    if (!module_)
        return false;
    Exports e;
    bool all = Resolve(module_, "upbInitialize", e.initialize) && Resolve(module_, "upbUninitialize", e.uninitialize) &&
               Resolve(module_, "upbGetCapability", e.getCapability) && Resolve(module_, "upbOpen", e.open) &&
               Resolve(module_, "upbClose", e.close) && Resolve(module_, "upbAddFile", e.addFile) &&
               Resolve(module_, "upbPrepare", e.prepare) && Resolve(module_, "upbPlay", e.play) &&
               Resolve(module_, "upbStop", e.stop) && Resolve(module_, "upbUnprepare", e.unprepare) &&
               Resolve(module_, "upbGetCurPos", e.getCurPos) && Resolve(module_, "upbGetLastError", e.getLastError);
    if (!all) {
        Unload();
        return false;
    }
    exports_ = e;
    return true;
}

void Host::Unload()
{
    if (module_)
        FreeLibrary(module_);
    module_ = nullptr;
    exports_ = Exports{};
}

DWORD WINAPI Host::Callback(upb::Handle handle, DWORD a, DWORD b)
{
    auto* self = static_cast<Host*>(handle);
    if (a != 1 || b != 1)
        self->onesOnly_ = false;
    ++self->callbacks_;
    return 0;
}

bool Host::Prepare(const std::vector<Clip>& clips, const Format& format, std::string& error)
{
    if (!module_) {
        error = "KVTXSP.dll is not loaded";
        return false;
    }
    if (!initialized_) {
        if (!exports_.initialize()) {
            error = "upbInitialize failed";
            return false;
        }
        initialized_ = true;
    }
    upb::Capability capability{sizeof(upb::Capability), format.fourcc, {}};
    if (!exports_.getCapability(&capability)) {
        error = "upbGetCapability refused the format";
        return false;
    }
    upb::VideoFormat video = MakeVideoFormat(format);
    video.fourcc = capability.fourcc;
    WAVEFORMATEX audio = MakeAudioFormat(format);
    if (!exports_.open(HandleValue(), &video, &audio, 0)) {
        error = "upbOpen refused the format";
        return false;
    }
    opened_ = true;
    for (const Clip& clip : clips)
        if (!exports_.addFile(HandleValue(), clip.type, clip.path.c_str(), clip.in, clip.out)) {
            error = "upbAddFile refused " + clip.path;
            return false;
        }
    exports_.prepare(HandleValue(), Callback, 0);
    prepared_ = true;
    callbacks_ = 0;
    return true;
}

bool Host::Play(LONG start)
{
    callbacks_ = 0;
    return opened_ && exports_.play(HandleValue(), start, 0) != 0;
}

LONG Host::Poll() { return opened_ ? exports_.getCurPos(HandleValue()) : 0; }

void Host::RunUntilCallback(const std::function<void(LONG)>& onPosition, const std::function<bool()>& stop)
{
    LONG last = -1;
    while (callbacks_.load() == 0 && !(stop && stop())) {
        LONG position = Poll();
        if (position != last && onPosition)
            onPosition(position);
        last = position;
        if (callbacks_.load() != 0)
            break;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(100);
    }
}

DWORD Host::Stop() { return opened_ ? exports_.stop(HandleValue()) : 0; }

void Host::Finish()
{
    if (!module_)
        return;
    if (prepared_)
        exports_.unprepare(HandleValue());
    if (opened_)
        exports_.close(HandleValue());
    if (initialized_)
        exports_.uninitialize();
    prepared_ = opened_ = initialized_ = false;
}

}  // namespace uphost
