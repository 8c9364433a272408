// Queues and messages within a process: sending between threads, posting order, the order of a
// pump, filters, the quit flag, time-outs, replies, waits, timers on the stepped clock.
#include "usertest.h"

#include <win32test/clock.h>
#include <win32x/input.h>
#include <win32x/windows.h>

#include <atomic>
#include <future>
#include <thread>

using namespace usertest;

namespace {

// Checks how messages travel between threads and through one thread's queue, without a second
// process. Windows made with a Recorder note what reaches them and may answer through its handler;
// WindowThread supplies a receiver on another thread, either pumping or held still. Tests that
// need a certain moment build it from promises, queue status or a clock stepped by hand, with few
// real delays. A common pattern is to send WM_NULL or post a marker last: once it is through,
// everything before it has been handled and the Recorder can be read. Timer procedures have no
// context argument, so they report through globals.
class Queues : public UserTest {};

// A thread with a window of its own that pumps GetMessage until WM_QUIT.
class WindowThread {
public:
    // Returns once the worker has made its window, so hwnd() and tid() are valid from then on. The
    // Recorder must outlive this object, so tests declare it first: the destructor joins the
    // thread that writes to it.
    explicit WindowThread(Recorder& r, bool pump = true)
    {
        std::promise<HWND> made;
        auto f = made.get_future();
        thread_ = std::thread([&r, &made, pump, this] {
            // Set before the promise, so that the constructor's f.get() makes it visible to the
            // other thread.
            tid_ = GetCurrentThreadId();
            HWND w = MakeWindow(r, "worker");
            made.set_value(w);
            // Without a pump the thread owns a window but does not look at its queue until
            // release(); then it goes on into the normal loop.
            if (!pump) {
                release_.get_future().wait();
            }
            MSG m;
            while (GetMessageA(&m, nullptr, 0, 0) > 0)
                DispatchMessageA(&m);
        });
        hwnd_ = f.get();
    }
    ~WindowThread()
    {
        // Must come before the join: a thread still held would not reach its loop to see WM_QUIT,
        // and the join would not end.
        release();
        PostThreadMessageA(tid_, WM_QUIT, 0, 0);
        thread_.join();
    }
    void release()
    {
        // A promise may be set only once and throws the second time. Tests call release()
        // themselves and the destructor calls it again, so only the first call gets through.
        if (!released_.exchange(true))
            release_.set_value();
    }
    HWND hwnd() const { return hwnd_; }
    DWORD tid() const { return tid_; }

private:
    std::thread thread_;
    HWND hwnd_ = nullptr;
    DWORD tid_ = 0;
    std::promise<void> release_;
    std::atomic<bool> released_{false};
};

TEST_F(Queues, TwoThreadsSendingToEachOtherDoNotLockUp)
{
    Recorder mine;
    mine.handler = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Tells the two ways in apart: 41 when another thread's send is being handled, -1 when the
        // procedure was called directly.
        if (msg == WM_APP + 1)
            return InSendMessage() ? 41 : -1;
        return std::nullopt;
    };
    HWND here = MakeWindow(mine, "here");
    Recorder theirs;
    theirs.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_APP)  // sends back to the thread that waits for this answer
            return SendMessageA(here, WM_APP + 1, 0, 0) + 1;
        return std::nullopt;
    };
    WindowThread other(theirs);
    // This thread waits for the worker while the worker sends back to it. It has to handle that
    // send during its own wait, giving 41, to which the worker adds 1.
    EXPECT_EQ(SendMessageA(other.hwnd(), WM_APP, 0, 0), 42);
    EXPECT_FALSE(InSendMessage());
    EXPECT_EQ(SendMessageA(here, WM_APP + 1, 0, 0), -1);  // a direct call is not a sent message
}

TEST_F(Queues, TenThousandPostsFromAWorkerArriveInOrder)
{
    Recorder r;
    HWND w = MakeWindow(r);
    constexpr int kCount = 10000;
    std::thread worker([w] {
        for (int i = 0; i < kCount; ++i)
            ASSERT_TRUE(PostMessageA(w, WM_APP, i, -i));
        // The marker goes in last, so once it has arrived all the numbered posts have too.
        PostMessageA(w, WM_APP + 1, 0, 0);
    });
    ASSERT_TRUE(PumpUntil([&] { return !r.of(WM_APP + 1).empty(); }));
    worker.join();
    auto posts = r.of(WM_APP);
    ASSERT_EQ(posts.size(), (size_t)kCount);
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(posts[i].wParam, (WPARAM)i);
        ASSERT_EQ(posts[i].lParam, (LPARAM)-i);
    }
}

TEST_F(Queues, SentMessagesComeBeforePostedOnesAndPaintAndTimersLast)
{
    win32test::ManualClock clock;
    Recorder r;
    HWND w = MakeWindow(r);
    SetTimer(w, 5, 100, nullptr);
    win32::detail::InvalidateWindowPaint(w);
    PostMessageA(w, WM_APP, 0, 0);
    clock.advance(100);
    // The send blocks until this thread looks at its queue, so it needs a thread of its own.
    std::thread sender([w] { SendMessageA(w, WM_APP + 1, 0, 0); });
    // Waits until the send is in the queue without handling it. A peek before that could return
    // the post first and prove nothing.
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE))
        std::this_thread::yield();

    std::vector<UINT> order;
    MSG m;
    for (int i = 0; i < 3 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        order.push_back(m.message);
        // Removing WM_PAINT does not clear the need to paint. Unless the window is validated, the
        // next peek returns WM_PAINT again and the timer is not reached.
        if (m.message == WM_PAINT)
            win32::detail::ValidateWindowPaint(w);
    }
    sender.join();
    EXPECT_EQ(r.of(WM_APP + 1).size(), 1u);  // handled inside the first PeekMessage
    EXPECT_EQ(order, (std::vector<UINT>{WM_APP, WM_PAINT, WM_TIMER}));
}

TEST_F(Queues, PeekMessageFilters)
{
    Recorder r;
    HWND a = MakeWindow(r, "a");
    HWND b = MakeWindow(r, "b");
    // As a filter, -1 selects messages posted to the thread and not to a window.
    HWND threadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
    struct Case {
        HWND filter;
        // Zero for both means no range. Window and range must both match: window a only has
        // WM_APP, so the range from WM_APP + 1 finds nothing there.
        UINT min, max;
        UINT expected;  // 0: nothing
        HWND expectedWindow;
    };
    const Case cases[] = {
        {nullptr, 0, 0, WM_APP, a},
        {b, 0, 0, WM_APP + 1, b},
        {threadOnly, 0, 0, WM_APP + 2, nullptr},
        {nullptr, WM_APP + 1, WM_APP + 2, WM_APP + 1, b},
        {a, WM_APP + 1, WM_APP + 2, 0, nullptr},
        {b, WM_USER, WM_USER + 10, 0, nullptr},
    };
    for (const Case& c : cases) {
        // PM_NOREMOVE and the filters leave messages of the case before; they would be found
        // first.
        PumpPending();
        PostMessageA(a, WM_APP, 0, 0);
        PostMessageA(b, WM_APP + 1, 0, 0);
        PostThreadMessageA(GetCurrentThreadId(), WM_APP + 2, 0, 0);
        MSG m{};
        BOOL got = PeekMessageA(&m, c.filter, c.min, c.max, PM_NOREMOVE);
        EXPECT_EQ(got != FALSE, c.expected != 0);
        if (got) {
            EXPECT_EQ(m.message, c.expected);
            EXPECT_EQ(m.hwnd, c.expectedWindow);
            MSG again{};
            ASSERT_TRUE(PeekMessageA(&again, c.filter, c.min, c.max, PM_REMOVE));  // PM_NOREMOVE left it
            EXPECT_EQ(again.message, c.expected);
        }
    }
    PumpPending();
    DestroyWindow(a);
    MSG m;
    // A destroyed window as the filter is an error, not just an empty result.
    EXPECT_FALSE(PeekMessageA(&m, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Queues, QuitComesAfterPostedMessagesAndThroughAnyRange)
{
    Recorder r;
    HWND w = MakeWindow(r);
    // The quit is a flag and not a place in the queue: WM_APP, posted after it, is still returned
    // first.
    PostQuitMessage(3);
    PostMessageA(w, WM_APP, 0, 0);
    MSG m;
    // The range leaves WM_APP out, so nothing posted stands before the quit, which no range can
    // exclude. PM_NOREMOVE keeps the flag for GetMessage below.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER, WM_USER, PM_NOREMOVE));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_GT(GetMessageA(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, (UINT)WM_APP);
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, (WPARAM)3);
    // Taking WM_QUIT cleared the flag, so it comes only once.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queues, MessagesOfADestroyedWindowAreDropped)
{
    Recorder r;
    HWND w = MakeWindow(r);
    PostMessageA(w, WM_APP, 0, 0);
    DestroyWindow(w);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queues, PostsThatCannotBeDelivered)
{
    Recorder r;
    HWND w = MakeWindow(r);
    EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_THREAD_ID);
    COPYDATASTRUCT cds{1, 0, nullptr};
    // The message carries a pointer, which must stay valid until the receiver has read it; a post
    // returns before that.
    EXPECT_FALSE(PostMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MESSAGE_SYNC_ONLY);
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x00420444), WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Queues, SendMessageTimeoutGivesUpOnAThreadThatDoesNotPump)
{
    Recorder r;
    WindowThread busy(r, false);
    DWORD_PTR result = 99;
    EXPECT_EQ(SendMessageTimeoutA(busy.hwnd(), WM_APP, 0, 0, SMTO_NORMAL, 50, &result), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TIMEOUT);
    // A time-out leaves the caller's result as it was.
    EXPECT_EQ(result, 99u);
    busy.release();  // the abandoned message is still handled, its answer goes nowhere
    // Handled behind the abandoned WM_APP, so its answer also shows that the count below is final.
    // The length is that of "worker", 6.
    EXPECT_TRUE(SendMessageTimeoutA(busy.hwnd(), WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 10000, &result));
    EXPECT_EQ(result, 6u);
    EXPECT_EQ(r.of(WM_APP).size(), 1u);
}

TEST_F(Queues, AbortIfHungAnswersAtOnceForAThreadThatStoppedPumping)
{
    win32test::ManualClock clock;
    Recorder r;
    WindowThread busy(r, false);
    clock.advance(6000);  // longer than a responsive thread goes without looking at its queue
    DWORD_PTR result = 0;
    // With no time limit only the check for a hung thread can end this call, as the worker is held
    // until the destructor.
    EXPECT_EQ(SendMessageTimeoutA(busy.hwnd(), WM_APP, 0, 0, SMTO_ABORTIFHUNG, INFINITE, &result), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TIMEOUT);
    EXPECT_TRUE(r.of(WM_APP).empty());
}

TEST_F(Queues, ReplyMessageReleasesTheSenderEarly)
{
    std::promise<void> senderHasAnswer;
    auto answered = senderHasAnswer.get_future();
    std::atomic<bool> handlerWaited{false};
    Recorder r;
    r.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_APP)
            return std::nullopt;
        EXPECT_TRUE(ReplyMessage(7));
        // The sender already has its 7, so a second reply is refused, and the 9 returned below
        // goes nowhere.
        EXPECT_FALSE(ReplyMessage(8));
        // The promise is set only after the send has returned. If the reply did not free the
        // sender, this wait would run its ten seconds and give false.
        handlerWaited = answered.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        return 9;
    };
    WindowThread other(r);
    EXPECT_EQ(SendMessageA(other.hwnd(), WM_APP, 0, 0), 7);
    senderHasAnswer.set_value();
    // Sent to the same thread, so it is answered only after the first handler has ended;
    // handlerWaited is settled from here.
    EXPECT_EQ(SendMessageA(other.hwnd(), WM_NULL, 0, 0), 0);  // the handler has finished
    EXPECT_TRUE(handlerWaited);
    EXPECT_FALSE(ReplyMessage(1));
}

TEST_F(Queues, SendToAThreadThatEndsReturnsInsteadOfWaiting)
{
    Recorder r;
    std::promise<HWND> made;
    std::promise<void> go;
    std::thread t([&] {
        made.set_value(MakeWindow(r));
        go.get_future().wait();
        // Ends without looking at its queue again.
    });
    HWND w = made.get_future().get();
    std::thread releaser([&] {
        // Gives the send below time to be waiting when the thread ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        go.set_value();
    });
    DWORD_PTR result = 5;
    // The limit is far longer than the thread lives, so the error below tells that its end, not
    // the time, broke the wait.
    EXPECT_EQ(SendMessageTimeoutA(w, WM_APP, 0, 0, SMTO_NORMAL, 60000, &result), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    releaser.join();
    t.join();
    EXPECT_FALSE(IsWindow(w));  // a thread's windows end with it
    EXPECT_TRUE(r.of(WM_APP).empty());
}

TEST_F(Queues, NestedPumpDropsTheWheelAndDispatchesTheRest)
{
    Recorder r;
    // The modal wait of a job: take one message, drop the wheel, translate and dispatch the rest.
    auto pumpOnce = [] {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            return false;
        if (m.message != WM_MOUSEWHEEL) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        // True for a dropped wheel message as well, or the loop would stop there and leave the
        // rest to the outer pump.
        return true;
    };
    r.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The first message empties the queue from inside its own handler, so all that was posted
        // behind it passes through the nested pump.
        if (msg == WM_APP + 9)
            while (pumpOnce()) {
            }
        return std::nullopt;
    };
    HWND w = MakeWindow(r);
    PostMessageA(w, WM_APP + 9, 0, 0);
    PostMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    PostMessageA(w, WM_COMMAND, 32770, 12);
    // TranslateMessage turns this into a WM_CHAR that the same nested loop then finds. 'A' is the
    // key code; with no Shift held the character is 'a'.
    win32::detail::PostInputMessage(w, WM_KEYDOWN, 'A', 1);
    PumpPending();
    EXPECT_TRUE(r.of(WM_MOUSEWHEEL).empty());
    EXPECT_EQ(r.messages({WM_APP + 9, WM_COMMAND, WM_KEYDOWN, WM_CHAR}),
              (std::vector<UINT>{WM_APP + 9, WM_COMMAND, WM_KEYDOWN, WM_CHAR}));
    auto chars = r.of(WM_CHAR);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, (WPARAM)'a');
    EXPECT_EQ(r.of(WM_COMMAND)[0].lParam, 12);
}

TEST_F(Queues, QueueStatusTellsWhatIsThereAndWhatIsNew)
{
    Recorder r;
    HWND w = MakeWindow(r);
    PumpPending();
    // Reading the status clears the marks for what is new, so the next call reports only the post
    // below.
    GetQueueStatus(QS_ALLINPUT);
    PostMessageA(w, WM_APP, 0, 0);
    // The high word tells what is in the queue, the low word what came since the last call. The
    // second read keeps the first and loses the other.
    DWORD first = GetQueueStatus(QS_ALLINPUT);
    EXPECT_TRUE(HIWORD(first) & QS_POSTMESSAGE);
    EXPECT_TRUE(LOWORD(first) & QS_POSTMESSAGE);
    DWORD second = GetQueueStatus(QS_ALLINPUT);
    EXPECT_TRUE(HIWORD(second) & QS_POSTMESSAGE);
    EXPECT_FALSE(LOWORD(second) & QS_POSTMESSAGE);
    PumpPending();
    EXPECT_EQ(HIWORD(GetQueueStatus(QS_ALLINPUT)), 0);
}

TEST_F(Queues, MsgWaitWakesForObjectsAndForNewMessages)
{
    Recorder r;
    HWND w = MakeWindow(r);
    PumpPending();
    // Manual reset, so once set it stays set through the waits that follow.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT), (DWORD)WAIT_TIMEOUT);

    std::thread poster([w] { PostMessageA(w, WM_APP, 0, 0); });
    // A message is reported as the index after the last handle: with one handle that is 1.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 10000, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
    poster.join();
    // What was there when the thread last looked does not wake the wait again.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_POSTMESSAGE), (DWORD)WAIT_TIMEOUT);
    PumpPending();

    std::thread setter([event] { SetEvent(event); });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 10000, QS_ALLINPUT), WAIT_OBJECT_0);
    setter.join();
    std::thread poster2([w] { PostMessageA(w, WM_APP, 0, 0); });
    // With no handles a message has index 0, the same value the event gave above. The event is
    // still set but is not passed here.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_ALLINPUT), WAIT_OBJECT_0);
    poster2.join();
    CloseHandle(event);
}

TEST_F(Queues, WaitMessageReturnsForWhatIsNewOnly)
{
    Recorder r;
    HWND w = MakeWindow(r);
    PumpPending();
    PostMessageA(w, WM_APP, 0, 0);
    EXPECT_TRUE(WaitMessage()) << "a message not looked at yet is new";
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));

    // The message peeked at stays in the queue, but only the next arrival ends the wait.
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Set before the post, so finding it true after the wait proves that the peeked message
        // did not end the wait.
        posted = true;
        PostMessageA(w, WM_APP + 1, 0, 0);
    });
    EXPECT_TRUE(WaitMessage());
    EXPECT_TRUE(posted);
    poster.join();
    // The peeked message and the new one are both still there.
    EXPECT_EQ(PumpPending(), 2);
}

TEST_F(Queues, SendNotifyMessageDoesNotWaitAndIsHandledAsASentMessage)
{
    Recorder r;
    std::promise<void> letGo;
    std::shared_future<void> gate = letGo.get_future().share();
    r.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_APP)
            gate.wait();  // the receiver is busy, the notifier must not be
        return std::nullopt;
    };
    WindowThread other(r);
    EXPECT_TRUE(SendNotifyMessageA(other.hwnd(), WM_APP, 1, 2));
    EXPECT_TRUE(SendNotifyMessageA(other.hwnd(), WM_APP + 1, 3, 4));
    // Reached only if both notifications returned while the handler was still held at the gate.
    letGo.set_value();
    EXPECT_EQ(SendMessageA(other.hwnd(), WM_NULL, 0, 0), 0);  // both were handled before this
    EXPECT_EQ(r.messages({WM_APP, WM_APP + 1}), (std::vector<UINT>{WM_APP, WM_APP + 1}));
    EXPECT_EQ(r.of(WM_APP + 1)[0].lParam, 4);

    // To a window of this thread it is a plain call; a pointer message to another thread is refused.
    Recorder here;
    HWND mine = MakeWindow(here);
    EXPECT_TRUE(SendNotifyMessageA(mine, WM_APP + 2, 0, 0));
    // Already recorded without any pumping.
    EXPECT_EQ(here.of(WM_APP + 2).size(), 1u);
    // WM_SETTEXT points to the caller's text, which may be gone by the time a call that does not
    // wait is handled.
    EXPECT_FALSE(SendNotifyMessageA(other.hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MESSAGE_SYNC_ONLY);
}

DWORD g_timerCalls = 0;
UINT_PTR g_timerId = 0;
// Starts as something other than null, so the null found later must have been written by the
// procedure.
HWND g_timerHwnd = reinterpret_cast<HWND>(1);

void CALLBACK OneShot(HWND hwnd, UINT msg, UINT_PTR id, DWORD)
{
    ++g_timerCalls;
    g_timerId = id;
    g_timerHwnd = hwnd;
    EXPECT_EQ(msg, (UINT)WM_TIMER);
    // Timers repeat, so the procedure has to stop its own to run once.
    KillTimer(nullptr, id);
}

TEST_F(Queues, TimerWithoutWindowRunsItsProcedureFromThePump)
{
    win32test::ManualClock clock;
    g_timerCalls = 0;
    // Without a window the 99 is not used as the id; only the returned value names the timer, here
    // and for KillTimer.
    UINT_PTR id = SetTimer(nullptr, 99, 1500, OneShot);
    ASSERT_NE(id, 0u);
    UINT_PTR second = SetTimer(nullptr, 0, 1500, OneShot);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, id);
    EXPECT_TRUE(KillTimer(nullptr, second));

    EXPECT_EQ(PumpPending(), 0);
    // One millisecond short of the 1500, so nothing may come yet.
    clock.advance(1499);
    EXPECT_EQ(PumpPending(), 0);
    clock.advance(1);
    EXPECT_EQ(PumpPending(), 1);
    EXPECT_EQ(g_timerCalls, 1u);
    EXPECT_EQ(g_timerId, id);
    EXPECT_EQ(g_timerHwnd, nullptr);
    clock.advance(3000);  // the procedure killed its timer
    EXPECT_EQ(PumpPending(), 0);
    EXPECT_EQ(g_timerCalls, 1u);
}

TEST_F(Queues, WindowTimersRepeatWithTheirIdUntilKilled)
{
    win32test::ManualClock clock;
    Recorder r;
    HWND w = MakeWindow(r);
    PumpPending();
    EXPECT_EQ(SetTimer(w, 7, 100, nullptr), 7u);
    for (int i = 0; i < 3; ++i) {
        // One full period before each pump gives one tick each, three in all.
        clock.advance(100);
        PumpPending();
    }
    auto ticks = r.of(WM_TIMER);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[0].wParam, 7u);
    clock.advance(1000);  // a late pump sees one tick, not ten
    PumpPending();
    EXPECT_EQ(r.of(WM_TIMER).size(), 4u);
    EXPECT_TRUE(KillTimer(w, 7));
    // The timer is already gone, which the second call reports.
    EXPECT_FALSE(KillTimer(w, 7));
    clock.advance(500);
    PumpPending();
    EXPECT_EQ(r.of(WM_TIMER).size(), 4u);
}

TEST_F(Queues, StepOfTheClockWakesAThreadWaitingForItsTimer)
{
    win32test::ManualClock clock;
    std::atomic<UINT> got{0};
    std::thread waiter([&] {
        SetTimer(nullptr, 0, 250, nullptr);
        MSG m;
        if (GetMessageA(&m, nullptr, 0, 0) > 0)
            got = m.message;
    });
    // The step must wait until the worker sleeps on the clock. A timer set after the step would be
    // due at 500, and nothing would move the clock that far.
    while (win32test::ClockWaiters() == 0)
        std::this_thread::yield();
    clock.advance(250);
    waiter.join();
    EXPECT_EQ(got.load(), (UINT)WM_TIMER);
}

TEST_F(Queues, ForgedTimerMessageDoesNotCallAnything)
{
    g_timerCalls = 0;
    PostThreadMessageA(GetCurrentThreadId(), WM_TIMER, 1, reinterpret_cast<LPARAM>(&OneShot));
    // The message is dispatched and counted, but its address belongs to no timer that was set, so
    // the procedure does not run.
    EXPECT_EQ(PumpPending(), 1);
    EXPECT_EQ(g_timerCalls, 0u);
}

TEST_F(Queues, RegisteredMessagesAreNamedWithoutCase)
{
    UINT a = RegisterWindowMessageA("Tavik.Board.Interrupt");
    // Registered messages take their numbers from 0xC000 to 0xFFFF; the 0 further down lies
    // outside and means failure.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageA("TAVIK.BOARD.INTERRUPT"), a);
    EXPECT_NE(RegisterWindowMessageA("Tavik.Board.Other"), a);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}

}  // namespace
