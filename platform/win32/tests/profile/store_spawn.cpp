/*
 * Starts the helper program next to the test, waits for it and can collect what it prints. Both
 * ways of starting it share one spawning routine, and every pid obtained must be waited for once,
 * which also reaps the child.
 */
#include "store_spawn.h"

#include "testroot.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace storetest {
namespace {

pid_t Start(const std::vector<std::string>& args, int outFd)
{
    std::string program = win32test::TestProgramFolder() + "/win32_store_helper";
    std::vector<char*> argv{program.data()};
    // posix_spawn wants writable char pointers; argv points into this copy, so it must live until
    // the call returns.
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

pid_t StartHelper(const std::vector<std::string>& args)
{
    return Start(args, -1);
}

int WaitHelper(pid_t pid)
{
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int RunHelper(const std::vector<std::string>& args, std::string* output)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = Start(args, fds[1]);
    // The parent's own write end has to close first, or the read loop would never see end of file.
    close(fds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, size_t(n));
    close(fds[0]);
    if (output)
        *output = text;
    return WaitHelper(pid);
}

}  // namespace storetest
