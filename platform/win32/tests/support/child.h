// The second process of the cross-process tests: a helper program of the test program folder,
// started directly rather than through the layer, so that nothing of the layer is told of its
// end. It runs on this process's machine root ($TAVIK_ROOT).
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace win32test {

class ChildProgram {
public:
    // Which of the child's standard streams this object holds as pipes.
    enum Pipes : unsigned { kNoPipes = 0, kPipeInput = 1, kPipeOutput = 2 };

    // Starts <program folder>/<program> with the arguments; started() tells whether it runs.
    ChildProgram(const std::string& program, const std::vector<std::string>& args, unsigned pipes = kNoPipes);
    // A child still running is killed; every child is reaped.
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The next line the child wrote, without its line end; empty once its output has ended.
    std::string readLine();
    // Everything the child writes until its output ends.
    std::string readAll();
    // Ends the child's input.
    void closeInput();

    // Sends SIGKILL and returns at once; wait() reaps it.
    void kill();
    // Waits for the end: the exit code, or -1 when the child died of a signal or never started.
    int wait();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool reaped_ = false;
    int exitCode_ = -1;
};

}  // namespace win32test
