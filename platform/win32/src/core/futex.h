// Futex words: the blocking primitive under the object table (shared between processes) and
// the critical sections (private to the process).
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace win32::core {

// Blocks while *word == expected, at most timeoutNs (negative: no limit). Returns on a wake, a
// changed word, a signal or the time-out; callers re-check their condition.
inline void FutexWait(uint32_t* word, uint32_t expected, int64_t timeoutNs, bool shared)
{
    timespec ts{};
    timespec* pts = nullptr;
    if (timeoutNs >= 0) {
        ts.tv_sec = timeoutNs / 1000000000;
        ts.tv_nsec = timeoutNs % 1000000000;
        pts = &ts;
    }
    int op = FUTEX_WAIT | (shared ? 0 : FUTEX_PRIVATE_FLAG);
    ::syscall(SYS_futex, word, op, expected, pts, nullptr, 0);
}

inline void FutexWake(uint32_t* word, int count, bool shared)
{
    int op = FUTEX_WAKE | (shared ? 0 : FUTEX_PRIVATE_FLAG);
    ::syscall(SYS_futex, word, op, count, nullptr, nullptr, 0);
}

inline std::atomic_ref<uint32_t> Atomic(uint32_t& word)
{
    return std::atomic_ref<uint32_t>(word);
}

inline uint32_t CurrentTid()
{
    static thread_local uint32_t tid = 0;
    if (!tid)
        tid = static_cast<uint32_t>(::gettid());
    return tid;
}

}  // namespace win32::core
