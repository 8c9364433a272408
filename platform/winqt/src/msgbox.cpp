// Message boxes on screen: a Qt message box with the style's buttons, icon, default and caption,
// run on the GUI thread in the layer's modal loop with the owner disabled. A box asked for on
// another thread is shown by the GUI thread while the asking thread waits, handling the messages
// sent to it.
#include "forms.h"

#include <win32x/presenter.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <memory>

namespace winqt {
namespace {

struct Button {
    int id;
    QMessageBox::StandardButton qt;
};

std::vector<Button> ButtonsOf(UINT style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, QMessageBox::Ok}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, QMessageBox::Abort}, {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}};
    case MB_YESNOCANCEL: return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_YESNO: return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}};
    case MB_RETRYCANCEL: return {{IDRETRY, QMessageBox::Retry}, {IDCANCEL, QMessageBox::Cancel}};
    default: return {{IDOK, QMessageBox::Ok}};
    }
}

QMessageBox::Icon IconOf(UINT style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Shows the box and runs the modal loop until it is answered; on the GUI thread.
int RunBox(const win32::detail::MessageBoxRequest& r)
{
    auto buttons = ButtonsOf(r.style);
    int fallback = win32::detail::DefaultMessageBoxButton(r.style);
    // Closing the box without a button: Cancel when there is one, OK for a box with OK alone.
    int escape = 0;
    for (auto& b : buttons)
        if (b.id == IDCANCEL)
            escape = IDCANCEL;
    if (buttons.size() == 1)
        escape = buttons[0].id;

    auto* box = new QMessageBox(IconOf(r.style), QString::fromStdString(r.caption), QString::fromStdString(r.text));
    box->setWindowModality(Qt::NonModal);  // the layer's loop is the modality
    if (r.style & (MB_TOPMOST | MB_SYSTEMMODAL))
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    for (auto& b : buttons) {
        QPushButton* pb = box->addButton(b.qt);
        if (b.id == fallback)
            box->setDefaultButton(pb);
        if (b.id == escape)
            box->setEscapeButton(pb);
    }
    auto answer = std::make_shared<int>(0);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [box, buttons, answer](QAbstractButton* clicked) {
        for (auto& b : buttons)
            if (box->button(b.qt) == clicked)
                *answer = b.id;
    });
    QObject::connect(box, &QMessageBox::finished, box, [answer, escape](int) {
        if (!*answer)
            *answer = escape ? escape : -1;
    });
    HWND owner = r.owner && IsWindow(r.owner) ? win32::detail::TopLevelWindowOf(r.owner) : nullptr;
    KeepAbove(box, owner);
    box->show();
    box->raise();
    box->activateWindow();
    win32::detail::RunModalLoop(owner, [answer] { return *answer != 0; });
    box->hide();
    box->deleteLater();
    if (owner && IsWindow(owner))
        SetActiveWindow(owner);
    return *answer > 0 ? *answer : fallback;
}

class GuiPresenter : public win32::detail::MessageBoxPresenter {
public:
    int present(const win32::detail::MessageBoxRequest& r) override
    {
        if (OnGuiThread())
            return RunBox(r);
        // The GUI thread shows it; this thread waits, answering what other threads send it.
        HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        auto answer = std::make_shared<std::atomic<int>>(0);
        OnGui([r, answer, done] {
            answer->store(RunBox(r));
            SetEvent(done);
        });
        for (;;) {
            DWORD w = MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_SENDMESSAGE);
            if (w == WAIT_OBJECT_0 || w == WAIT_FAILED)
                break;
            MSG m;
            PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // handles the sent messages
        }
        CloseHandle(done);
        return answer->load();
    }

    void beep(UINT) override { QApplication::beep(); }
};

GuiPresenter* g_presenter = nullptr;
win32::detail::MessageBoxPresenter* g_before = nullptr;

}  // namespace

void InstallPresenter()
{
    if (!g_presenter)
        g_presenter = new GuiPresenter;
    win32::detail::MessageBoxPresenter* before = win32::detail::SetMessageBoxPresenter(g_presenter);
    if (before != g_presenter)
        g_before = before;
}

void RemovePresenter()
{
    if (g_presenter)
        win32::detail::SetMessageBoxPresenter(g_before);
}

}  // namespace winqt
