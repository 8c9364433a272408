// The GUI thread's pumps: Qt's events are handled inside PeekMessage and the waits, other threads
// wake a waiting GetMessage, and a worker's message box is one real box on the GUI thread while
// that thread keeps running its timers.
#include "guitest.h"

#include <win32x/surface.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <atomic>
#include <thread>

using namespace guitest;
using namespace usertest;

namespace {

// The test bodies run on the GUI thread and block in a pump, while a window handler, a Qt timer or
// a second thread supplies what the pump must take in. Handlers capture the test's locals by
// reference, so the windows are destroyed before those locals go out of scope. Plain locals are
// enough for state touched on the GUI thread alone; results written by a worker are atomic and
// read after the pump or the join. Loops that wait for a condition have a time limit or a final
// check, so a missing event shows up as a failed expectation.
class Pumps : public GuiTest {};

TEST_F(Pumps, HandlerPumpingWithPeekMessageSeesQtInputArrive)
{
    Recorder r;
    HWND w = MakeWindow(r, "job", WS_POPUP | WS_VISIBLE);
    SetWindowPos(w, nullptr, 10, 10, 200, 150, SWP_NOZORDER);
    QWidget* form = winqt::FormWidget(w);
    ASSERT_TRUE(form);
    bool escDown = false, wheelDropped = false, closeDropped = false;
    int wheelsSeen = 0;
    // Wheels are counted ahead of the button test, so one that reaches the window procedure by any
    // route is noticed, even from inside the nested loop below.
    r.handler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_MOUSEWHEEL)
            ++wheelsSeen;
        if (msg != WM_LBUTTONDOWN)
            return std::nullopt;
        // The user's input comes while the job runs: only the job's own pump can take it in.
        QPoint at(20, 20);
        QCoreApplication::postEvent(form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::postEvent(form, new QWheelEvent(at, form->mapToGlobal(at), QPoint(), QPoint(0, 120),
                                                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
        QCoreApplication::postEvent(form, new QCloseEvent);
        DWORD start = GetTickCount();
        // Runs until all three inputs have been met or 10000 ms have passed. The unsigned
        // subtraction stays right when the tick count wraps.
        while (!(escDown && wheelDropped && closeDropped) && GetTickCount() - start < 10000) {
            MSG m;
            if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                continue;
            // Skipping the dispatch is what drops the message: the pump has removed it, so the
            // window must never see it and wheelsSeen stays 0.
            if (m.message == WM_MOUSEWHEEL) {
                wheelDropped = true;
                continue;
            }
            // The close may come out as a system command for this window or as WM_CLOSE; either is
            // swallowed, which is why the window must still exist afterwards.
            if ((m.message == WM_SYSCOMMAND && m.hwnd == h) || m.message == WM_CLOSE) {
                closeDropped = true;
                continue;
            }
            TranslateMessage(&m);
            DispatchMessageA(&m);
            // The high bit means the key is down now. It is sampled after a dispatch, and stays
            // set because no release has been sent yet.
            escDown = (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
        }
        return 0;
    };
    QTest::mouseClick(form, Qt::LeftButton, {}, QPoint(20, 20));
    // The button-up is recorded only once the button-down handler, with its whole inner loop, has
    // been left, so the flags are final here.
    ASSERT_TRUE(PumpGui([&] { return !r.of(WM_LBUTTONUP).empty(); }));
    EXPECT_TRUE(escDown);
    EXPECT_TRUE(wheelDropped);
    EXPECT_TRUE(closeDropped);
    EXPECT_EQ(wheelsSeen, 0);
    EXPECT_TRUE(IsWindow(w));
    // The test only pressed Escape; the release keeps the key from staying down in the key state.
    QTest::keyRelease(form, Qt::Key_Escape);
    PumpPending();
    DestroyWindow(w);
}

TEST_F(Pumps, GetMessageOnTheGuiThreadWakesForOtherThreadsAndForTimers)
{
    Recorder r;
    HWND w = MakeWindow(r, "waiter", WS_POPUP);
    std::thread poster([&] { PostMessageA(w, WM_USER + 7, 1, 2); });
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)(WM_USER + 7));
    poster.join();
    SetTimer(w, 3, 20, nullptr);
    ASSERT_TRUE(GetMessageA(&m, w, WM_TIMER, WM_TIMER));
    EXPECT_EQ(m.wParam, (WPARAM)3);
    KillTimer(w, 3);
    // A send from another thread is answered while the GUI thread waits.
    std::atomic<LRESULT> answer{0};
    r.handler = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER + 8)
            return 42;
        return std::nullopt;
    };
    // SendMessageA blocks until the window procedure has answered, so the second message is posted
    // only after the 42 is stored.
    std::thread sender([&] {
        answer = SendMessageA(w, WM_USER + 8, 0, 0);
        PostMessageA(w, WM_USER + 9, 0, 0);
    });
    // The filter admits WM_USER + 9 alone, yet the sent WM_USER + 8 must still be handled during
    // this wait; otherwise the sender never gets as far as posting.
    ASSERT_TRUE(GetMessageA(&m, nullptr, WM_USER + 9, WM_USER + 9));
    sender.join();
    EXPECT_EQ(answer.load(), 42);
    DestroyWindow(w);
}

TEST_F(Pumps, MsgWaitOnTheGuiThreadReturnsForObjectsAndForQtInput)
{
    // Manual reset: the event stays signalled after the first wait, and without the ResetEvent
    // below the later waits would return for it instead of for input or the time-out.
    HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread setter([&] { SetEvent(ev); });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 10000, QS_ALLINPUT), WAIT_OBJECT_0);
    setter.join();
    ResetEvent(ev);

    // A key the GUI library holds for a form is input the wait returns for.
    Recorder r;
    HWND w = MakeWindow(r, "keys", WS_POPUP | WS_VISIBLE);
    // Clears what creating and showing the window queued, so that the next wait answers to the
    // posted key.
    PumpPending();
    QCoreApplication::postEvent(winqt::FormWidget(w), new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier));
    // With one handle, index 0 is the event and WAIT_OBJECT_0 + 1 stands for input.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 10000, QS_KEY), WAIT_OBJECT_0 + 1);
    MSG m;
    // The key is taken off the queue and never translated, so no WM_CHAR follows to end the last
    // wait early.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(m.wParam, (WPARAM)VK_SPACE);
    // Nothing comes: the time-out.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 30, QS_KEY), (DWORD)WAIT_TIMEOUT);
    CloseHandle(ev);
    DestroyWindow(w);
}

TEST_F(Pumps, WorkersMessageBoxIsOneRealBoxWhileTheGuiThreadKeepsPainting)
{
    Recorder r;
    HWND owner = MakeWindow(r, "owner", WS_POPUP | WS_VISIBLE);
    SetWindowPos(owner, nullptr, 0, 0, 100, 20, SWP_NOZORDER);
    std::atomic<int> answer{0};
    int counter = 0, counterAtBox = -1, boxes = 0;
    bool ownerDisabled = false, painted = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool defaultIsNo = false;
    // The GUI thread runs the box's modal loop: what the test checks meanwhile runs in the
    // owner's timers, which that loop keeps dispatching.
    r.handler = [&](HWND h, UINT msg, WPARAM id, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_TIMER)
            return std::nullopt;
        // Timer 1 paints its running count into the owner's low colour byte, which lets timer 2
        // tell a fresh frame from a stale one.
        if (id == 1) {
            ++counter;
            FillSurface(h, RECT{0, 0, 100, 20}, static_cast<uint32_t>(counter & 0xFF));
            return 0;
        }
        QMessageBox* box = nullptr;
        int visible = 0;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(t); b && b->isVisible()) {
                box = b;
                ++visible;
            }
        if (!box)
            return 0;
        // The first tick that finds the box only records its state and the count; the click waits
        // for a later tick, so the box is up while painting goes on.
        if (counterAtBox < 0) {
            counterAtBox = counter;
            ownerDisabled = !IsWindowEnabled(owner);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
            return 0;
        }
        // At least three more paints must have happened and the latest must be on the surface:
        // with counterAtBox 5, the count must reach 8 and the pixel's low byte must equal it. The
        // mask matches the one used for painting, so a count of 256 compares as 0.
        painted = counter >= counterAtBox + 3 &&
                  (ScreenOf(owner).pixel(50, 10) & 0xFF) == static_cast<uint32_t>(counter & 0xFF);
        if (painted) {
            boxes = visible;
            // Yes is clicked although No is the default, so IDYES can only come from this click.
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        }
        return 0;
    };
    SetTimer(owner, 1, 10, nullptr);
    SetTimer(owner, 2, 30, nullptr);
    std::thread worker([&] {
        answer = MessageBoxA(owner, "Overwrite the clip?", "Capture", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    });
    // Zero means no answer yet, as the button identifiers are nonzero.
    ASSERT_TRUE(PumpGui([&] { return answer.load() != 0; }));
    worker.join();
    EXPECT_EQ(answer.load(), IDYES);
    EXPECT_TRUE(painted);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(title, QString("Capture"));
    EXPECT_EQ(text, QString("Overwrite the clip?"));
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_TRUE(defaultIsNo);
    EXPECT_TRUE(IsWindowEnabled(owner));
    KillTimer(owner, 1);
    KillTimer(owner, 2);
    DestroyWindow(owner);
}

TEST_F(Pumps, BoxOnTheGuiThreadAnswersEscapeWithCancel)
{
    // Queued before MessageBoxA blocks, so it fires from within the box's own event loop.
    QTimer::singleShot(0, [] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(t); b && b->isVisible())
                QTest::keyClick(b, Qt::Key_Escape);
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Stop the recording?", nullptr, MB_OKCANCEL), IDCANCEL);
}

}  // namespace
