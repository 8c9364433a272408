// How the daemon performs: the time a first open takes to start it, the round trip of the
// register store, and the daemon's processor use while the idle program runs in real time.
// A timing program, not a test; it runs in a machine root of its own.
#include "kerneltest.h"

#include <kvtxkrnl/testboard.h>

#include <programs.h>

#include <win32test/machine.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono;
using kerneltest::Device;

double Ms(steady_clock::duration d) { return duration<double, std::milli>(d).count(); }
double Us(steady_clock::duration d) { return duration<double, std::micro>(d).count(); }

uint32_t DaemonPid(const std::string& root)
{
    std::ifstream in(root + "/kvtxkrnld.pid");
    uint32_t pid = 0;
    in >> pid;
    return pid;
}

// User plus system time of a process, in clock ticks.
uint64_t CpuTicks(uint32_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i)
        fields >> skip;
    uint64_t utime = 0, stime = 0;
    fields >> utime >> stime;
    return utime + stime;
}

void Percentiles(const char* what, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    auto at = [&](double p) { return samples[size_t(p * double(samples.size() - 1))]; };
    std::printf("%s: median %.1f us, 90%% %.1f us, 99%% %.1f us, max %.1f us (%zu samples)\n", what, at(0.5), at(0.9),
                at(0.99), samples.back(), samples.size());
}

}  // namespace

int main(int argc, char** argv)
{
    int cpuSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
    std::string root = (std::filesystem::temp_directory_path() / "kvtxkrnl-figures-XXXXXX").string();
    if (!::mkdtemp(root.data()))
        return 1;
    win32test::SetMachineRoot(root);

    // The first open of a machine root starts the daemon; later opens only connect.
    std::vector<double> starts, connects;
    for (int i = 0; i < 5; ++i) {
        kvtxkrnl::KillDaemon();
        auto t0 = steady_clock::now();
        Device first;
        auto t1 = steady_clock::now();
        Device second;
        auto t2 = steady_clock::now();
        if (!first.Open() || !second.Open())
            return 2;
        starts.push_back(Ms(t1 - t0));
        connects.push_back(Ms(t2 - t1));
    }
    std::sort(starts.begin(), starts.end());
    std::sort(connects.begin(), connects.end());
    std::printf("daemon start (first open): median %.1f ms, best %.1f ms, worst %.1f ms\n", starts[2], starts[0],
                starts[4]);
    std::printf("open with the daemon running: median %.2f ms\n", connects[2]);

    Device device;
    kerneltest::Areas areas = kerneltest::MapAreas(device);
    if (!areas.Mapped())
        return 3;
    uint8_t* window = areas.window;
    uint8_t* common = areas.common;

    // The register store: a plain register, so that only the round trip is measured.
    const int kStores = 100000;
    std::vector<double> each;
    each.reserve(kStores);
    auto all0 = steady_clock::now();
    for (int i = 0; i < kStores; ++i) {
        auto t = steady_clock::now();
        KvtxRegisterStore(window, boardsim::saa7146::kRpsThresh0, uint32_t(i));
        each.push_back(Us(steady_clock::now() - t));
    }
    auto all1 = steady_clock::now();
    std::printf("register store round trip: mean %.2f us over %d stores\n", Us(all1 - all0) / kStores, kStores);
    Percentiles("register store round trip", each);

    // The idle program of the driver library in real time, with a thread waiting for every
    // interrupt as the library's interrupt thread does.
    boardtest::ProgramTarget target{device.Word(KVTX_IOCTL_GET_RPS_PHYSICAL), false, 0x201};
    std::vector<uint32_t> program = boardtest::IdleProgram(target);
    for (size_t i = 0; i < program.size(); ++i)
        kerneltest::Store(common, uint32_t(4 * i), program[i]);
    KvtxRegisterStore(window, boardsim::saa7146::kIer, boardsim::saa7146::kStatusRpsI0);
    KvtxRegisterStore(window, boardsim::saa7146::kRpsAddr0, target.area);
    KvtxRegisterStore(window, boardsim::saa7146::kMc1, 0x10001000);
    std::atomic<bool> run{true};
    std::atomic<uint64_t> woken{0};
    std::thread waiter([&] {
        while (run && device.Wait() == ERROR_SUCCESS)
            ++woken;
    });
    std::this_thread::sleep_for(seconds(1));
    uint32_t pid = DaemonPid(root);
    uint64_t ticks0 = CpuTicks(pid);
    uint32_t irq0 = kerneltest::Load(common, KVTX_INTERRUPT_COUNTER_OFFSET);
    auto t0 = steady_clock::now();
    std::this_thread::sleep_for(seconds(cpuSeconds));
    uint64_t ticks1 = CpuTicks(pid);
    uint32_t irq1 = kerneltest::Load(common, KVTX_INTERRUPT_COUNTER_OFFSET);
    double wall = duration<double>(steady_clock::now() - t0).count();
    double cpu = double(ticks1 - ticks0) / double(::sysconf(_SC_CLK_TCK));
    std::printf("daemon CPU with the idle program at real time: %.2f%% of one core (%.2f s in %.1f s), %u interrupts "
                "(%.2f per second), %llu waits completed\n",
                100.0 * cpu / wall, cpu, wall, irq1 - irq0, (irq1 - irq0) / wall, (unsigned long long)woken.load());

    run = false;
    device.Close();
    waiter.join();
    kvtxkrnl::KillDaemon();
    std::filesystem::remove_all(root);
    return 0;
}
