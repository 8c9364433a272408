// KVTXSP starting and following the capture program of its own folder in its smart playback
// mode, over the board's daemon: the positions, the callback once the player has quit, upbStop,
// a player that ends before it shows a window, and a folder with a blank in its name.
#include <uphost/host.h>

#include <kvtx32.h>

#include <SharedStateBlock.h>
#include <StartupInterlock.h>
#include <kvtxkrnl/testboard.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <win32x/paths.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class SmartPlayer : public win32test::MachineRootTest {
protected:
    SmartPlayer()
    {
        if (std::getenv("SMARTPLAY_ON_DISPLAY") == nullptr)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n");
        fs::create_directories(root.driveC() + "/Windows/Temp");
        // The plug-in and the capture program side by side in a folder whose name has a blank
        // (the plug-in a copy, so that its own path is that folder; the program and the
        // libraries linked beside it); a program named like the folder's first word stands
        // beside the folder.
        const std::string bin = win32test::TestProgramFolder();
        folder = root.path() + "/with blank";
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(bin))
            if (entry.path().extension() == ".so" && entry.path().filename() != "KVTXSP.so")
                fs::create_symlink(entry.path(), folder + "/" + entry.path().filename().string());
        fs::copy_file(bin + "/KVTXSP.so", folder + "/KVTXSP.so");
        fs::create_symlink(bin + "/zunvideo", folder + "/zunvideo");
        fs::create_symlink(bin + "/smartplay_wrong_program", root.path() + "/with");
        std::ofstream(root.driveC() + "/Windows/zunvideo.ini") << "[Config]\nWindowWidth=760\nWindowHeight=700\n";
    }
    ~SmartPlayer() override
    {
        // A player left running by a failed case is ended with the test.
        if (block != nullptr)
            if (HWND player = reinterpret_cast<HWND>(static_cast<uintptr_t>(sharedstate::Load(block->smartPlayer.playerWindow)))) {
                DWORD pid = 0;
                if (GetWindowThreadProcessId(player, &pid) != 0 && pid != GetCurrentProcessId())
                    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
                        TerminateProcess(process, 1);
                        CloseHandle(process);
                    }
            }
        host.reset();
        kvtxkrnl::KillDaemon();
    }

    // A DV clip of the board's standard written by FFmpeg: a test pattern with a tone.
    std::string MakeClip(int frames)
    {
        const std::string clip = root.path() + "/clip.avi";
        const std::string make = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001"
                                 " -f lavfi -i sine=frequency=1000:sample_rate=48000 -frames:v " +
                                 std::to_string(frames) +
                                 " -c:v dvvideo -pix_fmt yuv411p -c:a pcm_s16le -ac 2 '" + clip + "'";
        EXPECT_EQ(std::system(make.c_str()), 0);
        return win32::detail::ToWindowsPath(clip);
    }
    void Prepare(int frames = 200)
    {
        const std::vector<uphost::Clip> clips{{3, MakeClip(frames), 0, frames}};
        host = std::make_unique<uphost::Host>();
        ASSERT_TRUE(host->Load(win32::detail::ToWindowsPath(folder)));
        std::string error;
        ASSERT_TRUE(host->Prepare(clips, uphost::Format{}, error)) << error;
        block = sharedstate::Block(KvtGetCommonMem());
        ASSERT_TRUE(block);
    }
    // Polls every 10 ms until the condition holds (at most a minute: the player starts at the
    // pace of a loaded machine).
    template <class Pred>
    bool PollUntil(Pred pred)
    {
        for (int i = 0; i < 6000; ++i) {
            if (pred())
                return true;
            last = host->Poll();
            Sleep(10);
        }
        return pred();
    }
    bool WrongProgramStarted() const { return fs::exists(root.driveC() + "/wrong-program"); }

    std::string folder;
    std::unique_ptr<uphost::Host> host;
    SharedStateBlock* block = nullptr;
    LONG last = 0;
};

TEST_F(SmartPlayer, ThePublishedPositionIsAnsweredAndTheQuitIsCalledBackOnEveryPoll)
{
    Prepare(200);
    ASSERT_TRUE(host->Play(100));
    EXPECT_EQ(sharedstate::Load(block->smartPlayer.running), 1);
    // Nothing but 0 until the player has shown its window; then the position it publishes,
    // from the start frame on.
    EXPECT_EQ(host->Poll(), 0);
    ASSERT_TRUE(PollUntil([&] { return sharedstate::Load(block->smartPlayer.playerWindow) != 0; }));
    ASSERT_TRUE(PollUntil([&] { return last >= 100; })) << last;
    EXPECT_LT(last, 200);
    EXPECT_EQ(host->Callbacks(), 0);
    // The user closes the player: every poll from then on calls back.
    const HWND player = reinterpret_cast<HWND>(static_cast<uintptr_t>(sharedstate::Load(block->smartPlayer.playerWindow)));
    ASSERT_TRUE(PostMessageA(player, WM_CLOSE, 0, 0));
    ASSERT_TRUE(PollUntil([&] { return host->Callbacks() > 0; }));
    EXPECT_EQ(sharedstate::Load(block->smartPlayer.running), 0);
    const long before = host->Callbacks();
    for (int i = 0; i < 3; ++i)
        host->Poll();
    EXPECT_EQ(host->Callbacks(), before + 3);
    EXPECT_TRUE(host->CallbackArgumentsWereOnes());
    EXPECT_FALSE(WrongProgramStarted());
}

TEST_F(SmartPlayer, StopClosesThePlayerItStarted)
{
    Prepare();
    ASSERT_TRUE(host->Play(0));
    ASSERT_TRUE(PollUntil([&] { return sharedstate::Load(block->smartPlayer.playerWindow) != 0; }));
    EXPECT_EQ(host->Stop(), 1u);
    ASSERT_TRUE(PollUntil([&] { return host->Callbacks() > 0; }));
    EXPECT_EQ(sharedstate::Load(block->smartPlayer.running), 0);
    // Once the player has ended, a window left in the word is not sent anything.
    EXPECT_TRUE(PollUntil([&] { return host->Stop() == 0u; }));
}

TEST_F(SmartPlayer, StopSendsNothingToAWindowOfAnotherProcess)
{
    Prepare();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "NotThePlayer";
    RegisterClassA(&wc);
    HWND mine = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(mine);
    ASSERT_TRUE(host->Play(0));
    ASSERT_TRUE(PollUntil([&] { return sharedstate::Load(block->smartPlayer.playerWindow) != 0; }));
    const uint32_t player = sharedstate::Load(block->smartPlayer.playerWindow);
    sharedstate::Store(block->smartPlayer.playerWindow, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mine)));
    EXPECT_EQ(host->Stop(), 0u);
    EXPECT_TRUE(IsWindow(mine));
    sharedstate::Store(block->smartPlayer.playerWindow, player);
    EXPECT_EQ(host->Stop(), 1u);
    DestroyWindow(mine);
}

TEST_F(SmartPlayer, APlayerThatEndsBeforeItsWindowEndsThePolling)
{
    Prepare();
    ASSERT_TRUE(CStartupInterlock::Begin(block));  // another program is starting
    ASSERT_TRUE(host->Play(7));
    ASSERT_TRUE(PollUntil([&] { return host->Callbacks() > 0; }));
    EXPECT_EQ(last, 7);
    EXPECT_EQ(sharedstate::Load(block->smartPlayer.running), 0);
    EXPECT_EQ(sharedstate::Load(block->smartPlayer.playerWindow), 0u);
    CStartupInterlock::End(block);
}

}  // namespace
