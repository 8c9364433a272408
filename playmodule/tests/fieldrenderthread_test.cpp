// The field render threads: every post returns with both fields done and both threads
// suspended again, each thread on its own field; the quit job ends parked threads; the pool is
// shared by its users.
#include "FieldRenderThread.h"

#include "testroot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Fills its field's half of a frame with the number of the post.
struct HalfFiller : FieldJobTarget {
    std::vector<DWORD> frame = std::vector<DWORD>(720 * 576 / 2);
    DWORD value = 0;
    DWORD threadOf[2] = {};
    std::atomic<int> calls[4] = {};
    void fill(int field)
    {
        threadOf[field] = GetCurrentThreadId();
        const size_t half = frame.size() / 2;
        std::fill(frame.begin() + long(field * half), frame.begin() + long((field + 1) * half), value);
    }
    void BlendField(int f) override { ++calls[0]; fill(f); }
    void FollowerCopyField(int f) override { ++calls[1]; fill(f); }
    void TitleRasterField(int f) override { ++calls[2]; fill(f); }
    void PixelConversionField(int f) override { ++calls[3]; fill(f); }
};

// The suspend count of a thread, read by suspending once more and resuming.
DWORD SuspendCount(HANDLE h)
{
    const DWORD before = SuspendThread(h);
    ResumeThread(h);
    return before;
}

using FieldThreads = win32test::MachineRootTest;

TEST_F(FieldThreads, EveryPostReturnsWithBothHalvesDoneAndBothThreadsSuspended)
{
    FieldRenderThread::User user;
    ASSERT_TRUE(user.Created());
    HANDLE t0 = FieldRenderThread::ThreadHandle(0), t1 = FieldRenderThread::ThreadHandle(1);
    ASSERT_TRUE(t0 && t1);
    EXPECT_EQ(SuspendCount(t0), 1u);  // created suspended
    HalfFiller job;
    void (*posts[])(FieldJobTarget*) = {FieldRenderThread::PostBlend, FieldRenderThread::PostFollowerCopy,
                                        FieldRenderThread::PostTitleRaster, FieldRenderThread::PostPixelConversion};
    const size_t half = job.frame.size() / 2;
    for (DWORD i = 1; i <= 10000; ++i) {
        job.value = i;
        posts[i % 4](&job);
        ASSERT_EQ(job.frame[0], i) << "post " << i;
        ASSERT_EQ(job.frame[half - 1], i) << "post " << i;
        ASSERT_EQ(job.frame[half], i) << "post " << i;
        ASSERT_EQ(job.frame.back(), i) << "post " << i;
        if (i % 100 == 0) {
            ASSERT_EQ(SuspendCount(t0), 1u) << "post " << i;
            ASSERT_EQ(SuspendCount(t1), 1u) << "post " << i;
        }
    }
    EXPECT_TRUE(std::all_of(job.frame.begin(), job.frame.end(), [](DWORD v) { return v == 10000; }));
    for (auto& c : job.calls)
        EXPECT_EQ(c.load(), 2 * 2500);
    // Each field has its own thread.
    EXPECT_EQ(job.threadOf[0], FieldRenderThread::ThreadId(0));
    EXPECT_EQ(job.threadOf[1], FieldRenderThread::ThreadId(1));
}

TEST_F(FieldThreads, TheLastUserEndsBothThreadsAlsoWhenTheyAreParked)
{
    HANDLE threads[2];
    {
        FieldRenderThread::User first;
        {
            FieldRenderThread::User second;
            EXPECT_EQ(FieldRenderThread::UseCount(), 2);
        }
        // The pool goes on for the user left.
        EXPECT_EQ(FieldRenderThread::UseCount(), 1);
        HalfFiller job;
        job.value = 5;
        FieldRenderThread::PostBlend(&job);
        EXPECT_EQ(job.frame.front(), 5u);
        EXPECT_EQ(job.frame.back(), 5u);
        // Both parked: suspended and waiting on their start events.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), FieldRenderThread::ThreadHandle(i), GetCurrentProcess(),
                                        &threads[i], 0, FALSE, DUPLICATE_SAME_ACCESS));
    }
    EXPECT_EQ(FieldRenderThread::UseCount(), 0);
    EXPECT_EQ(FieldRenderThread::ThreadHandle(0), nullptr);
    ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, INFINITE), WAIT_OBJECT_0);
    for (HANDLE h : threads) {
        DWORD code = STILL_ACTIVE;
        EXPECT_TRUE(GetExitCodeThread(h, &code));
        EXPECT_EQ(code, 0u);
        CloseHandle(h);
    }
    // A pool made again works.
    FieldRenderThread::User again;
    HalfFiller job;
    job.value = 9;
    FieldRenderThread::PostPixelConversion(&job);
    EXPECT_EQ(job.frame.back(), 9u);
}

}  // namespace
