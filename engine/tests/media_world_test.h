// The media thread over the library and the test's board with the world around it: a clip that
// the ffmpeg program writes, the frames and PCM that FFmpeg reads back out of it, a window that
// takes the reports of the jobs, and a clock that moves only while the job keeps ahead of the
// board, so that a loaded machine cannot make the board run past the ring.
#pragma once

#include "AVIThread.h"
#include "DvAudio.h"

#include "avworldtest.h"

#include <dvworld/dvaudio.h>
#include <dvworld/monitor.h>
#include <win32test/clock.h>
#include <win32x/clock.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mediatest {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A DV AVI with 48 kHz stereo PCM as the ffmpeg program writes it, and what FFmpeg reads back
// out of it: the DV frames as stored and the PCM.
struct Clip
{
    std::string windowsPath;
    std::vector<Bytes> frames;
    std::vector<int16_t> pcm;  // interleaved stereo
};

// What FFmpeg reads out of a DV AVI: its DV frames as stored and its PCM.
inline Clip ReadClipWithFfmpeg(const std::string& avi, bool pal)
{
    Clip clip;
    const std::string ff = "ffmpeg -hide_banner -loglevel error -y ";
    Run(ff + "-i " + avi + " -map 0:v -c copy -f rawvideo " + avi + ".dv");
    Run(ff + "-i " + avi + " -map 0:a -f s16le " + avi + ".pcm");
    const Bytes raw = ReadFileBytes(avi + ".dv");
    const size_t frameBytes = pal ? 144000 : 120000;
    for (size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes)
        clip.frames.emplace_back(raw.begin() + long(at), raw.begin() + long(at + frameBytes));
    const Bytes pcm = ReadFileBytes(avi + ".pcm");
    clip.pcm.resize(pcm.size() / 2);
    std::memcpy(clip.pcm.data(), pcm.data(), clip.pcm.size() * 2);
    clip.windowsPath = "Z:" + avi;
    for (char& c : clip.windowsPath)
        if (c == '/')
            c = '\\';
    return clip;
}

// A DV AVI with a 48 kHz stereo PCM stream: the pictures of an FFmpeg source ("negated": the
// test pattern negated), a sine tone lasting exactly as long as the pictures.
inline Clip MakeFfmpegClip(const std::string& folder, const std::string& name, bool pal, int frames,
                           const std::string& source = "testsrc", int frequency = 1000, int rate = 48000)
{
    const std::string avi = folder + "/" + name + ".avi";
    const std::string size = pal ? "720x576:rate=25" : "720x480:rate=30000/1001";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", pal ? frames / 25.0 : frames * 1001.0 / 30000.0);
    const std::string ff = "ffmpeg -hide_banner -loglevel error -y ";
    std::string filter = source + "=size=" + size;
    if (source == "negated")
        filter = "testsrc=size=" + size + ",negate";
    if (!Run(ff + "-f lavfi -i '" + filter + "' -f lavfi -i sine=frequency=" + std::to_string(frequency) +
             ":sample_rate=" + std::to_string(rate) + ":duration=" + seconds + " -t " + seconds + " -c:v dvvideo -pix_fmt " +
             (pal ? "yuv420p" : "yuv411p") + " -c:a pcm_s16le -ac 2 " + avi))
        return {};
    return ReadClipWithFfmpeg(avi, pal);
}

// A capture file as the media thread's writer makes it from frames with their audio.
class CaptureWriter : public CAVIThread
{
public:
    bool Write(const std::string& windowsName, const std::vector<Bytes>& frames)
    {
        m_strFileName = windowsName.c_str();
        if (!m_AviFile.Open(m_strFileName, CNoBufferingFile::modeCreate))
            return false;
        m_bAviOpen = TRUE;
        BuildAviHeader();
        if (!WriteAviHeader() || !BeginCaptureFile(2048, -1, NULL))
            return false;
        for (const Bytes& f : frames) {
            if (!WriteCaptureFrame(f.data()) || !WriteCaptureAudio(f.data()))
                return false;
            ++m_nFramesTaken;
        }
        m_bFinalFlush = TRUE;
        if (!FlushPendingAudio() || !WriteAudioChunk())
            return false;
        m_nState = stateStopped;
        m_nFrameCount = m_nFramesTaken;
        FinishCapture();
        return true;
    }
};

// The checksum the monitor logs for a frame carrying these stereo pairs.
inline uint32_t PcmChecksum(const std::vector<int16_t>& pcm, size_t firstPair, int pairs)
{
    dvworld::FrameAudio audio;
    audio.samples = pairs;
    const size_t from = std::min(pcm.size(), firstPair * 2), to = std::min(pcm.size(), (firstPair + size_t(pairs)) * 2);
    audio.pair1.assign(pcm.begin() + long(from), pcm.begin() + long(to));
    return dvworld::AudioChecksum(audio);
}

// WM_COMMAND identifiers and values a window got, in order.
class CommandWindow
{
public:
    CommandWindow()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "MediaTestCommands";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "MediaTestCommands", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CommandWindow() { DestroyWindow(hwnd); }
    std::vector<std::pair<UINT, LPARAM>> Commands() const
    {
        std::lock_guard lock(mutex_);
        return commands_;
    }
    std::vector<LPARAM> Values(UINT id) const
    {
        std::vector<LPARAM> out;
        for (const auto& [c, v] : Commands())
            if (c == id)
                out.push_back(v);
        return out;
    }
    void Clear()
    {
        std::lock_guard lock(mutex_);
        commands_.clear();
    }
    // Runs inside the window procedure after each command is recorded.
    std::function<void(UINT, LPARAM)> onCommand;
    HWND hwnd = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_COMMAND)
            if (auto* self = reinterpret_cast<CommandWindow*>(GetWindowLongPtrA(h, GWLP_USERDATA))) {
                {
                    std::lock_guard lock(self->mutex_);
                    self->commands_.emplace_back(LOWORD(wp), lp);
                }
                if (self->onCommand)
                    self->onCommand(LOWORD(wp), lp);
                return 0;
            }
        return DefWindowProcA(h, msg, wp, lp);
    }
    mutable std::mutex mutex_;
    std::vector<std::pair<UINT, LPARAM>> commands_;
};

// A media thread whose frame reports go to the test's window, with the job's counters in view.
class Media : public CAVIThread
{
public:
    HWND MainWindow() const override { return main; }
    DWORD Taken() const { return static_cast<DWORD>(m_nFramesTaken); }
    LONG NextSource() const { return m_nNextSource; }
    int PlayState() const { return GetState(); }
    HWND main = nullptr;
};

// The pacing on the owned clock: the board moves only while go holds. A thread of the layer looks
// at go whenever the clock looks at every thread; when it fails the board stands still (stand)
// until it holds again, while the layer's time goes on, so that a job waiting a millisecond for
// the board wakes and catches up. Every thread waiting with nothing due is a stall, reported at
// once.
class OwnedPacer
{
public:
    OwnedPacer(std::function<bool()> go, std::function<void(bool)> stand)
        : go_(std::move(go)), stand_(std::move(stand)), thread_([this] { Run(); })
    {
    }
    ~OwnedPacer()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    OwnedPacer(const OwnedPacer&) = delete;
    OwnedPacer& operator=(const OwnedPacer&) = delete;

private:
    void Run()
    {
        using win32::detail::ClockWaitUntil;
        using win32::detail::kClockNever;
        std::unique_lock lock(mutex_);
        while (!stop_) {
            ClockWaitUntil(changed_, lock, kClockNever, [&] { return stop_ || !go_(); }, "the test's pacing: the board moves");
            if (stop_)
                break;
            stand_(true);
            ClockWaitUntil(changed_, lock, kClockNever, [&] { return stop_ || go_(); }, "the test's pacing: the board stands");
            stand_(false);
        }
    }

    std::function<bool()> go_;
    std::function<void(bool)> stand_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;  // under mutex_
    win32test::ClockThread thread_;  // last: it starts once the rest is there
};

class MediaWorldTest : public avtest::AvWorldTest
{
protected:
    // The manual clock with the pacer of old unless the fixture moves onto the owned clock
    // (ownedClock in its constructor): then PaceBy gates the owned clock instead.
    MediaWorldTest() { ownedClock = false; }
    void SetUp() override { InitializeCriticalSection(&MediaStopLock); }
    void TearDown() override
    {
        EndJob(media);
        AvWorldTest::TearDown();
        DeleteCriticalSection(&MediaStopLock);
    }

    void Start(bool pal)
    {
        OpenWorld(pal);
        std::filesystem::create_directories(root.driveC());
        media = std::make_unique<Media>();
        media->main = window.hwnd;
    }

    // The world of a timeline engine: a temporary folder on C: and the DV audio state of a 48 kHz
    // output read afresh.
    void OpenTimelineWorld(bool pal)
    {
        OpenWorld(pal);
        std::filesystem::create_directories(root.driveC() + "/Windows/Temp");
        CAVIThread::s_pTempDrives = nullptr;
        ResetDvAudioData();
        ReadDvAudioAdjustments();
        CAVIThread::SetAudioRateCode(48000);
    }
    // The pacing stopped, then a player's job stopped and waited for (up to ms), its playback
    // ended unless told otherwise, and the player dropped.
    template <class Player>
    void EndJob(std::unique_ptr<Player>& player, DWORD ms = 30000, bool endPlayback = true)
    {
        StopPacing();
        if (player) {
            player->Stop();
            PumpUntil([&] { return !player->IsJobRunning(); }, ms);
            if (endPlayback)
                player->EndPlayback(FALSE, 0);
            player.reset();
        }
    }

    // From here on board time and the layer clock move only while `go` holds.
    void PaceBy(std::function<bool()> go, std::chrono::microseconds rest = std::chrono::microseconds(20),
                uint64_t stepMs = 1)
    {
        StopPacing();
        if (clock.owned) {
            ownedPacer = std::make_unique<OwnedPacer>(std::move(go), [this](bool still) { ticker->StandStill(still); });
            return;
        }
        ticker->Pause();
        pacer = std::jthread([this, rest, stepMs, go = std::move(go)](std::stop_token stop) {
            while (!stop.stop_requested()) {
                if (go()) {
                    board->AdvanceTime(std::chrono::milliseconds(stepMs));
                    win32test::AdvanceClock(stepMs);
                }
                if (rest.count() > 0)
                    std::this_thread::sleep_for(rest);
                else
                    Sleep(0);
            }
        });
    }
    // Time moves while the playback keeps at least four frames queued beyond the board, once
    // the range is queued, and whenever no playback job runs.
    void PaceToPlayback()
    {
        PaceBy([this] {
            if (!media->IsJobRunning() || media->PlayState() != CAVIThread::statePlaying)
                return true;
            if (media->NextSource() > media->GetRangeEnd() || media->GetPause())
                return true;
            return media->Taken() >= KvtGetPlaybackFrame() + 4;
        });
    }
    // Stops the pacer when it goes out of scope: a pacer whose condition reads the test's own
    // locals must stop before they go, also when an assertion leaves the test early.
    struct PacingStop {
        MediaWorldTest* test;
        ~PacingStop() { test->StopPacing(); }
    };
    PacingStop StopPacingAtScopeEnd() { return PacingStop{this}; }
    void StopPacing()
    {
        ownedPacer.reset();
        if (pacer.joinable()) {
            pacer.request_stop();
            pacer.join();
            ticker->Resume();
        }
    }

    // The pacing stops and time stands from here: the board moves only as the test steps it,
    // until ticker->Resume.
    void HoldTime()
    {
        if (ownedPacer) {
            // Held before the pacer goes: its end must not let the clock move.
            ticker->Pause();
            ownedPacer.reset();
        }
        if (pacer.joinable()) {
            pacer.request_stop();
            pacer.join();
        }
    }

    bool WaitJobEnd(DWORD ms = 600000)
    {
        return PumpUntil([&] { return !media->IsJobRunning(); }, ms);
    }

    std::vector<uint32_t> ClipSums(const Clip& clip) const
    {
        std::vector<uint32_t> out;
        for (const Bytes& f : clip.frames)
            out.push_back(dvworld::VideoChecksum(f.data(), standard));
        return out;
    }

    CommandWindow window;
    std::unique_ptr<Media> media;
    std::jthread pacer;  // on the manual clock
    std::unique_ptr<OwnedPacer> ownedPacer;  // on the owned clock
};

}  // namespace mediatest
