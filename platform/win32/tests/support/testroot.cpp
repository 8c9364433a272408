/*
 * Gives a test its own temporary machine root and runs programs that lie beside the test binary.
 * The root's constructor creates the folder and makes it the layer's current root, and its
 * destructor decides from the test's result whether to delete it. Program paths come from
 * /proc/self/exe, so they do not depend on the working directory.
 */
#include "testroot.h"

#include <win32test/machine.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/wait.h>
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
    // Outside a running test info is null and the folder is removed.
    if (info && info->result() && info->result()->Failed()) {
        std::cerr << "machine root kept for inspection: " << path_ << "\n";
        return;
    }
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string ScopedMachineRoot::onDriveC(const std::string& windowsPath) const
{
    // Drops the first three characters, "C:\", without checking them; a shorter path makes substr
    // throw.
    std::string p = windowsPath.substr(3);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return driveC() + "/" + p;
}

void ScopedMachineRoot::appendMachineIni(const std::string& text) const
{
    std::ofstream out(path_ + "/machine.ini", std::ios::app);
    // The leading newline keeps the text off an unfinished last line.
    out << "\n" << text;
}

std::string TestProgramFolder()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

ProgramRun RunTestProgram(const std::string& commandLine)
{
    ProgramRun ran;
    FILE* pipe = ::popen((TestProgramFolder() + "/" + commandLine + " 2>&1").c_str(), "r");
    if (!pipe)
        return ran;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        ran.output.append(buffer, n);
    const int status = ::pclose(pipe);
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

}  // namespace win32test
