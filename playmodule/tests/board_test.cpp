// The play module over VOLX's devices: the cut list, the engine and its threads on the device
// the library gives for the machine.
#include "hostproject.h"
#include "layerrecords.h"
#include "readertest.h"
#include "testhost.h"

#include "avworldtest.h"

#include "../../platform/kvtxkrnl/tests/dvworld/dvtest.h"
#include <dvworld/monitor.h>
#include <hal/dvaudio.h>
#include <premiere/play.h>
#include <qmcmzdv.h>

#include "RtCutList.h"
#include "RtEngine.h"
#include "RtObject.h"

#include <win32x/paths.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class VolxPlayTest : public drivertest::LibraryTest {
protected:
    // On real time: the engine's threads park by suspending themselves between plays.
    VolxPlayTest() = default;
    void SetUp() override
    {
        testhost::ResetModule();
        RtResetSettings(RtModule().settings);
    }
    void TearDown() override
    {
        RtEngine::Get().Shutdown(TRUE);
        if (volx)
            FreeLibrary(volx);
        volx = nullptr;
    }
    CREATEDEVICEOBJECTPROC LoadVolx()
    {
        const std::string path = win32::detail::ToWindowsPath(win32test::TestProgramFolder()) + "\\VP\\VOLX.DLL";
        volx = LoadLibraryA(path.c_str());
        return volx ? reinterpret_cast<CREATEDEVICEOBJECTPROC>(GetProcAddress(volx, "CreateDeviceObject")) : nullptr;
    }

    testhost::Host host;
    HMODULE volx = nullptr;
};

// Sample pair s of a clip's sound: a tone of the pitch on both channels, the right inverted.
int16_t Pitched(double pitch, int64_t s, int channel)
{
    const int16_t v = int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * pitch * double(s) / 48000.0)));
    return channel ? int16_t(-v) : v;
}

// The Tavik board on the owned clock with the world on its outputs: the board moves only while
// the engine waits inside the device, so no frame is late.
class TavikPlayTest : public avtest::AvWorldTest {
protected:
    TavikPlayTest() { ownedClock = true; }
    void SetUp() override
    {
        testhost::ResetModule();
        RtResetSettings(RtModule().settings);
        RtModule().settings.stopAtFrameDrop = 0;
        OpenWorld(false);
        std::filesystem::create_directories(root.driveC() + "/clips");
        const std::string path = win32::detail::ToWindowsPath(win32test::TestProgramFolder()) + "\\VP\\VOLX.DLL";
        volx = LoadLibraryA(path.c_str());
        ASSERT_NE(volx, nullptr);
        create = reinterpret_cast<CREATEDEVICEOBJECTPROC>(GetProcAddress(volx, "CreateDeviceObject"));
        ASSERT_NE(create, nullptr);
        host.audio.reader = &premiere::TimelineSound::ReadSecond;
        host.cut.hostReference = const_cast<premiere::TimelineSound*>(&project.Sound());  // the host's reader gets its sound
        const std::string filter =
            win32::detail::ToWindowsPath(win32test::TestProgramFolder()) + "\\Plug-ins\\fl-Sarvico Video Filter.prm";
        plugin = LoadLibraryA(filter.c_str());
        ASSERT_NE(plugin, nullptr);
        RtModule().videoFilter = reinterpret_cast<PrFilterEntry>(GetProcAddress(plugin, "xFilter"));
    }
    void TearDown() override
    {
        RtEngine::Get().Shutdown(TRUE);
        RtModule().videoFilter = nullptr;
        if (plugin)
            FreeLibrary(plugin);
        if (volx)
            FreeLibrary(volx);
        AvWorldTest::TearDown();
    }
    // A DV clip of frames whose flat pictures carry the marks first .. first + count - 1, with
    // a sound of its own pitch (sample pair m: Pitched(pitch, m)) a chunk a frame.
    std::string MarkedClip(const std::string& name, int first, int count, double pitch = 440.0)
    {
        avitest::AviSpec spec = readertest::Spec(false, count, 1);
        spec.streams = 2;
        const BITMAPINFOHEADER header = avitest::Yuy2Header(480);
        std::vector<uint8_t> picture(480 * 1440);
        for (int i = 0; i < count; ++i) {
            for (size_t k = 0; k < picture.size(); k += 2)
                picture[k] = uint8_t(20 + first + i), picture[k + 1] = 0x80;
            spec.chunks[size_t(i)].data.assign(120000, 0);
            EXPECT_TRUE(SoftCodecEncodeDV(&header, picture.data(), spec.chunks[size_t(i)].data.data()));
            markOf[dvworld::VideoChecksum(spec.chunks[size_t(i)].data.data(), standard)] = first + i;
            dvOf[first + i] = spec.chunks[size_t(i)].data;
        }
        std::vector<avitest::Entry> chunks;
        int64_t m = 0;
        for (int i = 0; i < count; ++i) {
            chunks.push_back(spec.chunks[size_t(i)]);
            avitest::Bytes sound;
            for (int32_t k = 0; k < hal::SamplesPerFrame(uint32_t(i), 48000, false); ++k, ++m)
                for (int channel = 0; channel < 2; ++channel) {
                    const int16_t v = Pitched(pitch, m, channel);
                    sound.push_back(uint8_t(v & 0xFF));
                    sound.push_back(uint8_t(uint16_t(v) >> 8));
                }
            chunks.push_back({"01wb", sound});
        }
        spec.chunks = chunks;
        avitest::SaveFile(root.driveC() + "/clips/" + name, readertest::Build(spec));
        return "C:\\clips\\" + name;
    }

    testhost::Host host;
    testhost::HostProject project{host};
    HMODULE volx = nullptr;
    CREATEDEVICEOBJECTPROC create = nullptr;
    HMODULE plugin = nullptr;
    std::map<uint32_t, int> markOf;
    std::map<int, std::vector<uint8_t>> dvOf;  // the DV frame of each mark
};

}  // namespace

TEST_F(TavikPlayTest, ATimelineOfClipsAndAFilterPlaysFrameForFrameWithItsSound)
{
    constexpr int kFrames = 70;
    const double pitches[] = {440.0, 660.0, 330.0};
    const std::string first = MarkedClip("first.avi", 0, 30, pitches[0]);
    const std::string second = MarkedClip("second.avi", 30, 30, pitches[1]);
    const std::string third = MarkedClip("third.avi", 60, 10, pitches[2]);
    {
        std::ofstream file(root.driveC() + "/project.txt");
        file << "# two clips and a filtered one\n"
             << "clip " << first << " 0 29\n"
             << "clip " << second << " 30 59\n"
             << "filter " << third << " 60 69 384 -8\n";
    }
    ASSERT_TRUE(project.Load(root.driveC() + "/project.txt"));
    auto list = std::make_unique<RtCutList>(&host.record, &host.cut, create, &host.audio, nullptr);
    ASSERT_NE(list->Hal(), nullptr);
    ASSERT_STREQ(list->Hal()->GetBoardInfo()->displayName, "Sarvico Tavik Q5");
    project.InsertInto(*list);
    // This board plays DV: the filtered span's picture is the host's to make, its DV frames are
    // the source's own.
    EXPECT_EQ(list->Lookup(65)->NeedsHostRender(), 1);
    EXPECT_EQ(list->Lookup(65)->GetStatus(), rtStatusRealtime);    RtEngine& engine = RtEngine::Get();
    // The device puts a frame out with the next one's buffers: play runs on into the black after
    // the clips.
    ASSERT_TRUE(engine.Play(list.get(), 0, 0, kFrames, FALSE, 1, 1));
    ASSERT_TRUE(PumpUntil([&] { return engine.RenderState() == RtEngine::stateIdle; }, 120000));
    EXPECT_EQ(engine.StopReason(), RtEngine::stopNone);

    // Every timeline frame once and in order on the outputs, the clips' own DV frames.
    std::vector<int> shown;
    for (const dvworld::MonitorEntry& e : world->monitor()->Entries()) {
        auto it = markOf.find(e.videoChecksum);
        if (it != markOf.end() && (shown.empty() || shown.back() != it->second))
            shown.push_back(it->second);
    }
    std::vector<int> expected;
    for (int i = 0; i < kFrames; ++i)
        expected.push_back(i);
    EXPECT_EQ(shown, expected);

    // The frames the monitor kept: FFmpeg reads each one's mark and the sound of its clip, as the
    // host's readers gave it.
    int checked = 0;
    for (const std::vector<uint8_t>& frame : world->monitor()->LastFrames()) {
        auto it = markOf.find(dvworld::VideoChecksum(frame.data(), standard));
        if (it == markOf.end())
            continue;
        const int i = it->second;
        const auto decoded = dvtest::FfmpegDecode(frame.data(), frame.size());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_NEAR(decoded->Y(360, 240), 20 + i, 2);
        const dvtest::DemuxedAudio demuxed = dvtest::FfmpegDemuxAudio(frame);
        const int32_t count = hal::SamplesPerFrame(uint32_t(i), 48000, false);
        ASSERT_EQ(demuxed.samples.size(), size_t(count) * 2) << "frame " << i;
        const int64_t start = hal::SamplesBeforeFrame(uint32_t(i), 48000, false);
        const int span = i / 30;
        const int64_t clipStart = start - hal::SamplesBeforeFrame(uint32_t(span * 30), 48000, false);
        for (int32_t k = 0; k < count; ++k) {
            ASSERT_EQ(demuxed.samples[2 * size_t(k)], Pitched(pitches[span], clipStart + k, 0)) << "frame " << i << " pair " << k;
            ASSERT_EQ(demuxed.samples[2 * size_t(k) + 1], Pitched(pitches[span], clipStart + k, 1)) << "frame " << i;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
    list.reset();
}

TEST_F(TavikPlayTest, AFadeAKeyedTitleAndADissolveSendTheBoardTheDvFramesOfTheirRouting)
{
    const std::string file =
        win32::detail::ToWindowsPath(win32test::TestProgramFolder()) + "\\Plug-ins\\fx-Sarvico Transition.prm";
    HMODULE transition = LoadLibraryA(file.c_str());
    ASSERT_NE(transition, nullptr);
    RtModule().effects[0] = reinterpret_cast<PrEffectEntry>(GetProcAddress(transition, "xEffect"));
    // Every clip's frames carry marks of their own.
    const std::string lower = MarkedClip("lower.avi", 0, 10), upper = MarkedClip("upper.avi", 100, 10);
    const std::string under = MarkedClip("under.avi", 40, 10);
    const std::string first = MarkedClip("first.avi", 60, 10), second = MarkedClip("second.avi", 70, 10);
    host.titles[5] = testhost::HostPicture([](int x, int row) -> std::array<BYTE, 4> {
        return {255, 255, 255, BYTE(x >= 200 && x < 400 && row >= 100 && row < 200 ? 255 : 0)};
    });
    std::vector<void**> handles;
    {
        auto list = std::make_unique<RtCutList>(&host.record, &host.cut, create, &host.audio, nullptr);
        ASSERT_NE(list->Hal(), nullptr);
        // 0 .. 9 the upper clip fading in over the lower; 10 .. 19 a keyed title over a clip;
        // 20 .. 29 a dissolve.
        auto fade = testhost::LayerCut(host, handles, lower, upper, 0, 9, {{0, 0}, {9, 256}});
        auto keyed = testhost::LayerCut(host, handles, under, under, 10, 19, {}, 4);
        keyed->clip = testhost::TitleRecord("C:\\titles\\box.ptl", 0x7478744F, 5, 10, 19);
        const PrClipRecord a = testhost::ClipCut(first, 20, 29)->clip, b = testhost::ClipCut(second, 20, 29)->clip;
        auto dissolve = testhost::EffectCut(host, handles, "fx-Sarvico Transition", &a, &b, 20, 29, 0, 0);
        for (const PrCutRecord* cut : {&fade->lower->cut, &keyed->lower->cut, &dissolve->cut})
            list->InsertSegment(cut);
        // Each span plays in real time, and its picture is the host's to make on this DV board.
        for (int span = 0; span < 3; ++span) {
            EXPECT_EQ(list->Lookup(10 * span + 5)->GetStatus(), rtStatusRealtime) << span;
            EXPECT_EQ(list->Lookup(10 * span + 5)->NeedsHostRender(), 1) << span;
        }
        RtEngine& engine = RtEngine::Get();
        ASSERT_TRUE(engine.Play(list.get(), 0, 0, 32, FALSE, 1, 1));
        ASSERT_TRUE(PumpUntil([&] { return engine.RenderState() == RtEngine::stateIdle; }, 120000));
        EXPECT_EQ(engine.StopReason(), RtEngine::stopNone);
        // The faded span sends the upper clip's DV frames (it can supply them), the title's the
        // clip's below it, the dissolve's its second input's.
        std::vector<int> shown;
        for (const dvworld::MonitorEntry& e : world->monitor()->Entries()) {
            auto it = markOf.find(e.videoChecksum);
            if (it != markOf.end() && (shown.empty() || shown.back() != it->second))
                shown.push_back(it->second);
        }
        std::vector<int> expected;
        for (int base : {100, 40, 70})
            for (int i = 0; i < 10; ++i)
                expected.push_back(base + i);
        EXPECT_EQ(shown, expected);
        list.reset();
    }
    for (void** h : handles)
        host.memory.disposeHandle(h);
    RtModule().effects[0] = nullptr;
    FreeLibrary(transition);
}

TEST_F(VolxPlayTest, WithoutABoardCutListsBuildAndPlayIsRefusedWithoutHarm)
{
    // The board's kernel driver did not start: VOLX gives its null device.
    drivertest::WriteStatus(0x4);
    Attach();
    CREATEDEVICEOBJECTPROC create = LoadVolx();
    ASSERT_NE(create, nullptr);
    auto list = std::make_unique<RtCutList>(&host.record, &host.cut, create, &host.audio, nullptr);
    ASSERT_NE(list->Hal(), nullptr);
    auto second = std::make_unique<RtCutList>(&host.record, &host.cut, create, &host.audio, nullptr);
    EXPECT_EQ(RtEngine::Get().References(), 2);
    PrCutRecord cut{};
    cut.size = 36;
    cut.kind = 1;
    cut.start = 0;
    cut.end = 2900;
    cut.rate = 2997;
    cut.scale = 100;
    list->InsertSegment(&cut);
    ASSERT_GE(list->m_Segments.size(), 2u);

    RtEngine& engine = RtEngine::Get();
    const size_t before = boxes.boxes().size();
    EXPECT_FALSE(engine.Play(list.get(), 0, 0, 30, FALSE, 1, 1));
    ASSERT_GT(boxes.boxes().size(), before);
    EXPECT_EQ(boxes.boxes().back().text, RtString(rtsHardwareBusy));
    EXPECT_EQ(engine.RenderState(), RtEngine::stateIdle);
    engine.Position(list.get(), 12);
    engine.ShowCurrentFrame(list.get(), TRUE, FALSE);
    EXPECT_FALSE(engine.ChangeRate(list.get(), 0, kRtNoFrame, 30, FALSE, 4, 1));
    engine.Stop(list.get());
    EXPECT_EQ(engine.RenderState(), RtEngine::stateParked);
    second.reset();
    list.reset();
    EXPECT_EQ(engine.References(), 0);
    EXPECT_EQ(engine.RenderState(), RtEngine::stateNone);
}

// The host's own project through the module it loads from its plug-in folder, as the editor
// plays it: selector 1, a timeline (21) with a span a cut (31), play (9) and its position (8).
TEST_F(TavikPlayTest, AHostProjectOfAFadeATitleAMatteAndADissolvePlaysThroughTheModule)
{
    const std::string lower = MarkedClip("lower.avi", 0, 10), upper = MarkedClip("upper.avi", 100, 10);
    const std::string under = MarkedClip("under.avi", 40, 10);
    const std::string first = MarkedClip("first.avi", 60, 10), second = MarkedClip("second.avi", 70, 10);
    premiere::TitleFile title;
    title.width = 720;
    title.height = 480;
    title.pixels.assign(720 * 480 * 4, 0);
    for (int row = 100; row < 200; ++row)
        for (int x = 200; x < 400; ++x)
            std::memcpy(&title.pixels[(size_t(row) * 720 + size_t(x)) * 4], "\xff\xff\xff\xff", 4);
    std::filesystem::create_directories(root.driveC() + "/titles");
    {
        const std::vector<uint8_t> bytes = premiere::TitleFileBytes(title);
        std::ofstream(root.driveC() + "/titles/box.ttl", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::ofstream file(root.driveC() + "/project.txt");
        file << "fade " << lower << " " << upper << " 0 9 0 256\n"
             << "title " << under << " C:\\titles\\box.ttl 10 19\n"
             << "dissolve " << first << " " << second << " 20 29\n"
             << "matte 0 0 255 30 34\n";
    }
    const std::string modulePath =
        win32::detail::ToWindowsPath(win32test::TestProgramFolder()) + "\\Plug-ins\\pm-Sarvico Trelvix.prm";
    HMODULE module = LoadLibraryA(modulePath.c_str());
    ASSERT_NE(module, nullptr);
    {
        premiere::PlayHost player;
        player.SetEntry(premiere::PlayHost::FindEntry(module));
        premiere::PlayProject hostProject(player);
        std::string error;
        ASSERT_TRUE(hostProject.Load(root.driveC() + "/project.txt", &error)) << error;
        ASSERT_EQ(player.Start(), 0);
        ASSERT_NE(player.Settings(), nullptr);
        player.Settings()->stopAtFrameDrop = 0;
        WNDCLASSA c{};
        c.lpfnWndProc = DefWindowProcA;
        c.lpszClassName = "HostProgramWindow";
        RegisterClassA(&c);
        // The host's main window takes the module's timers; the picture goes to another.
        HWND main = CreateWindowExA(0, c.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                    nullptr, nullptr);
        HWND window = CreateWindowExA(0, c.lpszClassName, "", WS_POPUP | WS_VISIBLE, 40, 40, 360, 240, nullptr,
                                      nullptr, nullptr, nullptr);
        ASSERT_TRUE(main && window);
        player.SetMainWindow(main);
        ASSERT_EQ(player.NewTimeline(window, &hostProject.Sound()), 0);
        for (const PrCutRecord* cut : hostProject.Cuts())
            ASSERT_EQ(player.Insert(cut), 0);
        // Each span plays in real time.
        for (int span = 0; span < 4; ++span) {
            int32_t fields[9] = {};
            fields[2] = (10 * span + 2) * 100;
            ASSERT_EQ(player.Call(32, intptr_t(player.List()), intptr_t(fields)), 0);
            EXPECT_EQ(fields[7], 0) << span;
        }
        // The title is drawn once for its ten frames; the matte once for its colour and once for
        // its picture.
        EXPECT_EQ(player.Draws(0), 1);
        EXPECT_EQ(player.Draws(1), 2);
        // The picture window at half size, then the timeline active.
        PrWindowRecord view{window, 0, 0, 360, 240};
        ASSERT_EQ(player.Call(5, intptr_t(player.List()), intptr_t(&view)), 0);
        ASSERT_EQ(player.Call(13, intptr_t(player.List()), 1), 0);
        PrPlayRecord play{0, 36 * 100, 0, 0, 100, 100, nullptr};
        ASSERT_EQ(player.Call(9, intptr_t(player.List()), intptr_t(&play)), 0);
        int32_t position[2] = {};
        ASSERT_TRUE(PumpUntil(
            [&] {
                player.Call(8, intptr_t(player.List()), intptr_t(position));
                return position[1] == 0;
            },
            120000));
        std::vector<int> shown;
        for (const dvworld::MonitorEntry& e : world->monitor()->Entries()) {
            auto it = markOf.find(e.videoChecksum);
            if (it != markOf.end() && (shown.empty() || shown.back() != it->second))
                shown.push_back(it->second);
        }
        std::vector<int> expected;
        for (int base : {100, 40, 70})
            for (int i = 0; i < 10; ++i)
                expected.push_back(base + i);
        EXPECT_EQ(shown, expected);

        // A frame shown: the device's preview surface (at half size) holds the 2 x 2 means of the
        // picture the engine made, here composed from FFmpeg's decodes of the sources by the
        // layers' rules. Half the fade's way in, the upper clip's field opacities are
        // 4096 (2x + 2) / g and 4096 (2x + 1) / g with g = 2 x 9 + 2; the title's box is white;
        // outside it the clip below shows; the dissolve is halfway.
        HMODULE dd = LoadLibraryA("kvtxdd.dll");
        ASSERT_NE(dd, nullptr);
        auto pitchOf = reinterpret_cast<LONG(WINAPI*)(void)>(GetProcAddress(dd, "DDGetOverlayPitch"));
        auto surfaceOf = reinterpret_cast<void*(WINAPI*)(void)>(GetProcAddress(dd, "DDGetSurfaceLinearAddress"));
        ASSERT_TRUE(pitchOf && surfaceOf);
        auto decodedY = [&](int mark) {
            const auto decoded = dvtest::FfmpegDecode(dvOf[mark].data(), dvOf[mark].size());
            return decoded ? int(decoded->Y(360, 240)) : -1;
        };
        auto faded = [](int lower, int upper, int x, int field) {
            const int t = 4096 * (2 * x + 2 - field) / 20, d = (upper - lower) * t;
            return lower + (d >= 0 ? d / 4096 : -((-d + 4095) / 4096));
        };
        const int lowerY = decodedY(5), upperY = decodedY(105);
        struct Still {
            int frame, x, y, want;
        };
        const Still stills[] = {
            {5, 180, 120, (2 * faded(lowerY, upperY, 5, 0) + 2 * faded(lowerY, upperY, 5, 1)) >> 2},
            {15, 150, 75, 255},
            {15, 20, 20, decodedY(45)},
            {25, 180, 120, (decodedY(65) * 5 + decodedY(75) * 5) / 10},
        };
        for (const Still& still : stills) {
            ASSERT_EQ(player.Call(33, intptr_t(player.List()), still.frame * 100), 0);
            int seen = -1;
            EXPECT_TRUE(PumpUntil(
                [&] {
                    const auto* surface = static_cast<const uint8_t*>(surfaceOf());
                    seen = surface ? surface[still.y * pitchOf() + still.x * 2] : -1;
                    return seen == still.want;
                },
                30000))
                << "frame " << still.frame << ": " << seen << " for " << still.want;
        }
        FreeLibrary(dd);
        player.End();
        DestroyWindow(window);
        DestroyWindow(main);
    }
    FreeLibrary(module);
}
