// The audio a media job delivers with each frame: the PCM chunks of a two-stream AVI read one
// second at a time through a main cursor (with two saved positions) and a second independent
// cursor, a WAVE file through two cursors, and the linear resampler that converts a block to the
// output rate.
//
// The job class derives from CAudioStream; it describes the stream (OpenAudioStream) and supplies
// the reads of chunk data and WAVE data.
#pragma once

#include "DvAudio.h"

#include <vector>

// Converts `pairs` stereo pairs at `inputRate` in place to the output rate (the class-wide one
// when outputRate is 0), carrying phase and the last pair to the next block; `final` ends the
// stream, continuing it with one zero pair. The buffer holds `capacity` pairs. Returns bytes.
int Resample(int inputRate, int pairs, BYTE* buffer, ResampleState& state, BOOL final, int capacity,
             int outputRate = 0);

class CAudioStream : public CDvAudio
{
public:
    // A cursor over the audio chunks.
    struct Cursor
    {
        int chunk = 0;
        DWORD offset = 0;
        DWORD bytesLeft = 0;
        BYTE* read = nullptr;
        int frame = -1;
        BYTE* buffer = nullptr;
    };

    // The stream: channels (0: no audio), rate, the chunks' data sizes in file order, and the
    // file's frame count (for the last frame's share).
    void OpenAudioStream(int channels, int sourceRate, std::vector<DWORD> chunkSizes, int frameCount);
    void CloseAudioStream();

    int FillAudioBlock(int frame);
    int ReadAudioForFrame(int frame, int count, int16_t* out) override;
    void SelectAudioContext(int k);
    void SaveAudioContext();
    void ResetAudioResampler(int jobType);

    int FillAudioBlock2(int frame);
    int ReadAudioForFrame2(int frame, int count, int16_t* out);

    // The WAVE file: data start and size in the file, block of one second.
    void OpenWaveStream(int channels, int sourceRate, DWORD dataStart, DWORD dataSize);
    int FillWaveBlock(int index, int frame);
    int ReadWaveAudio(int index, int frame, int count, int16_t* out);

    int m_nChannels = 0;
    int m_nSamplesPerFrameSrc = 0;  // the source rate over the frame rate
    DWORD m_nBlockSize = 0;
    int64_t m_nTotalAudioBytes = 0;
    int m_nFrameCount = 0;
    std::vector<DWORD> m_chunkSizes;

    Cursor m_cursor;            // main cursor (its buffer is the active context's)
    int m_nActiveContext = 0;
    Cursor m_contexts[2];
    Cursor m_second;
    struct WaveCursor
    {
        int frame = -1;
        DWORD bytesLeft = 0;
        BYTE* read = nullptr;
        DWORD filePos = 0;
    } m_wave[2];
    DWORD m_nWaveDataStart = 0;
    DWORD m_nWaveDataSize = 0;

    // Main stream (two stages), second cursor, second WAVE cursor, companion WAVE data.
    ResampleState m_resample[2];
    ResampleState m_resampleSecond;
    ResampleState m_resampleWave1;
    ResampleState m_resampleCompanion[2];

protected:
    // Reads `bytes` of chunk `chunk`'s data from `offset` on; bytes read, -1 on failure.
    virtual int ReadAudioChunk(int chunk, DWORD offset, BYTE* to, DWORD bytes) = 0;
    // Reads from the WAVE file at `position`; bytes read, -1 on failure.
    virtual int ReadWaveFile(DWORD, BYTE*, DWORD) { return -1; }

private:
    int Fill(Cursor& c, int frame, ResampleState& state);
};
