/*
 * Runs a helper program through posix_spawn, with pipes on its standard input and output where
 * asked for, and collects its exit code. The constructor reports failure only through started().
 * Both read methods take from the same descriptor and buffer nothing between calls, so they can be
 * mixed. wait() reaps the child once and remembers the result, and the destructor uses kill() and
 * wait() for a child not yet reaped.
 */
#include "child.h"

#include "testroot.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace win32test {

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& args, unsigned pipes)
{
    std::string path = TestProgramFolder() + "/" + program;
    std::vector<std::string> all{path};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of all, which must be complete by now: growing it later
    // could move them.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Close-on-exec pipes: the child keeps only the ends dup2 gives it, so that closing our end
    // of its input is an end of file for it.
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (((pipes & kPipeInput) && ::pipe2(in, O_CLOEXEC) != 0) || ((pipes & kPipeOutput) && ::pipe2(out, O_CLOEXEC) != 0)) {
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0)
                ::close(fd);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in[0] >= 0)
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (out[1] >= 0)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    // Our copies of the child's ends must go, or reading its output would never reach an end. This
    // holds after a failed spawn too, where reads then end at once.
    for (int fd : {in[0], out[1]})
        if (fd >= 0)
            ::close(fd);
    input_ = in[1];
    output_ = out[0];
}

ChildProgram::~ChildProgram()
{
    if (started() && !reaped_) {
        kill();
        wait();
    }
    closeInput();
    if (output_ >= 0)
        ::close(output_);
}

std::string ChildProgram::readLine()
{
    std::string line;
    char c;
    // One byte at a time, so nothing after the line end is taken from a later read.
    while (output_ >= 0) {
        ssize_t n = ::read(output_, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    return line;
}

std::string ChildProgram::readAll()
{
    std::string text;
    char buf[512];
    while (output_ >= 0) {
        ssize_t n = ::read(output_, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

void ChildProgram::closeInput()
{
    if (input_ >= 0) {
        ::close(input_);
        // Makes a second call harmless; the destructor calls this again.
        input_ = -1;
    }
}

void ChildProgram::kill()
{
    // Once reaped, the pid may belong to another process.
    if (started() && !reaped_)
        ::kill(pid_, SIGKILL);
}

int ChildProgram::wait()
{
    if (!started())
        return -1;
    if (!reaped_) {
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
        }
        // Set even if waitpid failed, so that it is not tried again.
        reaped_ = true;
        exitCode_ = r == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return exitCode_;
}

}  // namespace win32test
