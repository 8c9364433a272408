// Second processes for the tests of the profile and registry stores: the helper program
// win32_store_helper beside the test, on the same machine root ($TAVIK_ROOT).
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace storetest {

// Starts the helper with the arguments; returns its process id (or -1).
pid_t StartHelper(const std::vector<std::string>& args);

// Waits for a helper; its exit code, or -1 when it did not exit normally.
int WaitHelper(pid_t pid);

// Runs the helper to its end; its exit code and what it printed.
int RunHelper(const std::vector<std::string>& args, std::string* output = nullptr);

}  // namespace storetest
