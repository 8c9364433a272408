// How long a connection takes against the daemon's board in real time: the full bring-up of the
// first VPOpen (with and without the interrupt test) and the VPOpen of a second connection.
// A timing program, not a test: each round uses a fresh machine root and a fresh daemon.
#include <kvtx32.h>

#include <kvtxkrnl/testboard.h>

#include <windows.h>
#include <win32test/machine.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Round {
    double attach;
    double first;
    double second;
};

bool RunRound(bool interruptTest, Round& r)
{
    std::string root = (std::filesystem::temp_directory_path() / "kvtx32-figures-XXXXXX").string();
    if (!::mkdtemp(root.data()))
        return false;
    win32test::SetMachineRoot(root);
    if (!interruptTest)
        WritePrivateProfileStringA("Tavik", "IrqTest", "0", "sarvico.ini");
    auto t0 = Clock::now();
    HMODULE library = LoadLibraryA("kvtx32.dll");
    auto t1 = Clock::now();
    bool ok = library && VPOpen(0);
    auto t2 = Clock::now();
    ok = ok && VPOpen(0);
    auto t3 = Clock::now();
    if (library) {
        VPClose();
        VPClose();
        FreeLibrary(library);
    }
    kvtxkrnl::KillDaemon();
    std::filesystem::remove_all(root);
    r = {Ms(t1 - t0), Ms(t2 - t1), Ms(t3 - t2)};
    return ok;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    for (bool interruptTest : {true, false}) {
        std::vector<double> attach, first, second;
        for (int i = 0; i < rounds; ++i) {
            Round r{};
            if (!RunRound(interruptTest, r)) {
                std::fprintf(stderr, "round %d failed\n", i);
                return 1;
            }
            attach.push_back(r.attach);
            first.push_back(r.first);
            second.push_back(r.second);
        }
        std::printf("IrqTest %d, %d rounds (median ms): load with daemon start %.1f, first VPOpen (bring-up) %.1f, "
                    "second VPOpen %.2f\n",
                    interruptTest ? 1 : 0, rounds, Median(attach), Median(first), Median(second));
    }
    return 0;
}
