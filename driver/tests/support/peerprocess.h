// A peer program of the cross-process tests: started with pipes on its standard input and output,
// asked one line at a time.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace drivertest {

class PeerProcess
{
public:
    // program: a file of the program folder; the peer shares the test's machine root.
    explicit PeerProcess(const std::string& program);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Sends a command and returns the line the peer answers ("" when it said nothing in time).
    std::string Ask(const std::string& command, int timeoutMs = 60000);
    // A number that follows a word of the answer, -1 when the word is missing.
    static long long Field(const std::string& answer, const std::string& word);
    // Asks the peer to end and returns its exit code (-1 when it had to be killed).
    int Exit();
    // Kills the peer at once, as a program that crashes or is killed ends.
    void Kill();

private:
    std::string ReadLine(int timeoutMs);

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

}  // namespace drivertest
