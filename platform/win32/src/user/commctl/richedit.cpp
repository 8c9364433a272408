// The rich edit: a text with character and paragraph formats kept in a QTextDocument of the
// layer. On a window with a form, the rich edit host keeps a Qt text widget over it editing the
// same document (input methods included); without one, characters typed go into the document
// and the control draws it itself. The background colour (EM_SETBKGNDCOLOR) is filled into the
// surface; the widget stays transparent over it, so a key colour lets the overlay show through.
//
// Text is UTF-8 with "\r\n" between paragraphs; positions count characters and a paragraph break
// as one.
#include "common.h"

#include "gdi/gdi.h"

#include <richedit.h>
#include <win32x/windows.h>

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace win32::detail {
namespace {
// Implements the rich edit window over a QTextDocument owned by its RichEdit state. WM_NCCREATE
// builds both, WM_CREATE may hand the document to the host registered here, and WM_NCDESTROY
// detaches the host before dropping the state. Edits and formats go through a cursor on the
// document, with Selection and Select translating between the window's positions and the host's. A
// document change runs a handler that enforces the limit on attached windows and notifies the
// parent; settingText silences it while the control edits on its own account.
std::atomic<RichEditHost*> g_host{nullptr};
}
// Stores the pointer without taking ownership. Null is allowed: each use loads the value and tests
// it before calling.
void SetRichEditHost(RichEditHost* host)
{
    g_host = host;
}
}  // namespace win32::detail

namespace win32::commctl {

namespace {

constexpr LONG kDefaultLimit = 32767;
// Format properties kept as the program gave them.
constexpr int kFaceProperty = QTextFormat::UserProperty + 1;
// FormatOf stores the character set and offset under these keys just so that FillFormat can report
// them; they set no font property.
constexpr int kCharsetProperty = QTextFormat::UserProperty + 2;
constexpr int kOffsetProperty = QTextFormat::UserProperty + 3;

struct RichEdit : State {
    // Owned by this state: created in WM_NCCREATE and deleted by the destructor. The host and
    // RichEditDocument only borrow it.
    QTextDocument* doc = nullptr;
    // Select writes these even with a widget attached, but Selection then takes the host's answer
    // instead.
    int anchor = 0, position = 0;  // the selection without a widget
    DWORD eventMask = 0;
    // Counted in document positions, so a paragraph break uses up one, not two.
    LONG limit = kDefaultLimit;
    DWORD options = ECO_AUTOWORDSELECTION;
    // Used only while systemBackground is false.
    COLORREF background = 0;
    bool systemBackground = true;
    bool attached = false;
    // Set around the control's own edits so that the contentsChanged handler returns at once.
    bool settingText = false;
    // While this is empty, Replace uses the format found at the cursor.
    QTextCharFormat insertion;  // the format of text typed or set
    ~RichEdit() override { delete doc; }
};

int Length(const RichEdit& r)
{
    // Qt counts the final paragraph separator too: an empty document reports 1 and "abc" reports
    // 4, giving 0 and 3 here.
    return std::max(0, r.doc->characterCount() - 1);
}

// Gives the selection in ascending order and inside the text. The clamp matters because the text
// may have shrunk since the positions were stored.
void Selection(HWND hwnd, RichEdit& r, int& start, int& end)
{
    int a = r.anchor, p = r.position;
    if (r.attached)
        if (auto* host = detail::g_host.load())
            host->selection(hwnd, a, p);
    int n = Length(r);
    a = std::clamp(a, 0, n);
    p = std::clamp(p, 0, n);
    start = std::min(a, p);
    end = std::max(a, p);
}

// Takes the conventions of EM_SETSEL. In a text of 5 characters, (0, -1) selects 0..5, (-1, 0)
// puts the caret at 5, and (2, 99) selects 2..5. A start after the end is kept as given, with the
// anchor behind the caret; Selection puts them in order.
void Select(HWND hwnd, RichEdit& r, int start, int end)
{
    int n = Length(r);
    if (start < 0) {  // no selection: the caret at the end
        start = end = n;
    } else if (end < 0 || end > n) {
        end = n;
    }
    start = std::clamp(start, 0, n);
    r.anchor = start;
    r.position = std::clamp(end, 0, n);
    if (r.attached)
        if (auto* host = detail::g_host.load())
            host->setSelection(hwnd, r.anchor, r.position);
}

// Both positions must already lie within the document, as those from Selection do. Equal positions
// give a cursor without a selection.
QTextCursor CursorOver(RichEdit& r, int start, int end)
{
    QTextCursor c(r.doc);
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    return c;
}

QString FromWindows(const char* text)
{
    QString s = QString::fromUtf8(text ? text : "");
    // The pair goes first; replacing a lone "\r" first would turn each "\r\n" into two paragraph
    // breaks.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

std::string ToWindows(QString s)
{
    // A cursor's selectedText marks paragraphs with U+2029, while toPlainText gives "\n". All are
    // brought to "\n" before the last step widens them to "\r\n".
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    s.replace(QChar::LineSeparator, QLatin1Char('\n'));
    s.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return s.toStdString();
}

std::string Text(const RichEdit& r)
{
    return ToWindows(r.doc->toPlainText());
}

QColor ColorOf(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF Colorref(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

// Sets only the properties named in dwMask. The result is meant for merging, where a property left
// unset keeps its old value in the text.
QTextCharFormat FormatOf(const CHARFORMATA& cf)
{
    QTextCharFormat f;
    if (cf.dwMask & CFM_FACE) {
        // The name may fill the whole array with no terminator, so the length is bounded.
        std::string face(cf.szFaceName, strnlen(cf.szFaceName, LF_FACESIZE));
        f.setProperty(kFaceProperty, QString::fromStdString(face));
        // A vertical face ("@name") is drawn as the face itself: the text stays horizontal.
        std::string family = !face.empty() && face[0] == '@' ? face.substr(1) : face;
        f.setFontFamilies(QStringList{QString::fromStdString(family)});
    }
    // Heights are in twips, 20 to a point: 240 becomes 12 points. Zero or negative heights leave
    // the size alone.
    if ((cf.dwMask & CFM_SIZE) && cf.yHeight > 0)
        f.setFontPointSize(cf.yHeight / 20.0);
    if (cf.dwMask & CFM_COLOR) {
        if (cf.dwEffects & CFE_AUTOCOLOR)
            f.setForeground(QColor(Qt::black));
        else
            f.setForeground(ColorOf(cf.crTextColor));
    }
    if (cf.dwMask & CFM_BOLD)
        f.setFontWeight(cf.dwEffects & CFE_BOLD ? QFont::Bold : QFont::Normal);
    if (cf.dwMask & CFM_ITALIC)
        f.setFontItalic((cf.dwEffects & CFE_ITALIC) != 0);
    if (cf.dwMask & CFM_UNDERLINE)
        f.setFontUnderline((cf.dwEffects & CFE_UNDERLINE) != 0);
    if (cf.dwMask & CFM_STRIKEOUT)
        f.setFontStrikeOut((cf.dwEffects & CFE_STRIKEOUT) != 0);
    if (cf.dwMask & CFM_CHARSET)
        f.setProperty(kCharsetProperty, static_cast<int>(cf.bCharSet));
    if (cf.dwMask & CFM_OFFSET)
        f.setProperty(kOffsetProperty, static_cast<int>(cf.yOffset));
    return f;
}

// Reports a complete format: what the text format leaves unset comes from the base font or a
// default, which is why the mask can claim CFM_ALL.
void FillFormat(const QTextCharFormat& f, const QFont& base, CHARFORMATA& cf)
{
    // The caller's size is saved across the clearing and put back.
    UINT size = cf.cbSize;
    std::memset(&cf, 0, sizeof cf);
    cf.cbSize = size;
    cf.dwMask = CFM_ALL;
    // The face as the program gave it comes first, so "@name" is returned with its "@" although
    // the family drawn lacks it.
    QString face = f.hasProperty(kFaceProperty) ? f.property(kFaceProperty).toString()
                   : !f.fontFamilies().toStringList().isEmpty() ? f.fontFamilies().toStringList().first()
                                                                  : base.family();
    std::string faceText = face.toStdString();
    // Copies at most LF_FACESIZE - 1 bytes; the terminator is already there from the memset.
    std::strncpy(cf.szFaceName, faceText.c_str(), LF_FACESIZE - 1);
    double points = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : base.pointSizeF();
    cf.yHeight = static_cast<LONG>(std::lround(points * 20));
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        cf.crTextColor = Colorref(f.foreground().color());
    else
        cf.dwEffects |= CFE_AUTOCOLOR;
    int weight = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() : base.weight();
    if (weight >= QFont::Bold)
        cf.dwEffects |= CFE_BOLD;
    if (f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : base.italic())
        cf.dwEffects |= CFE_ITALIC;
    if (f.fontUnderline())
        cf.dwEffects |= CFE_UNDERLINE;
    if (f.fontStrikeOut())
        cf.dwEffects |= CFE_STRIKEOUT;
    cf.bCharSet = static_cast<BYTE>(f.hasProperty(kCharsetProperty) ? f.property(kCharsetProperty).toInt() : 1);
    cf.yOffset = f.hasProperty(kOffsetProperty) ? f.property(kOffsetProperty).toInt() : 0;
}

// Twips and the pixels of the document (96 per inch).
qreal Pixels(LONG twips)
{
    return twips / 15.0;
}
// Rounds to the nearest twip: 720 twips become 48 pixels and come back as 720.
LONG Twips(qreal pixels)
{
    return static_cast<LONG>(std::lround(pixels * 15.0));
}

void Paint(HWND hwnd, HDC hdc)
{
    auto r = StateOf<RichEdit>(hwnd);
    if (!r)
        return;
    RECT c;
    GetClientRect(hwnd, &c);
    COLORREF bg = r->systemBackground ? GetSysColor(COLOR_WINDOW) : r->background;
    HBRUSH brush = CreateSolidBrush(bg);
    FillRect(hdc, &c, brush);
    DeleteObject(brush);
    if (r->attached)
        return;  // the widget shows the text
    QTextDocument* doc = r->doc;
    WithPainter(hdc, [&](QPainter& p) {
        p.translate(1, 1);
        // The wrapping width is set at every paint, so a resize needs no more than an
        // invalidation. The 2 pixels taken off match the one-pixel margin on each side.
        doc->setTextWidth(c.right - c.left - 2);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, 0, c.right - c.left - 2, c.bottom - c.top - 2);
        doc->documentLayout()->draw(&p, context);
    });
}

// The parent hears of a change only if the program asked with ENM_CHANGE. SendMessageA is
// synchronous, so the parent's handler runs before this returns.
void Changed(HWND hwnd, RichEdit& r)
{
    InvalidateRect(hwnd, nullptr, FALSE);
    if (!(r.eventMask & ENM_CHANGE))
        return;
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), EN_CHANGE), reinterpret_cast<LPARAM>(hwnd));
}

// Text typed or replaced by the program at the selection, within the limit.
void Replace(HWND hwnd, RichEdit& r, const QString& text, bool typed)
{
    int start, end;
    Selection(hwnd, r, start, end);
    QString in = text;
    // The selection is about to be replaced, so its length counts as free. With limit 10, length 8
    // and 3 selected, 5 characters fit.
    int room = static_cast<int>(r.limit) - (Length(r) - (end - start));
    if (room < in.size()) {
        // Room is negative when a lowered limit is already exceeded, hence the floor at zero.
        in.truncate(std::max(0, room));
        HWND parent = GetParent(hwnd);
        if (parent && typed)
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), EN_MAXTEXT), reinterpret_cast<LPARAM>(hwnd));
        // Typing that cannot fit leaves the selection in place. A replacement by the program goes
        // on and removes the selection even with nothing to insert.
        if (in.isEmpty() && typed)
            return;
    }
    QTextCursor c = CursorOver(r, start, end);
    // insertText removes the cursor's selection first. settingText is left as it is, so the
    // document's handler sends the change notice.
    c.insertText(in, r.insertion.isEmpty() ? c.charFormat() : r.insertion);
    Select(hwnd, r, c.position(), c.position());
}

// Text typed into the widget beyond the limit: the characters just before the caret go again.
void KeepLimit(HWND hwnd, RichEdit& r)
{
    // With limit 10, length 12 and the caret at 7, characters 5 and 6 are removed and the caret
    // goes to 5.
    int excess = Length(r) - static_cast<int>(r.limit);
    if (excess <= 0)
        return;
    int start, end;
    Selection(hwnd, r, start, end);
    int from = std::max(0, end - excess);
    // The removal changes the document too; without the flag the handler would enter this function
    // again.
    r.settingText = true;
    CursorOver(r, from, end).removeSelectedText();
    r.settingText = false;
    Select(hwnd, r, from, from);
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), EN_MAXTEXT), reinterpret_cast<LPARAM>(hwnd));
}

// Either mark is enough to lock the text, so SetOptions has to keep the option and the window
// style in step.
bool ReadOnly(HWND hwnd, const RichEdit& r)
{
    return (r.options & ECO_READONLY) || (StyleOf(hwnd) & ES_READONLY);
}

void SetOptions(HWND hwnd, RichEdit& r, DWORD options)
{
    r.options = options;
    DWORD style = StyleOf(hwnd);
    style = (options & ECO_READONLY) ? (style | ES_READONLY) : (style & ~ES_READONLY);
    // Written before the host is told, because ReadOnly reads the style back.
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style));
    if (r.attached)
        if (auto* host = detail::g_host.load())
            host->setReadOnly(hwnd, ReadOnly(hwnd, r));
}

}  // namespace

LRESULT CALLBACK RichEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // The state is made at the first creation message, so that the messages after it find it. The
    // code then falls through to DefWindowProcA, whose result decides whether creation goes on.
    if (msg == WM_NCCREATE) {
        gdi::EnsureGuiApplication();  // the document lays text out with the fonts
        auto r = std::make_shared<RichEdit>();
        r->doc = new QTextDocument;
        r->doc->setDocumentMargin(1);
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        DWORD style = static_cast<DWORD>(cs->style);
        if (style & ES_READONLY)
            r->options |= ECO_READONLY;
        if (style & ES_VERTICAL)
            r->options |= ECO_VERTICAL;
        if (style & ES_SAVESEL)
            r->options |= ECO_SAVESEL;
        if (style & ES_AUTOHSCROLL)
            r->options |= ECO_AUTOHSCROLL;
        // The connection lives in the document, which the state owns. A shared pointer captured
        // there would form a cycle and neither would be freed.
        std::weak_ptr<RichEdit> weak = r;
        QObject::connect(r->doc, &QTextDocument::contentsChanged, [hwnd, weak] {
            auto self = weak.lock();
            if (!self || self->settingText)
                return;
            // Trimming comes first, so the parent reads text already cut back when it gets
            // EN_CHANGE.
            if (self->attached)
                KeepLimit(hwnd, *self);
            Changed(hwnd, *self);
        });
        AttachState(hwnd, r);
    }
    auto r = StateOf<RichEdit>(hwnd);
    if (!r || msg == WM_NCDESTROY) {
        if (msg == WM_NCDESTROY) {
            // The host lets go of the document before the state is dropped; the local r keeps the
            // document alive until this call ends.
            if (r && r->attached)
                if (auto* host = detail::g_host.load())
                    host->detach(hwnd);
            DropState(hwnd);
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    LRESULT result = 0;
    // The document needs its default font set separately; this comes before FontMessage, which may
    // end the message.
    if (msg == WM_SETFONT) {
        LOGFONTA lf{};
        if (wp && GetObjectA(reinterpret_cast<HGDIOBJ>(wp), sizeof lf, &lf)) {
            QFont f = r->doc->defaultFont();
            f.setFamily(QString::fromUtf8(lf.lfFaceName));
            // A negative height is a character height in Windows, while Qt wants a positive size:
            // -16 becomes 16. Zero keeps the current size.
            if (lf.lfHeight)
                f.setPixelSize(std::abs(lf.lfHeight));
            r->doc->setDefaultFont(f);
        }
    }
    if (FontMessage(hwnd, *r, msg, wp, lp, result))
        return result;
    switch (msg) {
    case WM_CREATE: {
        auto* host = detail::g_host.load();
        // The decision is made once, here: attached is not changed afterwards, and it settles who
        // draws, types and holds the selection.
        if (host && detail::WindowHasForm(detail::TopLevelWindowOf(hwnd))) {
            host->attach(hwnd, r->doc);
            r->attached = true;
            host->setReadOnly(hwnd, ReadOnly(hwnd, *r));
        }
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        if (cs->lpszName && *cs->lpszName) {
            // The initial text must not count as a change, so the handler is silenced.
            r->settingText = true;
            r->doc->setPlainText(FromWindows(cs->lpszName));
            r->settingText = false;
        }
        return 0;
    }
    case WM_PAINT:
        PaintMessage(hwnd, Paint);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erase as done, since Paint fills the whole client area itself.
        return 1;
    case WM_SIZE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        // Lets a multiline control, or one with ECO_WANTRETURN, receive Enter in a dialog instead
        // of the default button.
        if ((StyleOf(hwnd) & ES_MULTILINE) || (r->options & ECO_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }

    case WM_SETTEXT: {
        // The handler stays silent during the replacement, and one explicit Changed follows once
        // the caret and the window's own text are set.
        r->settingText = true;
        QTextCursor c(r->doc);
        c.select(QTextCursor::Document);
        c.insertText(FromWindows(reinterpret_cast<const char*>(lp)), r->insertion);
        r->settingText = false;
        Select(hwnd, *r, 0, 0);
        DefWindowProcA(hwnd, msg, wp, lp);
        Changed(hwnd, *r);
        return TRUE;
    }
    case WM_GETTEXT:
        return CopyOut(Text(*r), reinterpret_cast<LPSTR>(lp), static_cast<int>(wp));
    case WM_GETTEXTLENGTH:
        // Counts UTF-8 bytes with "\r\n" breaks, as WM_GETTEXT copies them, not positions: "é" and
        // a break are 4 here but 2 in a selection.
        return static_cast<LRESULT>(Text(*r).size());

    case WM_CHAR: {
        if (r->attached || ReadOnly(hwnd, *r))
            break;  // the widget types (or nothing does)
        if (wp == VK_BACK) {
            int start, end;
            Selection(hwnd, *r, start, end);
            // Without a selection, Backspace takes the character before the caret; at position 0
            // nothing is removed.
            if (start == end && start > 0)
                --start;
            QTextCursor c = CursorOver(*r, start, end);
            c.removeSelectedText();
            Select(hwnd, *r, start, start);
            return 0;
        }
        // Other control characters, such as those from Ctrl with a letter, are swallowed without
        // reaching the text.
        if (wp < 0x20 && wp != '\r' && wp != '\t')
            return 0;
        QString ch = wp == '\r' ? QString(QLatin1Char('\n')) : QString::fromUtf8(reinterpret_cast<const char*>(&wp), 1);
        if (wp >= 0x80)  // a character beyond ASCII arrives as its code point
            ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&wp), 1);
        Replace(hwnd, *r, ch, true);
        return 0;
    }
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
        return DefWindowProcA(hwnd, msg, wp, lp);

    case EM_GETSEL: {
        int start, end;
        Selection(hwnd, *r, start, end);
        if (wp)
            *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(start);
        if (lp)
            *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(end);
        // The packed result holds 16 bits per position, so 70000 is returned as 65535; the
        // pointers receive the full value.
        return MAKELONG(std::min(start, 0xFFFF), std::min(end, 0xFFFF));
    }
    case EM_SETSEL:
        Select(hwnd, *r, static_cast<int>(wp), static_cast<int>(lp));
        return 0;
    case EM_EXGETSEL: {
        if (!lp)
            return 0;
        int start, end;
        Selection(hwnd, *r, start, end);
        auto* cr = reinterpret_cast<CHARRANGE*>(lp);
        cr->cpMin = start;
        cr->cpMax = end;
        return 0;
    }
    case EM_EXSETSEL: {
        if (!lp)
            return 0;
        auto* cr = reinterpret_cast<const CHARRANGE*>(lp);
        Select(hwnd, *r, cr->cpMin, cr->cpMax);
        int start, end;
        // Read back so that the returned end is the one in force after clamping, not the one asked
        // for.
        Selection(hwnd, *r, start, end);
        return end;
    }
    case EM_REPLACESEL:
        Replace(hwnd, *r, FromWindows(reinterpret_cast<const char*>(lp)), false);
        return 0;
    case EM_GETSELTEXT: {
        int start, end;
        Selection(hwnd, *r, start, end);
        std::string text = ToWindows(CursorOver(*r, start, end).selectedText());
        // No buffer size is passed: the caller must provide room for the UTF-8 bytes, two per
        // paragraph break, and the terminator. With a null pointer only the length is returned.
        if (lp)
            std::memcpy(reinterpret_cast<char*>(lp), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    case EM_LIMITTEXT:
    case EM_EXLIMITTEXT: {
        LONG limit = static_cast<LONG>(msg == EM_LIMITTEXT ? wp : lp);
        // Zero or a negative value selects 65536, not the initial kDefaultLimit. Text already
        // longer is not cut here.
        r->limit = limit > 0 ? limit : 65536;
        return 0;
    }
    case EM_GETLIMITTEXT:
        return r->limit;
    case EM_SETEVENTMASK: {
        DWORD before = r->eventMask;
        r->eventMask = static_cast<DWORD>(lp);
        return before;
    }
    case EM_GETEVENTMASK:
        return r->eventMask;
    case EM_SETOPTIONS: {
        DWORD o = static_cast<DWORD>(lp), now = r->options;
        switch (wp) {
        case ECOOP_SET: now = o; break;
        case ECOOP_OR: now |= o; break;
        case ECOOP_AND: now &= o; break;
        case ECOOP_XOR: now ^= o; break;
        // An unknown operation returns the present options and leaves the style and the widget
        // untouched.
        default: return now;
        }
        SetOptions(hwnd, *r, now);
        return r->options;
    }
    case EM_GETOPTIONS:
        return r->options;
    case EM_SETREADONLY:
        SetOptions(hwnd, *r, wp ? (r->options | ECO_READONLY) : (r->options & ~ECO_READONLY));
        return TRUE;
    case EM_HIDESELECTION:
    case EM_CANPASTE:
        return 0;
    case EM_SETBKGNDCOLOR: {
        // The colour in effect is taken before either field changes. A nonzero wp then picks the
        // system colour and lp is ignored.
        COLORREF before = r->systemBackground ? GetSysColor(COLOR_WINDOW) : r->background;
        r->systemBackground = wp != 0;
        if (!wp)
            r->background = static_cast<COLORREF>(lp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return before;
    }
    case EM_SETCHARFORMAT: {
        if (!lp)
            return FALSE;
        auto* cf = reinterpret_cast<const CHARFORMATA*>(lp);
        // Larger structures that begin with the same fields pass this test; only the CHARFORMATA
        // part is read.
        if (cf->cbSize < sizeof(CHARFORMATA))
            return FALSE;
        QTextCharFormat f = FormatOf(*cf);
        // Qt reports a format change as a contents change, so the handler is silenced to avoid a
        // false EN_CHANGE.
        r->settingText = true;
        if (wp & (SCF_SELECTION | SCF_WORD)) {
            int start, end;
            Selection(hwnd, *r, start, end);
            // With just a caret no text is altered, and the format waits in insertion for what
            // comes next.
            if (start != end)
                CursorOver(*r, start, end).mergeCharFormat(f);
            r->insertion.merge(f);
        } else {
            // SCF_ALL and SCF_DEFAULT: the whole text and what comes.
            QTextCursor c(r->doc);
            c.select(QTextCursor::Document);
            c.mergeCharFormat(f);
            r->insertion.merge(f);
            // The default font follows as well, because FillFormat falls back to it for properties
            // a text format lacks.
            if (f.hasProperty(QTextFormat::FontPointSize) || f.hasProperty(QTextFormat::FontFamilies)) {
                QFont font = r->doc->defaultFont();
                if (f.hasProperty(QTextFormat::FontPointSize))
                    font.setPointSizeF(f.fontPointSize());
                if (f.hasProperty(QTextFormat::FontFamilies))
                    font.setFamilies(f.fontFamilies().toStringList());
                r->doc->setDefaultFont(font);
            }
        }
        r->settingText = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case EM_GETCHARFORMAT: {
        if (!lp)
            return 0;
        auto* cf = reinterpret_cast<CHARFORMATA*>(lp);
        if (cf->cbSize < sizeof(CHARFORMATA))
            return 0;
        QTextCharFormat f = r->insertion;
        if (wp & SCF_SELECTION) {
            int start, end;
            Selection(hwnd, *r, start, end);
            if (Length(*r) > 0) {
                QTextCursor c(r->doc);
                // A cursor's charFormat describes the character before it, so the first selected
                // character is read from one position further: start 0 reads at 1. At the end of
                // the text the last character answers.
                c.setPosition(std::min(start + 1, Length(*r)));
                QTextCharFormat at = c.charFormat();
                at.merge(QTextCharFormat());
                f = at;
            }
        }
        FillFormat(f, r->doc->defaultFont(), *cf);
        return cf->dwMask;
    }
    case EM_SETPARAFORMAT: {
        if (!lp)
            return FALSE;
        auto* pf = reinterpret_cast<const PARAFORMAT*>(lp);
        if (pf->cbSize < sizeof(PARAFORMAT))
            return FALSE;
        QTextBlockFormat b;
        if (pf->dwMask & PFM_ALIGNMENT) {
            Qt::Alignment a = pf->wAlignment == PFA_RIGHT ? Qt::AlignRight
                              : pf->wAlignment == PFA_CENTER ? Qt::AlignHCenter
                                                              : Qt::AlignLeft;
            // AlignAbsolute keeps left and right literal; without it Qt would mirror them in
            // right-to-left paragraphs.
            b.setAlignment(a | Qt::AlignAbsolute);
        }
        if (pf->dwMask & PFM_TABSTOPS) {
            // At most MAX_TAB_STOPS are read, whatever the count says.
            int n = std::clamp<int>(pf->cTabCount, 0, MAX_TAB_STOPS);
            QList<QTextOption::Tab> tabs;
            // The low 24 bits are taken as the position in twips, and the top byte is masked off.
            for (int i = 0; i < n; ++i)
                tabs.append(QTextOption::Tab(Pixels(pf->rgxTabs[i] & 0x00FFFFFF), QTextOption::LeftTab));
            b.setTabPositions(tabs);
        }
        if (pf->dwMask & PFM_STARTINDENT)
            b.setLeftMargin(Pixels(pf->dxStartIndent));
        if (pf->dwMask & PFM_RIGHTINDENT)
            b.setRightMargin(Pixels(pf->dxRightIndent));
        // Qt's text indent has the opposite sign: 300 twips are stored as -20 pixels, and
        // EM_GETPARAFORMAT negates again to return 300.
        if (pf->dwMask & PFM_OFFSET)
            b.setTextIndent(-Pixels(pf->dxOffset));
        int start, end;
        Selection(hwnd, *r, start, end);
        r->settingText = true;
        // Applies to each paragraph the selection touches, even in part; a mere caret formats its
        // own paragraph.
        CursorOver(*r, start, end).mergeBlockFormat(b);
        r->settingText = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case EM_GETPARAFORMAT: {
        if (!lp)
            return 0;
        auto* pf = reinterpret_cast<PARAFORMAT*>(lp);
        if (pf->cbSize < sizeof(PARAFORMAT))
            return 0;
        int start, end;
        Selection(hwnd, *r, start, end);
        // The paragraph at the start of the selection answers for the whole, even if later ones
        // differ.
        QTextBlockFormat b = r->doc->findBlock(start).blockFormat();
        UINT size = pf->cbSize;
        std::memset(pf, 0, sizeof *pf);
        pf->cbSize = size;
        pf->dwMask = PFM_ALIGNMENT | PFM_TABSTOPS | PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET;
        Qt::Alignment a = b.alignment();
        pf->wAlignment = (a & Qt::AlignRight) ? PFA_RIGHT : (a & Qt::AlignHCenter) ? PFA_CENTER : PFA_LEFT;
        auto tabs = b.tabPositions();
        // Capped so that the loop stays within the fixed rgxTabs array.
        pf->cTabCount = static_cast<SHORT>(std::min<qsizetype>(tabs.size(), MAX_TAB_STOPS));
        for (int i = 0; i < pf->cTabCount; ++i)
            pf->rgxTabs[i] = Twips(tabs[i].position);
        pf->dxStartIndent = Twips(b.leftMargin());
        pf->dxRightIndent = Twips(b.rightMargin());
        pf->dxOffset = Twips(-b.textIndent());
        return pf->dwMask;
    }
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace win32::commctl

namespace win32::detail {

// Lends the document without giving up ownership: it is valid only while the window's state lives.
// Null means the window has no rich edit state.
QTextDocument* RichEditDocument(HWND hwnd)
{
    auto r = commctl::StateOf<commctl::RichEdit>(hwnd);
    return r ? r->doc : nullptr;
}

}  // namespace win32::detail
