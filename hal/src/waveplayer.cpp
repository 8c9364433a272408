// The wave-out player.
#include <hal/waveplayer.h>

#include <cstring>

namespace hal {

namespace {

class Guard
{
public:
    explicit Guard(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
    ~Guard() { LeaveCriticalSection(&lock_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    CRITICAL_SECTION& lock_;
};

}  // namespace

WAVEFORMATEX MakePcmFormat(int channels, int rate, int bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = WORD(channels);
    f.nSamplesPerSec = DWORD(rate);
    f.nBlockAlign = WORD(channels * ((bits + 7) / 8));
    f.nAvgBytesPerSec = DWORD(rate) * f.nBlockAlign;
    f.wBitsPerSample = WORD(bits);
    f.cbSize = 0;
    return f;
}

WaveOutPlayer::WaveOutPlayer()
{
    InitializeCriticalSection(&lock_);
    devices_ = int(waveOutGetNumDevs());
    if (devices_ == 0)
        return;
    caps_.resize(size_t(devices_) + 1);
    flags_.assign(size_t(devices_) + 1, 0);
    for (int i = 0; i <= devices_; ++i) {
        const UINT device = i == 0 ? WAVE_MAPPER : UINT(i - 1);
        waveOutGetDevCapsA(device, &caps_[size_t(i)], sizeof(WAVEOUTCAPSA));
        for (int rate : {32000, 44100, 48000}) {
            const WAVEFORMATEX f = MakePcmFormat(2, rate, 16);
            if (waveOutOpen(nullptr, device, &f, 0, 0, WAVE_FORMAT_QUERY) != MMSYSERR_NOERROR)
                flags_[size_t(i)] |= 1;
        }
    }
}

WaveOutPlayer::~WaveOutPlayer()
{
    DeleteCriticalSection(&lock_);
}

int WaveOutPlayer::GetDeviceCount()
{
    return devices_ + 1;
}

int WaveOutPlayer::GetDonePosition()
{
    Guard g(lock_);
    return done_;
}

void CALLBACK WaveOutPlayer::Callback(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR param, DWORD_PTR)
{
    if (message != WOM_DONE)
        return;
    auto* player = reinterpret_cast<WaveOutPlayer*>(instance);
    InterlockedExchange(&player->done_, LONG(reinterpret_cast<WAVEHDR*>(param)->dwUser));
}

int WaveOutPlayer::Open(int index, const WAVEFORMATEX* format, int bufferCount)
{
    Guard g(lock_);
    if (flags_.empty() || !format || handle_ || index < 0 || index >= GetDeviceCount() || !headers_.empty() ||
        devices_ == 0 || bufferCount <= 0 || (flags_[size_t(index)] & 1))
        return 0;
    const UINT device = index == 0 ? WAVE_MAPPER : UINT(index - 1);
    if (waveOutOpen(&handle_, device, format, DWORD_PTR(&Callback), DWORD_PTR(this), CALLBACK_FUNCTION) !=
        MMSYSERR_NOERROR) {
        handle_ = nullptr;
        return 0;
    }
    format_ = *format;
    done_ = -1;
    written_ = 0;
    bufferCount_ = bufferCount;
    headers_.assign(size_t(bufferCount), WAVEHDR{});
    buffers_.assign(size_t(bufferCount), std::vector<char>(kBufferBytes, 0));
    for (int i = 0; i < bufferCount; ++i)
        headers_[size_t(i)].lpData = buffers_[size_t(i)].data();
    return 1;
}

int WaveOutPlayer::FillBuffer(int buffer, const void* data, int length)
{
    Guard g(lock_);
    // More than a buffer holds is refused: nothing is written past it.
    if (buffer < 0 || !data || length < 0 || DWORD(length) > kBufferBytes || !handle_ || headers_.empty())
        return 0;
    WAVEHDR& h = headers_[size_t(buffer % bufferCount_)];
    h.dwBufferLength = DWORD(length);
    std::memcpy(h.lpData, data, size_t(length));
    return length;
}

int WaveOutPlayer::WriteUpTo(int n)
{
    Guard g(lock_);
    if (!handle_ || headers_.empty())
        return -1;
    while (written_ < n) {
        WAVEHDR& h = headers_[size_t(written_ % bufferCount_)];
        if (h.dwFlags & WHDR_DONE) {
            waveOutUnprepareHeader(handle_, &h, sizeof h);
        } else if (h.dwFlags & WHDR_PREPARED) {
            return 0;
        }
        h.dwUser = DWORD_PTR(written_);
        h.dwFlags = 0;
        waveOutPrepareHeader(handle_, &h, sizeof h);
        waveOutWrite(handle_, &h, sizeof h);
        ++written_;
    }
    return written_;
}

int WaveOutPlayer::Reset()
{
    Guard g(lock_);
    if (!handle_)
        return 0;
    const MMRESULT r = waveOutReset(handle_);
    done_ = -1;
    written_ = 0;
    MMRESULT last = r;
    for (WAVEHDR& h : headers_)
        if (h.dwFlags & WHDR_DONE) {
            last = waveOutUnprepareHeader(handle_, &h, sizeof h);
            h.dwFlags = 0;
        }
    return last == MMSYSERR_NOERROR ? 1 : 0;
}

int WaveOutPlayer::Close()
{
    Guard g(lock_);
    if (!handle_)
        return 0;
    waveOutReset(handle_);
    for (WAVEHDR& h : headers_)
        if (h.dwFlags & WHDR_PREPARED)
            waveOutUnprepareHeader(handle_, &h, sizeof h);
    if (waveOutClose(handle_) != MMSYSERR_NOERROR)
        return 0;
    headers_.clear();
    buffers_.clear();
    handle_ = nullptr;
    bufferCount_ = 0;
    done_ = -1;
    written_ = 0;
    return 1;
}

}  // namespace hal
