// Wave output: the devices machine.ini describes, buffers played at the pace of the test's clock
// into a WAVE file that FFmpeg reads, and the header protocol.
#include <mmsystem.h>

#include <win32test/clock.h>

#include <testroot.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Drives the wave output calls with PCM formats and checks them through return values, header
// flags and the callbacks collected in Events. Pcm derives the dependent fields: 2 channels of 16
// bits give a block of 4 bytes, and at 48000 Hz 192000 bytes a second. The playing tests create a
// ManualClock before they open a device, so play time moves when the test advances it. What
// another thread brings about is awaited with Eventually, in real time.
WAVEFORMATEX Pcm(DWORD rate, WORD channels = 2, WORD bits = 16)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// Callbacks as pairs of message and first parameter. The lock is needed because they may come from
// another thread than the one that reads them.
struct Events {
    std::mutex lock;
    std::vector<std::pair<UINT, DWORD_PTR>> got;
    // Returns a copy made under the lock, so the caller can look through it while callbacks go on
    // arriving.
    std::vector<std::pair<UINT, DWORD_PTR>> Get()
    {
        std::lock_guard l(lock);
        return got;
    }
};

// The instance value given to waveOutOpen is the address of the Events, which must therefore
// outlive the open device. For WOM_DONE the first parameter is the address of the finished header.
void CALLBACK Record(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR param, DWORD_PTR)
{
    auto* e = reinterpret_cast<Events*>(instance);
    std::lock_guard l(e->lock);
    e->got.emplace_back(message, param);
}

// Waits (real time, generously) for a state another thread brings about.
template <class Pred>
bool Eventually(Pred pred)
{
    // The steady clock, not the test's manual one, which would stand still here. The limit turns a
    // hang into a failed assertion.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class WaveOutTest : public win32test::MachineRootTest
{
};

TEST_F(WaveOutTest, DevicesAndFormatsComeFromMachineIni)
{
    EXPECT_EQ(waveOutGetNumDevs(), 1u) << "one device by default";
    WAVEFORMATEX f = Pcm(32000);
    // WAVE_FORMAT_QUERY asks whether the format would play and opens nothing, so no handle is
    // needed.
    EXPECT_EQ(waveOutOpen(nullptr, 0, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);

    // The keys count from 1 and the device ids from 0: Name2 and Refuse2 describe device 1.
    root.appendMachineIni("[WaveOut]\nCount=2\nName1=Front\nName2=Rear\nRefuse2=32000,44100\n");
    EXPECT_EQ(waveOutGetNumDevs(), 2u);
    WAVEOUTCAPSA caps{};
    ASSERT_EQ(waveOutGetDevCapsA(1, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Rear");
    ASSERT_EQ(waveOutGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutGetDevCapsA(2, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
    // 40 bytes are fewer than the structure holds, so the call is refused.
    EXPECT_EQ(waveOutGetDevCapsA(0, &caps, 40), MMSYSERR_INVALPARAM);
    struct Case {
        UINT device;
        DWORD rate;
        MMRESULT result;
    };
    // Device 1 refuses the two rates listed for it and still plays 48000. The mapper accepts
    // 32000, because device 0 does, and id 2 is past the count.
    const Case cases[] = {{0, 32000, MMSYSERR_NOERROR}, {1, 32000, WAVERR_BADFORMAT}, {1, 44100, WAVERR_BADFORMAT},
                          {1, 48000, MMSYSERR_NOERROR}, {WAVE_MAPPER, 32000, MMSYSERR_NOERROR},
                          {2, 48000, MMSYSERR_BADDEVICEID}};
    for (const Case& c : cases) {
        WAVEFORMATEX q = Pcm(c.rate);
        EXPECT_EQ(waveOutOpen(nullptr, c.device, &q, 0, 0, WAVE_FORMAT_QUERY), c.result) << c.device << " " << c.rate;
    }
    WAVEFORMATEX bad = Pcm(48000);
    bad.wFormatTag = 2;
    EXPECT_EQ(waveOutOpen(nullptr, 0, &bad, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);

    // The section is appended a second time, and its later Count takes the place of the earlier
    // one.
    root.appendMachineIni("[WaveOut]\nCount=0\n");
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    // With no device at all the mapper reports a missing driver, not a bad id.
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NODRIVER);
    char text[128];
    EXPECT_EQ(waveOutGetErrorTextA(WAVERR_BADFORMAT, text, sizeof text), MMSYSERR_NOERROR);
    EXPECT_STREQ(text, "The device does not play this format.");
}

TEST_F(WaveOutTest, BuffersPlayAtTheClocksPaceIntoAWaveFile)
{
    win32test::ManualClock clock;
    Events events;
    WAVEFORMATEX f = Pcm(48000);
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, DWORD_PTR(&Record), DWORD_PTR(&events), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // Checked without waiting: WOM_OPEN is called back before waveOutOpen returns.
    ASSERT_EQ(events.Get().size(), 1u);
    EXPECT_EQ(events.Get()[0].first, UINT(WOM_OPEN));

    // Two buffers of 2400 pairs: 50 ms each.
    std::vector<std::vector<char>> data(2, std::vector<char>(9600));
    // The second buffer's bytes are shifted by 3 against the first one's, so buffers written in
    // the wrong order would be noticed.
    for (size_t b = 0; b < 2; ++b)
        for (size_t i = 0; i < data[b].size(); ++i)
            data[b][i] = char(i * 7 + b * 3);
    WAVEHDR headers[2] = {};
    for (int b = 0; b < 2; ++b) {
        headers[b].lpData = data[size_t(b)].data();
        headers[b].dwBufferLength = 9600;
        // A header must be prepared before it is written; the refused write leaves it free to be
        // prepared and queued.
        ASSERT_EQ(waveOutWrite(out, &headers[b], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
        ASSERT_EQ(waveOutPrepareHeader(out, &headers[b], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(out, &headers[b], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    // The clock has not moved yet, so both buffers are still queued. Neither the header nor the
    // device can be given up.
    EXPECT_EQ(waveOutUnprepareHeader(out, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(out), WAVERR_STILLPLAYING);
    // The clock is advanced once a thread waits on it, so that the step is measured from the start
    // of the buffer.
    ASSERT_TRUE(Eventually([] { return win32test::ClockWaiters() > 0; }));
    clock.advance(49);
    ASSERT_TRUE(Eventually([] { return win32test::ClockWaiters() > 0; }));
    EXPECT_FALSE(headers[0].dwFlags & WHDR_DONE) << "49 of its 50 ms played";
    clock.advance(1);
    ASSERT_TRUE(Eventually([&] { return (headers[0].dwFlags & WHDR_DONE) != 0; }));
    EXPECT_FALSE(headers[1].dwFlags & WHDR_DONE);
    // The second buffer begins its own wait when the first is done; advancing earlier could miss
    // it.
    ASSERT_TRUE(Eventually([] { return win32test::ClockWaiters() > 0; }));
    clock.advance(50);
    ASSERT_TRUE(Eventually([&] { return (headers[1].dwFlags & WHDR_DONE) != 0; }));
    // The buffer is marked done before its WOM_DONE is called back: wait for the call too.
    ASSERT_TRUE(Eventually([&] { return events.Get().size() >= 3; }));
    const auto got = events.Get();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], std::make_pair(UINT(WOM_DONE), DWORD_PTR(&headers[0])));
    EXPECT_EQ(got[2], std::make_pair(UINT(WOM_DONE), DWORD_PTR(&headers[1])));
    for (WAVEHDR& h : headers)
        EXPECT_EQ(waveOutUnprepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    // WOM_CLOSE arrives before waveOutClose returns, and the handle is invalid from then on.
    EXPECT_EQ(events.Get().back().first, UINT(WOM_CLOSE));
    EXPECT_EQ(waveOutClose(out), MMSYSERR_INVALHANDLE);

    // The file holds what was played, and FFmpeg reads it as such.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(root.path()) / "waveout"))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    std::ifstream in(files[0], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A header of 44 bytes, then two buffers of 9600.
    ASSERT_EQ(bytes.size(), 44u + 19200u);
    EXPECT_TRUE(std::equal(data[0].begin(), data[0].end(), bytes.begin() + 44));
    EXPECT_TRUE(std::equal(data[1].begin(), data[1].end(), bytes.begin() + 44 + 9600));
    // Prints the values alone, separated by commas. Two buffers of 2400 pairs give a duration of
    // 4800.
    const std::string command = "ffprobe -v error -show_entries stream=sample_rate,channels,duration_ts -of csv=p=0 '" +
                                files[0].string() + "'";
    FILE* probe = popen(command.c_str(), "r");
    ASSERT_NE(probe, nullptr);
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, probe) != nullptr;
    // The pipe is closed before the assertion, which would leave the test and keep it open.
    pclose(probe);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(line), "48000,2,4800\n");
}

TEST_F(WaveOutTest, ResetReturnsEveryQueuedBufferAtOnce)
{
    // This clock is never advanced, so a buffer that is done was returned by the reset and not
    // played to its end.
    win32test::ManualClock clock;
    Events events;
    WAVEFORMATEX f = Pcm(44100);
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, 0, &f, DWORD_PTR(&Record), DWORD_PTR(&events), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
    std::vector<char> data(8000);
    WAVEHDR headers[3] = {};
    for (WAVEHDR& h : headers) {
        // The three headers may share one block of data, since it is only read.
        h.lpData = data.data();
        h.dwBufferLength = 8000;
        waveOutPrepareHeader(out, &h, sizeof h);
        ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    for (WAVEHDR& h : headers) {
        EXPECT_TRUE(h.dwFlags & WHDR_DONE);
        EXPECT_FALSE(h.dwFlags & WHDR_INQUEUE);
    }
    // One WOM_OPEN and three WOM_DONE. There is no wait here: the callbacks have run by the time
    // waveOutReset returns.
    EXPECT_EQ(events.Get().size(), 4u);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

}  // namespace
