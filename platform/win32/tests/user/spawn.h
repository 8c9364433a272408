// Starts the helper program of the window tests and reads the line it prints.
#pragma once

#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace usertest {

class Helper {
public:
    // folder: where win32_user_helper lies.
    Helper(const std::string& folder, const std::vector<std::string>& args)
    {
        std::vector<std::string> all{folder + "/win32_user_helper"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0)
            throw std::runtime_error("posix_spawn failed");
        out_ = ::fdopen(fds[0], "r");
        unsigned h = 0, p = 0, a = 0;
        if (std::fscanf(out_, "hwnd %u pid %u atom %u", &h, &p, &a) != 3)
            throw std::runtime_error("the helper said nothing");
        hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(h));
        processId = p;
        atom = a;
    }
    ~Helper()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_)
            std::fclose(out_);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // Waits for the helper to end; its exit status.
    int wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    HWND hwnd = nullptr;
    DWORD processId = 0;
    UINT atom = 0;

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

}  // namespace usertest
