/*
 * Runs a peer program as a child process and talks to it in text lines over two pipes. The
 * constructor returns only after the peer has written the line "ready"; from then on Ask writes
 * one command and takes the next line that comes as its answer, so commands and answers must stay
 * in step. Kill and the destructor signal and reap the child only while pid_ is positive.
 */
#include "peerprocess.h"

#include <testroot.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace drivertest {

PeerProcess::PeerProcess(const std::string& program)
{
    int toPeer[2], fromPeer[2];
    if (::pipe(toPeer) != 0 || ::pipe(fromPeer) != 0)
        throw std::runtime_error("pipe");
    std::string path = win32test::TestProgramFolder() + "/" + program;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
    // A copy of this write end left open in the peer would keep its standard input from reaching
    // end of file when in_ is closed.
    posix_spawn_file_actions_addclose(&actions, toPeer[1]);
    posix_spawn_file_actions_addclose(&actions, fromPeer[0]);
    int rc = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toPeer[0]);
    ::close(fromPeer[1]);
    in_ = toPeer[1];
    out_ = fromPeer[0];
    if (rc != 0)
        throw std::runtime_error("cannot start " + path);
    if (ReadLine(60000) != "ready")
        throw std::runtime_error(program + " did not start");
}

PeerProcess::~PeerProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0)
        ::close(in_);
    if (out_ >= 0)
        ::close(out_);
}

std::string PeerProcess::ReadLine(int timeoutMs)
{
    // One deadline covers the whole line, so output arriving in pieces does not extend the wait.
    auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            // What follows the newline stays for the next call: "a\nb" returns "a" and keeps "b".
            buffer_.erase(0, end + 1);
            return line;
        }
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now())
                           .count());
        if (left <= 0)
            return "";
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0)
            return "";
        char chunk[512];
        ssize_t n = ::read(out_, chunk, sizeof(chunk));
        if (n <= 0)
            return "";
        buffer_.append(chunk, size_t(n));
    }
}

std::string PeerProcess::Ask(const std::string& command, int timeoutMs)
{
    std::string line = command + "\n";
    if (::write(in_, line.data(), line.size()) != ssize_t(line.size()))
        return "";
    return ReadLine(timeoutMs);
}

long long PeerProcess::Field(const std::string& answer, const std::string& word)
{
    std::istringstream in(answer);
    for (std::string w; in >> w;) {
        if (w == word) {
            // With "played 12 held 3", the word "held" gives 3; a word at the very end leaves the
            // -1.
            long long value = -1;
            in >> value;
            return value;
        }
    }
    return -1;
}

void PeerProcess::Kill()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // The child is reaped, so its number may be reused; the destructor must not signal it
        // again.
        pid_ = -1;
    }
}

int PeerProcess::Exit()
{
    std::string line = "exit\n";
    if (::write(in_, line.data(), line.size()) < 0)
        return -1;
    int status = 0;
    // 3000 turns of 10 ms wait about 30 seconds; after that pid_ stays set and the destructor
    // kills the peer.
    for (int i = 0; i < 3000; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        ::usleep(10000);
    }
    return -1;
}

}  // namespace drivertest
