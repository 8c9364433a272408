// What comes from other programs: files dropped on a form become WM_DROPFILES for the window
// that accepts files under the drop point.
#include "forms.h"

#include <win32x/paths.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace winqt {
namespace {

std::vector<std::string> LocalFiles(const QMimeData* data)
{
    std::vector<std::string> out;
    if (!data || !data->hasUrls())
        return out;
    for (const QUrl& u : data->urls())
        if (u.isLocalFile())
            out.push_back(win32::detail::ToWindowsPath(u.toLocalFile().toStdString()));
    return out;
}

bool Accepts(Form* form, const QPointF& pos, const QMimeData* data)
{
    return form->hwnd() && IsWindowEnabled(form->hwnd()) && !LocalFiles(data).empty() &&
           win32::detail::DropTargetAt(form->toScreen(pos));
}

}  // namespace

void FormDragEnter(Form* form, QDragEnterEvent* e)
{
    if (Accepts(form, e->position(), e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void FormDragMove(Form* form, QDragMoveEvent* e)
{
    if (Accepts(form, e->position(), e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void FormDrop(Form* form, QDropEvent* e)
{
    auto files = LocalFiles(e->mimeData());
    POINT screen = form->toScreen(e->position());
    HWND target = form->hwnd() ? win32::detail::DropTargetAt(screen) : nullptr;
    if (files.empty() || !target) {
        e->ignore();
        return;
    }
    RECT c{};
    win32::detail::ClientScreenRect(target, c);
    HGLOBAL drop = win32::detail::MakeDropFiles(files, POINT{screen.x - c.left, screen.y - c.top}, false);
    if (drop && !PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0))
        GlobalFree(drop);
    e->acceptProposedAction();
}

}  // namespace winqt
