// Critical sections: a recursive lock of one process over a futex word (0 free, 1 held, 2 held
// with waiters), so that entering a free section costs one atomic operation.
#include <win32/synchapi.h>

#include "futex.h"

#include <win32x/clock.h>

#include <atomic>
#include <climits>

using win32::core::CurrentTid;
using win32::core::FutexWait;
using win32::core::FutexWake;

namespace {

// Keeps the whole lock in the caller's CRITICAL_SECTION: LockCount serves as the futex word,
// OwningThread holds the owner's thread id and RecursionCount its depth. Entering looks for
// recursion first, then tries to take the word from 0 to 1, spins, and at last sleeps on the word
// with the value 2. Leaving goes down in the order depth, owner, word, wake. The clock scope comes
// into play only once a thread finds the section held after its spinning.
uint32_t* Word(LPCRITICAL_SECTION cs)
{
    static_assert(sizeof(LONG) == sizeof(uint32_t));
    return reinterpret_cast<uint32_t*>(&cs->LockCount);
}

std::atomic_ref<HANDLE> Owner(LPCRITICAL_SECTION cs)
{
    return std::atomic_ref<HANDLE>(cs->OwningThread);
}

HANDLE Me()
{
    return reinterpret_cast<HANDLE>(uintptr_t(CurrentTid()));
}

}  // namespace

WIN32_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    InitializeCriticalSectionAndSpinCount(lpCriticalSection, 0);
}

WIN32_API BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount)
{
    lpCriticalSection->DebugInfo = nullptr;
    lpCriticalSection->LockCount = 0;
    lpCriticalSection->RecursionCount = 0;
    lpCriticalSection->OwningThread = nullptr;
    lpCriticalSection->LockSemaphore = nullptr;
    lpCriticalSection->SpinCount = dwSpinCount;
    return TRUE;
}

WIN32_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    HANDLE me = Me();
    // Relaxed is enough: a thread's id gets here only by its own store, so a match means the
    // caller is the owner, and RecursionCount is then its alone to change.
    if (Owner(lpCriticalSection).load(std::memory_order_relaxed) == me) {
        lpCriticalSection->RecursionCount++;
        return;
    }
    std::atomic_ref<uint32_t> word(*Word(lpCriticalSection));
    uint32_t c = 0;
    if (!word.compare_exchange_strong(c, 1, std::memory_order_acquire)) {
        for (ULONG_PTR spin = lpCriticalSection->SpinCount; spin; --spin) {
            c = 0;
            if (word.compare_exchange_weak(c, 1, std::memory_order_acquire))
                goto owned;
        }
        // Announces a waiter. A result of 0 means the owner left in the meantime and the section
        // is now ours; the word then stays 2, which costs at most one needless wake on leaving.
        if (c != 2)
            c = word.exchange(2, std::memory_order_acquire);
        if (c != 0) {
            win32::detail::ClockWaitScope scope;
            if (win32::detail::ClockIsOwned()) {
                uint32_t* w = Word(lpCriticalSection);
                scope.Begin("EnterCriticalSection", win32::detail::kClockNever, [w] { FutexWake(w, INT_MAX, false); });
            }
            // The owned clock's look comes before each look at the word.
            for (;;) {
                const uint64_t look = scope.Look();
                // A woken thread takes the word as 2, not 1, because others may still be asleep
                // and the next leave has to wake one of them.
                if (word.exchange(2, std::memory_order_acquire) == 0)
                    break;
                // A lost poke is sent again by the clock; the slice covers a clock that went.
                FutexWait(Word(lpCriticalSection), 2, scope.Sleeping(look) ? 100000000 : -1, false);
            }
        }
    }
owned:
    Owner(lpCriticalSection).store(me, std::memory_order_relaxed);
    lpCriticalSection->RecursionCount = 1;
}

WIN32_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    HANDLE me = Me();
    if (Owner(lpCriticalSection).load(std::memory_order_relaxed) == me) {
        lpCriticalSection->RecursionCount++;
        return TRUE;
    }
    uint32_t c = 0;
    if (!std::atomic_ref<uint32_t>(*Word(lpCriticalSection)).compare_exchange_strong(c, 1, std::memory_order_acquire))
        return FALSE;
    Owner(lpCriticalSection).store(me, std::memory_order_relaxed);
    lpCriticalSection->RecursionCount = 1;
    return TRUE;
}

WIN32_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    // Leaving a section the caller does not own would release another thread's lock.
    if (Owner(lpCriticalSection).load(std::memory_order_relaxed) != Me())
        return;
    if (--lpCriticalSection->RecursionCount > 0)
        return;
    // Must come before the word is let go: done later, it could wipe out the id the next owner has
    // just stored.
    Owner(lpCriticalSection).store(nullptr, std::memory_order_relaxed);
    std::atomic_ref<uint32_t> word(*Word(lpCriticalSection));
    // From 1 the subtraction already frees the section. From 2 it leaves 1, so the word is set to
    // 0 and one sleeper is woken to compete for it.
    if (word.fetch_sub(1, std::memory_order_release) != 1) {
        word.store(0, std::memory_order_release);
        FutexWake(Word(lpCriticalSection), 1, false);
    }
}

WIN32_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    lpCriticalSection->LockCount = 0;
    lpCriticalSection->RecursionCount = 0;
    lpCriticalSection->OwningThread = nullptr;
}
