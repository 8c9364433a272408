// The timecode entry dialogs on screen: spins with Shift and Ctrl, typed timecode and frame
// numbers, Enter moving through the fields, greyed controls and the step tables.
#include "TimecodeDialogs.h"
#include "TimecodeDlgRes.h"

#include "board_stub.h"
#include "guitest.h"
#include "usertest.h"

#include <win32test/keyboard.h>
#include <win32x/input.h>
#include <winqt/winqt.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Runs the real dialogs modally and drives them with synthetic mouse and key input. A test fills a
// dialog's members, queues condition-and-action steps in a Script, starts it and then calls
// DoModal, which returns once a step has closed the dialog. Conditions watch the dialog's members,
// the focus or the mouse capture, so an action runs only after the previous input has taken
// effect. Steps hold references to the test's locals, and results are read both from the controls'
// text and from the dialog's members.
class CDialogTestApp : public CWinApp { };
// MFC code expects one global CWinApp object, constructed before any dialog is created.
CDialogTestApp theApp;

using guitest::Script;

std::string ItemText(HWND dialog, int id)
{
    // Zero-filled, so a control without text gives an empty string; text beyond 63 characters
    // would be cut.
    char text[64] = {};
    ::GetWindowTextA(::GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

// Input is sent to the dialog's form widget and not to the control, so a point in the control's
// client area has to be converted to the form's coordinates first.
QPoint InForm(HWND form, HWND w, POINT p)
{
    ::MapWindowPoints(w, form, &p, 1);
    return QPoint(p.x, p.y);
}

class TimecodeDialogTest : public usertest::UserTest {
protected:
    void SetUp() override
    {
        // Qt keeps using argc and argv for as long as the application object lives, so they are
        // static and outlast this call.
        static int argc = 1;
        static char name[] = "editor_dialog_tests";
        static char* argv[] = {name, nullptr};
        // Has to come before the application starts, as the platform plugin is chosen then. A
        // value already in the environment wins.
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        winqt::Start(argc, argv);
        UserTest::SetUp();
        // Shift and Ctrl state is global to the process; a key left down by an earlier test would
        // change the step of the next spin click.
        win32::detail::ResetKeyboardState();
        win32test::ResetKeyboard();
        root.appendMachineIni("[System]\nLanguage=1033\n");
    }
    void TearDown() override
    {
        win32test::ResetKeyboard();
        QApplication::processEvents();
        // processEvents does not by itself deliver deferred deletes, so widgets released with
        // deleteLater are flushed here, before the next test.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A click on the upper or lower half of a spin, with the keys given held.
    void clickSpin(HWND dialog, int id, bool up, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        HWND spin = ::GetDlgItem(dialog, id);
        RECT r{};
        ::GetClientRect(spin, &r);
        // The modifiers are given twice, as key state here and in the Qt event below. The key
        // state stays as set after the click, so a step that goes on to type releases Ctrl itself.
        win32test::SetKeyDown(VK_SHIFT, (mods & Qt::ShiftModifier) != 0);
        win32test::SetKeyDown(VK_CONTROL, (mods & Qt::ControlModifier) != 0);
        QTest::mouseClick(winqt::FormWidget(dialog), Qt::LeftButton, mods,
                          InForm(dialog, spin, POINT{r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4}));
    }
    // Text typed into a field, then Enter.
    static void typeAndEnter(HWND dialog, int id, const char* text)
    {
        // Focus goes to the field first because the keys are sent to the form and land in whatever
        // control has the focus. The old text is cleared so that the typed text replaces it.
        HWND edit = ::GetDlgItem(dialog, id);
        ::SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
        ::SetWindowTextA(edit, "");
        QTest::keyClicks(winqt::FormWidget(dialog), text);
        QTest::keyClick(winqt::FormWidget(dialog), Qt::Key_Return);
    }
    // Tells a step that Enter has been handled and the focus has moved on.
    static int focusId() { return ::GetDlgCtrlID(::GetFocus()); }
};

// PAL: Shift steps a second, Shift wins over Ctrl, Ctrl alone a minute; a typed out point
// before the in point pulls it along; a duration beyond the source ends the clip on the
// source's last frame; Enter walks in -> out -> duration -> begin -> OK, then closes.
TEST_F(TimecodeDialogTest, TrimmingStepsTypedValuesAndEnterThroughTheFields)
{
    enginetest::SetBoardAdjustments(1, 0);
    CTrimDialog dlg;
    // Consistent at the start: 59 - 10 + 1 = 50 frames.
    dlg.m_nIn = 10, dlg.m_nOut = 59, dlg.m_nDuration = 50, dlg.m_nSourceLength = 100, dlg.m_nBegin = 200;
    dlg.m_bBeginEditable = TRUE;
    HWND d = nullptr;
    Script s;
    std::string shownIn, shownBegin;
    s.then([&] { return ::FindWindowA(nullptr, "Trimming") != nullptr; }, [&] {
        d = ::FindWindowA(nullptr, "Trimming");
        shownIn = ItemText(d, IDC_TC_IN) + " " + ItemText(d, IDC_TC_IN_FRAME);
        shownBegin = ItemText(d, IDC_TC_BEGIN_FRAME);
        clickSpin(d, IDC_TC_IN_SPIN, true, Qt::ShiftModifier);
    });
    // The value can change while the button is still down, so the step also waits for the spin to
    // give up the mouse capture before it clicks elsewhere.
    s.then([&] { return dlg.m_nIn != 10 && !::GetCapture(); }, [&] {
        EXPECT_EQ(dlg.m_nIn, 35);
        // One second up moves in from 10 to 35 and out stays at 59: 59 - 35 + 1 = 25 frames, one
        // PAL second.
        EXPECT_EQ(dlg.m_nDuration, 25);
        EXPECT_EQ(ItemText(d, IDC_TC_DURATION), "00:00:01:00");
        clickSpin(d, IDC_TC_OUT_FRAME_SPIN, true, Qt::ShiftModifier | Qt::ControlModifier);
    });
    s.then([&] { return dlg.m_nOut != 59 && !::GetCapture(); }, [&] {
        EXPECT_EQ(dlg.m_nOut, 84) << "Shift wins";
        clickSpin(d, IDC_TC_BEGIN_SPIN, true, Qt::ControlModifier);
    });
    s.then([&] { return dlg.m_nBegin != 200 && !::GetCapture(); }, [&] {
        win32test::SetKeyDown(VK_CONTROL, false);
        // A minute is 60 * 25 = 1500 frames, so 200 becomes 1700, which is 68 seconds.
        EXPECT_EQ(dlg.m_nBegin, 1700);
        EXPECT_EQ(ItemText(d, IDC_TC_BEGIN), "00:01:08:00");
        typeAndEnter(d, IDC_TC_IN, "00:00:00:20");
    });
    s.then([&] { return focusId() == IDC_TC_OUT; }, [&] {
        EXPECT_EQ(dlg.m_nIn, 20);
        typeAndEnter(d, IDC_TC_OUT, "00:00:00:05");
    });
    s.then([&] { return focusId() == IDC_TC_DURATION; }, [&] {
        EXPECT_EQ(dlg.m_nOut, 5);
        EXPECT_EQ(dlg.m_nIn, 5) << "an out point before the in point pulls it along";
        EXPECT_EQ(dlg.m_nDuration, 1);
        typeAndEnter(d, IDC_TC_DURATION_FRAME, "1000");
    });
    // Enter stays in its column: from the duration's frame field it goes to begin's frame field,
    // while the timecode fields above led to one another.
    s.then([&] { return focusId() == IDC_TC_BEGIN_FRAME; }, [&] {
        EXPECT_EQ(dlg.m_nDuration, 100);
        EXPECT_EQ(dlg.m_nIn, 0);
        EXPECT_EQ(dlg.m_nOut, 99);
        EXPECT_EQ(ItemText(d, IDC_TC_DURATION_FRAME), "00000100");
        typeAndEnter(d, IDC_TC_BEGIN_FRAME, "0");
    });
    s.then([&] { return focusId() == IDOK; }, [&] {
        EXPECT_EQ(dlg.m_nBegin, 0);
        QTest::keyClick(winqt::FormWidget(d), Qt::Key_Return);
    });
    s.start();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Expectations inside a step count only if it ran; this catches a dialog that closed before
    // the script was through.
    EXPECT_EQ(s.done(), s.size());
    EXPECT_EQ(shownIn, "00:00:00:10 00000010");
    EXPECT_EQ(shownBegin, "00000200");
}

// A still: in and out greyed, begin greyed when it cannot move; Enter after the duration goes
// to OK. Its step table is the PAL one.
TEST_F(TimecodeDialogTest, AStillTrimsOnlyItsDurationAndTheTablesHoldPalSeconds)
{
    enginetest::SetBoardAdjustments(1, 0);
    CTrimDialog dlg;
    dlg.m_nDuration = 50, dlg.m_nSourceLength = 1000;
    dlg.m_bStill = TRUE;
    Script s;
    s.then([&] { return ::FindWindowA(nullptr, "Trimming") != nullptr; }, [&] {
        HWND d = ::FindWindowA(nullptr, "Trimming");
        for (int id : {IDC_TC_IN, IDC_TC_IN_SPIN, IDC_TC_OUT_FRAME, IDC_TC_OUT_FRAME_SPIN, IDC_TC_BEGIN,
                       IDC_TC_BEGIN_FRAME_SPIN})
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(d, id))) << id;
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(d, IDC_TC_DURATION)));
        // Each entry pairs the seconds a spin button has been held with the step used from then
        // on: 25 frames after 3 seconds, 1500 after 9.
        UDACCEL accel[4] = {};
        ::SendMessageA(::GetDlgItem(d, IDC_TC_DURATION_SPIN), UDM_GETACCEL, 4, reinterpret_cast<LPARAM>(accel));
        EXPECT_EQ(accel[1].nSec, 3u);
        EXPECT_EQ(accel[1].nInc, 25u);
        EXPECT_EQ(accel[2].nInc, 250u);
        EXPECT_EQ(accel[3].nSec, 9u);
        EXPECT_EQ(accel[3].nInc, 1500u);
        // Without separators the timecode field takes the text as a frame count, so this is 75
        // frames and not a timecode.
        typeAndEnter(d, IDC_TC_DURATION, "75");
    });
    s.then([&] { return focusId() == IDOK; }, [&] {
        ::PostMessageA(::FindWindowA(nullptr, "Trimming"), WM_COMMAND, IDCANCEL, 0);
    });
    s.start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(s.done(), s.size());
    // Entries go straight into the members and Cancel does not restore them, so a caller has to go
    // by DoModal's result.
    EXPECT_EQ(dlg.m_nDuration, 75);
    EXPECT_EQ(dlg.m_nIn, 0);
    EXPECT_EQ(dlg.m_nOut, 0);
}

// NTSC drop-frame: ';' before the frames, a minute is 1800 frames; a typed frame beyond the
// timeline is held at its last frame. Duration: "0" is one frame.
TEST_F(TimecodeDialogTest, JumpHoldsTheLastFrameAndDurationAtLeastOne)
{
    enginetest::SetBoardAdjustments(0, 1);
    CJumpDialog jump;
    jump.m_nFrame = 1800;
    jump.m_nMaxFrame = 5000;
    EXPECT_EQ(CJumpDialog::s_Accel[1].nInc, 30u) << "NTSC keeps its own steps";
    Script s;
    std::string shown;
    s.then([&] { return ::FindWindowA(nullptr, "Jump") != nullptr; }, [&] {
        HWND d = ::FindWindowA(nullptr, "Jump");
        shown = ItemText(d, IDC_TC_IN);
        clickSpin(d, IDC_TC_IN_SPIN, false, Qt::ControlModifier);
    });
    s.then([&] { return jump.m_nFrame != 1800 && !::GetCapture(); }, [&] {
        win32test::SetKeyDown(VK_CONTROL, false);
        // The Ctrl step is a flat 60 * 30 = 1800 frames, even with drop-frame labels.
        EXPECT_EQ(jump.m_nFrame, 0u) << "a minute back from 1800";
        typeAndEnter(::FindWindowA(nullptr, "Jump"), IDC_TC_IN_FRAME, "99999");
    });
    s.then([&] { return focusId() == IDOK; }, [&] {
        QTest::keyClick(winqt::FormWidget(::FindWindowA(nullptr, "Jump")), Qt::Key_Return);
    });
    s.start();
    EXPECT_EQ(jump.DoModal(), IDOK);
    EXPECT_EQ(s.done(), s.size());
    // Drop-frame skips the labels ;00 and ;01 at this minute, so frame 1800 is shown as ;02.
    EXPECT_EQ(shown, "00:01:00;02");
    EXPECT_EQ(jump.m_nFrame, 5000u);

    CDurationDlg duration;
    duration.m_nDuration = 30;
    Script t;
    t.then([&] { return ::FindWindowA(nullptr, "Duration") != nullptr; }, [&] {
        HWND d = ::FindWindowA(nullptr, "Duration");
        // No Enter here: the text is set directly and the focus moved to OK, so leaving the field
        // must be enough to apply it.
        HWND edit = ::GetDlgItem(d, IDC_TC_LENGTH);
        ::SendMessageA(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
        ::SetWindowTextA(edit, "0");
        ::SendMessageA(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(d, IDOK)), TRUE);
    });
    t.then([&] { return duration.m_nDuration != 30; }, [&] {
        EXPECT_EQ(ItemText(::FindWindowA(nullptr, "Duration"), IDC_TC_LENGTH), "00:00:00;01");
        QTest::keyClick(winqt::FormWidget(::FindWindowA(nullptr, "Duration")), Qt::Key_Return);
    });
    t.start();
    EXPECT_EQ(duration.DoModal(), IDOK);
    EXPECT_EQ(t.done(), t.size());
    EXPECT_EQ(duration.m_nDuration, 1);
}

}  // namespace
