// What the test libraries' entry points were called with, in order, kept by a library that
// every test module and test program links (so it outlives the modules it records).
// With $TAVIK_MODTEST_JOURNAL set, each line is also appended to that file, for child processes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

void JournalAdd(const std::string& line);
std::vector<std::string> JournalTake();

// Records "<module> attach" / "detach" / "thread attach" / "thread detach".
void JournalEntry(const char* module, DWORD reason);

// True when $TAVIK_MODTEST_FAIL names the module: its process attach then returns FALSE.
bool AttachShouldFail(const char* module);
