/*
 * Checks critical sections, events, mutexes, semaphores, waits on several objects and interlocked
 * operations within one process, with extra threads standing in for other owners and waiters.
 * Results of a second thread are read only after it is joined or through atomics. Tests that need
 * threads to be waiting already call SettleWaiters before they signal. The last test is about the
 * object table's file and makes its own machine roots instead of using the fixture.
 */
#include <windows.h>
#include <win32test/clock.h>
#include <win32test/machine.h>
#include <win32x/sync.h>

#include "testroot.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

class Sync : public win32test::MachineRootTest {};

// Returns once n threads are inside a timed wait, and a moment more so that they sleep in it:
// for tests that need the waiters to be waiting already.
void SettleWaiters(int n)
{
    // Has no limit of its own: n must not be more than the threads that will enter a timed wait
    // and stay there, or this loops on.
    while (win32test::ClockWaiters() < n)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(Sync, CriticalSectionIsRecursiveAndExcludesOtherThreads)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The owner gets in a second time, which makes two entries. After one leave the section is
    // still held, as the other thread finds.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
    // Starts as the opposite of what is expected, so the check cannot pass without the thread
    // having written it.
    bool other = true;
    std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(other) << "still entered once";
    LeaveCriticalSection(&cs);
    std::thread([&] {
        other = TryEnterCriticalSection(&cs);
        if (other)
            LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(other);

    // Four threads with 50000 rounds each make 200000. Each round enters twice and leaves twice,
    // so a section that opened at the first leave would be open to others too early only after the
    // increment, while one that miscounted entries would block or lose rounds.
    long counter = 0;  // plain: only the section protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50000; ++i) {
                EnterCriticalSection(&cs);
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 200000);
    DeleteCriticalSection(&cs);
}

TEST_F(Sync, SetEventReleasesOneWaiterOfAnAutoResetEventAndAllOfAManualOne)
{
    for (BOOL manual : {FALSE, TRUE}) {
        SCOPED_TRACE(manual ? "manual reset" : "auto reset");
        HANDLE e = CreateEventA(nullptr, manual, FALSE, nullptr);
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([&] {
                // The time limit lets the waiters that are not released finish, so that all three
                // can be joined; with auto reset, two of them end this way.
                if (WaitForSingleObject(e, 500) == WAIT_OBJECT_0)
                    released++;
            });
        SettleWaiters(3);
        SetEvent(e);
        for (auto& t : waiters)
            t.join();
        EXPECT_EQ(released.load(), manual ? 3 : 1);
        // The manual event stays set after letting all three go. The auto-reset one was used up by
        // its single waiter.
        EXPECT_EQ(WaitForSingleObject(e, 0), manual ? (DWORD)WAIT_OBJECT_0 : (DWORD)WAIT_TIMEOUT);
        CloseHandle(e);
    }
}

TEST_F(Sync, PulseEventReleasesOnlyThreadsAlreadyWaitingAndLeavesTheEventReset)
{
    for (BOOL manual : {FALSE, TRUE}) {
        SCOPED_TRACE(manual ? "manual reset" : "auto reset");
        HANDLE e = CreateEventA(nullptr, manual, FALSE, nullptr);
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 2; ++i)
            waiters.emplace_back([&] {
                if (WaitForSingleObject(e, 500) == WAIT_OBJECT_0)
                    released++;
            });
        // Needed because a pulse reaches only threads that wait at that moment; one that came
        // later would time out and spoil the count.
        SettleWaiters(2);
        EXPECT_TRUE(PulseEvent(e));
        for (auto& t : waiters)
            t.join();
        EXPECT_EQ(released.load(), manual ? 2 : 1);
        EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_TIMEOUT) << "a pulse leaves nothing behind";
        CloseHandle(e);
    }
}

TEST_F(Sync, NamedObjectsAreSharedByNameAndTypedByName)
{
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, "shared name");
    ASSERT_TRUE(a);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    // Asks for an auto-reset event that starts set, but the name exists, so both wishes are
    // ignored and the handle leads to the first event, manual and not set.
    HANDLE b = CreateEventA(nullptr, FALSE, TRUE, "shared name");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    HANDLE c = OpenEventA(EVENT_ALL_ACCESS, FALSE, "shared name");
    ASSERT_TRUE(b && c);
    SetEvent(b);
    // Two successful waits in a row after one SetEvent are possible only with manual reset, and
    // they show that all three handles lead to one object.
    EXPECT_EQ(WaitForSingleObject(c, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(a, 0), (DWORD)WAIT_OBJECT_0) << "manual reset: the first creation's kind holds";

    // All four calls run while the array is filled, so only the handles can be checked per case;
    // the error code is checked separately below.
    struct Clash {
        const char* what;
        HANDLE handle;
    } clashes[] = {
        {"CreateMutex", CreateMutexA(nullptr, FALSE, "shared name")},
        {"CreateSemaphore", CreateSemaphoreA(nullptr, 0, 1, "shared name")},
        {"OpenMutex", OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "shared name")},
        {"CreateFileMapping", CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "shared name")},
    };
    for (auto& clash : clashes) {
        SCOPED_TRACE(clash.what);
        EXPECT_EQ(clash.handle, nullptr);
    }
    SetLastError(0);
    EXPECT_EQ(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "shared name"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "no such name"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

    CloseHandle(a);
    CloseHandle(b);
    CloseHandle(c);
    // The event goes only when a, b and c are all closed, so this lookup must follow the last of
    // them.
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "shared name"), nullptr) << "gone with its last handle";
}

TEST_F(Sync, TwoMachineRootsNeverShareObjects)
{
    HANDLE here = CreateEventA(nullptr, TRUE, FALSE, "per root");
    ASSERT_TRUE(here);
    {
        // Another root is current while this object lives, so the same name is neither found nor
        // reported as existing.
        win32test::ScopedMachineRoot other;
        EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "per root"), nullptr);
        HANDLE there = CreateEventA(nullptr, TRUE, FALSE, "per root");
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
        CloseHandle(there);
    }
    // Makes the fixture's root current again before the name is looked up. The handle named here
    // stayed open throughout, so the event is still there.
    win32test::SetMachineRoot(root.path());
    HANDLE again = OpenEventA(EVENT_ALL_ACCESS, FALSE, "per root");
    EXPECT_TRUE(again);
    CloseHandle(again);
    CloseHandle(here);
}

TEST_F(Sync, MutexOwnershipIsRecursiveAndOnlyTheOwnerReleases)
{
    HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
    // Created as owned and then waited for again by the same thread, the mutex counts two
    // ownerships and needs two releases; a third one fails.
    EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_OBJECT_0);
    DWORD otherRelease = 0, otherError = 0, otherWait = 0;
    // A second thread is needed, since a wait from the owning thread would succeed. Its error code
    // is read inside it because the last error belongs to each thread.
    std::thread([&] {
        otherRelease = ReleaseMutex(m);
        otherError = GetLastError();
        otherWait = WaitForSingleObject(m, 0);
    }).join();
    EXPECT_FALSE(otherRelease);
    EXPECT_EQ(otherError, (DWORD)ERROR_NOT_OWNER);
    EXPECT_EQ(otherWait, (DWORD)WAIT_TIMEOUT);

    EXPECT_TRUE(ReleaseMutex(m));
    std::thread([&] { otherWait = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(otherWait, (DWORD)WAIT_TIMEOUT) << "owned twice, released once";
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST_F(Sync, MutexOfAThreadThatEndedIsHandedOnAbandoned)
{
    HANDLE m = CreateMutexA(nullptr, FALSE, "left behind");
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The thread ends while it owns the mutex; the handle itself stays open in this test.
    std::thread([&] { WaitForSingleObject(m, INFINITE); }).join();
    HANDLE set[] = {e, m};
    // The result carries the index as well: the mutex is at position 1, so the value is
    // WAIT_ABANDONED_0 plus 1. The event at position 0 is never set.
    EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 1000), (DWORD)WAIT_ABANDONED_0 + 1);
    // This thread owns the mutex by now, so the wait adds a second ownership and two releases
    // follow.
    EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_OBJECT_0) << "abandoned only once";
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
    CloseHandle(e);
}

TEST_F(Sync, SemaphoreCountsAndRefusesToPassItsMaximum)
{
    EXPECT_EQ(CreateSemaphoreA(nullptr, 3, 2, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    HANDLE s = CreateSemaphoreA(nullptr, 1, 3, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), (DWORD)WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    // The count is 2 of at most 3, and adding 2 would make 4. The release is refused as a whole:
    // the next one still finds 2 as the previous count.
    EXPECT_FALSE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
    EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
    EXPECT_EQ(previous, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WaitForSingleObject(s, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), (DWORD)WAIT_TIMEOUT);
    CloseHandle(s);
}

TEST_F(Sync, WaitAllTakesNothingUntilEverythingIsFree)
{
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE s = CreateSemaphoreA(nullptr, 1, 1, nullptr);
    HANDLE e = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    std::atomic<bool> owned{false}, release{false};
    std::thread owner([&] {
        // The mutex is held by a thread of its own, because the main thread would be let in again
        // if it were the owner.
        WaitForSingleObject(m, INFINITE);
        owned = true;
        while (!release)
            std::this_thread::yield();
        ReleaseMutex(m);
    });
    while (!owned)
        std::this_thread::yield();

    // The mutex that is not free stands last, so a wait that took objects one by one would already
    // have taken the semaphore and the event.
    HANDLE set[] = {s, e, m};
    EXPECT_EQ(WaitForMultipleObjects(3, set, TRUE, 50), (DWORD)WAIT_TIMEOUT);
    // Nothing was taken: the semaphore and the auto-reset event are still there for others.
    DWORD sem = 0, ev = 0;
    std::thread([&] {
        sem = WaitForSingleObject(s, 0);
        ev = WaitForSingleObject(e, 0);
        // Puts back what the check took, so that the second wait-all starts with the semaphore and
        // the event free.
        ReleaseSemaphore(s, 1, nullptr);
        SetEvent(e);
    }).join();
    EXPECT_EQ(sem, (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(ev, (DWORD)WAIT_OBJECT_0);

    // A value that no wait here returns, used to see that the wait-all has not come back while the
    // mutex is held.
    std::atomic<DWORD> all{0xDEAD};
    std::thread waiter([&] { all = WaitForMultipleObjects(3, set, TRUE, 5000); });
    SettleWaiters(1);
    EXPECT_EQ(all.load(), 0xDEADu);
    release = true;
    owner.join();
    waiter.join();
    EXPECT_EQ(all.load(), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), (DWORD)WAIT_TIMEOUT) << "taken by the wait-all";
    EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_TIMEOUT) << "taken by the wait-all";
    for (HANDLE h : set)
        CloseHandle(h);
}

TEST_F(Sync, WaitAnyTakesTheLowestSignalledObject)
{
    HANDLE a = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE b = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    HANDLE c = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    // With b and c both set, the lower position wins and only that event is reset, so three waits
    // give index 1, then index 2, then a timeout.
    HANDLE set[] = {a, b, c};
    EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), (DWORD)WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), (DWORD)WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), (DWORD)WAIT_TIMEOUT);
    for (HANDLE h : set)
        CloseHandle(h);
}

TEST_F(Sync, WaitRejectsBadSets)
{
    HANDLE e = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    // One handle more than a wait allows. All entries are the same event, which is refused only in
    // a wait for all: the last check passes 64 copies to a wait for any.
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, e);
    struct Case {
        const char* what;
        DWORD count;
        const HANDLE* handles;
        BOOL all;
        DWORD error;
    };
    HANDLE bogus[] = {e, reinterpret_cast<HANDLE>(0x7777)};
    const Case cases[] = {
        {"no handles", 0, many.data(), FALSE, ERROR_INVALID_PARAMETER},
        {"more than 64", MAXIMUM_WAIT_OBJECTS + 1, many.data(), FALSE, ERROR_INVALID_PARAMETER},
        {"one object twice in wait-all", 2, many.data(), TRUE, ERROR_INVALID_PARAMETER},
        {"a handle that names nothing", 2, bogus, FALSE, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the code of the case before, since two neighbouring cases may expect the same
        // one.
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.all, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many.data(), FALSE, 0), (DWORD)WAIT_OBJECT_0);
    CloseHandle(e);
}

TEST_F(Sync, OtherLayersWaitOnTheirOwnEventsTogetherWithHandles)
{
    auto input = win32::detail::NewEvent(false, false);
    HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Mixes an object taken from a handle with one that has no handle in this test. The input
    // event is second, so its signal shows up as index 1.
    auto objects = std::vector<std::shared_ptr<win32::detail::Waitable>>{win32::detail::WaitableOfHandle(h), input};
    EXPECT_EQ(win32::detail::WaitForObjects(objects, false, 0), (DWORD)WAIT_TIMEOUT);
    std::thread([&] { win32::detail::SignalEvent(input); }).join();
    EXPECT_EQ(win32::detail::WaitForObjects(objects, false, 1000), (DWORD)WAIT_OBJECT_0 + 1);
    EXPECT_EQ(win32::detail::WaitForObjects(objects, false, 0), (DWORD)WAIT_TIMEOUT) << "auto reset";
    CloseHandle(h);
}

TEST_F(Sync, InterlockedOperationsReturnWhatWindowsReturns)
{
    LONG v = 5;
    // Increment and decrement return the new value, the exchange functions the old one: 5 becomes
    // 6 and then 5 again, is exchanged for 9, and grows by 3 to 12 while 9 is returned.
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    // The new value comes before the one compared with: 12 is not 7, so it stays, and the next
    // call matches 12 and stores 1.
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 12) << "no match: unchanged";
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);
    int x, y;
    PVOID p = &x;
    EXPECT_EQ(InterlockedExchangePointer(&p, &y), &x);
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &x, &x), &y);
    EXPECT_EQ(p, &y);
}

TEST(ObjectTable, AStaleTableLeftByAnotherRunIsMadeAnew)
{
    uintmax_t size;
    {
        // A first root is used only to learn how large the table's file is after an object has
        // been made.
        win32test::ScopedMachineRoot used;
        CloseHandle(CreateEventA(nullptr, TRUE, FALSE, nullptr));
        size = std::filesystem::file_size(used.path() + "/.objects/table");
    }
    win32test::ScopedMachineRoot root;
    // Garbage of the table's size where the table lives, as a crash while writing could leave it.
    std::filesystem::create_directories(root.path() + "/.objects");
    {
        std::ofstream out(root.path() + "/.objects/table", std::ios::binary);
        std::string junk(4096, '\xA5');
        // The last piece is cut short, so the file has exactly the expected size and its length
        // alone cannot give the damage away.
        for (uintmax_t written = 0; written < size; written += junk.size())
            out.write(junk.data(), std::min<uintmax_t>(junk.size(), size - written));
    }
    HANDLE e = CreateEventA(nullptr, TRUE, FALSE, "after a crash");
    ASSERT_TRUE(e);
    // ERROR_SUCCESS and not ERROR_ALREADY_EXISTS: the event is new, and nothing in the junk was
    // taken for an object of that name.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    SetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_OBJECT_0);
    CloseHandle(e);
}

}  // namespace
