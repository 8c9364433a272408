// Media for the timeline engine's tests: DV AVI files of real software-codec frames whose
// pictures carry a mark of their file and frame, WAVE files, and a machine root with a
// temporary folder for still and segment files.
#pragma once

#include "DvAudio.h"
#include "MltAvi.h"

#include "avi_fixture.h"
#include "board_stub.h"
#include "dvoracle.h"
#include "testroot.h"

#include <qmcmzdv.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace mltavitest {

using avitest::Bytes;

// A PAL DV frame whose left half has the luma of the file mark and whose right half that of the
// frame mark (both 16..235; big flat areas survive the codec's rounding).
inline Bytes MarkedFrame(int fileMark, int frameMark)
{
    const int lines = 576;
    BITMAPINFOHEADER header = avitest::Yuy2Header(lines);
    std::vector<uint8_t> picture(size_t(720) * lines * 2);
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < 720; ++x) {
            uint8_t* p = &picture[(size_t(y) * 720 + x) * 2];
            p[0] = static_cast<uint8_t>(x < 360 ? fileMark : frameMark);
            p[1] = 128;
        }
    Bytes frame(144000);
    if (!SoftCodecEncodeDV(&header, picture.data(), frame.data()))
        frame.clear();
    return frame;
}

// The two marks of a picture whose luma at (x, line) lumaAt gives: average luma of a block in
// each half.
template <class LumaAt>
std::pair<int, int> AverageMarks(LumaAt lumaAt)
{
    auto average = [&](int x0) {
        long sum = 0;
        for (int y = 200; y < 300; ++y)
            for (int x = x0; x < x0 + 100; ++x)
                sum += lumaAt(x, y);
        return int((sum + 5000) / 10000);
    };
    return {average(100), average(500)};
}

// The two marks of a decoded frame.
inline std::pair<int, int> ReadMarks(const BYTE* dvFrame)
{
    BITMAPINFOHEADER header = avitest::Yuy2Header(576);
    std::vector<uint8_t> picture(size_t(720) * 576 * 2);
    if (!SoftCodecDecodeDV(dvFrame, &header, picture.data()))
        return {-1, -1};
    return AverageMarks([&](int x, int y) { return int(picture[(size_t(y) * 720 + x) * 2]); });
}

// Picture marks of a frame through FFmpeg's decoder: file mark (left) and frame mark (right).
inline std::pair<int, int> FfmpegMarks(const Bytes& frame)
{
    const dvaudiotest::Luma l = dvaudiotest::DecodeLuma(frame);
    if (l.width != 720)
        return {-1, -1};
    return AverageMarks([&](int x, int y) { return l.At(x, y); });
}

constexpr int kPairs = 1920;  // PAL 48 kHz

// Source samples of a file at a pair of its stream: left, right = -left.
inline int16_t Sample(int file, int64_t pair)
{
    return static_cast<int16_t>((file + 1) * 3000 + (pair * 7) % 2000 - 1000);
}

inline int FileMark(int file) { return 40 + 30 * file; }
inline int FrameMark(int frame) { return 20 + 4 * frame; }  // frames 0..50

class MltAviTest : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        enginetest::SetBoardAdjustments(1, 0);
        std::filesystem::create_directories(root.driveC() + "/Windows/Temp");
        std::filesystem::create_directories(root.driveC() + "/clips");
        CAVIThread::s_pTempDrives = nullptr;
    }
    void TearDown() override { CAVIThread::s_pTempDrives = nullptr; }

    std::string linux(const std::string& winPath) const { return root.onDriveC(winPath); }

    // "C:\clips\<name>" with frames frames of marked pictures (cached per test by content).
    std::string WriteAvi(const std::string& name, int fileMark, int frames)
    {
        avitest::AviSpec spec;
        for (int i = 0; i < frames; ++i)
            spec.chunks.push_back({"00dc", Frame(fileMark, i)});
        const std::string path = "C:\\clips\\" + name;
        avitest::SaveFile(linux(path), avitest::BuildAvi(spec));
        return path;
    }
    // A 16-bit stereo 48 kHz WAVE file of that many PAL frames.
    std::string WriteWave(const std::string& name, int frames)
    {
        Bytes b;
        const uint32_t data = uint32_t(frames) * 1920 * 4;
        avitest::PutWaveHeader(b, data);
        b.resize(b.size() + data, 0);
        const std::string path = "C:\\clips\\" + name;
        avitest::SaveFile(linux(path), b);
        return path;
    }
    // A one-stream AVI whose frames carry Sample(file, .) as 16-bit 48 kHz DV audio.
    std::string WriteDvAudioAvi(const std::string& name, int file, int frames)
    {
        CDvAudio packer;
        avitest::AviSpec spec;
        std::vector<int16_t> pairs(size_t(kPairs) * 2);
        for (int i = 0; i < frames; ++i) {
            Bytes frame = Frame(file, i);
            for (int j = 0; j < kPairs; ++j) {
                pairs[size_t(j) * 2] = Sample(file, int64_t(i) * kPairs + j);
                pairs[size_t(j) * 2 + 1] = static_cast<int16_t>(-pairs[size_t(j) * 2]);
            }
            packer.EncodeDvAudio(i, frame.data(), pairs.data(), kPairs, 48000);
            spec.chunks.push_back({"00dc", frame});
        }
        const std::string path = "C:\\clips\\" + name;
        avitest::SaveFile(linux(path), avitest::BuildAvi(spec));
        return path;
    }
    const Bytes& Frame(int fileMark, int frame)
    {
        // Encoded once for the whole run.
        static std::map<std::pair<int, int>, Bytes> frames;
        auto key = std::make_pair(fileMark, frame);
        auto it = frames.find(key);
        if (it == frames.end())
            it = frames.emplace(key, MarkedFrame(FileMark(fileMark), FrameMark(frame))).first;
        return it->second;
    }
};

}  // namespace mltavitest
