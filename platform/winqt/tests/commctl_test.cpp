// The common controls and dialogs on screen: Qt's file dialog driven like a user (a name typed,
// Enter) with the layer's prompt before replacing a file, the colour dialog's custom colours, the
// rich edit's text widget over its window, and the parts drawn with the style. Runs offscreen,
// and on an X display when QT_QPA_PLATFORM says xcb.
#include "guitest.h"

#include <commctrl.h>
#include <commdlg.h>
#include <richedit.h>
#include <win32test/msgbox.h>
#include <win32x/commctl.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QColorDialog>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>

#include <sys/stat.h>

using namespace usertest;

namespace {

class CommonControlsOnScreen : public UserTest {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "winqt_commctl_tests";
        static char* argv[] = {name, nullptr};
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        winqt::Start(argc, argv);
        UserTest::SetUp();
        owner = MakeWindow(rec, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        ASSERT_TRUE(owner);
    }
    void TearDown() override
    {
        DestroyWindow(owner);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Calls act once for each new visible dialog of type T that comes up while the timer runs.
    template <class T>
    void Drive(QTimer& timer, std::function<void(T*)> act)
    {
        auto seen = std::make_shared<std::set<T*>>();
        QObject::connect(&timer, &QTimer::timeout, [seen, act] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<T*>(w);
                if (d && d->isVisible() && !seen->count(d)) {
                    seen->insert(d);
                    act(d);
                    return;
                }
            }
        });
        timer.start(20);
    }

    Recorder rec;
    HWND owner = nullptr;
};

TEST_F(CommonControlsOnScreen, FileDialogAsksBeforeReplacingAnExistingFile)
{
    mkdir((root.driveC() + "/Work").c_str(), 0755);
    std::ofstream(root.driveC() + "/Work/taken.avi") << "x";
    win32test::ScriptedMessageBoxes boxes;
    boxes.answer(IDNO);

    QStringList names{"taken", "fresh"};
    QString folder, title, filter;
    // Each dialog: its folder, title and filter noted, its name typed (again while the edit does
    // not show it: the completion list may put its own there), then Enter until it goes.
    QTimer timer;
    QPointer<QFileDialog> typedIn;
    size_t boxesSeen = 0;
    QString name;
    // Enter once for each name typed: a second one while the first's replace prompt is on its way
    // would accept the same name again.
    bool entered = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d || !d->isVisible())
                continue;
            auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(edit);
            // A new dialog, or the same one shown again after the replace prompt: the next name.
            if ((typedIn != d || boxes.boxes().size() > boxesSeen) && !names.isEmpty()) {
                if (typedIn != d) {
                    folder = d->directory().absolutePath();
                    title = d->windowTitle();
                    filter = d->selectedNameFilter();
                }
                typedIn = d;
                boxesSeen = boxes.boxes().size();
                name = names.takeFirst();
                entered = false;
            }
            // The completion list that typing opened goes first, as a user would close it.
            if (edit->completer() && edit->completer()->popup()->isVisible()) {
                QTest::keyClick(edit->completer()->popup(), Qt::Key_Escape);
                entered = false;
                return;
            }
            if (edit->text() != name) {
                // Into the field, all of its text selected, the name typed over it.
                d->activateWindow();
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(edit, name);
                entered = false;
                return;
            }
            if (!entered) {
                entered = true;
                QTest::keyClick(edit, Qt::Key_Return);
            }
            return;
        }
    });
    timer.start(50);

    char file[MAX_PATH] = "clip0001.avi";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = "AVI File (*.avi)\0*.avi\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = "C:\\Work";
    ofn.lpstrTitle = "タイムラインをＡＶＩファイルに保存";
    ofn.lpstrDefExt = "avi";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_LONGNAMES;
    ASSERT_TRUE(GetSaveFileName(&ofn));
    timer.stop();

    EXPECT_STREQ(file, "C:\\Work\\fresh.avi");
    EXPECT_TRUE(names.isEmpty());  // the dialog came twice
    auto asked = boxes.boxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find("taken.avi already exists"), std::string::npos);
    EXPECT_EQ(folder, QString::fromStdString(root.driveC() + "/Work"));
    EXPECT_EQ(title, QString::fromUtf8("タイムラインをＡＶＩファイルに保存"));
    EXPECT_EQ(filter, QString("AVI File (*.avi)"));
    EXPECT_TRUE(IsWindowEnabled(owner));  // enabled again after the modal loop
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    EXPECT_STREQ(cwd, "C:\\Work");
}

TEST_F(CommonControlsOnScreen, FileDialogOpensOnADriveOfTheMachineAndAnswersOnIt)
{
    std::string media = root.path() + "/media";
    mkdir(media.c_str(), 0755);
    mkdir((media + "/Sub").c_str(), 0755);
    std::ofstream(media + "/Sub/Clip.AVI") << "x";
    root.appendMachineIni("[Drives]\nD=" + media + "\n");

    // The name typed, and Enter again on each tick until the dialog goes.
    QString folder;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d || !d->isVisible())
                continue;
            folder = d->directory().absolutePath();
            auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(edit);
            if (edit->text().isEmpty())
                QTest::keyClicks(edit, "Clip.AVI");
            if (edit->completer() && edit->completer()->popup()->isVisible())
                QTest::keyClick(edit->completer()->popup(), Qt::Key_Escape);
            QTest::keyClick(edit, Qt::Key_Return);
            return;
        }
    });
    timer.start(50);
    char file[MAX_PATH] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = "AVI Files (*.avi)\0*.avi\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = "d:\\sub";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    ASSERT_TRUE(GetOpenFileName(&ofn));
    timer.stop();
    EXPECT_EQ(folder, QString::fromStdString(media + "/Sub"));
    EXPECT_STREQ(file, "D:\\Sub\\Clip.AVI");
}

TEST_F(CommonControlsOnScreen, ColourDialogGivesBackTheCustomColoursEditedInIt)
{
    QTimer timer;
    bool ownerDisabled = false;
    Drive<QColorDialog>(timer, [&](QColorDialog* d) {
        ownerDisabled = !IsWindowEnabled(owner);
        d->setCurrentColor(QColor(10, 200, 30));
        QPushButton* add = nullptr;
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->text().contains("Custom"))
                add = b;
        ASSERT_TRUE(add);
        QTest::mouseClick(add, Qt::LeftButton);
        auto* box = d->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(box);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });

    COLORREF custom[16];
    for (auto& c : custom)
        c = RGB(255, 255, 255);
    CHOOSECOLOR cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner;
    cc.rgbResult = RGB(1, 2, 3);
    cc.lpCustColors = custom;
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    ASSERT_TRUE(ChooseColor(&cc));
    timer.stop();
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(cc.rgbResult, RGB(10, 200, 30));
    int added = 0, white = 0;
    for (COLORREF c : custom) {
        added += c == RGB(10, 200, 30);
        white += c == RGB(255, 255, 255);
    }
    EXPECT_EQ(added, 1);
    EXPECT_EQ(white, 15);
}

TEST_F(CommonControlsOnScreen, RichEditTypesInItsWidgetAndShowsItsBackgroundThroughIt)
{
    HWND edit = CreateWindowExA(0, RICHEDIT_CLASS, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 20, 30, 200, 80, owner,
                                reinterpret_cast<HMENU>(5), nullptr, nullptr);
    ASSERT_TRUE(edit);
    SendMessageA(edit, EM_SETEVENTMASK, 0, 0x701);
    SendMessageA(edit, EM_SETBKGNDCOLOR, 0, RGB(255, 0, 255));
    QTextEdit* widget = winqt::FormWidget(owner)->findChild<QTextEdit*>();
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->document(), win32::detail::RichEditDocument(edit));
    EXPECT_EQ(widget->geometry().size(), QSize(200, 80));

    SetFocus(edit);
    QTest::keyClicks(widget, "abc");
    char text[32];
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "abc");
    int changes = 0;
    for (auto& s : rec.of(WM_COMMAND))
        changes += HIWORD(s.wParam) == EN_CHANGE;
    EXPECT_EQ(changes, 3);
    // The window's selection is the widget's.
    CHARRANGE cr{1, 2};
    SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    EXPECT_EQ(widget->textCursor().selectedText(), QString("b"));
    widget->moveCursor(QTextCursor::End);
    SendMessageA(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    EXPECT_EQ(cr.cpMin, 3);

    // The key colour is in the surface under the transparent widget.
    UpdateWindow(owner);
    EXPECT_EQ(guitest::SurfacePixel(owner, 190, 100), 0xFF00FFu);
    DestroyWindow(edit);
    EXPECT_FALSE(winqt::FormWidget(owner)->findChild<QTextEdit*>() && widget->isVisible());
}

TEST_F(CommonControlsOnScreen, ImeMessagesComeFromTheWidgetsComposition)
{
    HWND edit = CreateWindowExA(0, RICHEDIT_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 40, owner, nullptr,
                                nullptr, nullptr);
    // Watch the window's messages as a program would: by subclassing.
    static std::vector<UINT>* seen;
    std::vector<UINT> got;
    seen = &got;
    static WNDPROC before;
    before = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_IME_STARTCOMPOSITION || m == WM_IME_ENDCOMPOSITION)
                seen->push_back(m);
            return CallWindowProcA(before, h, m, w, l);
        })));
    QTextEdit* widget = winqt::FormWidget(owner)->findChild<QTextEdit*>();
    ASSERT_TRUE(widget);
    QInputMethodEvent pre("か", {});
    QApplication::sendEvent(widget, &pre);
    QInputMethodEvent commit;
    commit.setCommitString("か");
    QApplication::sendEvent(widget, &commit);
    EXPECT_EQ(got, (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION}));
    char text[16];
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "か");
    SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(before));
    DestroyWindow(edit);
}

TEST_F(CommonControlsOnScreen, PartsAreDrawnWithTheStyle)
{
    HWND tb = CreateWindowExA(0, TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, 10, 10, 200, 30, owner,
                              nullptr, nullptr, nullptr);
    HWND tab = CreateWindowExA(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE, 10, 50, 200, 100, owner, nullptr,
                               nullptr, nullptr);
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>("Video");
    SendMessageA(tab, TCM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    UpdateWindow(owner);
    RECT th{};
    SendMessageA(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
    // The thumb is drawn: its pixels are not all the background's.
    std::set<uint32_t> colours;
    for (int y = th.top; y < th.bottom; ++y)
        for (int x = th.left; x < th.right; ++x)
            colours.insert(guitest::SurfacePixel(owner, 10 + x, 10 + y));
    EXPECT_GT(colours.size(), 1u);
    DestroyWindow(tb);
    DestroyWindow(tab);
}

}  // namespace
