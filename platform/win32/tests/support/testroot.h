// A fresh machine root for each test: a temporary folder that the layer uses as $TAVIK_ROOT.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace win32test {

// Makes a new empty machine root under the system's temporary folder and points the layer at it.
// The folder is removed by the destructor unless the test failed (then it is kept and named).
class ScopedMachineRoot {
public:
    ScopedMachineRoot();
    ~ScopedMachineRoot();
    ScopedMachineRoot(const ScopedMachineRoot&) = delete;
    ScopedMachineRoot& operator=(const ScopedMachineRoot&) = delete;

    // Linux path of the root.
    const std::string& path() const { return path_; }
    // Linux path of drive C: (<root>/drive_c).
    std::string driveC() const { return path_ + "/drive_c"; }
    // Linux path of a path on drive C: ("C:\clips\a.avi" is <root>/drive_c/clips/a.avi).
    std::string onDriveC(const std::string& windowsPath) const;
    // Appends text to <root>/machine.ini (for example "[System]\nPlatform=9x\n").
    void appendMachineIni(const std::string& text) const;

private:
    std::string path_;
};

// A GoogleTest fixture with its own machine root.
class MachineRootTest : public ::testing::Test {
protected:
    ScopedMachineRoot root;
};

// Linux path of the program folder of the running test (build/bin).
std::string TestProgramFolder();

// What a program of the program folder did: its exit code (-1 when it did not exit) and its
// output, standard error included.
struct ProgramRun
{
    int code = -1;
    std::string output;
};

// Runs a command line whose program is in the program folder, with the test's machine root.
ProgramRun RunTestProgram(const std::string& commandLine);

}  // namespace win32test
