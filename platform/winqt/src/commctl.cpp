// The common controls and dialogs on screen: the rich edit's text widget, and the file and
// colour dialogs as Qt's own widget dialogs shown with open() in the layer's modal loop (the
// owner disabled meanwhile). Paths cross as Windows paths both ways. A dialog asked for on another thread is shown by the GUI thread
// while the asking thread waits, handling the messages sent to it.
#include "forms.h"

#include <winqt/winqt.h>
#include <win32x/commctl.h>
#include <win32x/paths.h>

#include <commctrl.h>
#include <commdlg.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTextCursor>

#include <atomic>
#include <map>
#include <memory>

namespace winqt {
namespace {

// ---- the rich edit's widget ----

// Tells the rich edit window when the user starts and ends a composition in the widget.
class CompositionFilter : public QObject {
public:
    // Returns false on every path, so the widget still handles the event itself; the filter only
    // watches the preedit text become non-empty or empty again.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::InputMethod)
            return false;
        // The filter sits on both the edit and its viewport. The viewport's parent is the edit,
        // while the edit's own parent need not be a QTextEdit, so the object itself is tried next.
        auto* edit = qobject_cast<QTextEdit*>(watched->parent() ? watched->parent() : watched);
        if (!edit)
            edit = qobject_cast<QTextEdit*>(watched);
        if (!edit)
            return false;
        HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(edit->property("richEdit").toULongLong()));
        if (!hwnd || !IsWindow(hwnd))
            return false;
        auto* im = static_cast<QInputMethodEvent*>(e);
        // The state is kept on the widget because one filter serves them all. An event seen
        // through both edit and viewport changes it once, so a composition sends one start and one
        // end. A commit with no preedit before it sends neither.
        bool composing = edit->property("composing").toBool();
        if (!composing && !im->preeditString().isEmpty()) {
            // Set before the send, so that an input event handled during the message finds the new
            // state.
            edit->setProperty("composing", true);
            SendMessageA(hwnd, WM_IME_STARTCOMPOSITION, 0, 0);
        } else if (composing && im->preeditString().isEmpty()) {
            edit->setProperty("composing", false);
            SendMessageA(hwnd, WM_IME_ENDCOMPOSITION, 0, 0);
        }
        return false;
    }
};

class TextHost : public win32::detail::RichEditHost {
public:
    void attach(HWND hwnd, QTextDocument* document) override
    {
        auto* edit = new QTextEdit;
        edit->setDocument(document);
        edit->setFrameShape(QFrame::NoFrame);
        edit->setAttribute(Qt::WA_TranslucentBackground);
        edit->viewport()->setAutoFillBackground(false);
        edit->setAutoFillBackground(false);
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        edit->setPalette(pal);
        edit->setProperty("richEdit", QVariant::fromValue<qulonglong>(reinterpret_cast<uintptr_t>(hwnd)));
        // One filter for all the widgets, kept for the life of the process; what differs between
        // them is in their properties.
        static CompositionFilter* composition = new CompositionFilter;
        edit->installEventFilter(composition);
        edit->viewport()->installEventFilter(composition);
        // On failure no entry is made, so later calls for this window find no widget and do
        // nothing.
        if (!AttachWidget(hwnd, edit)) {
            delete edit;
            return;
        }
        edits_[hwnd] = edit;
    }

    void detach(HWND hwnd) override
    {
        auto it = edits_.find(hwnd);
        if (it == edits_.end())
            return;
        DetachWidget(hwnd);
        // The pointer is null when the widget has already been destroyed elsewhere; then only the
        // entry is left to drop.
        if (it->second) {
            // The widget lives on until deleteLater takes effect, so it gets an empty document of
            // its own, which it owns, and no longer refers to the window's.
            it->second->setDocument(new QTextDocument(it->second.data()));  // the window's document goes with it
            it->second->hide();
            it->second->deleteLater();
        }
        edits_.erase(it);
    }

    // The caret may lie before the anchor: anchor 5 and position 2 select characters 2 to 5 with
    // the caret at 2. Setting the anchor first and moving with KeepAnchor keeps that direction.
    void setSelection(HWND hwnd, int anchor, int position) override
    {
        if (QTextEdit* e = find(hwnd)) {
            QTextCursor c = e->textCursor();
            c.setPosition(anchor);
            c.setPosition(position, QTextCursor::KeepAnchor);
            e->setTextCursor(c);
        }
    }

    // Without a widget it returns false and leaves anchor and position as they were.
    bool selection(HWND hwnd, int& anchor, int& position) override
    {
        QTextEdit* e = find(hwnd);
        if (!e)
            return false;
        anchor = e->textCursor().anchor();
        position = e->textCursor().position();
        return true;
    }

    void setReadOnly(HWND hwnd, bool readOnly) override
    {
        if (QTextEdit* e = find(hwnd))
            e->setReadOnly(readOnly);
    }

    QTextEdit* find(HWND hwnd)
    {
        auto it = edits_.find(hwnd);
        return it == edits_.end() ? nullptr : it->second.data();
    }

private:
    std::map<HWND, QPointer<QTextEdit>> edits_;  // GUI thread only
};

// ---- the dialogs ----

QString LinuxFolder(const std::string& windows)
{
    // An empty path and one that can't be converted both give a null string, which the file dialog
    // takes as no folder asked for.
    std::string linux;
    DWORD error;
    if (!windows.empty() && win32::detail::ToLinuxPath(windows, linux, error))
        return QString::fromStdString(linux);
    return QString();
}

// A filter as Qt writes it: the description without a pattern list of its own, then the patterns.
QString QtFilter(const win32::detail::FileFilter& f)
{
    // "Text (*.txt)" with the patterns "*.txt;*.log" becomes "Text (*.txt *.log)". A description
    // that is nothing but a bracketed part is kept, since the bracket must come after position 0.
    QString description = QString::fromStdString(f.description).trimmed();
    if (description.endsWith(QLatin1Char(')'))) {
        int open = description.lastIndexOf(QLatin1Char('('));
        if (open > 0)
            description = description.left(open).trimmed();
    }
    QStringList patterns;
    for (const QString& p : QString::fromStdString(f.patterns).split(QLatin1Char(';')))
        if (!p.trimmed().isEmpty())
            patterns << p.trimmed();
    return description + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QWidget* OwnerForm(HWND owner)
{
    return owner && IsWindow(owner) ? FormWidget(win32::detail::TopLevelWindowOf(owner)) : nullptr;
}

// Runs dialog with open() in the layer's modal loop until it finishes; its result.
int RunDialog(QDialog* dialog, HWND owner)
{
    // -1 means still running; QDialog's own results are 0 and 1. The value is shared because the
    // connection holds it for as long as the dialog exists, which is longer than this call.
    auto done = std::make_shared<int>(-1);
    QObject::connect(dialog, &QDialog::finished, dialog, [done](int result) { *done = result; });
    HWND top = owner && IsWindow(owner) ? win32::detail::TopLevelWindowOf(owner) : nullptr;
    KeepAbove(dialog, top);
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    // open() returns at once, so the waiting is done here. If the loop ends without a result, -1
    // is returned, which callers treat like a cancel.
    win32::detail::RunModalLoop(top, [done] { return *done >= 0; });
    dialog->hide();
    // Checked again because the owner can be destroyed while the loop handles messages.
    if (top && IsWindow(top))
        SetActiveWindow(top);
    return *done;
}

win32::detail::FileDialogAnswer RunFileDialog(const win32::detail::FileDialogRequest& r)
{
    auto* d = new QFileDialog(OwnerForm(r.owner));
    // The selection, filter and check box are read after the dialog has closed, so closing must
    // not delete it.
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    // The check box and the name field below are reached through the layout and children of Qt's
    // own dialog, which a native one would not offer.
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setOption(QFileDialog::DontConfirmOverwrite, true);  // the layer asks, as Windows does
    d->setWindowTitle(QString::fromStdString(!r.title.empty() ? r.title : r.save ? "Save As" : "Open"));
    d->setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Multiple selection is tested before OFN_FILEMUSTEXIST, so it takes existing files with or
    // without that flag.
    if (r.save)
        d->setFileMode(QFileDialog::AnyFile);
    else if (r.flags & OFN_ALLOWMULTISELECT)
        d->setFileMode(QFileDialog::ExistingFiles);
    else
        d->setFileMode((r.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QStringList filters;
    for (const auto& f : r.filters)
        filters << QtFilter(f);
    if (!filters.isEmpty()) {
        d->setNameFilters(filters);
        // filterIndex counts from 1: 2 selects the second filter, while 0 or a number past the end
        // falls back to the first.
        d->selectNameFilter(filters.value(r.filterIndex - 1, filters.first()));
    }
    QString folder = LinuxFolder(r.initialDir);
    if (!folder.isEmpty())
        d->setDirectory(folder);
    if (!r.fileName.empty())
        d->selectFile(QString::fromStdString(r.fileName));
    QCheckBox* readOnly = nullptr;
    if (!(r.flags & OFN_HIDEREADONLY)) {
        readOnly = new QCheckBox(QObject::tr("Open as &read-only"), d);
        readOnly->setChecked((r.flags & OFN_READONLY) != 0);
        // Adds a row below the last one; the column span of -1 stretches to the right edge.
        if (auto* grid = qobject_cast<QGridLayout*>(d->layout()))
            grid->addWidget(readOnly, grid->rowCount(), 0, 1, -1);
    }

    win32::detail::FileDialogAnswer a;
    if (RunDialog(d, r.owner) == QDialog::Accepted) {
        QStringList chosen = d->selectedFiles();
        // A save takes the name in the field: the list's own selection (the first name, put there
        // again once the folder's listing came in) can differ from what was typed.
        if (r.save) {
            // fileNameEdit is the object name inside Qt's dialog. If it isn't found or is empty,
            // the dialog's own selection stands.
            auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
            const QString typed = edit ? edit->text().trimmed() : QString();
            if (!typed.isEmpty())
                chosen = QStringList{QDir(d->directory()).absoluteFilePath(typed)};
        }
        for (const QString& path : chosen)
            a.paths.push_back(win32::detail::ToWindowsPath(path.toStdString()));
        a.ok = !a.paths.empty();
        // Looked up by text, so of two identical filters the first is reported. With no match the
        // request's index goes back unchanged.
        int index = filters.indexOf(d->selectedNameFilter());
        a.filterIndex = index >= 0 ? index + 1 : r.filterIndex;
        a.readOnly = readOnly && readOnly->isChecked();
    }
    d->deleteLater();
    return a;
}

QColor ColorOf(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The alpha is dropped, as a COLORREF has only red, green and blue, red in the lowest byte.
COLORREF Colorref(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

win32::detail::ColorDialogAnswer RunColorDialog(const win32::detail::ColorDialogRequest& r)
{
    // The dialog's custom colours are the process's: they come from the request and go back.
    int n = std::min(16, QColorDialog::customCount());
    for (int i = 0; i < n; ++i)
        QColorDialog::setCustomColor(i, ColorOf(r.custom[i]));
    auto* d = new QColorDialog(ColorOf(r.initial), OwnerForm(r.owner));
    d->setOption(QColorDialog::DontUseNativeDialog, true);
    win32::detail::ColorDialogAnswer a;
    // Copied first, so a cancel, and any slot from n on, gives back the colours of the request.
    std::copy(std::begin(r.custom), std::end(r.custom), a.custom);
    if (RunDialog(d, r.owner) == QDialog::Accepted) {
        a.ok = true;
        a.color = Colorref(d->selectedColor());
        for (int i = 0; i < n; ++i)
            a.custom[i] = Colorref(QColorDialog::customColor(i));
    }
    d->deleteLater();
    return a;
}

// Runs fn on the GUI thread; another thread waits for it, handling what is sent to it.
template <class T>
T OnGuiWaiting(std::function<T()> fn)
{
    // The GUI thread must call directly: waiting here for work queued to itself would not end.
    if (OnGuiThread())
        return fn();
    // Manual reset, so the event stays set if the dialog finishes before the wait begins.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // T needs a default constructor; that default value is returned if the wait fails before fn
    // has run.
    auto result = std::make_shared<T>();
    OnGui([fn, result, done] {
        *result = fn();
        // Set only after the result is stored, since the waiting thread reads it as soon as it
        // wakes.
        SetEvent(done);
    });
    for (;;) {
        DWORD w = MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_SENDMESSAGE);
        if (w == WAIT_OBJECT_0 || w == WAIT_FAILED)
            break;
        MSG m;
        // Peeking delivers the messages sent from other threads, and PM_NOREMOVE leaves the posted
        // ones queued. Without it, a GUI thread sending to a window of this thread would block
        // while this thread waits for it.
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    }
    CloseHandle(done);
    return *result;
}

class DialogPresenter : public win32::detail::CommonDialogPresenter {
public:
    win32::detail::FileDialogAnswer presentFile(const win32::detail::FileDialogRequest& r) override
    {
        // The type is spelled out because it can't be deduced from a lambda. The request is
        // captured by copy.
        return OnGuiWaiting<win32::detail::FileDialogAnswer>([r] { return RunFileDialog(r); });
    }
    win32::detail::ColorDialogAnswer presentColor(const win32::detail::ColorDialogRequest& r) override
    {
        return OnGuiWaiting<win32::detail::ColorDialogAnswer>([r] { return RunColorDialog(r); });
    }
};

// Made at the first install and kept after removal, so a later install uses the same objects.
TextHost* g_host = nullptr;
DialogPresenter* g_dialogs = nullptr;
win32::detail::CommonDialogPresenter* g_dialogsBefore = nullptr;
bool g_dialogsInstalled = false;

}  // namespace

void InstallCommonControls()
{
    if (!g_host) {
        g_host = new TextHost;
        g_dialogs = new DialogPresenter;
    }
    // Set on each call, unlike the presenter, because removal clears the host but keeps g_host.
    win32::detail::SetRichEditHost(g_host);
    // Guards the saved presenter: a second install without a removal would otherwise store
    // g_dialogs as its own predecessor.
    if (!g_dialogsInstalled) {
        g_dialogsBefore = win32::detail::SetCommonDialogPresenter(g_dialogs);
        g_dialogsInstalled = true;
    }
}

// Puts back the presenter found at install and leaves the rich edit host in place; a second call
// does nothing.
void RemoveCommonDialogs()
{
    if (g_dialogsInstalled) {
        win32::detail::SetCommonDialogPresenter(g_dialogsBefore);
        g_dialogsInstalled = false;
    }
}

void RemoveCommonControls()
{
    RemoveCommonDialogs();
    // No earlier host was saved, so this one is cleared and not restored.
    win32::detail::SetRichEditHost(nullptr);
}

}  // namespace winqt
