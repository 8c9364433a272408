// The set-up dialogs of the soft wipes and soft slides as the editor opens them, through the
// plug-in's set-up command and through the effect manager: widths typed, arrows pressed and
// clicked at the ends of the range, OK and Cancel, and what each writes into the settings
// record. Runs offscreen, and on an X display when QT_QPA_PLATFORM says xcb.
#include "plugin.h"
#include "resource.h"

#include "usertest.h"

#include <winqt/winqt.h>

#include <windows.h>
#include <commctrl.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace sfxtest {
namespace {

constexpr const char* kWipeCaption = "ソフトワイプ設定";
constexpr const char* kSlideCaption = "ソフトスライド設定";

std::string TextOf(HWND hwnd)
{
    char text[512] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// Nothing is waiting in the thread's queue: what an earlier step's input caused has been handled.
bool QueueSettled()
{
    return HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE)) == 0;
}

// A user at a set-up dialog. Each step runs from a timer of the dialog's modal loop once the
// dialog is up and the queue has settled, and answers false to be asked again, true when done.
using Step = std::function<bool(HWND dialog)>;

class SetupUser {
public:
    SetupUser& then(Step step)
    {
        steps_.push_back(std::move(step));
        return *this;
    }

    // Runs the steps against the dialog of the caption while show() has it up; show's answer.
    int run(const char* caption, const std::function<int()>& show)
    {
        QTimer timer;
        DWORD stepSince = GetTickCount();
        bool inStep = false;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (inStep)
                return;
            // Events of the window system that wait in Qt (activation, focus) become messages
            // first, so that none of them comes between the steps' input.
            inStep = true;
            QCoreApplication::processEvents();
            inStep = false;
            HWND dialog = FindWindowA(nullptr, caption);
            if (!dialog || !IsWindowVisible(dialog) || !QueueSettled() || next_ >= steps_.size())
                return;
            if (GetTickCount() - stepSince > 10000) {
                ADD_FAILURE() << "step " << next_ << " did not come to pass; focus on "
                              << GetDlgCtrlID(GetFocus()) << ", edit shows \""
                              << TextOf(GetDlgItem(dialog, IDC_BORDER_WIDTH)) << "\"";
                next_ = steps_.size();
                EndDialog(dialog, -2);
                return;
            }
            if (steps_[next_](dialog)) {
                ++next_;
                stepSince = GetTickCount();
            }
        });
        timer.start(5);
        const int answer = show();
        timer.stop();
        EXPECT_EQ(next_, steps_.size()) << "the dialog went before the user was done";
        return answer;
    }

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
};

QWidget* FormOf(HWND dialog)
{
    QWidget* form = winqt::FormWidget(dialog);
    EXPECT_TRUE(form);
    return form;
}

HWND Item(HWND dialog, int id)
{
    return GetDlgItem(dialog, id);
}

// The form's point of a control's client point.
QPoint At(HWND dialog, int id, int x, int y)
{
    POINT pt{x, y};
    MapWindowPoints(Item(dialog, id), dialog, &pt, 1);
    return QPoint(pt.x, pt.y);
}

Step FocusOn(int id)
{
    return [id](HWND dialog) { return GetFocus() == Item(dialog, id); };
}

// Types into the width edit, emptied first, once it has the focus in the active dialog.
Step Type(const QString& text)
{
    return [text](HWND dialog) {
        HWND edit = Item(dialog, IDC_BORDER_WIDTH);
        if (GetFocus() != edit || GetActiveWindow() != dialog)
            return false;
        QWidget* form = FormOf(dialog);
        SetWindowTextA(edit, "");
        QTest::keyClicks(form, text);
        return true;
    };
}

Step Key(Qt::Key key)
{
    return [key](HWND dialog) {
        QTest::keyClick(FormOf(dialog), key);
        return true;
    };
}

Step Click(int id)
{
    return [id](HWND dialog) {
        RECT r;
        GetClientRect(Item(dialog, id), &r);
        QTest::mouseClick(FormOf(dialog), Qt::LeftButton, {}, At(dialog, id, r.right / 2, r.bottom / 2));
        return true;
    };
}

// A click on the up-down's upper (up) or lower (down) arrow.
Step ClickArrow(bool up)
{
    return [up](HWND dialog) {
        RECT r;
        GetClientRect(Item(dialog, IDC_BORDER_SPIN), &r);
        const int y = up ? r.bottom / 4 : r.bottom * 3 / 4;
        QTest::mouseClick(FormOf(dialog), Qt::LeftButton, {}, At(dialog, IDC_BORDER_SPIN, r.right / 2, y));
        return true;
    };
}

// Waits for the edit to show a text; with left, also for the focus to have gone from it.
Step EditShows(std::string text, bool left = false)
{
    return [text, left](HWND dialog) {
        HWND edit = Item(dialog, IDC_BORDER_WIDTH);
        return (!left || GetFocus() != edit) && TextOf(edit) == text;
    };
}

Step Do(std::function<void(HWND)> act)
{
    return [act](HWND dialog) {
        act(dialog);
        return true;
    };
}

class EffectSetupDialogs : public usertest::UserTest {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "sfx_setup_tests";
        static char* argv[] = {name, nullptr};
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        winqt::Start(argc, argv);
        UserTest::SetUp();
        owner = usertest::MakeWindow(rec, "editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        ASSERT_TRUE(owner);
        module = LoadLibraryA("sfxmotor.dll");
        ASSERT_NE(module, nullptr);
        effects = reinterpret_cast<EFFECTSPROC>(GetProcAddress(module, "Effects"));
        ASSERT_NE(effects, nullptr);
        block.size = sizeof block;
        block.ownerWindow = uint32_t(reinterpret_cast<uintptr_t>(owner));
        block.inSettings = &inWipe;
        block.outSettings = &outWipe;
        block.setupSide = FX_SETUP_IN;
    }
    void TearDown() override
    {
        if (module)
            FreeLibrary(module);
        DestroyWindow(owner);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The editor's set-up of an effect through the plug-in's command.
    int Setup(SetupUser& user, int index)
    {
        const char* caption = index >= kSlideLeft ? kSlideCaption : kWipeCaption;
        return user.run(caption, [&] { return effects(index)(kFxSetup, &block); });
    }
    void UseSlides()
    {
        block.inSettings = &inSlide;
        block.outSettings = &outSlide;
    }

    usertest::Recorder rec;
    HWND owner = nullptr;
    HMODULE module = nullptr;
    EFFECTSPROC effects = nullptr;
    EffectBlock block{};
    SoftWipeSettings inWipe{8, 48}, outWipe{8, 20};
    SoftSlideSettings inSlide{12, 48, 0}, outSlide{12, 20, 0};
};

TEST_F(EffectSetupDialogs, ShowsTheTemplateOverADisabledOwnerWithTheRecordsWidth)
{
    struct Look {
        std::string caption, frame, edit, ok, cancel, box;
        bool ownerDisabled = false;
        LRESULT range = 0;
        HWND buddy = nullptr, edit_ = nullptr;
        UINT checked = 99;
    };
    auto looker = [this](Look& look) {
        return Do([this, &look](HWND dialog) {
            look.caption = TextOf(dialog);
            look.edit = TextOf(Item(dialog, IDC_BORDER_WIDTH));
            look.ok = TextOf(Item(dialog, IDOK));
            look.cancel = TextOf(Item(dialog, IDCANCEL));
            if (HWND box = Item(dialog, IDC_BORDER_INSIDE)) {
                look.box = TextOf(box);
                look.checked = IsDlgButtonChecked(dialog, IDC_BORDER_INSIDE);
            }
            // The frame around the width: a group box.
            if (HWND frame = FindWindowExA(dialog, nullptr, "Button", nullptr);
                frame && (GetWindowLongA(frame, GWL_STYLE) & 0xF) == BS_GROUPBOX)
                look.frame = TextOf(frame);
            look.ownerDisabled = !IsWindowEnabled(owner);
            look.range = SendDlgItemMessageA(dialog, IDC_BORDER_SPIN, UDM_GETRANGE, 0, 0);
            look.buddy = reinterpret_cast<HWND>(SendDlgItemMessageA(dialog, IDC_BORDER_SPIN, UDM_GETBUDDY, 0, 0));
            look.edit_ = Item(dialog, IDC_BORDER_WIDTH);
        });
    };

    Look wipe;
    SetupUser atWipe;
    atWipe.then(FocusOn(IDC_BORDER_WIDTH)).then(looker(wipe)).then(Key(Qt::Key_Escape));
    EXPECT_EQ(Setup(atWipe, kWipeUp), 0);
    EXPECT_EQ(wipe.caption, kWipeCaption);
    EXPECT_EQ(wipe.frame, "ボーダー幅(&w)");
    EXPECT_EQ(wipe.edit, "48");
    EXPECT_EQ(wipe.ok, "OK");
    EXPECT_EQ(wipe.cancel, "ｷｬﾝｾﾙ");
    EXPECT_EQ(wipe.box, "");  // a wipe has no check box
    EXPECT_TRUE(wipe.ownerDisabled);
    EXPECT_EQ(wipe.range, MAKELONG(256, 1));
    EXPECT_EQ(wipe.buddy, wipe.edit_);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(FindWindowA(nullptr, kWipeCaption));

    UseSlides();
    outSlide = {12, 131, 1};
    block.setupSide = FX_SETUP_OUT;
    Look slide;
    SetupUser atSlide;
    atSlide.then(FocusOn(IDC_BORDER_WIDTH)).then(looker(slide)).then(Key(Qt::Key_Escape));
    EXPECT_EQ(Setup(atSlide, kSlideDown), 0);
    EXPECT_EQ(slide.caption, kSlideCaption);
    EXPECT_EQ(slide.frame, "ボーダー幅(&w)");
    EXPECT_EQ(slide.edit, "131");
    EXPECT_EQ(slide.box, "ボーダーを内側に付ける(&I)");
    EXPECT_EQ(slide.checked, UINT(BST_CHECKED));
    EXPECT_EQ(slide.range, MAKELONG(256, 1));
}

TEST_F(EffectSetupDialogs, TypedWidthIsReadWhenTheEditLosesTheFocusAndHeldToTheRange)
{
    struct Case {
        const char* typed;
        const char* shown;  // once the focus has left the edit
        int32_t width;      // written by OK
    };
    // The edit's text is read as a decimal number; its low 16 bits go to the up-down, which holds
    // them within 1..256.
    const Case cases[] = {
        {"100", "100", 100}, {"256", "256", 256}, {"1", "1", 1},      {"0", "1", 1},
        {"300", "256", 256}, {"65531", "1", 1},   {"65636", "100", 100}, {"-5", "1", 1},
        {"12ab", "12", 12},  {"abc", "1", 1},     {"", "1", 1},       {"4294967396", "100", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        inWipe = {8, 48};
        outWipe = {8, 20};
        SetupUser user;
        user.then(Type(c.typed))
            .then(EditShows(c.typed))
            .then(Key(Qt::Key_Tab))
            .then(EditShows(c.shown, true))
            .then(Key(Qt::Key_Return));
        EXPECT_EQ(Setup(user, kWipeLeft), 1);
        EXPECT_EQ(inWipe.size, 8u);
        EXPECT_EQ(inWipe.borderWidth, c.width);
        EXPECT_EQ(outWipe.borderWidth, 20);  // the other side's record stays
    }
}

TEST_F(EffectSetupDialogs, OnlyTheFirst255CharactersOfTheLineCount)
{
    struct Case {
        std::string text;
        const char* shown;
    };
    const Case cases[] = {
        {std::string(254, '0') + "7", "7"},   // 255 characters: all read
        {std::string(255, '0') + "7", "1"},   // the 256th is not: 0, held to 1
        {"  9", "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        SetupUser user;
        user.then(FocusOn(IDC_BORDER_WIDTH))
            .then(Do([&](HWND dialog) { SetWindowTextA(Item(dialog, IDC_BORDER_WIDTH), c.text.c_str()); }))
            .then(Key(Qt::Key_Tab))
            .then(EditShows(c.shown, true))
            .then(Click(IDOK));
        EXPECT_EQ(Setup(user, kWipeDown), 1);
        EXPECT_EQ(inWipe.borderWidth, std::atoi(c.shown));
    }
}

TEST_F(EffectSetupDialogs, OpeningHoldsTheRecordsWidthToTheRange)
{
    // The low 16 bits of the record's width start the up-down; OK writes what it shows.
    struct Case {
        int32_t width;
        const char* shown;
    };
    const Case cases[] = {{48, "48"}, {300, "256"}, {65531, "1"}, {0, "1"}, {65536 + 20, "20"}, {-1, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        inWipe = {8, c.width};
        SetupUser user;
        user.then(FocusOn(IDC_BORDER_WIDTH)).then(EditShows(c.shown)).then(Key(Qt::Key_Return));
        EXPECT_EQ(Setup(user, kWipeRight), 1);
        EXPECT_EQ(inWipe.borderWidth, std::atoi(c.shown));
    }
}

TEST_F(EffectSetupDialogs, ArrowsStopAtTheEndsOfTheRange)
{
    // Up at 255: 256, then the key and the mouse leave it there.
    inWipe = {8, 255};
    SetupUser top;
    top.then(FocusOn(IDC_BORDER_WIDTH))
        .then(Key(Qt::Key_Up))
        .then(EditShows("256"))
        .then(Key(Qt::Key_Up))
        .then(ClickArrow(true))
        .then(EditShows("256"))
        .then(Key(Qt::Key_Return));
    EXPECT_EQ(Setup(top, kWipeLeft), 1);
    EXPECT_EQ(inWipe.borderWidth, 256);

    // Down at 2: 1, then neither the key nor the mouse goes below.
    UseSlides();
    inSlide = {12, 2, 0};
    SetupUser bottom;
    bottom.then(FocusOn(IDC_BORDER_WIDTH))
        .then(ClickArrow(false))
        .then(EditShows("1"))
        .then(Key(Qt::Key_Down))
        .then(ClickArrow(false))
        .then(EditShows("1"))
        .then(Click(IDOK));
    EXPECT_EQ(Setup(bottom, kSlideLeft), 1);
    EXPECT_EQ(inSlide.borderWidth, 1);

    // The arrows step from a typed width that the edit still holds.
    inSlide = {12, 48, 0};
    SetupUser typed;
    typed.then(Type("9")).then(Key(Qt::Key_Up)).then(EditShows("10")).then(Click(IDOK));
    EXPECT_EQ(Setup(typed, kSlideUp), 1);
    EXPECT_EQ(inSlide.borderWidth, 10);
}

TEST_F(EffectSetupDialogs, CancelWritesNothing)
{
    SetupUser byButton;
    byButton.then(Type("100")).then(Click(IDCANCEL));
    EXPECT_EQ(Setup(byButton, kWipeLeft), 0);
    EXPECT_EQ(inWipe.borderWidth, 48);

    UseSlides();
    block.setupSide = FX_SETUP_OUT;
    SetupUser byKey;
    byKey.then(Type("7")).then(Click(IDC_BORDER_INSIDE)).then(Key(Qt::Key_Escape));
    EXPECT_EQ(Setup(byKey, kSlideRight), 0);
    EXPECT_EQ(outSlide.borderWidth, 20);
    EXPECT_EQ(outSlide.flags, 0u);
}

TEST_F(EffectSetupDialogs, OkWithTheUpDownAtZero)
{
    // An up-down whose range the program widened to 0: the wipe ends with 0 and writes nothing,
    // the slide keeps the width and writes its flags.
    auto toZero = Do([](HWND dialog) {
        SendDlgItemMessageA(dialog, IDC_BORDER_SPIN, UDM_SETRANGE, 0, MAKELONG(256, 0));
        SendDlgItemMessageA(dialog, IDC_BORDER_SPIN, UDM_SETPOS, 0, MAKELONG(0, 0));
    });
    SetupUser wipe;
    wipe.then(FocusOn(IDC_BORDER_WIDTH)).then(toZero).then(Click(IDOK));
    EXPECT_EQ(Setup(wipe, kWipeUp), 0);
    EXPECT_EQ(inWipe.size, 8u);
    EXPECT_EQ(inWipe.borderWidth, 48);

    UseSlides();
    SetupUser slide;
    slide.then(FocusOn(IDC_BORDER_WIDTH)).then(toZero).then(Click(IDC_BORDER_INSIDE)).then(Click(IDOK));
    EXPECT_EQ(Setup(slide, kSlideUp), 1);
    EXPECT_EQ(inSlide.borderWidth, 48);
    EXPECT_EQ(inSlide.flags, 1u);
}

TEST_F(EffectSetupDialogs, SlideWritesTheWholeFlagsWordAsTheBoxShowsIt)
{
    // Through the effect manager, as the editor sets up a title's out part.
    struct Case {
        uint32_t flags;
        bool toggle;
        uint32_t written;
    };
    const Case cases[] = {
        {0, false, 0}, {0, true, 1}, {1, false, 1}, {1, true, 0},
        {6, false, 0}, {6, true, 1}, {0xFFFFFFFFu, false, 1}, {0xFFFFFFFEu, true, 1},
    };
    UseSlides();
    block.inName = "SoftWipe Left";
    block.inSettings = &inWipe;
    block.outName = "SoftSlide Down";
    block.setupSide = FX_SETUP_OUT;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << (c.toggle ? " toggled" : ""));
        outSlide = {12, 20, c.flags};
        UINT shown = 99;
        SetupUser user;
        user.then(FocusOn(IDC_BORDER_WIDTH))
            .then(Do([&](HWND dialog) { shown = IsDlgButtonChecked(dialog, IDC_BORDER_INSIDE); }))
            .then(Type("64"));
        if (c.toggle)
            user.then(Click(IDC_BORDER_INSIDE));
        user.then(Click(IDOK));
        EXPECT_TRUE(user.run(kSlideCaption, [&] { return EffSetup(&block); }));
        EXPECT_EQ(shown, UINT((c.flags & 1) ? BST_CHECKED : BST_UNCHECKED));
        EXPECT_EQ(outSlide.size, 12u);
        EXPECT_EQ(outSlide.borderWidth, 64);
        EXPECT_EQ(outSlide.flags, c.written);
        EXPECT_EQ(inWipe.borderWidth, 48);
    }

    // The in side edits the in part's wipe; Cancel answers FALSE.
    block.setupSide = FX_SETUP_IN;
    SetupUser in;
    in.then(Type("33")).then(Key(Qt::Key_Return));
    EXPECT_TRUE(in.run(kWipeCaption, [&] { return EffSetup(&block); }));
    EXPECT_EQ(inWipe.borderWidth, 33);
    SetupUser cancel;
    cancel.then(Type("34")).then(Click(IDCANCEL));
    EXPECT_FALSE(cancel.run(kWipeCaption, [&] { return EffSetup(&block); }));
    EXPECT_EQ(inWipe.borderWidth, 33);
}

}  // namespace
}  // namespace sfxtest
