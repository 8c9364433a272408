#include "testroot.h"

#include <win32test/machine.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace win32test {

ScopedMachineRoot::ScopedMachineRoot()
{
    std::string tmpl = (fs::temp_directory_path() / "tavik-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    SetMachineRoot(path_);
}

ScopedMachineRoot::~ScopedMachineRoot()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info && info->result() && info->result()->Failed()) {
        std::cerr << "machine root kept for inspection: " << path_ << "\n";
        return;
    }
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void ScopedMachineRoot::appendMachineIni(const std::string& text) const
{
    std::ofstream out(path_ + "/machine.ini", std::ios::app);
    out << "\n" << text;
}

std::string TestProgramFolder()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

}  // namespace win32test
