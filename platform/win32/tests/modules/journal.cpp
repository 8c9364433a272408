/*
 * Keeps one process-wide list of lines under one lock; entry points and program code append to it,
 * and tests take it away whole to compare.
 */
#include "journal.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace {
std::mutex g_lock;
std::vector<std::string> g_lines;
}  // namespace

void JournalAdd(const std::string& line)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_lines.push_back(line);
    if (const char* file = std::getenv("TAVIK_MODTEST_JOURNAL"); file && *file)
        std::ofstream(file, std::ios::app) << line << "\n";
}

std::vector<std::string> JournalTake()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // The move leaves g_lines empty, so the next take starts afresh.
    return std::move(g_lines);
}

void JournalEntry(const char* module, DWORD reason)
{
    // Indexed by the DLL_ reason values, where process detach is 0.
    static const char* const kReasons[] = {"detach", "attach", "thread attach", "thread detach"};
    JournalAdd(std::string(module) + " " + (reason < 4 ? kReasons[reason] : "?"));
}

bool AttachShouldFail(const char* module)
{
    const char* fail = std::getenv("TAVIK_MODTEST_FAIL");
    return fail && std::strstr(fail, module);
}
