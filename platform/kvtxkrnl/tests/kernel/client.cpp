// A second client process for the daemon tests. It opens the device, maps both areas and runs
// its steps in order:
//   expect OFFSET VALUE   the common buffer holds VALUE at OFFSET
//   write OFFSET VALUE    stores VALUE at OFFSET of the common buffer
//   wait N                waits for N interrupts
//   hold MS               keeps the device open MS milliseconds
// Exits 0 when every step went as asked, 10 when the device did not open, 11 when an area did
// not map, 20 + i when step i failed.
#include "kerneltest.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    kerneltest::Device device;
    if (!device.Open())
        return 10;
    uint8_t* common = device.Map(KVTX_IOCTL_MAP_RPS);
    if (!common || !device.Map(KVTX_IOCTL_MAP_BASE))
        return 11;
    auto number = [&](int i) { return i < argc ? uint32_t(std::strtoul(argv[i], nullptr, 0)) : 0u; };
    for (int i = 1, step = 0; i < argc; ++step) {
        std::string what = argv[i];
        bool ok = true;
        if (what == "expect") {
            uint32_t got = kerneltest::Load(common, number(i + 1));
            ok = got == number(i + 2);
            if (!ok)
                std::fprintf(stderr, "0x%X holds 0x%X\n", number(i + 1), got);
            i += 3;
        } else if (what == "write") {
            kerneltest::Store(common, number(i + 1), number(i + 2));
            i += 3;
        } else if (what == "wait") {
            for (uint32_t n = number(i + 1); ok && n > 0; --n)
                ok = device.Wait() == ERROR_SUCCESS;
            i += 2;
        } else if (what == "hold") {
            std::this_thread::sleep_for(std::chrono::milliseconds(number(i + 1)));
            i += 2;
        } else {
            ok = false;
        }
        if (!ok)
            return 20 + step;
    }
    return 0;
}
