// Starts the helper program of the window tests and reads the line it prints.
#pragma once

#include <windows.h>

#include "child.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace usertest {

class Helper {
public:
    explicit Helper(const std::vector<std::string>& args)
        : child_("win32_user_helper", args, win32test::ChildProgram::kPipeOutput)
    {
        if (!child_.started())
            throw std::runtime_error("the helper did not start");
        unsigned h = 0, p = 0, a = 0;
        if (std::sscanf(child_.readLine().c_str(), "hwnd %u pid %u atom %u", &h, &p, &a) != 3)
            throw std::runtime_error("the helper said nothing");
        hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(h));
        processId = p;
        atom = a;
    }

    // Waits for the helper to end; its exit code (-1 when it was killed).
    int wait() { return child_.wait(); }

    HWND hwnd = nullptr;
    DWORD processId = 0;
    UINT atom = 0;

private:
    win32test::ChildProgram child_;
};

}  // namespace usertest
