/*
 * Delivers a clip's audio one video frame at a time, from the chunks of a stream or from the data
 * of a WAVE file. A read whose frame is not the one its cursor expects refills the cursor's block
 * from that frame's byte position; otherwise it copies on from the block and refills it with frame
 * -1, which continues where the last fill stopped. A fill pads missing source with zeros and
 * converts the block in place to the output rate, carrying the resampler's state into the next
 * block. The blocks are memory of DvAudioData that the cursors only point into, and a stream must
 * be opened before it is read.
 */
#include "AudioStream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBlockCapacity = int(kDvReaderBlockBytes / 4);
// The largest block whose conversion to any output rate still fits its buffer.
constexpr DWORD kMaxBlockBytes = DWORD(kDvReaderBlockBytes * 2 / 3) & ~3u;

// One second of 16-bit source audio, within the cap: two channels at a nominal 48000 come to
// 192000 bytes. A rate without a nominal value is used as it is.
DWORD BlockBytes(int channels, int rate)
{
    const int nominal = CDvAudio::NominalRate(rate);
    return std::min<DWORD>(DWORD(channels) * DWORD(nominal ? nominal : rate) * 2, kMaxBlockBytes);
}

// difference x phase / O truncated toward zero, by a multiplication in place of the division.
// The product is exact in a double; a quotient that is not whole lies at least 1/O (above 2e-5)
// from a whole number, while the product's error stays below 1e-10: a nudge of 1e-7 away from
// zero makes whole quotients that come out a hair short truncate right and moves no other.
inline int Step(int difference, int phase, double perO)
{
    // The product needs 64 bits: a difference of 65535 times a phase of 47999 is past the range of
    // an int.
    const double q = double(int64_t(difference) * phase) * perO;
    return int(q + (q < 0 ? -1e-7 : 1e-7));
}

// Copies `wanted` bytes of a frame from a cursor's block, refilling it once when it runs short;
// at the stream's end only what the refilled block holds. Bytes copied.
template <class Refill>
DWORD CopyFromBlock(BYTE*& read, DWORD& bytesLeft, BYTE* out, DWORD wanted, Refill refill)
{
    DWORD copied = 0;
    if (bytesLeft < wanted) {
        std::memcpy(out, read, bytesLeft);
        copied = bytesLeft;
        // Emptied before the refill, because a refill that returns early leaves the cursor alone
        // and the bytes just copied would be copied again.
        bytesLeft = 0;
        const int more = refill();
        DWORD rest = wanted - copied;
        if (!more)
            rest = std::min(rest, bytesLeft);
        wanted = copied + std::min(rest, bytesLeft);
    }
    const DWORD n = wanted - copied;
    std::memcpy(out + copied, read, n);
    read += n;
    bytesLeft -= n;
    return copied + n;
}

}  // namespace

// Linear interpolation over stereo pairs, in place; returns the bytes written. The phase counts
// O-ths of an input sample and grows by R for each output pair. From 32000 to 48000 the outputs
// fall on sample 0, 2/3 of the way to 1, 1/3 of the way from 1 to 2, then on 2: three pairs out
// for two in. Equal or unusable rates leave buffer and state untouched.
int Resample(int inputRate, int pairs, BYTE* buffer, ResampleState& state, BOOL final, int capacity, int outputRate)
{
    const int O = outputRate ? outputRate : DvAudioData().outputRate;
    const int R = inputRate;
    const int N = pairs;
    if (O <= 0 || R <= 0 || R == O || (N == 0 && !state.previous))
        return N * 4;

    auto* x = reinterpret_cast<int16_t*>(buffer);
    static thread_local std::vector<int16_t> input;
    // The output overwrites the same buffer and, when the rate goes up, runs ahead of the input,
    // so the input is read from a copy.
    input.assign(x, x + size_t(N) * 2);
    const int16_t last[2] = {state.last[0], state.last[1]};
    // x[-1] is the previous block's last pair; past the end the stream continues with zeros.
    auto at = [&](int i, int ch) -> int {
        if (i < 0)
            return last[ch];
        if (i >= N)
            return 0;
        return input[size_t(i) * 2 + size_t(ch)];
    };

    // A carry of -1 starts between the previous block's last pair and this block's first.
    int c = state.previous ? state.carry : 0;
    int phase = state.phase;
    // Without the final flag the interpolation at the last sample waits for the next block.
    const int end = final ? N : N - 1;
    int out = 0;
    // Stepping onto the block's last sample stops the block: the rest of the step waits in the
    // phase, and the next block goes on from index -1, the sample kept here.
    const double perO = 1.0 / O;
    const int16_t* in = input.data();
    while (c < end && out < capacity) {
        while (phase >= O && c < end) {
            phase -= O;
            ++c;
        }
        if (c >= end)
            break;
        int16_t* y = x + size_t(out) * 2;
        if (phase == 0) {
            y[0] = int16_t(at(c, 0));
            y[1] = int16_t(at(c, 1));
        } else if (c >= 0 && c + 1 < N) {
            const int16_t* p = in + size_t(c) * 2;
            y[0] = int16_t(p[0] + Step(p[2] - p[0], phase, perO));
            y[1] = int16_t(p[1] + Step(p[3] - p[1], phase, perO));
        } else {
            // Here one neighbour lies outside the block: the kept pair before index 0, or the
            // zeros after the last sample of a final block.
            for (int ch = 0; ch < 2; ++ch) {
                const int a = at(c, ch);
                y[ch] = int16_t(a + Step(at(c + 1, ch) - a, phase, perO));
            }
        }
        ++out;
        phase += R;
    }

    if (final) {
        state = ResampleState{};
    } else {
        // Four pairs from 32000 to 48000, not final, give five outputs and leave phase 16000 and
        // carry -1. The next block then begins a third of the way from the kept pair to its own
        // first.
        state.previous = TRUE;
        state.phase = phase;
        state.carry = c - N;
        // An empty block keeps the older pair, which is still the last one heard.
        if (N > 0) {
            state.last[0] = input[size_t(N - 1) * 2];
            state.last[1] = input[size_t(N - 1) * 2 + 1];
        }
    }
    return out * 4;
}

void CAudioStream::OpenAudioStream(int channels, int sourceRate, std::vector<DWORD> chunkSizes, int frameCount)
{
    DvAudioShared& d = DvAudioData();
    m_nChannels = channels;
    m_nSourceRate = sourceRate;
    m_chunkSizes = std::move(chunkSizes);
    m_nFrameCount = frameCount;
    m_nTotalAudioBytes = 0;
    for (DWORD s : m_chunkSizes)
        m_nTotalAudioBytes += s;
    m_nSamplesPerFrameSrc = sourceRate / d.framesPerSecond;
    m_nBlockSize = BlockBytes(channels, sourceRate);
    for (int k = 0; k < 2; ++k) {
        m_contexts[k] = Cursor{};
        m_contexts[k].buffer = d.Block(k == 0 ? DvAudioShared::Context0 : DvAudioShared::Context1);
        m_contexts[k].read = m_contexts[k].buffer;
    }
    m_nActiveContext = 0;
    // m_cursor is the working copy of the active context; the entry in m_contexts goes stale until
    // SaveAudioContext writes it back.
    m_cursor = m_contexts[0];
    m_second = Cursor{};
    m_second.buffer = m_second.read = d.Block(DvAudioShared::Second);
    for (ResampleState& s : m_resample)
        s = ResampleState{};
    m_resampleSecond = ResampleState{};
}

void CAudioStream::CloseAudioStream()
{
    // Zero channels is what the fills and the frame reads test to return without data.
    m_nChannels = 0;
    m_chunkSizes.clear();
    m_nTotalAudioBytes = 0;
}

// Loads one block and converts it. A frame of 0 or more seeks first; a negative one goes on from
// the cursor's chunk and offset. Returns 1 for a block filled from the source and 0 for one padded
// with zeros.
int CAudioStream::Fill(Cursor& c, int frame, ResampleState& state)
{
    if (m_nChannels == 0 || m_chunkSizes.empty() || !c.buffer)
        return 0;
    c.read = c.buffer;
    const int chunks = int(m_chunkSizes.size());
    if (frame >= 0) {
        const int64_t b = AudioBytesAtFrame(frame, m_nSourceRate);
        int64_t before = 0;
        // Stays at the chunk count when the frame lies past the end, which gives a block of
        // silence. Otherwise, with chunks of 1000 and 1000 bytes, byte 1500 is found in chunk 1 at
        // offset 500; empty chunks are passed over.
        c.chunk = chunks;
        c.offset = 0;
        for (int i = 0; i < chunks; ++i) {
            if (before + m_chunkSizes[size_t(i)] > b) {
                c.chunk = i;
                c.offset = DWORD(b - before);
                break;
            }
            before += m_chunkSizes[size_t(i)];
        }
        c.frame = frame;
    }
    DWORD got = 0;
    while (got < m_nBlockSize && c.chunk < chunks) {
        const DWORD size = m_chunkSizes[size_t(c.chunk)];
        // The inner minimum keeps the unsigned subtraction from wrapping when the offset is past
        // the chunk's size.
        const DWORD n = std::min(size - std::min(c.offset, size), m_nBlockSize - got);
        if (n > 0) {
            const int r = ReadAudioChunk(c.chunk, c.offset, c.buffer + got, n);
            if (r < 0)
                break;
            got += DWORD(r);
            c.offset += DWORD(r);
            if (DWORD(r) < n)
                break;
        }
        if (c.offset >= size) {
            ++c.chunk;
            c.offset = 0;
        }
    }
    int result = 1;
    // A full block that ends exactly with the last chunk is final too, so that the resampler gives
    // out its last sample; the result is still 1.
    BOOL final = c.chunk >= chunks;
    c.bytesLeft = got;
    if (got < m_nBlockSize) {
        std::memset(c.buffer + got, 0, m_nBlockSize - got);
        c.bytesLeft = m_nBlockSize;
        result = 0;
        final = TRUE;
    }
    // From here bytesLeft counts converted bytes, no longer source bytes.
    c.bytesLeft = DWORD(Resample(m_nSourceRate, int(c.bytesLeft / 4), c.buffer, state, final, kBlockCapacity));
    return result;
}

int CAudioStream::FillAudioBlock(int frame) { return Fill(m_cursor, frame, m_resample[0]); }
int CAudioStream::FillAudioBlock2(int frame) { return Fill(m_second, frame, m_resampleSecond); }

// Returns the pairs copied. On the clip's last frame this can be more than count, so out needs
// room for the largest frame of the rate, maxSamples.
int CAudioStream::ReadAudioForFrame(int frame, int count, int16_t* out)
{
    if (m_nChannels == 0 || m_chunkSizes.empty())
        return 0;
    const DvAudioShared& d = DvAudioData();
    DWORD wanted = DWORD(count) * DWORD(m_nChannels) * 2;
    // The last frame takes all the audio that is left, if that makes a valid frame size; otherwise
    // count stands. The rest is measured at the effective rate: 4272 source bytes at 32000 become
    // 6408 at 48000, which is 1602 pairs.
    if (frame == m_nFrameCount - 1) {
        int64_t left = m_nTotalAudioBytes - AudioBytesAtFrame(frame, m_nSourceRate);
        if (m_nEffectiveRate != m_nSourceRate && m_nSourceRate > 0)
            left = left * m_nEffectiveRate / m_nSourceRate;
        const int ri = DvRateIndex(m_nEffectiveRate);
        if (ri >= 0 && left >= int64_t(d.minSamples[ri]) * m_nChannels * 2 &&
            left <= int64_t(d.maxSamples[ri]) * m_nChannels * 2)
            wanted = DWORD(left);
    }
    if (frame != m_cursor.frame)
        FillAudioBlock(frame);
    const DWORD copied = CopyFromBlock(m_cursor.read, m_cursor.bytesLeft, reinterpret_cast<BYTE*>(out), wanted,
                                       [this] { return FillAudioBlock(-1); });
    // The cursor now expects the next frame, so reading in sequence does not seek.
    m_cursor.frame += 1;
    return int(copied / 4);
}

// A second, independent position in the same chunks, with its own block and resampler state. The
// last frame gets no special size here.
int CAudioStream::ReadAudioForFrame2(int frame, int count, int16_t* out)
{
    if (m_nChannels == 0 || m_chunkSizes.empty())
        return 0;
    if (frame != m_second.frame)
        FillAudioBlock2(frame);
    const DWORD copied = CopyFromBlock(m_second.read, m_second.bytesLeft, reinterpret_cast<BYTE*>(out),
                                       DWORD(count) * DWORD(m_nChannels) * 2, [this] { return FillAudioBlock2(-1); });
    m_second.frame += 1;
    return int(copied / 4);
}

void CAudioStream::SaveAudioContext()
{
    m_contexts[m_nActiveContext] = m_cursor;
}

void CAudioStream::SelectAudioContext(int k)
{
    // Selecting the active context again must do nothing: loading its saved copy would throw away
    // the progress made in m_cursor.
    if (k < 0 || k > 1 || k == m_nActiveContext)
        return;
    SaveAudioContext();
    m_cursor = m_contexts[k];
    m_nActiveContext = k;
}

// Drops the carried sample, so that the next block starts without a predecessor. Job types 2 and 4
// count in the output rate, if one is set; the others count in the source rate.
void CAudioStream::ResetAudioResampler(int jobType)
{
    m_resample[0] = ResampleState{};
    const int output = DvAudioData().outputRate;
    m_nEffectiveRate = (jobType == 2 || jobType == 4) && output != 0 ? output : m_nSourceRate;
}

void CAudioStream::OpenWaveStream(int channels, int sourceRate, DWORD dataStart, DWORD dataSize)
{
    DvAudioShared& d = DvAudioData();
    m_nChannels = channels;
    m_nSourceRate = sourceRate;
    m_nWaveDataStart = dataStart;
    m_nWaveDataSize = dataSize;
    m_nBlockSize = BlockBytes(channels, sourceRate);
    for (int i = 0; i < 2; ++i) {
        m_wave[i] = WaveCursor{};
        m_wave[i].read = d.Block(i == 0 ? DvAudioShared::Wave0 : DvAudioShared::Wave1);
        // An absolute file offset, so a fill that continues before any seek starts at the first
        // sample.
        m_wave[i].filePos = dataStart;
    }
    m_resample[0] = ResampleState{};
    m_resampleWave1 = ResampleState{};
}

// The WAVE counterpart of Fill, with a file offset in place of chunk and offset. Returns 0 only
// for a bad index, a stream without channels or a position outside the data; a failed read gives a
// block of silence and still returns 1.
int CAudioStream::FillWaveBlock(int index, int frame)
{
    if (index < 0 || index > 1 || m_nChannels == 0)
        return 0;
    WaveCursor& w = m_wave[index];
    BYTE* buffer = DvAudioData().Block(index == 0 ? DvAudioShared::Wave0 : DvAudioShared::Wave1);
    w.read = buffer;
    int64_t position;
    if (frame >= 0) {
        position = AudioBytesAtFrame(frame, m_nSourceRate);
        w.frame = frame;
    } else {
        position = int64_t(w.filePos) - m_nWaveDataStart;
    }
    int result;
    BOOL final;
    if (position >= 0 && position < int64_t(m_nWaveDataSize)) {
        const DWORD want = DWORD(std::min<int64_t>(m_nBlockSize, int64_t(m_nWaveDataSize) - position));
        int got = ReadWaveFile(DWORD(m_nWaveDataStart + position), buffer, want);
        if (got < 0)
            got = 0;
        // Advances by what was really read, so after a short read the next fill resumes right
        // behind it.
        w.filePos = DWORD(m_nWaveDataStart + position + got);
        std::memset(buffer + got, 0, m_nBlockSize - DWORD(got));
        result = 1;
        final = DWORD(got) < m_nBlockSize;
    } else {
        std::memset(buffer, 0, m_nBlockSize);
        result = 0;
        final = TRUE;
    }
    ResampleState& state = index == 0 ? m_resample[0] : m_resampleWave1;
    // The whole block is converted, padding included, so reads past the end of the data go on with
    // silence.
    w.bytesLeft = DWORD(Resample(m_nSourceRate, int(m_nBlockSize / 4), buffer, state, final, kBlockCapacity));
    return result;
}

// The result is 1 in every case; with an index other than 0 or 1, out is left unwritten.
int CAudioStream::ReadWaveAudio(int index, int frame, int count, int16_t* out)
{
    if (index < 0 || index > 1)
        return 1;
    WaveCursor& w = m_wave[index];
    if (frame != w.frame)
        FillWaveBlock(index, frame);
    CopyFromBlock(w.read, w.bytesLeft, reinterpret_cast<BYTE*>(out), DWORD(count) * DWORD(m_nChannels) * 2,
                  [this, index] { return FillWaveBlock(index, -1); });
    w.frame += 1;
    return 1;
}
