// What is exchanged with other programs: files dropped on a form become WM_DROPFILES for the
// window that accepts files under the drop point; the clipboard's text and pictures.
#include "forms.h"

#include <win32/ole2.h>
#include <win32x/paths.h>

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QGuiApplication>
#include <QImage>
#include <QUrl>

#include <cstring>

namespace winqt {
namespace {

// Null data or data without URLs gives an empty list. Links to remote places are skipped one by
// one, so a drop of one file and one web link yields one path. An empty result makes both Accepts
// and FormDrop refuse.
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

// Shared by drag enter and drag move, so both give the same verdict for the same point.
bool Accepts(Form* form, const QPointF& pos, const QMimeData* data)
{
    // The handle goes first: forget() sets it to null while the widget may still get events, and
    // nothing else may be asked of such a form.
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

// Decided again at each move, because the window under the pointer can change within one form and
// may not accept files.
void FormDragMove(Form* form, QDragMoveEvent* e)
{
    if (Accepts(form, e->position(), e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void FormDrop(Form* form, QDropEvent* e)
{
    // Files and target are looked up afresh here; nothing is kept from the enter and move events.
    auto files = LocalFiles(e->mimeData());
    POINT screen = form->toScreen(e->position());
    HWND target = form->hwnd() ? win32::detail::DropTargetAt(screen) : nullptr;
    if (files.empty() || !target) {
        e->ignore();
        return;
    }
    // The drop point travels in the target's client coordinates. With the pointer at screen (300,
    // 200) and the target's client area starting at (250, 180), the point is (50, 20).
    RECT c{};
    win32::detail::ClientScreenRect(target, c);
    HGLOBAL drop = win32::detail::MakeDropFiles(files, POINT{screen.x - c.left, screen.y - c.top}, false);
    // A posted handle belongs to the receiver, which releases it after reading the names. When
    // posting fails nobody receives it, so it is freed here.
    if (drop && !PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0))
        GlobalFree(drop);
    e->acceptProposedAction();
}

// The drag of files that left every form goes on as Qt's: the files as local URLs, the effects
// the program offers as Qt's actions, the action the target took back as the effect.
bool HandOverDrag(const std::vector<std::string>& hostPaths, DWORD okEffects, DWORD& effect)
{
    // Without a desktop (offscreen) there is nobody to hand over to: the drag stays the layer's.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return false;
    // QDrag needs a source widget. The mouse grabber comes first, then the active window, then the
    // first visible form; with none of them the drag cannot be handed over.
    QWidget* source = QWidget::mouseGrabber();
    if (!source)
        source = QApplication::activeWindow();
    if (!source) {
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget* w : tops)
            if (w->isVisible() && dynamic_cast<Form*>(w)) {
                source = w;
                break;
            }
    }
    if (!source)
        return false;
    // The desktop's drag takes the pointer from here on.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // Owned by the QDrag once setMimeData has taken it, so it is not deleted here.
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const std::string& p : hostPaths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    data->setUrls(urls);
    // The effect bits are translated one by one: copy together with link becomes CopyAction |
    // LinkAction. Other bits in okEffects are ignored.
    Qt::DropActions offered;
    if (okEffects & DROPEFFECT_COPY)
        offered |= Qt::CopyAction;
    if (okEffects & DROPEFFECT_MOVE)
        offered |= Qt::MoveAction;
    if (okEffects & DROPEFFECT_LINK)
        offered |= Qt::LinkAction;
    if (!offered)
        return false;
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    // Blocks in Qt's own drag loop until the drop or the cancel. Copy is proposed when offered;
    // otherwise IgnoreAction leaves the choice of default to Qt.
    const Qt::DropAction done = drag->exec(offered, (offered & Qt::CopyAction) ? Qt::CopyAction : Qt::IgnoreAction);
    drag->deleteLater();
    // A cancelled or refused drag ends as DROPEFFECT_NONE, yet the function still returns true:
    // the hand-over itself took place. On a false return effect is left untouched.
    effect = done == Qt::CopyAction   ? DROPEFFECT_COPY
             : done == Qt::MoveAction ? DROPEFFECT_MOVE
             : done == Qt::LinkAction ? DROPEFFECT_LINK
                                      : DROPEFFECT_NONE;
    return true;
}

}  // namespace winqt

// ---- the desktop's clipboard ----

namespace winqt {
namespace {

// Set and tested on the GUI thread alone, hence no atomic.
bool g_writing = false;  // the clipboard changes because this process writes it

// Takes uncompressed 24 and 32 bit pictures; anything else gives a null image, which
// WriteClipboard leaves out.
QImage FromDib(const std::vector<uint8_t>& dib)
{
    if (dib.size() < sizeof(BITMAPINFOHEADER))
        return {};
    // Copied out because the byte buffer promises no alignment for the struct.
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof h);
    if (h.biSize < sizeof h || h.biWidth <= 0 || h.biHeight == 0 || h.biCompression != 0 ||
        (h.biBitCount != 24 && h.biBitCount != 32))
        return {};
    // A negative height marks rows stored top-down; the row count is its absolute value.
    int w = h.biWidth, rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // DIB rows are padded to four bytes: 3 pixels of 24 bits take 9 bytes and occupy 12.
    size_t stride = (size_t(w) * h.biBitCount / 8 + 3) & ~size_t(3);
    if (dib.size() < h.biSize + stride * rows)  // the rows must all be there
        return {};
    QImage img(w, rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) {
        // Pixels start biSize bytes in, so longer headers work too. In a bottom-up picture of 2
        // rows, image row 0 is read from stored row 1.
        const uint8_t* src = dib.data() + h.biSize + stride * size_t(h.biHeight < 0 ? y : rows - 1 - y);
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        // Stored as blue, green, red; the fourth byte of a 32 bit pixel is skipped.
        for (int x = 0; x < w; ++x, src += h.biBitCount / 8)
            dst[x] = qRgb(src[2], src[1], src[0]);
    }
    return img;
}

// The reverse of FromDib: a header followed at once by 24 bit rows, bottom row first. Transparency
// is lost in the conversion to RGB32.
std::vector<uint8_t> ToDib(const QImage& image)
{
    QImage img = image.convertToFormat(QImage::Format_RGB32);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = img.width();
    h.biHeight = img.height();  // bottom-up
    h.biPlanes = 1;
    h.biBitCount = 24;
    // A picture 5 wide and 2 high has 15 bytes of pixels per row, padded to 16, so 32 bytes of
    // rows and 72 with the header.
    size_t stride = (size_t(img.width()) * 3 + 3) & ~size_t(3);
    h.biSizeImage = static_cast<DWORD>(stride * img.height());
    // Zero filled, which also settles the padding bytes that the loop below does not write.
    std::vector<uint8_t> out(sizeof h + h.biSizeImage, 0);
    std::memcpy(out.data(), &h, sizeof h);
    for (int y = 0; y < img.height(); ++y) {
        uint8_t* dst = out.data() + sizeof h + stride * size_t(img.height() - 1 - y);
        auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            *dst++ = static_cast<uint8_t>(qBlue(src[x]));
            *dst++ = static_cast<uint8_t>(qGreen(src[x]));
            *dst++ = static_cast<uint8_t>(qRed(src[x]));
        }
    }
    return out;
}

// Runs fn on the GUI thread and waits for it.
void OnGuiAndWait(const std::function<void()>& fn)
{
    if (OnGuiThread()) {
        fn();
        return;
    }
    // A blocking queued call to the thread it is made from would deadlock, hence the direct call
    // above. Since the caller waits, fn may hold references to the caller's locals.
    QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
}

}  // namespace

void WatchClipboard()
{
    // With qApp as context the lambda runs on the GUI thread, where g_writing is kept.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, qApp, [] {
        if (!g_writing)
            win32::detail::ClipboardChangedOutside();
    });
}

bool WriteClipboard(const std::map<UINT, std::vector<uint8_t>>& formats)
{
    bool ok = true;
    OnGuiAndWait([&] {
        auto* mime = new QMimeData;
        // Formats other than these two are passed over. The clipboard is replaced even when
        // nothing could be translated.
        for (auto& [format, bytes] : formats) {
            // Text ends at its first NUL, or at the end of the buffer if there is none: the three
            // bytes of "Hi" with its NUL give a length of 2.
            if (format == CF_TEXT)
                mime->setText(QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<qsizetype>(strnlen(reinterpret_cast<const char*>(bytes.data()), bytes.size()))));
            else if (format == CF_DIB) {
                QImage img = FromDib(bytes);
                if (!img.isNull())
                    mime->setImageData(img);
            }
        }
        // setMimeData raises dataChanged while it runs; the flag keeps the watcher from reporting
        // the program's own write as an outside change. The clipboard takes over the mime object.
        g_writing = true;
        QGuiApplication::clipboard()->setMimeData(mime);
        g_writing = false;
    });
    return ok;
}

// The result is judged by the vector alone, so it must come in empty for false to mean that the
// format is absent.
bool ReadClipboard(UINT format, std::vector<uint8_t>& bytes)
{
    OnGuiAndWait([&] {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        if (!mime)
            return;
        if (format == CF_TEXT && mime->hasText()) {
            QByteArray t = mime->text().toUtf8();
            bytes.assign(t.begin(), t.end());
            // The terminator CF_TEXT requires. It also makes an empty text one byte long, so it
            // still counts as found.
            bytes.push_back(0);
        } else if (format == CF_DIB && mime->hasImage()) {
            bytes = ToDib(qvariant_cast<QImage>(mime->imageData()));
        }
    });
    return !bytes.empty();
}

}  // namespace winqt
