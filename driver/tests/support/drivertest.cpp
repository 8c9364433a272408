/*
 * Gives the driver tests a simulated board, a clock under their control, and access to the
 * settings, the registry value and the shared section. Attach builds the board, the hook on it and
 * the ticker that uses both before it loads the library; teardown unloads the library first. With
 * a manual clock the ticker's own thread moves board and clock on together. With an owned clock no
 * such thread starts, and a pause holds the clock instead.
 */
#include "drivertest.h"

#include <mmsystem.h>
#include <win32x/shared.h>

#include <chrono>
#include <cstring>

namespace drivertest {

namespace {
constexpr const char* kParameters = "SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters";
}

void WriteSetting(const std::string& key, const std::string& value)
{
    WritePrivateProfileStringA("Tavik", key.c_str(), value.c_str(), "sarvico.ini");
}

std::string SettingText(const std::string& key)
{
    // Longer values are cut to 255 characters, and a missing key reads the same as an empty one.
    char text[256] = {};
    GetPrivateProfileStringA("Tavik", key.c_str(), "", text, sizeof(text), "sarvico.ini");
    return text;
}

void WriteStatus(DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kParameters, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Status", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

// The result is wider than the DWORD, so -1 for a missing key or value cannot be mistaken for a
// stored 0xFFFFFFFF, which returns 4294967295.
int64_t ReadStatus()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParameters, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    DWORD value = 0, size = sizeof(value), type = 0;
    LONG r = RegQueryValueExA(key, "Status", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? int64_t(value) : -1;
}

// A Win32 mutex belongs to the thread that took it and lets that thread in again, so a separate
// thread holds it and the test's own thread can be blocked by it. The constructor returns only
// once the mutex is held.
HeldBoardMutex::HeldBoardMutex()
    : held_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      thread_([this] {
          HANDLE mutex = CreateMutexA(nullptr, FALSE, "kvtx32_vpif");
          WaitForSingleObject(mutex, INFINITE);
          SetEvent(held_);
          WaitForSingleObject(release_, INFINITE);
          ReleaseMutex(mutex);
          CloseHandle(mutex);
      })
{
    WaitForSingleObject(held_, INFINITE);
}

HeldBoardMutex::~HeldBoardMutex()
{
    // The signal must come before the join, or the thread would never end; the events are closed
    // only when it no longer waits on them.
    SetEvent(release_);
    thread_.join();
    CloseHandle(held_);
    CloseHandle(release_);
}

SharedView::SharedView()
    : data_(static_cast<kvtx::BoardSharedData*>(win32::detail::AttachSharedSection(
          kvtx::kSharedSectionName, nullptr, sizeof(kvtx::BoardSharedData), nullptr)))
{
}

SharedView::~SharedView()
{
    if (data_)
        win32::detail::DetachSharedSection(kvtx::kSharedSectionName, data_);
}

Ticker::Ticker(boardsim::Board& board, kvtxkrnl::TestBoard& hook, bool owned) : board_(board), hook_(hook), owned_(owned)
{
    if (!owned_)
        thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

Ticker::~Ticker()
{
    if (owned_) {
        Resume();
        return;
    }
    thread_.request_stop();
    changed_.notify_all();
}

void Ticker::Pause()
{
    if (owned_) {
        std::lock_guard lock(mutex_);
        // Repeated pauses take a single hold, so one Resume is enough to let the clock go.
        if (!held_)
            win32test::HoldClock();
        held_ = true;
        return;
    }
    std::unique_lock lock(mutex_);
    paused_ = true;
    // A step already under way is finished first; after this the thread does not move the board
    // until Resume.
    changed_.wait(lock, [&] { return !stepping_; });
}

void Ticker::Resume()
{
    std::lock_guard lock(mutex_);
    if (owned_) {
        if (held_)
            win32test::ReleaseClock();
        held_ = false;
        return;
    }
    paused_ = false;
    changed_.notify_all();
}

void Ticker::SetClockStep(uint64_t ms)
{
    clockStep_ = ms;
    // Without an owned clock the hook gets 1 whatever ms is, and Run applies the step: with ms 10,
    // each pass moves the board 1 ms and the clock 10.
    hook_.SetClockStep(owned_ ? ms : 1);
    // As the ticker of old: the layer's clock jumps by the step at once.
    if (owned_)
        win32test::SetClockGrain(ms);
}

void Ticker::StandStill(bool still)
{
    hook_.SetStandingStill(still);
}

void Ticker::SetGate(std::function<bool()> mayStep)
{
    std::lock_guard lock(mutex_);
    gate_ = std::move(mayStep);
}

void Ticker::Run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, stop, [&] { return !paused_; });
            if (stop.stop_requested())
                return;
            // The gate is called with mutex_ held, so SetGate cannot replace it in mid-call, and
            // it must not call back into Pause or Resume.
            if (gate_ && !gate_()) {
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::microseconds(20));
                continue;
            }
            // Set under the lock, while the step itself runs outside it: Pause can get in
            // meanwhile and wait for the flag to fall.
            stepping_ = true;
        }
        board_.AdvanceTime(std::chrono::milliseconds(1));
        win32test::AdvanceClock(clockStep_);
        {
            std::lock_guard lock(mutex_);
            stepping_ = false;
        }
        changed_.notify_all();
        // The real time between steps.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

LibraryTest::LibraryTest() = default;

void LibraryTest::TestClock::Install(bool ownedClock)
{
    // The first call decides the kind of clock; a later Attach keeps it.
    if (installed)
        return;
    installed = true;
    owned = ownedClock;
    if (owned)
        win32test::UseOwnedClock();
    else
        win32test::UseManualClock();
}

LibraryTest::TestClock::~TestClock()
{
    if (installed)
        win32test::UseRealClock();
}

LibraryTest::~LibraryTest()
{
    Detach();
    ticker.reset();
    hook.reset();
}

void LibraryTest::LoadLibraryOnly()
{
    clock.Install(ownedClock);
    root.appendMachineIni("[System]\nPlatform=" + platform + "\nLanguage=" + std::to_string(language) + "\n");
    library = LoadLibraryA("kvtx32.dll");
}

void LibraryTest::Attach(const boardsim::BoardSettings& settings)
{
    clock.Install(ownedClock);
    // The old ticker's thread uses the hook and the board, so it goes before either is replaced.
    ticker.reset();
    hook.reset();
    board = std::make_unique<boardsim::Board>(settings);
    hook = std::make_unique<kvtxkrnl::TestBoard>(*board);
    ticker = std::make_unique<Ticker>(*board, *hook, clock.owned);
    LoadLibraryOnly();
    ASSERT_NE(library, nullptr);
}

void LibraryTest::Detach()
{
    if (library)
        FreeLibrary(library);
    library = nullptr;
}

uint32_t LibraryTest::Word(uint32_t offset) const
{
    // The load is atomic because the board may write the buffer from another thread; offset must
    // be a multiple of 4.
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(board->CommonBuffer() + offset)).load();
}

void LibraryTest::SetWord(uint32_t offset, uint32_t value) const
{
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(board->CommonBuffer() + offset)).store(value);
}

void LibraryTest::RunDeafProgram() const
{
    constexpr uint32_t kAt = 0xB000;
    // The last word is the bus address of the first. The words are in the buffer before register
    // 0x104 is pointed at them.
    const uint32_t words[] = {0x20000008, 0x80000000, board->CommonBufferPhysical() + kAt};
    std::memcpy(board->CommonBuffer() + kAt, words, sizeof(words));
    board->WriteRegister(0xFC, 0x10000000);
    board->WriteRegister(0x104, board->CommonBufferPhysical() + kAt);
    board->WriteRegister(0xFC, 0x10001000);
}

uint16_t LibraryTest::BoardRegister(uint16_t address) const
{
    // Registers are 16 bits wide at even addresses from 0x1000: 0x1008 is entry 4, 0x100A entry 5.
    return board->State().boardRegisters[(address - 0x1000) / 2];
}

std::vector<std::string> LibraryTest::BoxTexts() const
{
    std::vector<std::string> texts;
    for (const auto& box : boxes.boxes())
        texts.push_back(box.text);
    return texts;
}

}  // namespace drivertest
