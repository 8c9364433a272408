// What the realtime family devices' tests share: the tone the client feeds, and a play of 100
// frames checked against the family board's output record.
#pragma once

#include <IHal.h>

#include "volxload.h"

#include <families/board.h>

#include <SharedStateBlock.h>

#include <testroot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace haltest {

inline int16_t Tone(int64_t s, int channel)
{
    const int16_t v = int16_t(std::lround(9000.0 * std::sin(2.0 * M_PI * 330.0 * double(s) / 48000.0)));
    return channel ? int16_t(-v) : v;
}

inline int32_t CALLBACK ToneReader(void*, int32_t second, int16_t* buffer, int32_t, int32_t rate)
{
    for (int32_t k = 0; k < rate; ++k) {
        buffer[2 * k] = Tone(int64_t(second) * rate + k, 0);
        buffer[2 * k + 1] = Tone(int64_t(second) * rate + k, 1);
    }
    return 1;
}

// output.wav's pairs from `from` on hold the tone as one stream, for `pairs` pairs, wherever in
// the tone it begins: the audio of a family whose audio runs apart from the pictures. begins:
// the stream's first pair that is not silent.
inline void ExpectToneStream(const std::string& wav, size_t from, size_t pairs, size_t* begins = nullptr)
{
    auto at = [&](size_t i, int channel) {
        int16_t v = 0;
        std::memcpy(&v, wav.data() + 44 + i * 4 + size_t(channel) * 2, 2);
        return v;
    };
    ASSERT_GE(wav.size(), 44 + (from + pairs) * 4);
    size_t first = from;
    while (first < from + pairs && at(first, 0) == 0 && at(first, 1) == 0)
        ++first;
    ASSERT_LT(first + pairs / 2, from + pairs) << "the tone begins within the play's first half";
    if (begins)
        *begins = first;
    // The tone repeats after 1600 pairs: its phase at the stream's first pair.
    int64_t phase = -1;
    for (int64_t s = 0; s < 1600 && phase < 0; ++s) {
        bool same = true;
        for (size_t k = 0; k < 16 && same; ++k)
            same = std::abs(at(first + k, 0) - Tone(s + int64_t(k), 0)) <= 1;
        if (same)
            phase = s;
    }
    ASSERT_GE(phase, 0) << "the tone at pair " << first;
    for (size_t k = 0; first + k < from + pairs; k += 37) {
        ASSERT_NEAR(at(first + k, 0), Tone(phase + int64_t(k), 0), 1) << "pair " << k;
        ASSERT_NEAR(at(first + k, 1), Tone(phase + int64_t(k), 1), 1) << "pair " << k;
    }
}

// Plays 100 frames with marked pictures and the tone through the device on the owned clock,
// then reads the family's output record: every frame of the play once, in order, each its own
// picture, and output.wav holding the tone at 1920 pairs a frame (each frame the tone of its
// source frame when framedAudio, else one stream of the tone). The played frames count the
// family's own way: the frames from the run's start to the output, and playedBeyond more.
inline void PlayAndCheck(IHal* device, families::FamilyBoard* board, const std::filesystem::path& folder,
                         int32_t playedBeyond, bool framedAudio = true)
{
    constexpr int kFrames = 100;
    auto* audio = static_cast<IHalAudio*>(device->GetInterface(3));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(device->GetInterface(4), nullptr);
    EXPECT_EQ(device->GetVideoStandard(), 1);
    EXPECT_EQ(static_cast<CommonMemory*>(board->Common())->block.realtimeDeviceActive, 1);
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1) << "the ring begun";
    EXPECT_EQ(device->Enable(nullptr, 1), 1) << "twice: nothing changes";
    EXPECT_EQ(static_cast<CommonMemory*>(board->Common())->block.startingUp, 0) << "given back";
    ASSERT_EQ(device->Play(0, kFrames, 0), 1);
    ASSERT_EQ(audio->StartAudio(reinterpret_cast<void*>(1), 0, ToneReader), 1);
    const int32_t first = int32_t(board->Status().counter) + 1;
    for (int i = 0; i < kFrames; ++i) {
        void* picture = nullptr;
        ASSERT_EQ(device->GetBuffers(&picture, nullptr), 0);
        ASSERT_NE(picture, nullptr);
        std::memset(picture, 20 + i, 720 * 2 * 64);
        ASSERT_LE(device->GetBufferLevel(), 14);
        ASSERT_EQ(audio->FeedAudio(ToneReader), 1);
        ASSERT_EQ(device->Update(0), 1);
    }
    // The output reaches the last frame queued and holds there; the client's audio feed goes on
    // meanwhile, as it runs ahead of the output.
    for (int i = 0; i < 20000 && int32_t(board->Status().counter) < first + kFrames - 1; ++i)
        ASSERT_EQ(audio->FeedAudio(ToneReader), 1);
    ASSERT_EQ(int32_t(board->Status().counter), first + kFrames - 1);
    EXPECT_EQ(device->GetPlayedFrames(), kFrames - 1 + playedBeyond);
    ASSERT_EQ(device->Stop(), 1);
    EXPECT_GE(device->GetBufferLevel(), 2) << "still mode";
    ASSERT_EQ(device->Enable(nullptr, 0), 1);

    // The output log: the frames of the play once each, in order, every one its own picture.
    std::ifstream log(folder / "output.log");
    std::vector<uint32_t> numbers, sums;
    uint32_t n = 0, sum = 0;
    while (log >> n >> sum)
        numbers.push_back(n), sums.push_back(sum);
    auto at = std::find(numbers.begin(), numbers.end(), uint32_t(first));
    ASSERT_NE(at, numbers.end());
    const size_t from = size_t(at - numbers.begin());
    ASSERT_GE(numbers.size(), from + kFrames);
    std::set<uint32_t> distinct;
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(numbers[from + size_t(i)], uint32_t(first + i)) << "entry " << i;
        distinct.insert(sums[from + size_t(i)]);
    }
    EXPECT_EQ(distinct.size(), size_t(kFrames));

    // output.wav: 1920 pairs a frame; the play's frames hold the tone of their source frames.
    std::ifstream wav(folder / "output.wav", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(wav)), {});
    ASSERT_GE(bytes.size(), 44 + (from + kFrames) * 7680);
    if (!framedAudio) {
        ExpectToneStream(bytes, from * 1920, kFrames * 1920);
        return;
    }
    for (int i = 0; i < kFrames; ++i) {
        const char* chunk = bytes.data() + 44 + (from + size_t(i)) * 7680;
        for (int k = 0; k < 1920; k += 97) {
            int16_t pair[2];
            std::memcpy(pair, chunk + k * 4, 4);
            ASSERT_EQ(pair[0], Tone(int64_t(i) * 1920 + k, 0)) << "frame " << i << " pair " << k;
            ASSERT_EQ(pair[1], Tone(int64_t(i) * 1920 + k, 1)) << "frame " << i << " pair " << k;
        }
    }
}


// A machine whose board is of one realtime family, VOLX loaded and its device made; the
// family's board opened beside it, as another process of the machine sees it.
class FamilyDeviceTest : public win32test::MachineRootTest
{
protected:
    // machineIni: more of the machine's settings.
    FamilyDeviceTest(const char* boardName, const char* family, const char* displayName, const char* machineIni = "")
        : boardName_(boardName), family_(family), displayName_(displayName), machineIni_(machineIni)
    {
    }
    void SetUp() override
    {
        root.appendMachineIni(std::string("[Boards]\n1=") + boardName_ + "\n[Families]\nRingFrames=16\n" + machineIni_);
        volx = LoadVolx();
        ASSERT_NE(volx, nullptr);
        device = CreateDevice(volx);
        ASSERT_NE(device, nullptr);
        ASSERT_STREQ(device->GetBoardInfo()->displayName, displayName_);
        board = families::FamilyBoard::Open(family_);
        ASSERT_NE(board, nullptr);
    }
    void TearDown() override
    {
        if (device)
            device->Release();
        if (volx)
            FreeLibrary(volx);
    }
    CommonMemory* Common() { return static_cast<CommonMemory*>(board->Common()); }
    std::filesystem::path Folder() const { return std::filesystem::path(root.path()) / "families" / family_; }

    HMODULE volx = nullptr;
    IHal* device = nullptr;
    families::FamilyBoard* board = nullptr;

private:
    const char* boardName_;
    const char* family_;
    const char* displayName_;
    const char* machineIni_;
};

}  // namespace haltest
