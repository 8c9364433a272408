// Message queues of threads: posting, sending (to this thread, another thread, another process),
// retrieving with filters, dispatching, the quit flag, paint and timer messages.
#include "user.h"

#include <win32x/input.h>
#include <win32x/machine.h>
#include <win32x/windows.h>
#include <win32/synchapi.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace win32::user {
namespace {

// A SendMessage to a window of another process waits this long for its answer.
constexpr DWORD kRemoteSendTimeoutMs = 60000;
// A thread that has not looked at its queue for this long counts as hung.
constexpr uint64_t kHungMs = 5000;

// Finds the queue of a thread by its id. The pointers are weak: the thread's own holder keeps the
// queue alive, and a lookup after the thread ended yields null.
struct QueueRegistry {
    std::mutex lock;
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
};

QueueRegistry& queues()
{
    // Never freed, because thread-local holders still use the registry when their threads end,
    // which may be late in process exit.
    static QueueRegistry* r = new QueueRegistry;
    return *r;
}

// Empties a queue; the threads waiting for answers to its sent messages get a failure.
void EmptyQueue(ThreadQueue& q, bool ending)
{
    // The waiting records are moved out under the lock and completed after it is released.
    // CompleteSent takes the lock of the sender's queue, and holding two queue locks at once could
    // deadlock with a thread doing the same the other way round.
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
        std::lock_guard<std::mutex> guard(q.lock);
        // Once alive is false, PostToQueue, DeliverTask and DeliverSent refuse new entries, so
        // nothing can arrive after the queue was emptied for good.
        if (ending)
            q.alive = false;
        pending.swap(q.sent);
        q.tasks.clear();
        q.posted.clear();
        q.input.clear();
        q.timers.clear();
        q.paint.clear();
        q.quit = false;
        q.changeBits = 0;
        ++q.serial;
        q.event.reset();  // an object of the old machine: a wait cannot mix it with new ones
    }
    for (auto& p : pending)
        CompleteSent(*p, 0, true);
}

// Runs at thread end. The queue is closed first, so senders fail rather than wait for a thread
// that will not answer, then the windows go, then the registry entry.
void ShutdownQueue(const std::shared_ptr<ThreadQueue>& q)
{
    EmptyQueue(*q, true);
    DropThreadWindows(q->tid);
    std::lock_guard<std::mutex> guard(queues().lock);
    auto it = queues().queues.find(q->tid);
    // The entry is removed only if it still names this queue; the system can give the id of an
    // ended thread to a new one.
    if (it != queues().queues.end() && it->second.lock() == q)
        queues().queues.erase(it);
}

// Owns the queue on behalf of its thread. Its destructor runs when the thread ends and shuts the
// queue down, if the thread ever created one.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        if (queue)
            ShutdownQueue(queue);
    }
};
thread_local QueueHolder t_holder;

// Both limits zero mean no filter. Otherwise the limits are inclusive: 0x100 to 0x102 takes 0x100,
// 0x101 and 0x102. A minimum above the maximum matches nothing.
bool InRange(UINT msg, UINT min, UINT max)
{
    return (min == 0 && max == 0) || (msg >= min && msg <= max);
}

// The window and message range that a retrieval asks for. A window filter compares handles
// exactly, so messages of child windows do not pass it.
struct Filter {
    uint32_t hwnd = 0;        // 0: any window and thread messages
    bool threadOnly = false;  // hWnd -1: thread messages only
    UINT min = 0;
    UINT max = 0;

    bool window(uint32_t h) const
    {
        if (threadOnly)
            return h == 0;
        return hwnd == 0 || h == hwnd;
    }
    bool matches(const MSG& m) const
    {
        // WM_QUIT comes through whatever range is asked for.
        return window(HandleValue(m.hwnd)) && (m.message == WM_QUIT || InRange(m.message, min, max));
    }
};

// Checks the hWnd argument of GetMessage and PeekMessage.
bool MakeFilter(HWND hWnd, UINT min, UINT max, Filter& f)
{
    f.min = min;
    f.max = max;
    if (hWnd == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        f.threadOnly = true;
        return true;
    }
    if (!hWnd)
        return true;
    // A thread can retrieve only for its own windows. A window of another thread is refused like
    // one that does not exist.
    auto w = FindLocal(hWnd);
    if (!w || w->tid != ThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    f.hwnd = w->handle;
    return true;
}

// A message stamped with the time and the cursor position of now.
MSG Generated(uint32_t hwnd, UINT msg, WPARAM w, LPARAM l)
{
    MSG m{};
    m.hwnd = ToHwnd(hwnd);
    m.message = msg;
    m.wParam = w;
    m.lParam = l;
    m.time = static_cast<DWORD>(NowMs());
    m.pt = CursorPos();
    return m;
}

// Runs the waiting tasks and sent messages on the thread that owns the queue, until none is left.
// Entries are taken one at a time and handled without the lock, since a task or window procedure
// may itself send, post or retrieve and so come back to this queue.
void ProcessSent(ThreadQueue& q)
{
    for (;;) {
        std::shared_ptr<SentMessage> rec;
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> guard(q.lock);
            // Tasks go before sent messages, even those that arrived earlier.
            if (!q.tasks.empty()) {
                task = std::move(q.tasks.front());
                q.tasks.pop_front();
            } else if (!q.sent.empty()) {
                rec = std::move(q.sent.front());
                q.sent.pop_front();
            } else {
                return;
            }
            // Each entry taken counts as a sign of life for QueueIsHung.
            q.lastPumpMs = NowMs();
        }
        if (task) {
            task();
            continue;
        }
        LRESULT result = 0;
        bool failed = true;
        // The window is looked up again, because it may have been destroyed while the message
        // waited. The record is then completed as failed, so that its sender does not wait on.
        auto w = FindLocal(rec->hwnd);
        if (w && w->tid == q.tid) {
            LPARAM l = rec->lParam;
            if (rec->carriesCopyData) {
                // The pointer must be set to the record's own copy of the bytes; the sender's
                // buffer belongs to the sender, which may be in another process.
                rec->copyData.lpData = rec->data.empty() ? nullptr : rec->data.data();
                l = reinterpret_cast<LPARAM>(&rec->copyData);
            }
            // Tells ReplyMessage and InSendMessage which message is being handled. It is a stack
            // because a procedure can receive another message while it waits. The raw pointer
            // holds because rec lives until after the pop.
            q.receiving.push_back(rec.get());
            result = CallWindowProcedure(w, rec->msg, rec->wParam, l);
            q.receiving.pop_back();
            failed = false;
        }
        // ReplyMessage may have answered already, from inside the procedure. The return value of
        // the procedure is then dropped.
        if (!rec->replied) {
            rec->replied = true;
            CompleteSent(*rec, result, failed);
        }
    }
}

// One look at the queue in the order Windows keeps: sent messages (processed here), posted
// messages, input, the quit flag, paint, timers. seen is the arrival count at the look; nextDue
// the layer time of the next timer the filter would take.
bool PeekCore(ThreadQueue& q, MSG* out, const Filter& f, bool remove, uint64_t& seen, uint64_t& nextDue)
{
    // The arrival count is read with no sent message waiting: one that came after the messages
    // were processed and before the look would be counted as seen, and a wait for the next
    // arrival would never take it.
    std::unique_lock<std::mutex> guard(q.lock);
    while (!q.sent.empty() || !q.tasks.empty()) {
        guard.unlock();
        ProcessSent(q);
        guard.lock();
    }
    uint64_t now = NowMs();
    q.lastPumpMs = now;
    // Taken under the same lock as the look itself. A caller that finds nothing waits until serial
    // differs from seen, so an arrival between this look and the wait is not missed.
    seen = q.serial;
    nextDue = kNoDeadline;
    // Looking makes every earlier arrival old, even if nothing is taken or the filter rejects it.
    // WaitMessage and MsgWaitForMultipleObjects then wait for something newer.
    q.changeBits = 0;
    // GetKeyState answers the keys of the message taken (the keyboard now when it has none).
    if (remove)
        q.keys = -1;
    // Posted messages come before input, and within a list the oldest match wins. Messages that
    // the filter rejects keep their places.
    for (auto* list : {&q.posted, &q.input}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (!f.matches(it->msg))
                continue;
            *out = it->msg;
            if (remove) {
                q.lastTime = out->time;
                q.lastPos = out->pt;
                q.keys = it->keys;
                // TranslateMessage later compares its argument with this entry to find the text
                // that came with the key.
                if (list == &q.input)
                    q.lastInput = *it;
                list->erase(it);
            }
            return true;
        }
    }
    // Reached only when no posted or input message matched, so PostQuitMessage does not overtake
    // matching messages. The flag ignores the filter and, when it is only peeked at, stays set.
    if (q.quit) {
        *out = Generated(0, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
        if (remove)
            q.quit = false;
        return true;
    }
    if (!f.threadOnly && InRange(WM_PAINT, f.min, f.max)) {
        for (uint32_t h : q.paint) {
            if (f.hwnd && h != f.hwnd)
                continue;
            *out = Generated(h, WM_PAINT, 0, 0);  // stays until the window is validated
            return true;
        }
    }
    // Timer messages are never queued but made at the look, so a slow thread gets one WM_TIMER for
    // several missed periods.
    if (InRange(WM_TIMER, f.min, f.max)) {
        Timer* best = nullptr;
        for (auto& t : q.timers) {
            if (!f.window(t.hwnd))
                continue;
            // The timer overdue longest wins. With now 1000 and timers due at 990 and 950, the one
            // due at 950 is taken.
            if (t.due <= now && (!best || t.due < best->due))
                best = &t;
            nextDue = std::min(nextDue, t.due);
        }
        if (best) {
            *out = Generated(best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc));
            if (remove) {
                // The next period counts from now, not from the missed due time: a timer of 100 ms
                // due at 950 and taken at 1000 is due again at 1100.
                best->due = now + best->interval;
                q.lastTime = out->time;
                q.lastPos = out->pt;
            }
            return true;
        }
    }
    return false;
}

// Earliest due time of all timers, without a filter, or kNoDeadline if there are none. The caller
// must hold the queue lock.
uint64_t NextTimerDue(ThreadQueue& q)
{
    uint64_t due = kNoDeadline;
    for (auto& t : q.timers)
        due = std::min(due, t.due);
    return due;
}

// Waits for the answer to a sent message; keeps processing messages sent to this thread unless
// SMTO_BLOCK, so that two threads sending to each other do not lock up.
bool WaitForAnswer(const std::shared_ptr<SentMessage>& rec, UINT flags, uint64_t deadline, LRESULT* result)
{
    // The answer is signalled on the sender's own queue, whose lock guards done, failed, error and
    // result. The record must therefore have a sender, which NewSent sets unless it is a
    // notification.
    ThreadQueue& q = *rec->sender;
    bool block = (flags & SMTO_BLOCK) != 0;
    std::unique_lock<std::mutex> lock(q.lock);
    for (;;) {
        if (rec->done)
            break;
        // The lock is released while messages are processed, so done is checked again from the top
        // of the loop.
        if (!block && (!q.sent.empty() || !q.tasks.empty())) {
            lock.unlock();
            ProcessSent(q);
            lock.lock();
            continue;
        }
        bool woke = WaitUntil(lock, q.cv, deadline, [&] { return rec->done || (!block && (!q.sent.empty() || !q.tasks.empty())); });
        // An answer that came just at the deadline still counts.
        if (!woke && !rec->done) {
            uint64_t id = rec->requestId;
            lock.unlock();
            // A request to another process has an id and is withdrawn. Within the process the
            // record is shared, so a late answer still has a live record to write to.
            if (id)
                RemoteAbandon(id);
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
    }
    if (rec->failed) {
        SetLastError(rec->error);
        return false;
    }
    *result = rec->result;
    return true;
}

// Copies the bytes into the record, which lets WM_COPYDATA cross threads and processes. A null
// lpData gives a size of zero, so the receiver never sees a size without bytes.
void CopyDataInto(SentMessage& rec, LPARAM lParam)
{
    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    rec.carriesCopyData = true;
    rec.copyData.dwData = cds ? cds->dwData : 0;
    rec.copyData.cbData = cds ? cds->cbData : 0;
    if (cds && cds->cbData && cds->lpData) {
        auto* bytes = static_cast<const uint8_t*>(cds->lpData);
        rec.data.assign(bytes, bytes + cds->cbData);
    } else {
        rec.copyData.cbData = 0;
    }
}

// Builds the record for a message to another thread or process. A notification has no sender and
// wants no reply, so CompleteSent has nobody to wake.
std::shared_ptr<SentMessage> NewSent(uint32_t handle, UINT Msg, WPARAM wParam, LPARAM lParam, bool notify)
{
    auto rec = std::make_shared<SentMessage>();
    rec->hwnd = handle;
    rec->msg = Msg;
    rec->wParam = wParam;
    rec->lParam = lParam;
    rec->wantsReply = !notify;
    if (!notify)
        rec->sender = CurrentQueue();
    if (Msg == WM_COPYDATA && lParam)
        CopyDataInto(*rec, lParam);
    return rec;
}

// The table entry of a window of another process for a post or a send; sets the error otherwise.
bool RemoteTarget(HWND hWnd, WindowSlot& slot)
{
    uint32_t h = HandleValue(hWnd);
    Table* table = h ? Table::Current() : nullptr;
    // A handle that the table gives to this process, but that FindLocal did not know, is not a
    // usable window and counts as invalid.
    if (!table || !table->read(h, slot, false) || slot.ownerPid == static_cast<int>(ProcessId())) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (slot.ownerPid <= 0) {
        SetLastError(ERROR_ACCESS_DENIED);  // the desktop
        return false;
    }
    return true;
}

// A post or send to another process failed: the entry goes when its process has ended.
bool RemoteFailed(const WindowSlot& slot)
{
    // What this read returns is not used. The error is set after it, so the caller sees the
    // invalid handle whatever the read left behind.
    WindowSlot again;
    if (Table* table = Table::Current())
        table->read(slot.handle, again, true);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

// Takes one of three ways: a window of this thread has its procedure called directly, one of
// another thread gets a record in its queue, and one of another process goes through RemoteSend.
// Returns false with the last error set if the message was not delivered or not answered; a
// notification returns true once delivered.
bool SendCore(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT flags, uint64_t deadline, bool notify,
              LRESULT* result)
{
    *result = 0;
    if (auto target = FindLocal(hWnd)) {
        if (target->tid == ThreadId()) {
            auto q = CurrentQueue();
            // The null entry marks a call that is not a message from another thread, so
            // InSendMessage and ReplyMessage return FALSE within it, even when it is nested in one
            // that is.
            q->receiving.push_back(nullptr);
            *result = CallWindowProcedure(target, Msg, wParam, lParam);
            q->receiving.pop_back();
            return true;
        }
        // A notification returns before the receiver reads the message, and the data behind its
        // pointers may be gone by then.
        if (notify && PointerMessage(Msg)) {
            SetLastError(ERROR_MESSAGE_SYNC_ONLY);
            return false;
        }
        if ((flags & SMTO_ABORTIFHUNG) && QueueIsHung(*target->queue)) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        auto rec = NewSent(target->handle, Msg, wParam, lParam, notify);
        // Delivery fails if the thread ended after the window was found; the window counts as
        // gone.
        if (!DeliverSent(*target->queue, rec)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        return notify || WaitForAnswer(rec, flags, deadline, result);
    }
    WindowSlot slot;
    if (!RemoteTarget(hWnd, slot))
        return false;
    // An address of this process means nothing in another. WM_COPYDATA is not in this list,
    // because NewSent copies its data into the record.
    if (PointerMessage(Msg)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    auto rec = NewSent(slot.handle, Msg, wParam, lParam, notify);
    // Cleared because the next test reads the last error, and an old ERROR_NOT_ENOUGH_MEMORY would
    // be taken for a result of this send.
    SetLastError(ERROR_SUCCESS);
    if (!RemoteSend(slot, rec, flags))
        return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? false : RemoteFailed(slot);  // too large to carry
    return notify || WaitForAnswer(rec, flags, deadline, result);
}

// A wait of the GUI thread: in the GUI library's dispatcher (handling its events) until done()
// holds (checked under the queue lock) or the layer clock reaches deadline. Returns done().
template <class Done>
bool GuiWait(ThreadQueue& q, win32::detail::WindowBackend* gui, uint64_t deadline, Done done)
{
    {
        // The test and the mark are made under one lock. An arrival after the lock is released
        // calls WakeGuiThread, which is what ends the dispatcher's wait.
        std::lock_guard<std::mutex> guard(q.lock);
        if (done())
            return true;
        q.inMessageWait = true;
    }
    gui->waitForEvents(deadline);
    std::lock_guard<std::mutex> guard(q.lock);
    q.inMessageWait = false;
    // The time spent waiting must not count towards kHungMs once inMessageWait is false again.
    q.lastPumpMs = NowMs();
    return done();
}

// How long the GUI thread's wait on objects looks at the dispatcher between looks at the objects.
constexpr uint64_t kGuiObjectSliceMs = 5;

// MsgWaitForMultipleObjects for the GUI thread, which cannot block on the objects because it has
// to keep serving the dispatcher. It looks at the objects with a zero time-out between short waits
// for events. The caller passes in ready, which must run under the queue lock.
DWORD GuiMsgWait(ThreadQueue& q, win32::detail::WindowBackend* gui,
                 const std::vector<std::shared_ptr<win32::detail::Waitable>>& objects, bool waitAll, uint64_t deadline,
                 DWORD wakeMask, const std::function<bool()>& ready)
{
    const DWORD n = static_cast<DWORD>(objects.size());
    for (;;) {
        bool input;
        {
            std::lock_guard<std::mutex> guard(q.lock);
            input = ready();
            if (input && (!waitAll || objects.empty())) {
                q.changeBits &= ~wakeMask;
                return WAIT_OBJECT_0 + n;
            }
        }
        // With waitAll the objects are taken only together with input: a look before would
        // consume what it found.
        if (!objects.empty() && (!waitAll || input)) {
            // The zero time-out makes this a look, not a wait: WAIT_TIMEOUT means that the objects
            // are not available now.
            DWORD r = win32::detail::WaitForObjects(objects, waitAll, 0);
            if (r == WAIT_FAILED)
                return r;
            if (r != WAIT_TIMEOUT) {
                if (!waitAll)
                    return r;
                if (input) {
                    std::lock_guard<std::mutex> guard(q.lock);
                    q.changeBits &= ~wakeMask;
                    return WAIT_OBJECT_0;
                }
            }
        }
        uint64_t now = NowMs();
        if (now >= deadline)
            return WAIT_TIMEOUT;
        uint64_t until = deadline;
        // A timer that comes due signals nothing, so the wait has to end at its due time by
        // itself.
        if (wakeMask & QS_TIMER) {
            std::lock_guard<std::mutex> guard(q.lock);
            until = std::min(until, NextTimerDue(q));
        }
        // The dispatcher does not notice a signalled object. With objects present, now at 100 and
        // the deadline at 1000, this wait ends at 105 at the latest.
        if (!objects.empty())
            until = std::min(until, now + kGuiObjectSliceMs);
        GuiWait(q, gui, until, ready);
    }
}

// Handles are collected first and used by the caller afterwards, so no message is sent or posted
// from inside the walk over the table.
std::vector<uint32_t> TopLevelWindows()
{
    std::vector<uint32_t> out;
    if (Table* t = Table::Current())
        t->forEach([&](const WindowSlot& s) {
            if (IsTopLevelSlot(s))
                out.push_back(s.handle);
        });
    return out;
}

// Posts to a window of this process directly, otherwise through the shared table to its owner. It
// never waits for the receiver.
bool PostCore(HWND hWnd, const MSG& m)
{
    if (auto w = FindLocal(hWnd)) {
        if (!PostToQueue(*w->queue, m)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        return true;
    }
    WindowSlot slot;
    if (!RemoteTarget(hWnd, slot))
        return false;
    return RemotePost(slot, m) || RemoteFailed(slot);
}

// The character of a virtual key on a fixed US layout, used when the key message brought no text.
// Returns 0 for keys without one.
char KeyChar(int vk)
{
    bool shift = detail::IsKeyDown(VK_SHIFT);
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    // Ctrl with a letter gives a control character: Ctrl+A is 1 and Ctrl+Z is 26. Ctrl together
    // with Alt does not.
    if (detail::IsKeyDown(VK_CONTROL) && !detail::IsKeyDown(VK_MENU) && vk >= 'A' && vk <= 'Z')
        return static_cast<char>(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other out: either alone gives a capital, both together a
    // small letter.
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<char>((shift != caps) ? vk : vk - 'A' + 'a');
    // The string is indexed by the digit, so it starts with the shifted 0: Shift+1 reads index 1,
    // the exclamation mark.
    if (vk >= '0' && vk <= '9')
        return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<char>('0' + vk - VK_NUMPAD0);
    struct Pair {
        int vk;
        char plain;
        char shifted;
    };
    static const Pair map[] = {
        {VK_SPACE, ' ', ' '},       {VK_RETURN, '\r', '\r'},    {VK_TAB, '\t', '\t'},      {VK_BACK, '\b', '\b'},
        {VK_ESCAPE, 0x1B, 0x1B},    {VK_MULTIPLY, '*', '*'},    {VK_ADD, '+', '+'},        {VK_SUBTRACT, '-', '-'},
        {VK_DECIMAL, '.', '.'},     {VK_DIVIDE, '/', '/'},      {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'},
        {VK_OEM_COMMA, ',', '<'},   {VK_OEM_MINUS, '-', '_'},   {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
        {VK_OEM_3, '`', '~'},       {VK_OEM_4, '[', '{'},       {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},
        {VK_OEM_7, '\'', '"'},
    };
    for (auto& p : map)
        if (p.vk == vk)
            return shift ? p.shifted : p.plain;
    return 0;
}

// The queue that keeps the timers of a window (null: the calling thread's windowless timers).
bool TimerQueue(HWND hWnd, std::shared_ptr<ThreadQueue>& q, uint32_t& h)
{
    h = 0;
    if (!hWnd) {
        q = CurrentQueue();
        return true;
    }
    // The timer belongs to the window's thread, so another thread of this process that sets or
    // kills it works on that thread's queue.
    auto w = FindLocal(hWnd);
    if (!w) {
        // A window of another process keeps its timers there.
        SetLastError(IsWindow(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    q = w->queue;
    h = w->handle;
    return true;
}

}  // namespace

std::shared_ptr<ThreadQueue> CurrentQueue()
{
    // A thread gets its queue the first time it needs one. Until then FindQueue returns null for
    // it and posting to it by thread id fails.
    if (!t_holder.queue) {
        auto q = std::make_shared<ThreadQueue>();
        q->tid = ThreadId();
        q->lastPumpMs = NowMs();
        std::lock_guard<std::mutex> guard(queues().lock);
        queues().queues[q->tid] = q;
        t_holder.queue = q;
    }
    return t_holder.queue;
}

std::shared_ptr<ThreadQueue> FindQueue(DWORD tid)
{
    std::lock_guard<std::mutex> guard(queues().lock);
    auto it = queues().queues.find(tid);
    return it == queues().queues.end() ? nullptr : it->second.lock();
}

// The QS_ bits under which an input message is reported. A message outside the key and mouse
// ranges counts as a posted one.
uint32_t InputBits(UINT msg)
{
    if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST)
        return QS_KEY;
    if (msg == WM_MOUSEMOVE)
        return QS_MOUSEMOVE;
    if (msg > WM_MOUSEFIRST && msg <= 0x020E)
        return QS_MOUSEBUTTON;
    return QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
}

// Messages whose parameters carry pointers that are valid only in the sender and only during the
// call. Posting, notifying and sending to another process refuse them.
bool PointerMessage(UINT msg)
{
    switch (msg) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETMINMAXINFO:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_NCCALCSIZE:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_NOTIFY:
    case WM_SETTINGCHANGE:
        return true;
    default:
        return false;
    }
}

// Every arrival must pass here with the queue lock held. It wakes whichever way the thread waits:
// the changed serial and the condition variable, the GUI dispatcher, or the event used by
// MsgWaitForMultipleObjects.
void NoteArrivalLocked(ThreadQueue& q, uint32_t bits)
{
    q.changeBits |= bits;
    ++q.serial;
    q.cv.notify_all();
    WakeGuiThread(q.tid);
    // The event is signalled only if the thread waits on objects and asked for this kind; wakeMask
    // is zero otherwise.
    if ((q.wakeMask & bits) && q.event)
        win32::detail::SignalEvent(q.event);
}

bool PostToQueue(ThreadQueue& q, const MSG& msg, bool isInput, std::string text, int keys)
{
    // Input records the keys as they are on arrival, so GetKeyState can later answer for the
    // moment of the key press. For other messages the caller's value is kept.
    if (isInput)
        keys = KeySnapshot();
    std::lock_guard<std::mutex> guard(q.lock);
    if (!q.alive)
        return false;
    (isInput ? q.input : q.posted).push_back(QueuedMessage{msg, std::move(text), keys});
    NoteArrivalLocked(q, isInput ? InputBits(msg.message) : (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE));
    return true;
}

// Has a function run on the queue's thread, in its next ProcessSent. Returns false if that thread
// has shut its queue down; the task is then dropped unrun.
bool DeliverTask(ThreadQueue& q, std::function<void()> task)
{
    std::lock_guard<std::mutex> guard(q.lock);
    if (!q.alive)
        return false;
    q.tasks.push_back(std::move(task));
    NoteArrivalLocked(q, QS_SENDMESSAGE);
    return true;
}

bool DeliverSent(ThreadQueue& q, std::shared_ptr<SentMessage> sent)
{
    std::lock_guard<std::mutex> guard(q.lock);
    if (!q.alive)
        return false;
    q.sent.push_back(std::move(sent));
    NoteArrivalLocked(q, QS_SENDMESSAGE);
    return true;
}

// Hands the outcome to whoever waits: RemoteReply for a message from another process, the sender's
// queue within this one. The caller must not hold the sender's queue lock, which is taken here.
void CompleteSent(SentMessage& sent, LRESULT result, bool failed, DWORD error)
{
    if (sent.remotePid) {
        if (sent.wantsReply)
            RemoteReply(sent, result, failed, error);
        return;
    }
    if (!sent.sender)
        return;
    // WaitForAnswer tests done under this same lock, so it never sees done without the result that
    // belongs to it.
    std::lock_guard<std::mutex> guard(sent.sender->lock);
    sent.result = result;
    sent.failed = failed;
    sent.error = error;
    sent.done = true;
    sent.sender->cv.notify_all();
}

// Drops what is queued for one window. Sent messages stay, because their senders wait for an
// answer; ProcessSent fails them when it no longer finds the window.
void PurgeWindowMessages(ThreadQueue& q, uint32_t handle)
{
    std::lock_guard<std::mutex> guard(q.lock);
    for (auto* list : {&q.posted, &q.input})
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&](const QueuedMessage& m) { return HandleValue(m.msg.hwnd) == handle; }),
                    list->end());
}

bool QueueIsHung(ThreadQueue& q)
{
    std::lock_guard<std::mutex> guard(q.lock);
    // A thread waiting for messages is idle, not hung, however long ago it last looked. Otherwise
    // it counts as hung after more than 5000 ms, not at 5000 exactly.
    return !q.inMessageWait && NowMs() - q.lastPumpMs > kHungMs;
}

void ResetQueues()
{
    std::vector<std::shared_ptr<ThreadQueue>> all;
    {
        // Strong references are gathered first and the registry lock released, so the queues are
        // emptied without it. The queues stay alive and usable by their threads.
        std::lock_guard<std::mutex> guard(queues().lock);
        for (auto& [tid, weak] : queues().queues)
            if (auto q = weak.lock())
                all.push_back(q);
    }
    for (auto& q : all)
        EmptyQueue(*q, false);
}

}  // namespace win32::user

using namespace win32::user;
namespace detail = win32::detail;

namespace win32::detail {

void InvalidateWindowPaint(HWND hwnd)
{
    auto w = FindLocal(hwnd);
    if (!w)
        return;
    // A parent paints before its children (its background first, then what lies on it): it
    // goes ahead of any of its descendants that wait already.
    std::vector<uint32_t> descendants;
    for (auto& child : ChildrenOf(w->handle))
        descendants.push_back(child->handle);
    // Walks the tree level by level while the list grows, hence the index: push_back can
    // invalidate iterators. The walk is done before the queue lock is taken.
    for (size_t i = 0; i < descendants.size(); ++i) {
        uint32_t of = descendants[i];
        for (auto& child : ChildrenOf(of))
            descendants.push_back(child->handle);
    }
    ThreadQueue& q = *w->queue;
    std::lock_guard<std::mutex> guard(q.lock);
    // With child C and an unrelated X waiting as C, X, invalidating C's parent P gives P, C, X.
    // Without a waiting descendant, first is the end and the window goes last.
    auto first = std::find_if(q.paint.begin(), q.paint.end(), [&](uint32_t h) {
        return std::find(descendants.begin(), descendants.end(), h) != descendants.end();
    });
    auto self = std::find(q.paint.begin(), q.paint.end(), w->handle);
    // A window is in the list at most once. If it waits already it may move forward, but that is
    // no new arrival and wakes nobody.
    if (self != q.paint.end()) {
        if (first < self) {
            q.paint.erase(self);
            q.paint.insert(first, w->handle);
        }
        return;
    }
    q.paint.insert(first, w->handle);
    NoteArrivalLocked(q, QS_PAINT);
}

void ValidateWindowPaint(HWND hwnd)
{
    auto w = FindLocal(hwnd);
    if (!w)
        return;
    std::lock_guard<std::mutex> guard(w->queue->lock);
    auto& paint = w->queue->paint;
    paint.erase(std::remove(paint.begin(), paint.end(), w->handle), paint.end());
}

bool WindowNeedsPaint(HWND hwnd)
{
    auto w = FindLocal(hwnd);
    if (!w)
        return false;
    std::lock_guard<std::mutex> guard(w->queue->lock);
    auto& paint = w->queue->paint;
    return std::find(paint.begin(), paint.end(), w->handle) != paint.end();
}

// Puts input for a window into the queue of its thread, stamped with the current time and cursor
// position. The text is what TranslateMessage turns into characters.
bool PostInputMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, const std::string& text)
{
    auto w = FindLocal(hwnd);
    if (!w)
        return false;
    return PostToQueue(*w->queue, Generated(w->handle, msg, wParam, lParam), true, text);
}

}  // namespace win32::detail

// ---- posting ----

WIN32_API BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (PointerMessage(Msg) || Msg == WM_COPYDATA) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    // The calling thread gets its queue created if need be. Another thread must already have one,
    // or the post fails.
    auto q = idThread == ThreadId() ? CurrentQueue() : FindQueue(idThread);
    if (!q || !PostToQueue(*q, Generated(0, Msg, wParam, lParam))) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

WIN32_API BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd)
        return PostThreadMessageA(ThreadId(), Msg, wParam, lParam);
    // Pointers of the sender would reach the receiver after the sender moved on.
    if (PointerMessage(Msg) || Msg == WM_COPYDATA) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    // One stamp serves a whole broadcast: each window gets the same time and cursor position, and
    // only hwnd changes. Windows that cannot be reached are skipped, and the broadcast still
    // returns TRUE.
    MSG m = Generated(HandleValue(hWnd), Msg, wParam, lParam);
    if (hWnd == HWND_BROADCAST) {
        for (uint32_t h : TopLevelWindows()) {
            m.hwnd = ToHwnd(h);
            PostCore(m.hwnd, m);
        }
        return TRUE;
    }
    return PostCore(hWnd, m) ? TRUE : FALSE;
}

// ---- sending ----

WIN32_API LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                             UINT uTimeout, PDWORD_PTR lpdwResult)
{
    LRESULT result = 0;
    if (hWnd == HWND_BROADCAST) {
        // The deadline is worked out anew for each window, so the time-outs add up: three windows
        // that do not answer within 100 ms take about 300 ms.
        for (uint32_t h : TopLevelWindows())
            SendCore(ToHwnd(h), Msg, wParam, lParam, fuFlags, DeadlineAfter(uTimeout), false, &result);
        if (lpdwResult)
            *lpdwResult = 0;
        return TRUE;
    }
    if (!SendCore(hWnd, Msg, wParam, lParam, fuFlags, DeadlineAfter(uTimeout), false, &result))
        return 0;
    if (lpdwResult)
        *lpdwResult = static_cast<DWORD_PTR>(result);
    return TRUE;
}

WIN32_API LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (hWnd == HWND_BROADCAST) {
        for (uint32_t h : TopLevelWindows())
            SendCore(ToHwnd(h), Msg, wParam, lParam, SMTO_NORMAL, DeadlineAfter(kRemoteSendTimeoutMs), false, &result);
        return 0;
    }
    // Within the process a send waits as long as it takes; another process gets a long time-out,
    // so a process that stopped answering does not hold the sender for ever.
    uint64_t deadline = FindLocal(hWnd) ? kNoDeadline : DeadlineAfter(kRemoteSendTimeoutMs);
    // The outcome is not reported separately: a failed send leaves result at 0, which a window
    // procedure may return as well.
    SendCore(hWnd, Msg, wParam, lParam, SMTO_NORMAL, deadline, false, &result);
    return result;
}

// Does not wait for windows of other threads or processes, so the deadline has no effect. For a
// window of the calling thread the procedure still runs before this returns.
WIN32_API BOOL WINAPI SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (hWnd == HWND_BROADCAST) {
        for (uint32_t h : TopLevelWindows())
            SendCore(ToHwnd(h), Msg, wParam, lParam, SMTO_NORMAL, kNoDeadline, true, &result);
        return TRUE;
    }
    return SendCore(hWnd, Msg, wParam, lParam, SMTO_NORMAL, kNoDeadline, true, &result) ? TRUE : FALSE;
}

// Releases the waiting sender before the procedure has finished. It works once per message and
// returns FALSE for a notification, a dispatched message or a send within the thread.
WIN32_API BOOL WINAPI ReplyMessage(LRESULT lResult)
{
    auto q = CurrentQueue();
    if (q->receiving.empty() || !q->receiving.back())
        return FALSE;
    SentMessage* rec = q->receiving.back();
    if (rec->replied || !rec->wantsReply)
        return FALSE;
    rec->replied = true;
    CompleteSent(*rec, lResult, false);
    return TRUE;
}

WIN32_API BOOL WINAPI InSendMessage(void)
{
    auto q = CurrentQueue();
    return !q->receiving.empty() && q->receiving.back() ? TRUE : FALSE;
}

// ---- retrieving ----

WIN32_API BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    Filter f;
    if (!lpMsg || !MakeFilter(hWnd, wMsgFilterMin, wMsgFilterMax, f))
        return FALSE;
    auto q = CurrentQueue();
    if (auto* gui = GuiBackendHere())
        gui->processPendingEvents();  // input waiting in the GUI library becomes messages first
    // Only a waiting caller needs these two; here they just satisfy PeekCore.
    uint64_t seen, due;
    return PeekCore(*q, lpMsg, f, (wRemoveMsg & PM_REMOVE) != 0, seen, due) ? TRUE : FALSE;
}

// Returns 0 for WM_QUIT, -1 for a bad argument and 1 otherwise, so a loop that only tests for
// nonzero keeps running on errors.
WIN32_API BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    Filter f;
    if (!lpMsg || !MakeFilter(hWnd, wMsgFilterMin, wMsgFilterMax, f))
        return -1;
    auto q = CurrentQueue();
    // Each round looks, then waits until something arrives or the next matching timer is due. An
    // arrival that the filter rejects just costs another round.
    for (;;) {
        uint64_t seen, due;
        if (PeekCore(*q, lpMsg, f, true, seen, due))
            return lpMsg->message != WM_QUIT;
        if (auto* gui = GuiBackendHere()) {
            // The GUI thread waits in the GUI library's dispatcher, which an arrival wakes.
            GuiWait(*q, gui, due, [&] { return q->serial != seen; });
            continue;
        }
        std::unique_lock<std::mutex> lock(q->lock);
        // While this is set the thread does not count as hung. WaitUntil has the lock back when it
        // returns, so the flag is cleared under it.
        q->inMessageWait = true;
        WaitUntil(lock, q->cv, due, [&] { return q->serial != seen; });
        q->inMessageWait = false;
    }
}

// Returns when something has arrived since the last look, or when a timer is due. Messages already
// seen but left in the queue do not end the wait.
WIN32_API BOOL WINAPI WaitMessage(void)
{
    auto q = CurrentQueue();
    if (auto* gui = GuiBackendHere()) {
        uint64_t due;
        {
            std::lock_guard<std::mutex> guard(q->lock);
            due = NextTimerDue(*q);
        }
        GuiWait(*q, gui, due, [&] { return q->changeBits != 0; });
        return TRUE;
    }
    std::unique_lock<std::mutex> lock(q->lock);
    q->inMessageWait = true;
    uint64_t due = NextTimerDue(*q);
    WaitUntil(lock, q->cv, due, [&] { return q->changeBits != 0; });
    q->inMessageWait = false;
    return TRUE;
}

WIN32_API DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                                 DWORD dwMilliseconds, DWORD dwWakeMask)
{
    // One place is kept free for the queue's own event, so with the usual limit of 64 at most 63
    // handles are accepted.
    if (nCount >= MAXIMUM_WAIT_OBJECTS || (nCount && !pHandles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<win32::detail::Waitable>> objects;
    // All handles are resolved before any waiting, so one bad handle fails the call without
    // touching the others.
    for (DWORD i = 0; i < nCount; ++i) {
        auto o = win32::detail::WaitableOfHandle(pHandles[i]);
        if (!o) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(o));
    }
    auto q = CurrentQueue();
    uint64_t deadline = DeadlineAfter(dwMilliseconds);
    // Only what arrived since the thread last looked at its queue wakes the wait.
    auto ready = [&] {
        uint32_t bits = q->changeBits;
        if ((dwWakeMask & QS_TIMER) && NextTimerDue(*q) <= NowMs())
            bits |= QS_TIMER;
        return (bits & dwWakeMask) != 0;
    };
    if (auto* gui = GuiBackendHere())
        return GuiMsgWait(*q, gui, objects, fWaitAll != FALSE, deadline, dwWakeMask, ready);
    std::unique_lock<std::mutex> lock(q->lock);
    if (!q->event)
        q->event = win32::detail::NewEvent(true, false);
    for (;;) {
        uint64_t now = NowMs();
        uint64_t wakeAt = (dwWakeMask & QS_TIMER) ? std::min(deadline, NextTimerDue(*q)) : deadline;
        if (objects.empty()) {
            q->inMessageWait = true;
            // Tested once more after a time-out, because a timer that has come due wakes nobody
            // and shows only in this test.
            bool ok = WaitUntil(lock, q->cv, wakeAt, ready) || ready();
            q->inMessageWait = false;
            if (ok) {
                q->changeBits &= ~dwWakeMask;  // this input counts as seen
                return WAIT_OBJECT_0 + nCount;
            }
            if (wakeAt >= deadline)
                return WAIT_TIMEOUT;
            continue;
        }
        bool input = ready();
        if (input && !fWaitAll) {
            q->changeBits &= ~dwWakeMask;
            return WAIT_OBJECT_0 + nCount;
        }
        // The queue's event joins the caller's objects; with fWaitAll every object and input.
        if (input)
            win32::detail::SignalEvent(q->event);
        else
            win32::detail::ResetEventObject(q->event);
        // Must be set before the lock is released: from then on NoteArrivalLocked signals the
        // event for matching arrivals, and one that comes before the wait begins leaves it
        // signalled.
        q->wakeMask = dwWakeMask;
        q->inMessageWait = true;
        lock.unlock();
        // The event goes last, so its index is nCount: with two handles a result of WAIT_OBJECT_0
        // + 2 means input.
        auto all = objects;
        all.push_back(q->event);
        // With now 1000 and wakeAt 1250 the wait is 250 ms; a time already past gives 0. The cap
        // keeps a long finite wait from being read as INFINITE, and the loop then waits for the
        // rest.
        DWORD slice = wakeAt == kNoDeadline ? INFINITE : static_cast<DWORD>(std::min<uint64_t>(wakeAt - std::min(wakeAt, now), 0x7FFFFFFF));
        DWORD r = win32::detail::WaitForObjects(all, fWaitAll != FALSE, slice);
        lock.lock();
        q->wakeMask = 0;
        q->inMessageWait = false;
        if (r == WAIT_FAILED)
            return r;
        if (fWaitAll && r == WAIT_OBJECT_0) {
            q->changeBits &= ~dwWakeMask;
            return WAIT_OBJECT_0;  // every object and input
        }
        if (r == WAIT_OBJECT_0 + nCount) {
            q->changeBits &= ~dwWakeMask;
            return WAIT_OBJECT_0 + nCount;
        }
        if (r != WAIT_TIMEOUT)
            return r;
        // A time-out may be a timer coming due. With fWaitAll the loop goes round instead, and the
        // due timer then signals the event before the next wait.
        if (ready() && !fWaitAll) {
            q->changeBits &= ~dwWakeMask;
            return WAIT_OBJECT_0 + nCount;
        }
        if (NowMs() >= deadline)
            return WAIT_TIMEOUT;
    }
}

WIN32_API BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    if (!lpMsg)
        return FALSE;
    UINT m = lpMsg->message;
    if (m == WM_KEYUP || m == WM_SYSKEYUP)
        return TRUE;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN)
        return FALSE;
    auto q = CurrentQueue();
    // Text from the input source is used only if the argument equals the last input taken,
    // including its time. A message made up or changed by the program falls back to KeyChar.
    const MSG& last = q->lastInput.msg;
    std::string text;
    if (last.hwnd == lpMsg->hwnd && last.message == m && last.wParam == lpMsg->wParam && last.lParam == lpMsg->lParam &&
        last.time == lpMsg->time && !q->lastInput.text.empty())
        text = q->lastInput.text;
    else if (char c = KeyChar(static_cast<int>(lpMsg->wParam)))
        text.assign(1, c);
    // One message is posted for each byte of the text. The unsigned type matters: a byte of 0xE9
    // in a signed char would be sign-extended in wParam.
    for (unsigned char c : text) {
        MSG ch = *lpMsg;
        ch.message = m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        ch.wParam = c;
        PostToQueue(*q, ch, false, {}, q->keys);  // the characters keep the keys of their key
    }
    return TRUE;
}

WIN32_API LRESULT WINAPI DispatchMessageA(const MSG* lpMsg)
{
    if (!lpMsg)
        return 0;
    auto q = CurrentQueue();
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        // Only the procedure of a live timer of this thread is called: lParam of a posted WM_TIMER
        // is a number that anybody, another process too, may have put there.
        TIMERPROC proc = nullptr;
        {
            std::lock_guard<std::mutex> guard(q->lock);
            for (auto& t : q->timers)
                if (t.hwnd == HandleValue(lpMsg->hwnd) && t.id == lpMsg->wParam &&
                    reinterpret_cast<LPARAM>(t.proc) == lpMsg->lParam)
                    proc = t.proc;
        }
        // The lock has been released by now, because the procedure may call SetTimer or KillTimer,
        // which take it. If no live timer matches, the message goes on to the window procedure.
        if (proc) {
            proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, static_cast<DWORD>(NowMs()));
            return 0;
        }
    }
    if (!lpMsg->hwnd)
        return 0;
    auto w = FindLocal(lpMsg->hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A window procedure runs only on the thread that owns the window, so a message for another
    // thread's window is not dispatched here.
    if (w->tid != q->tid) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return 0;
    }
    q->receiving.push_back(nullptr);
    LRESULT r = CallWindowProcedure(w, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
    q->receiving.pop_back();
    return r;
}

// Sets a flag instead of posting a message. PeekCore makes the WM_QUIT from it; a second call
// before that only replaces the exit code.
WIN32_API void WINAPI PostQuitMessage(int nExitCode)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> guard(q->lock);
    q->quit = true;
    q->quitCode = nExitCode;
    NoteArrivalLocked(*q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

WIN32_API DWORD WINAPI GetQueueStatus(UINT flags)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> guard(q->lock);
    uint32_t current = 0;
    if (!q->posted.empty() || q->quit)
        current |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    for (auto& m : q->input)
        current |= InputBits(m.msg.message);
    if (!q->sent.empty() || !q->tasks.empty())
        current |= QS_SENDMESSAGE;
    if (!q->paint.empty())
        current |= QS_PAINT;
    if (NextTimerDue(*q) <= NowMs())
        current |= QS_TIMER;
    // The low word holds kinds that arrived since the last look and are still there, the high word
    // everything there now. A due timer always counts as changed, since no arrival is recorded for
    // it.
    uint32_t changed = (q->changeBits | (current & QS_TIMER)) & current & flags;
    // Only the kinds asked about are marked as seen.
    q->changeBits &= ~flags;
    return MAKELONG(changed, current & flags);
}

WIN32_API LONG WINAPI GetMessageTime(void)
{
    return static_cast<LONG>(CurrentQueue()->lastTime);
}

WIN32_API DWORD WINAPI GetMessagePos(void)
{
    POINT p = CurrentQueue()->lastPos;
    // The x coordinate goes in the low word and y in the high word: 100, 50 gives 0x00320064.
    return static_cast<DWORD>(MAKELONG(p.x, p.y));
}

WIN32_API UINT WINAPI RegisterWindowMessageA(LPCSTR lpString)
{
    if (!lpString || !*lpString || std::strlen(lpString) >= kAtomNameMax) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Table* t = Table::Current();
    UINT atom = t ? t->atom(lpString) : 0;
    if (!atom)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return atom;
}

// ---- timers ----

WIN32_API UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    uElapse = std::clamp<UINT>(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    std::shared_ptr<ThreadQueue> q;
    uint32_t h;
    if (!TimerQueue(hWnd, q, h))
        return 0;
    // Shared by all threads and counts down: the first windowless timer gets 32767, the next
    // 32766. After 1 it starts again at the top, and ids that this thread still uses are passed
    // over.
    static std::atomic<UINT_PTR> nextId{0x7FFF};
    std::lock_guard<std::mutex> guard(q->lock);
    uint64_t due = NowMs() + uElapse;
    UINT_PTR id = nIDEvent;
    auto existing = std::find_if(q->timers.begin(), q->timers.end(),
                                 [&](const Timer& t) { return t.hwnd == h && t.id == id; });
    // For a timer without a window, nIDEvent only serves to replace an existing one; a value not
    // in use is not adopted, so the caller must keep the returned id.
    if (!h && (id == 0 || existing == q->timers.end())) {
        // A timer without a window gets a new id unless it names one of this thread's timers.
        do {
            id = nextId.fetch_sub(1);
            if (id <= 1)
                nextId.store(0x7FFF);
        } while (id == 0 || std::any_of(q->timers.begin(), q->timers.end(),
                                        [&](const Timer& t) { return t.hwnd == 0 && t.id == id; }));
        existing = q->timers.end();
    }
    // Setting an existing timer again replaces its interval and procedure and restarts its period
    // from now.
    if (existing != q->timers.end()) {
        existing->interval = uElapse;
        existing->proc = lpTimerFunc;
        existing->due = due;
    } else {
        q->timers.push_back(Timer{h, id, uElapse, lpTimerFunc, due});
    }
    ++q->serial;  // a waiting GetMessage looks at its time-out again
    q->cv.notify_all();
    WakeGuiThread(q->tid);
    // Zero would mean failure, so a window timer with id 0 reports 1.
    return h ? (id ? id : 1) : id;
}

// No WM_TIMER can be left in the queue by this, because PeekCore makes those messages only when
// asked. One already retrieved can still be dispatched, but DispatchMessageA no longer finds its
// procedure.
WIN32_API BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    std::shared_ptr<ThreadQueue> q;
    uint32_t h;
    if (!TimerQueue(hWnd, q, h))
        return FALSE;
    std::lock_guard<std::mutex> guard(q->lock);
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == h && t.id == uIDEvent; });
    if (it == q->timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    q->timers.erase(it);
    return TRUE;
}
