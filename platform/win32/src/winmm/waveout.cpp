// Wave output over the layer clock: each open device plays its queued buffers one after the
// other, a buffer taking as long as its samples last, appends what it played to the open's WAVE
// file and marks the buffer done.
#include <mmsystem.h>

#include <win32x/clock.h>
#include <win32x/machine.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A device as the machine settings describe it. refusedRates lists sample rates for which Plays
// says no even when the rest of the format is fine.
struct DeviceInfo {
    std::string name;
    std::vector<DWORD> refusedRates;
};

// Reads the settings afresh on each call, so a device id is just a position in the list built at
// that moment. Ids count from 0 and the setting keys from 1: id 0 is Name1 and Refuse1.
std::vector<DeviceInfo> Devices()
{
    const std::string countText = win32::detail::MachineSetting("WaveOut", "Count", "1");
    // Text that is no number gives 0 and a negative count is raised to 0. The list is then empty,
    // which waveOutOpen and waveOutGetDevCapsA report as MMSYSERR_NODRIVER.
    const int count = std::max(0, std::atoi(countText.c_str()));
    std::vector<DeviceInfo> devices;
    for (int i = 1; i <= count; ++i) {
        DeviceInfo d;
        d.name = win32::detail::MachineSetting("WaveOut", "Name" + std::to_string(i), "Wave Out " + std::to_string(i));
        const std::string refused = win32::detail::MachineSetting("WaveOut", "Refuse" + std::to_string(i));
        size_t at = 0;
        // Splits the list at its commas and skips empty items: "44100,,48000" refuses 44100 and
        // 48000. A trailing comma leaves at equal to the size, which ends the loop.
        while (at < refused.size()) {
            const size_t comma = refused.find(',', at);
            const std::string item = refused.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            if (!item.empty())
                d.refusedRates.push_back(DWORD(std::strtoul(item.c_str(), nullptr, 10)));
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
        devices.push_back(d);
    }
    return devices;
}

bool Plays(const DeviceInfo& device, const WAVEFORMATEX& f)
{
    if (f.wFormatTag != WAVE_FORMAT_PCM || (f.nChannels != 1 && f.nChannels != 2) ||
        (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) || f.nSamplesPerSec < 8000 || f.nSamplesPerSec > 96000)
        return false;
    // The derived fields must agree with the others: 16-bit stereo at 44100 needs a block of 2 *
    // 16 / 8 = 4 bytes and 176400 bytes per second. Run times the buffers by that byte rate.
    if (f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8 || f.nAvgBytesPerSec != f.nSamplesPerSec * f.nBlockAlign)
        return false;
    return std::find(device.refusedRates.begin(), device.refusedRates.end(), f.nSamplesPerSec) ==
           device.refusedRates.end();
}

class WaveOut;
std::mutex g_openLock;
// The live devices, guarded by g_openLock like g_opens. A handle is the object's address, so being
// in this set is what makes a handle valid.
std::set<WaveOut*> g_open;
unsigned g_opens = 0;

// One open of a device. Callers queue buffers and the object's own thread plays them; lock_ guards
// the queue, the timing and quit_. The queue holds bare pointers, so a header and its samples must
// stay valid until the buffer is marked done.
class WaveOut
{
public:
    // CALLBACK_FUNCTION shares its bits with the window and thread kinds of callback, so the whole
    // value is compared; a non-zero test would call a window handle as a function. With another
    // kind callback_ is 0 and Notify does nothing.
    WaveOut(const WAVEFORMATEX& format, DWORD_PTR callback, DWORD_PTR instance, DWORD flags, const fs::path& file)
        : format_(format), callback_((flags & CALLBACK_FUNCTION) == CALLBACK_FUNCTION ? callback : 0),
          instance_(instance), path_(file)
    {
        fs::create_directories(file.parent_path());
        file_ = std::fopen(file.c_str(), "wb");
        // Written with a data size of 0, so an open that plays nothing still leaves a complete
        // WAVE file. It comes before the thread starts, since from then on the thread writes to
        // the file.
        WriteHeader();
        thread_ = std::thread([this] { Run(); });
    }

    // quit_ is set under the lock so that Run cannot miss it between its test and its wait. The
    // join comes before the file is closed because Run writes to it, and it means the destructor
    // must run on a thread other than the playing one.
    ~WaveOut()
    {
        {
            std::lock_guard lock(lock_);
            quit_ = true;
        }
        cv_.notify_all();
        thread_.join();
        if (file_)
            std::fclose(file_);
    }

    bool Ok() const { return file_ != nullptr; }
    HWAVEOUT Handle() { return reinterpret_cast<HWAVEOUT>(this); }

    // Called without lock_ held: the callback may queue the next buffer through waveOutWrite,
    // which takes that lock.
    void Notify(UINT message, DWORD_PTR param)
    {
        if (callback_)
            reinterpret_cast<LPWAVECALLBACK>(callback_)(Handle(), message, instance_, param, 0);
    }

    MMRESULT Write(WAVEHDR* header)
    {
        std::lock_guard lock(lock_);
        header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        queue_.push_back(header);
        cv_.notify_all();
        return MMSYSERR_NOERROR;
    }

    // The head stays in the queue while it plays, so this is true until the last buffer has played
    // out or Reset has dropped it.
    bool Busy()
    {
        std::lock_guard lock(lock_);
        return !queue_.empty();
    }

    // Takes the whole queue in one swap under the lock, then marks the buffers done and reports
    // them, in queue order, on the caller's thread with the lock free. Dropped buffers are not
    // added to the file.
    void Reset()
    {
        std::deque<WAVEHDR*> dropped;
        {
            std::lock_guard lock(lock_);
            dropped.swap(queue_);
            // Zero means that no buffer is being timed, so Run works out a new end for the next
            // head it finds.
            playingUntil_ = 0;
        }
        cv_.notify_all();
        for (WAVEHDR* h : dropped) {
            h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            Notify(WOM_DONE, reinterpret_cast<DWORD_PTR>(h));
        }
    }

private:
    // Rewrites the 44 bytes at the start of the file with the present data size. Run calls it
    // after each buffer, so the sizes are right while the device is still open.
    void WriteHeader()
    {
        if (!file_)
            return;
        uint8_t h[44] = {};
        auto put32 = [&](int at, uint32_t v) { std::memcpy(h + at, &v, 4); };
        auto put16 = [&](int at, uint16_t v) { std::memcpy(h + at, &v, 2); };
        std::memcpy(h, "RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: with 1000 bytes of samples it is 1036 in
        // a file of 1044.
        put32(4, 36 + dataBytes_);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(16, 16);
        put16(20, format_.wFormatTag);
        put16(22, format_.nChannels);
        put32(24, format_.nSamplesPerSec);
        put32(28, format_.nAvgBytesPerSec);
        put16(32, format_.nBlockAlign);
        put16(34, format_.wBitsPerSample);
        std::memcpy(h + 36, "data", 4);
        put32(40, dataBytes_);
        std::fseek(file_, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, file_);
        // Back to the end, so that the next buffer is appended and does not overwrite samples.
        std::fseek(file_, 0, SEEK_END);
        std::fflush(file_);
    }

    // Plays the queue: the head buffer is done once the clock has passed its samples' end.
    void Run()
    {
        std::unique_lock lock(lock_);
        while (!quit_) {
            if (queue_.empty()) {
                // A wait without a condition is enough here, because the loop tests quit_ and the
                // queue again after any wake-up.
                cv_.wait(lock);
                continue;
            }
            WAVEHDR* head = queue_.front();
            const uint64_t now = win32::detail::ClockNowMs();
            if (playingUntil_ == 0 || playingHead_ != head) {
                // Rounded up to whole milliseconds: 1000 bytes at 176400 bytes per second last
                // 5.67 ms and count as 6. The 64-bit product is needed from lengths of about 4.3
                // million bytes.
                const uint64_t ms = format_.nAvgBytesPerSec
                                        ? (uint64_t(head->dwBufferLength) * 1000 + format_.nAvgBytesPerSec - 1) /
                                              format_.nAvgBytesPerSec
                                        : 0;
                // Starts at the present time, or at the last buffer's end if that is later, so end
                // times never run backwards: now 500, lastEnd_ 480 and 6 ms give 506.
                playingUntil_ = std::max(now, lastEnd_) + ms;
                playingHead_ = head;
            }
            // A copy, because Reset can set playingUntil_ to 0 while the wait has released the
            // lock.
            const uint64_t until = playingUntil_;
            win32::detail::ClockWaitUntil(cv_, lock, until, [&] {
                return quit_ || queue_.empty() || queue_.front() != head || win32::detail::ClockNowMs() >= until;
            });
            // The wait ended because of a quit or a Reset. head is compared but not read, since
            // after a Reset its owner may already have freed it.
            if (quit_ || queue_.empty() || queue_.front() != head)
                continue;
            queue_.pop_front();
            lastEnd_ = until;
            playingUntil_ = 0;
            // The samples are written before the buffer is marked done, as its owner may refill it
            // from then on. A buffer without data takes its time and is reported, but adds nothing
            // to the file.
            if (file_ && head->lpData) {
                std::fwrite(head->lpData, 1, head->dwBufferLength, file_);
                dataBytes_ += head->dwBufferLength;
                WriteHeader();
            }
            head->dwFlags = (head->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            // The mutex is not recursive, so a callback that queues another buffer would block
            // here if the lock were kept.
            lock.unlock();
            Notify(WOM_DONE, reinterpret_cast<DWORD_PTR>(head));
            lock.lock();
        }
    }

    WAVEFORMATEX format_;
    DWORD_PTR callback_;
    DWORD_PTR instance_;
    fs::path path_;
    FILE* file_ = nullptr;
    uint32_t dataBytes_ = 0;
    std::mutex lock_;
    std::condition_variable cv_;
    std::deque<WAVEHDR*> queue_;
    WAVEHDR* playingHead_ = nullptr;
    // Clock times in milliseconds: the end of the head being played, 0 if none is timed, and the
    // end of the last buffer played through.
    uint64_t playingUntil_ = 0, lastEnd_ = 0;
    bool quit_ = false;
    std::thread thread_;
};

// Only looks the address up and never reads through it, so a null, closed or made-up handle gives
// null.
WaveOut* Find(HWAVEOUT handle)
{
    std::lock_guard lock(g_openLock);
    auto* w = reinterpret_cast<WaveOut*>(handle);
    return g_open.count(w) ? w : nullptr;
}

}  // namespace

WIN32_API UINT WINAPI waveOutGetNumDevs(void)
{
    return UINT(Devices().size());
}

WIN32_API MMRESULT WINAPI waveOutGetDevCapsA(UINT_PTR id, LPWAVEOUTCAPSA caps, UINT size)
{
    const std::vector<DeviceInfo> devices = Devices();
    if (!caps || size < sizeof(WAVEOUTCAPSA))
        return MMSYSERR_INVALPARAM;
    if (devices.empty())
        return MMSYSERR_NODRIVER;
    // The mapper answers with the first device's data and differs only in its name.
    const size_t index = id == UINT_PTR(WAVE_MAPPER) || id == UINT(WAVE_MAPPER) ? 0 : size_t(id);
    if (index >= devices.size())
        return MMSYSERR_BADDEVICEID;
    std::memset(caps, 0, sizeof *caps);
    caps->wMid = 1;
    caps->wPid = WORD(index + 1);
    caps->vDriverVersion = 0x100;
    const std::string name = id == UINT_PTR(WAVE_MAPPER) || id == UINT(WAVE_MAPPER) ? "Wave Mapper" : devices[index].name;
    std::snprintf(caps->szPname, sizeof caps->szPname, "%s", name.c_str());
    caps->dwFormats = 0xFFF;
    caps->wChannels = 2;
    return MMSYSERR_NOERROR;
}

WIN32_API MMRESULT WINAPI waveOutOpen(LPHWAVEOUT handle, UINT id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                                      DWORD_PTR instance, DWORD flags)
{
    const std::vector<DeviceInfo> devices = Devices();
    if (devices.empty())
        return MMSYSERR_NODRIVER;
    if (!format)
        return MMSYSERR_INVALPARAM;
    size_t index = 0;
    // The mapper skips devices that refuse the format: if the first refuses 48000 and the second
    // does not, a 48000 open goes to index 1.
    if (id == WAVE_MAPPER) {
        // The first device that plays the format.
        while (index < devices.size() && !Plays(devices[index], *format))
            ++index;
        if (index == devices.size())
            return WAVERR_BADFORMAT;
    } else if (id >= devices.size()) {
        return MMSYSERR_BADDEVICEID;
    } else {
        index = id;
    }
    if (!Plays(devices[index], *format))
        return WAVERR_BADFORMAT;
    // A query ends before the handle is looked at, so it may pass a null one, and it creates no
    // file or thread.
    if (flags & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;
    if (!handle)
        return MMSYSERR_INVALPARAM;
    unsigned number;
    {
        std::lock_guard lock(g_openLock);
        number = ++g_opens;
    }
    // The process id keeps programs that share a machine root apart, and the number keeps the
    // opens of one process apart: the third open in process 4242 on the first device writes
    // device1-4242-3.wav.
    const fs::path file = fs::path(win32::detail::MachineRoot()) / "waveout" /
                          ("device" + std::to_string(index + 1) + "-" + std::to_string(::getpid()) + "-" +
                           std::to_string(number) + ".wav");
    auto* w = new WaveOut(*format, callback, instance, flags, file);
    if (!w->Ok()) {
        delete w;
        return MMSYSERR_ERROR;
    }
    {
        // Registered before WOM_OPEN is sent, so the callback can already use the handle.
        std::lock_guard lock(g_openLock);
        g_open.insert(w);
    }
    *handle = w->Handle();
    w->Notify(WOM_OPEN, 0);
    return MMSYSERR_NOERROR;
}

// Only sets the flag that waveOutWrite asks for. Playing leaves it set, so a finished buffer can
// be written again without a new prepare.
WIN32_API MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size)
{
    if (!Find(handle))
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

WIN32_API MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size)
{
    if (!Find(handle))
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

WIN32_API MMRESULT WINAPI waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT size)
{
    WaveOut* w = Find(handle);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    return w->Write(header);
}

WIN32_API MMRESULT WINAPI waveOutReset(HWAVEOUT handle)
{
    WaveOut* w = Find(handle);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    w->Reset();
    return MMSYSERR_NOERROR;
}

WIN32_API MMRESULT WINAPI waveOutClose(HWAVEOUT handle)
{
    WaveOut* w = Find(handle);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (w->Busy())
        return WAVERR_STILLPLAYING;
    {
        std::lock_guard lock(g_openLock);
        // The handle stops being valid before WOM_CLOSE is sent, so a call made with it from that
        // callback gets MMSYSERR_INVALHANDLE. The object goes last, because Notify still needs it.
        g_open.erase(w);
    }
    w->Notify(WOM_CLOSE, 0);
    delete w;
    return MMSYSERR_NOERROR;
}

WIN32_API MMRESULT WINAPI waveOutGetErrorTextA(MMRESULT error, LPSTR text, UINT size)
{
    if (!text || size == 0)
        return MMSYSERR_INVALPARAM;
    const char* message = nullptr;
    switch (error) {
    case MMSYSERR_NOERROR: message = "The command completed successfully."; break;
    case MMSYSERR_ERROR: message = "An unspecified error occurred."; break;
    case MMSYSERR_BADDEVICEID: message = "The device identifier is out of range."; break;
    case MMSYSERR_ALLOCATED: message = "The device is already in use."; break;
    case MMSYSERR_INVALHANDLE: message = "The device handle is not valid."; break;
    case MMSYSERR_NODRIVER: message = "No wave output device is installed."; break;
    case MMSYSERR_NOMEM: message = "Not enough memory."; break;
    case MMSYSERR_INVALFLAG: message = "A flag is not valid."; break;
    case MMSYSERR_INVALPARAM: message = "A parameter is not valid."; break;
    case WAVERR_BADFORMAT: message = "The device does not play this format."; break;
    case WAVERR_STILLPLAYING: message = "The buffer is still playing."; break;
    case WAVERR_UNPREPARED: message = "The buffer is not prepared."; break;
    // An unknown code still fills the text, but the result tells the caller that the code was not
    // recognised.
    default: std::snprintf(text, size, "Unknown error %u.", error); return MMSYSERR_BADERRNUM;
    }
    std::snprintf(text, size, "%s", message);
    return MMSYSERR_NOERROR;
}
