// The wave-out player of the device objects whose board has no audio path of its own: 16-bit
// stereo PCM through the machine's wave-out devices, in buffers of 8000 bytes written in turn.
#pragma once

#include <mmsystem.h>

#include <cstdint>
#include <vector>

namespace hal {

// A PCM format record: tag 1, channels, rate, block align, average bytes, bits, no extra.
WAVEFORMATEX MakePcmFormat(int channels, int rate, int bits);

class WaveOutPlayer
{
public:
    static constexpr DWORD kBufferBytes = 8000;

    WaveOutPlayer();
    virtual ~WaveOutPlayer();
    WaveOutPlayer(const WaveOutPlayer&) = delete;
    WaveOutPlayer& operator=(const WaveOutPlayer&) = delete;

    // Player index 0 is the wave mapper, index i the wave-out device i - 1.
    virtual int Open(int index, const WAVEFORMATEX* format, int bufferCount);
    virtual int Close();
    virtual int Reset();
    // Copies length bytes (at most kBufferBytes) into buffer i mod the buffer count.
    virtual int FillBuffer(int buffer, const void* data, int length);
    // Hands buffers to the device until n have been written; 0 when the next is still queued.
    virtual int WriteUpTo(int n);
    virtual int GetDonePosition();
    virtual int GetDeviceCount();

private:
    static void CALLBACK Callback(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR param, DWORD_PTR);

    HWAVEOUT handle_ = nullptr;
    int devices_ = 0;
    std::vector<WAVEOUTCAPSA> caps_;
    std::vector<uint32_t> flags_;
    std::vector<WAVEHDR> headers_;
    std::vector<std::vector<char>> buffers_;
    int bufferCount_ = 0;
    volatile LONG done_ = -1;
    int written_ = 0;
    WAVEFORMATEX format_{};
    CRITICAL_SECTION lock_;
};

}  // namespace hal
