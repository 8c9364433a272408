// KVTXSP starting and following the player of its own folder, over the board's daemon: the
// positions, the callback once the player has quit, upbStop, a player that ends before it
// shows a window, and a folder with a blank in its name.
#include <uphost/host.h>

#include <kvtx32.h>

#include <SharedStateBlock.h>
#include <kvtxkrnl/testboard.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <win32x/paths.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class SmartPlayer : public win32test::MachineRootTest {
protected:
    SmartPlayer()
    {
        root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n");
        fs::create_directories(root.driveC() + "/Windows/Temp");
        // The plug-in and the player side by side in a folder whose name has a blank (the
        // plug-in a copy, so that its own path is that folder; the libraries it needs linked
        // beside it); a program named like the folder's first word stands beside the folder.
        const std::string bin = win32test::TestProgramFolder();
        folder = root.path() + "/with blank";
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(bin))
            if (entry.path().extension() == ".so" && entry.path().filename() != "KVTXSP.so")
                fs::create_symlink(entry.path(), folder + "/" + entry.path().filename().string());
        fs::copy_file(bin + "/KVTXSP.so", folder + "/KVTXSP.so");
        fs::create_symlink(bin + "/smartplay_player_standin", folder + "/zunvideo");
        fs::create_symlink(bin + "/smartplay_player_standin", root.path() + "/with");
    }
    ~SmartPlayer() override
    {
        host.reset();
        kvtxkrnl::KillDaemon();
    }

    void Prepare(int frames = 30)
    {
        std::ofstream(root.driveC() + "/standin.ini") << "[Player]\nFrames=" << frames << "\n";
        host = std::make_unique<uphost::Host>();
        ASSERT_TRUE(host->Load(win32::detail::ToWindowsPath(folder)));
        std::string error;
        ASSERT_TRUE(host->Prepare({}, uphost::Format{}, error)) << error;
        block = sharedstate::Block(KvtGetCommonMem());
        ASSERT_TRUE(block);
    }
    // Polls every 10 ms until the condition holds (at most 30 s).
    template <class Pred>
    bool PollUntil(Pred pred)
    {
        for (int i = 0; i < 3000; ++i) {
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

TEST_F(SmartPlayer, PositionsAreFollowedAndTheQuitIsCalledBackOnEveryPoll)
{
    Prepare(20);
    ASSERT_TRUE(host->Play(100));
    EXPECT_EQ(sharedstate::Load(block->smartPlayer.running), 1);
    ASSERT_TRUE(PollUntil([&] { return last > 100; })) << last;
    EXPECT_EQ(host->Callbacks(), 0);
    ASSERT_TRUE(PollUntil([&] { return host->Callbacks() > 0; }));
    EXPECT_EQ(last, 120);
    const long before = host->Callbacks();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(host->Poll(), 120);
    EXPECT_EQ(host->Callbacks(), before + 3);
    EXPECT_TRUE(host->CallbackArgumentsWereOnes());
    EXPECT_FALSE(WrongProgramStarted());
}

TEST_F(SmartPlayer, StopClosesThePlayerItStarted)
{
    Prepare(100000);
    ASSERT_TRUE(host->Play(0));
    ASSERT_TRUE(PollUntil([&] { return sharedstate::Load(block->smartPlayer.playerWindow) != 0; }));
    EXPECT_EQ(host->Stop(), 1u);
    EXPECT_EQ(sharedstate::Load(block->smartPlayer.running), 0);
    ASSERT_TRUE(PollUntil([&] { return host->Callbacks() > 0; }));
    // The player is gone; a window left in the word is not sent anything.
    EXPECT_EQ(host->Stop(), 0u);
}

TEST_F(SmartPlayer, StopSendsNothingToAWindowOfAnotherProcess)
{
    Prepare(100000);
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
    sharedstate::Store(block->startingUp, 1);  // another program is starting
    ASSERT_TRUE(host->Play(7));
    ASSERT_TRUE(PollUntil([&] { return host->Callbacks() > 0; }));
    EXPECT_EQ(last, 7);
    EXPECT_EQ(sharedstate::Load(block->smartPlayer.running), 0);
    EXPECT_EQ(sharedstate::Load(block->smartPlayer.playerWindow), 0u);
    sharedstate::Store(block->startingUp, 0);
}

}  // namespace
