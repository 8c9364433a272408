// Audio inside DV frames as the media jobs read and write it: the AAUX packs, the shuffled 16-bit
// or 12-bit nonlinear samples of the audio blocks, how many samples each frame carries, and the
// VAUX marks (16:9, still display) and burnt-in digits that the jobs put on frames.
//
// CDvAudio is the media job's part that works on frames; the job class derives from it (through
// CAudioStream) and supplies the capture's chunk writer and the playing state. The data that all
// jobs of the process share lives in one DvAudioShared.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

// Rates by index as the source pack codes them: 0 48 kHz, 1 44.1 kHz, 2 32 kHz.
inline constexpr int kDvAudioRates[3] = {48000, 44100, 32000};
// Index of a rate (48000, 44100, 32000), -1 for any other.
int DvRateIndex(int rate);

// Most pairs a frame's decode holds: a source pack's count tops out below this.
inline constexpr int kDvDecodePairs = 2000;
// Bytes of a reader's block buffer: one second at the nominal rate, with room to grow when it
// is converted to a higher output rate (32 kHz to 48 kHz makes it 1.5 seconds' worth).
inline constexpr size_t kDvReaderBlockBytes = 2 * 48048 * 4;

// Class-wide audio data of the media jobs (one per process, shared by all of them without a lock;
// owners change it only while no job uses it).
struct DvAudioShared
{
    // Video standard, as adjustment 1 gives it.
    BOOL pal = TRUE;
    int sequences = 12;
    DWORD frameBytes = 144000;
    int framesPerSecond = 25;
    // Samples per frame by rate index, fewest and most, and the nominal rates (NTSC locked audio
    // runs at 48048, 44145 and 32032 samples per second of 30 frames).
    int minSamples[3] = {1896, 1742, 1264};
    int maxSamples[3] = {1944, 1786, 1296};
    int nominalRate[3] = {48000, 44100, 32000};
    // 1 when adjustment 8 reads 0 (audio locked to the video).
    int lockedAudio = 1;
    // Adjustment 32: the model of NTSC unlocked audio (1, 2; others the plain rate).
    int unlockedMode = 0;
    // Output rate (0: each file's own) and, for 32000, whether frames carry 16-bit samples.
    int outputRate = 0;
    BOOL sixteenBit32k = FALSE;
    // Rendering: every frame gets audio, and ScaleDvAudio retargets its packs.
    BOOL forcedAudio = FALSE;
    // Still display: 0 off, 1 first field (byte 0x5C), 2 second field (0x1C).
    int stillFieldMode = 0;
    BYTE stillFieldByte = 0;
    // Decoded stereo of the last frame, and its second pair of 12-bit channels.
    int16_t decode[kDvDecodePairs * 2] = {};
    int16_t decode2[kDvDecodePairs * 2] = {};
    // Last good sample of channels 1 to 4, replacing error samples from frame to frame.
    int16_t lastGood[4] = {};
    // Block buffers of the audio readers: the two contexts of the main cursor, the second cursor
    // and the two WAVE cursors.
    enum Buffer { Context0, Context1, Second, Wave0, Wave1, BufferCount };
    std::vector<BYTE> blocks[BufferCount];
    BYTE* Block(int which);
};

DvAudioShared& DvAudioData();
// Back to the state of a fresh process (tests).
void ResetDvAudioData();

// Standard, locked flag and unlocked mode from the board (adjustments 1, 8 and 32); every media
// job's constructor calls it.
void ReadDvAudioAdjustments();
// Locked flag again (adjustment 8), before each playback or shuttle.
void ReadLockedAudioFlag();

// The output rate code: 48000, 44100, 32016 (32 kHz, 16-bit), 32012 or 32000 (32 kHz, 12-bit),
// 0 (each file's own rate).
void SetAudioRateCode(int code);
int GetAudioRateCode();

// Resampler state of one converted stream.
struct ResampleState
{
    BOOL previous = FALSE;  // a block came before
    int phase = 0;          // below the output rate
    int carry = 0;          // input index of the next output, -1: between the blocks
    int16_t last[2] = {};   // last pair of the previous block
};

class CDvAudio
{
public:
    CDvAudio();
    virtual ~CDvAudio() = default;

    // ---- Frames ----
    // Decodes a frame's audio into the class-wide buffer: bytes of stereo, 0 for a frame without
    // usable audio, -1 when its aspect differs from the capture's or the audio pending before a
    // rate change could not be written. The second 12-bit pair goes to the second buffer and its
    // byte count to m_nSecondPairBytes.
    int DecodeDvAudio(const BYTE* frame, BOOL checkRate);
    // The same decode into the caller's buffer (kDvDecodePairs pairs), without the checks;
    // *rate gets the rate of the first source pack (0 when none).
    int DecodeDvAudioTo(const BYTE* frame, int16_t* pairs, int* rate);
    // Writes `count` pairs at `rate` into the frame (or, not given, the frame's own share of the
    // stream at the effective rate, while audio runs). Returns count x 4.
    int EncodeDvAudio(int frameIndex, BYTE* frame, const int16_t* given, int count, int rate);
    void ScaleDvAudio(BYTE* frame, int percent);
    void SetDvSilence(int frameNumber, BYTE* frame, int rate, BOOL twelveBit);
    void SetDvAudioPacks(int frameNumber, BYTE* frame, int rate, BOOL sixteenBit);

    // ---- Samples per frame ----
    int SamplesPerFrame(int frame) const;  // at the effective rate
    int SamplesPerFrame(int frame, int rate) const;
    // Bytes of 16-bit stereo before the frame (4 per pair); 0 for another rate.
    int64_t AudioBytesAtFrame(int64_t frame, int rate) const;
    static int NominalRate(int rate);
    // Reads pack 4320 of the first 90 frames of an own NTSC capture (adjustment 33 on) and keeps
    // the rates it shows. readPack (frame, 5 bytes) returns FALSE to abandon the measurement.
    void MeasureUnlockedAudio(int frameCount, BOOL ownCapture, const std::function<BOOL(int, BYTE*)>& readPack);

    // ---- 12-bit code ----
    static uint16_t CompressSample12(int16_t x);
    static int16_t ExpandSample12(uint16_t y);
    static void BuildNonlinearTables();

    // ---- VAUX marks ----
    static void ReadStillFieldMode();
    static void ApplyStillFieldMode(BYTE* frame);
    static BOOL IsInputWide();
    static BOOL IsFrameWide(const BYTE* frame);
    static void SetDvFrameWide(BYTE* frame);
    static void DrawDvText(int x, int y, const char* text, BYTE* frame);
    static void MarkDvBlock(int x, int y, BYTE* frame);

    // Clears the last good samples (a capture file begins).
    static void ClearLastGoodSamples();

    // ---- Per job ----
    int m_nWide = -1;               // 1 16:9, 0 4:3, -1 not yet known
    int m_nEffectiveRate = 0;       // the rate the job's audio runs at (0 unknown)
    int m_nFrameRate = 0;           // rate of the frames being captured
    int m_nSourceRate = 0;          // the file's own rate
    int m_nSecondPairBytes = 0;     // of the last 12-bit decode
    BOOL m_bTwelveBit = FALSE;      // the last decode was 12-bit
    BOOL m_bFinalFlush = FALSE;     // the resampler ends its stream at the next chunk
    BOOL m_bFirstChunk = FALSE;     // rate detection armed
    // Rates measured on an unlocked source, by rate index.
    BOOL m_bMeasuredValid = FALSE;
    int64_t m_nMeasured30[3] = {};      // samples per 30 frames
    int64_t m_nMeasured40000[3] = {};   // samples per frame x 40000

protected:
    // The capture's pending audio chunk (rate change); FALSE when it could not be written.
    virtual BOOL WriteAudioChunk() { return TRUE; }
    // Whether frames get their share of the stream: playing, or shuttling at x1.
    virtual BOOL IsDeliveringAudio() const { return FALSE; }
    // The stream's pairs for a frame into out; pairs delivered.
    virtual int ReadAudioForFrame(int frame, int count, int16_t* out);

private:
    int Decode(const BYTE* frame, BOOL checks, BOOL checkRate, int16_t* out, int16_t* out2, int* rateOut);
    void WritePacks(int frameNumber, BYTE* frame, int rate, BOOL twelveBit, int count) const;
};
