// Fonts and text: logical fonts realised as Qt fonts at the device size (the face map, negative
// heights as character height and positive as cell height, widths, weights, rotation, no
// antialiasing), text output, metrics, DrawText's layout and font enumeration.
//
// Qt needs a GUI application object for fonts. A program with windows makes one at start; a
// program without one (a render process, a test) gets an offscreen one made here on first use.
#include "gdi.h"

#include <win32/winerror.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

// The font configuration library and the session bus library (which Qt brings on a desktop)
// keep caches for the life of the process that the leak checker of sanitizer builds would report
// at exit; they are not ours to free. Every program of the layer gets these.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libdbus-1\n";
}
#endif

namespace win32::gdi {

void EnsureGuiApplication() {
    static std::once_flag once;
    std::call_once(once, [] {
        static int argc = 3;
        static char arg0[] = "tavik", arg1[] = "-platform", arg2[] = "offscreen";
        static char* argv[] = {arg0, arg1, arg2, nullptr};
        // A platform chosen by the environment wins over the offscreen default.
        if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) argc = 1;
        if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
        // The first font match must see every family: the database fills on its first listing.
        (void)QFontDatabase::families();
    });
}

namespace {

bool IsCjkCharset(int cs) {
    return cs == SHIFTJIS_CHARSET || cs == GB2312_CHARSET || cs == CHINESEBIG5_CHARSET || cs == HANGEUL_CHARSET ||
           cs == JOHAB_CHARSET;
}

bool IsJapaneseFace(const QString& face) {
    static const char* const names[] = {"MS Gothic", "MS Mincho", "MS PGothic", "MS PMincho", "MS UI Gothic",
                                        "Meiryo",    "MS ゴシック", "MS 明朝",    "ＭＳ ゴシック", "ＭＳ 明朝",
                                        "ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝", "ＭＳ ＵＩ ゴシック", "メイリオ", "HG"};
    for (const char* n : names)
        if (face.startsWith(QString::fromUtf8(n), Qt::CaseInsensitive)) return true;
    for (QChar c : face)
        if (c.unicode() >= 0x3000) return true;
    return false;
}

}  // namespace

// The installed family that stands for a logical font's face.
QString MapFace(const LOGFONTA& lf) {
    QString face = QString::fromUtf8(lf.lfFaceName, int(strnlen(lf.lfFaceName, LF_FACESIZE)));
    if (face.startsWith('@')) face.remove(0, 1);
    const bool serifJa = face.contains(QString::fromUtf8("明朝")) || face.contains("Mincho", Qt::CaseInsensitive);
    if (IsJapaneseFace(face) || IsCjkCharset(lf.lfCharSet)) {
        if (lf.lfCharSet == GB2312_CHARSET) return "Noto Sans CJK SC";
        if (lf.lfCharSet == CHINESEBIG5_CHARSET) return "Noto Sans CJK TC";
        if (lf.lfCharSet == HANGEUL_CHARSET || lf.lfCharSet == JOHAB_CHARSET) return "Noto Sans CJK KR";
        return serifJa ? "Noto Serif CJK JP" : "Noto Sans CJK JP";
    }
    if (face.compare("Arial", Qt::CaseInsensitive) == 0 || face.compare("MS Sans Serif", Qt::CaseInsensitive) == 0 ||
        face.compare("Helvetica", Qt::CaseInsensitive) == 0 || face.compare("Tahoma", Qt::CaseInsensitive) == 0 ||
        face.compare("System", Qt::CaseInsensitive) == 0)
        return "Liberation Sans";
    if (face.compare("Times New Roman", Qt::CaseInsensitive) == 0 || face.compare("MS Serif", Qt::CaseInsensitive) == 0)
        return "Liberation Serif";
    if (face.compare("Courier New", Qt::CaseInsensitive) == 0 || face.compare("Courier", Qt::CaseInsensitive) == 0)
        return "Liberation Mono";
    if (face.isEmpty()) {
        if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN) return "Liberation Mono";
        if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return "Liberation Serif";
        return "Liberation Sans";
    }
    return face;
}

namespace {

// A logical font realised for one device scale.
struct Realised {
    QFont font;
    // The face that draws the characters the font has no glyph for (Japanese text in a Latin
    // face, as the system's font link does); none when the font is a CJK face itself.
    QFont linked;
    bool hasLinked = false;
    int ascent = 0, descent = 0, em = 0, leading = 0, aveWidth = 0, maxWidth = 0;
    bool fixed = false;
    QString family;
    int escapement = 0;  // tenths of a degree, counter-clockwise
    bool vertical = false;
};

std::mutex g_fontLock;
std::map<std::string, std::shared_ptr<Realised>> g_fonts;

QFont BaseFont(const LOGFONTA& lf, const QString& family) {
    QFont f(family);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch | QFont::NoFontMerging));
    f.setWeight(QFont::Weight(std::clamp(lf.lfWeight ? int(lf.lfWeight) : 400, 1, 1000)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setKerning(false);
    return f;
}

// Metrics are taken against one 96-dpi image, as drawing into images uses.
const QPaintDevice* MetricsDevice() {
    static const QImage* img = new QImage(1, 1, QImage::Format_RGB32);
    return img;
}

std::shared_ptr<Realised> Realise(const LOGFONTA& lf, double scaleY, double scaleX) {
    EnsureGuiApplication();
    std::string key(reinterpret_cast<const char*>(&lf), sizeof lf);
    key.append(reinterpret_cast<const char*>(&scaleY), sizeof scaleY);
    key.append(reinterpret_cast<const char*>(&scaleX), sizeof scaleX);
    std::lock_guard<std::mutex> g(g_fontLock);
    auto it = g_fonts.find(key);
    if (it != g_fonts.end()) return it->second;
    auto r = std::make_shared<Realised>();
    r->family = MapFace(lf);
    QFont f = BaseFont(lf, r->family);
    const double sy = std::fabs(scaleY), sx = std::fabs(scaleX);
    // The face's ascent and descent per unit of character height, measured large.
    QFont probe = BaseFont(lf, r->family);
    probe.setPixelSize(1000);
    QFontMetricsF big(probe, MetricsDevice());
    const double ascR = big.ascent() / 1000.0, descR = big.descent() / 1000.0;
    const int height = lf.lfHeight == 0 ? -12 : int(lf.lfHeight);
    const double want = std::max(1.0, std::abs(height) * sy);
    // A negative height is the character height, a positive one the cell (ascent + descent).
    const double em = height < 0 ? want : want / std::max(0.01, ascR + descR);
    // Glyphs are rendered at a whole number of pixels an em, as the display does; the metrics
    // keep the exact height.
    r->em = std::max(1, int(std::lround(em)));
    f.setPixelSize(r->em);
    r->ascent = int(std::lround(ascR * em));
    r->descent = height < 0 ? int(std::lround(descR * em)) : int(std::lround(want)) - r->ascent;
    if (lf.lfWidth > 0) {
        QFontMetricsF fm(f, MetricsDevice());
        double natural = std::max(0.5, fm.averageCharWidth());
        double wantW = std::max(1.0, lf.lfWidth * sx);
        f.setStretch(std::clamp(int(std::lround(100.0 * wantW / natural)), 1, 4000));
    }
    QFontMetrics fm(f, MetricsDevice());
    r->font = f;
    if (!r->family.contains("CJK")) {
        r->linked = BaseFont(lf, "Noto Sans CJK JP");
        r->linked.setPixelSize(r->em);
        r->hasLinked = true;
    }
    r->leading = std::max(0, fm.leading());
    r->aveWidth = fm.averageCharWidth();
    r->maxWidth = fm.maxWidth();
    r->fixed = QFontInfo(f).fixedPitch();
    r->escapement = int(lf.lfEscapement);
    r->vertical = lf.lfFaceName[0] == '@';
    if (g_fonts.size() > 256) g_fonts.clear();
    g_fonts.emplace(key, r);
    return r;
}

std::shared_ptr<Realised> FontOf(DC& dc) {
    auto f = Find<Font>(dc.s.font, Kind::Font);
    LOGFONTA lf{};
    if (f) lf = f->lf;
    else lf.lfHeight = 16;
    return Realise(lf, ScaleY(dc.s), ScaleX(dc.s));
}

// The advance of each character (a surrogate pair is one, its advance on its first unit and 0 on
// the second), in whole device pixels. Text is laid out as GDI lays it out: no kerning, each
// character at the sum of the advances before it.
// Whether the character (one unit or a surrogate pair) is drawn with the linked face.
bool UsesLinked(const Realised& r, const QFontMetrics& own, const QFontMetrics* linked, const QString& ch) {
    if (!r.hasLinked || !linked || ch.isEmpty() || ch[0].unicode() < 0x80) return false;
    const char32_t ucs = ch.size() == 2 ? QChar::surrogateToUcs4(ch[0], ch[1]) : ch[0].unicode();
    return !own.inFontUcs4(ucs) && linked->inFontUcs4(ucs);
}

// Whether any character of the text may need the linked face: only text beyond ASCII pays for
// its metrics.
bool MayUseLinked(const Realised& r, const QString& s) {
    return r.hasLinked && std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x80; });
}

std::vector<int> Advances(const Realised& r, const QString& s) {
    QFontMetrics fm(r.font, MetricsDevice());
    std::optional<QFontMetrics> lm;
    if (MayUseLinked(r, s)) lm.emplace(r.linked, MetricsDevice());
    std::vector<int> out(size_t(s.size()), 0);
    for (int i = 0; i < s.size(); ++i) {
        const bool pair = s[i].isHighSurrogate() && i + 1 < s.size();
        const QString ch = s.mid(i, pair ? 2 : 1);
        out[size_t(i)] = UsesLinked(r, fm, lm ? &*lm : nullptr, ch) ? lm->horizontalAdvance(ch) : fm.horizontalAdvance(ch);
        if (pair) ++i;
    }
    return out;
}

int DeviceWidth(const Realised& r, const QString& s) {
    int w = 0;
    for (int a : Advances(r, s)) w += a;
    return w;
}

int ToLogicalX(DC& dc, int device) { return int(std::lround(device / std::fabs(ScaleX(dc.s)))); }
int ToLogicalY(DC& dc, int device) { return int(std::lround(device / std::fabs(ScaleY(dc.s)))); }

bool IsUprightInColumn(QChar c) {
    ushort u = c.unicode();
    return (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFF00 && u <= 0xFFEF);
}

// Draws a run of text with its reference point at device point `at` (image coordinates), the
// alignment flags of the DC, optional advances, background and clip.
void PaintText(DC& dc, Target& t, const Realised& r, QPoint at, const QString& text, const std::vector<int>* advances,
               const QRect* opaque, const QRect* clipTo, bool fillBackground) {
    QPainter p(t.image);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setRenderHint(QPainter::Antialiasing, false);
    QRegion clip = t.clip;
    if (clipTo) clip &= QRegion(*clipTo);
    p.setClipRegion(clip);
    const QRgb bk = DeviceColor(dc.s.bkColor, t.bpp, &dc);
    if (opaque) {
        p.fillRect(*opaque & clip.boundingRect(), QColor::fromRgb(bk));
        t.dirty |= *opaque & clip.boundingRect();
    }
    if (text.isEmpty()) return;
    p.setFont(r.font);
    p.setPen(QColor::fromRgb(DeviceColor(dc.s.textColor, t.bpp, &dc)));
    std::vector<int> own;
    if (!advances) {
        own = Advances(r, text);
        advances = &own;
    }
    int width = 0;
    for (int a : *advances) width += a;
    const int height = r.ascent + r.descent;
    // The box before rotation, relative to the reference point.
    int x0 = 0, y0 = 0;
    UINT align = dc.s.textAlign;
    if ((align & TA_CENTER) == TA_CENTER) x0 = -width / 2;
    else if (align & TA_RIGHT) x0 = -width;
    if ((align & TA_BASELINE) == TA_BASELINE) y0 = -r.ascent;
    else if (align & TA_BOTTOM) y0 = -height;
    p.translate(at);
    const int esc = r.escapement % 3600;
    if (esc) p.rotate(-esc / 10.0);
    QRect box(x0, y0, width, height);
    if (fillBackground) p.fillRect(box, QColor::fromRgb(bk));
    QFontMetrics ownMetrics(r.font, MetricsDevice());
    std::optional<QFontMetrics> linkedMetrics;
    if (MayUseLinked(r, text)) linkedMetrics.emplace(r.linked, MetricsDevice());
    auto faceOf = [&](const QString& ch) -> const QFont& {
        return UsesLinked(r, ownMetrics, linkedMetrics ? &*linkedMetrics : nullptr, ch) ? r.linked : r.font;
    };
    std::vector<std::pair<QPoint, QString>> upright;
    {
        // Character by character, each at the sum of the advances before it; upright CJK
        // characters in a column.
        int x = x0;
        for (int i = 0; i < text.size(); ++i) {
            QString ch = text.mid(i, 1);
            const size_t at = size_t(i);
            if (text[i].isHighSurrogate() && i + 1 < text.size()) ch = text.mid(i++, 2);
            int adv = at < advances->size() ? (*advances)[at] : DeviceWidth(r, ch);
            if (r.vertical && esc == 2700 && IsUprightInColumn(ch[0])) {
                // Upright on the page: the cell's centre found in the turned column, the
                // character drawn unturned around it (the same pixels as horizontal text).
                // A painter that never turned draws them, so they get the glyphs of horizontal text.
                const QPointF c = p.transform().map(QPointF(x + adv / 2.0, y0 + height / 2.0));
                upright.emplace_back(QPoint(qRound(c.x() - adv / 2.0), qRound(c.y() - height / 2.0) + r.ascent), ch);
            } else {
                const QFont& face = faceOf(ch);
                if (&face != &r.font) p.setFont(face);
                p.drawText(QPoint(x, y0 + r.ascent), ch);
                if (&face != &r.font) p.setFont(r.font);
            }
            x += adv;
        }
    }
    QRect bounds = p.transform().mapRect(box.adjusted(-2, -2, 2, 2));
    p.end();
    if (!upright.empty()) {
        QPainter q(t.image);
        q.setRenderHint(QPainter::TextAntialiasing, false);
        q.setClipRegion(clip);
        q.setPen(QColor::fromRgb(DeviceColor(dc.s.textColor, t.bpp, &dc)));
        for (const auto& [at, ch] : upright) {
            q.setFont(faceOf(ch));
            q.drawText(at, ch);
        }
    }
    t.dirty |= bounds & clip.boundingRect();
}

}  // namespace

QString TextOf(LPCSTR s, int c) {
    if (!s) return QString();
    if (c < 0) return QString::fromUtf8(s);
    return QString::fromUtf8(s, c);
}

}  // namespace win32::gdi

using namespace win32::gdi;

WIN32_API HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    f->lf = *lplf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(AddObject(f));
}

WIN32_API HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                                   DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                                   DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
    LOGFONTA lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = BYTE(bItalic);
    lf.lfUnderline = BYTE(bUnderline);
    lf.lfStrikeOut = BYTE(bStrikeOut);
    lf.lfCharSet = BYTE(iCharSet);
    lf.lfOutPrecision = BYTE(iOutPrecision);
    lf.lfClipPrecision = BYTE(iClipPrecision);
    lf.lfQuality = BYTE(iQuality);
    lf.lfPitchAndFamily = BYTE(iPitchAndFamily);
    if (pszFaceName) std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

WIN32_API BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
    auto dc = FindDC(hdc);
    if (!dc || !tm) return FALSE;
    DCLock lock(dc);
    auto r = FontOf(*dc);
    auto f = Find<Font>(dc->s.font, Kind::Font);
    *tm = TEXTMETRICA{};
    const int height = r->ascent + r->descent;
    tm->tmHeight = ToLogicalY(*dc, height);
    tm->tmAscent = ToLogicalY(*dc, r->ascent);
    tm->tmDescent = tm->tmHeight - tm->tmAscent;
    tm->tmInternalLeading = ToLogicalY(*dc, height - r->em);
    tm->tmExternalLeading = ToLogicalY(*dc, r->leading);
    tm->tmAveCharWidth = ToLogicalX(*dc, r->aveWidth);
    tm->tmMaxCharWidth = ToLogicalX(*dc, r->maxWidth);
    tm->tmWeight = f && f->lf.lfWeight ? f->lf.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = DisplayModel().dpi;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = f ? f->lf.lfItalic : 0;
    tm->tmUnderlined = f ? f->lf.lfUnderline : 0;
    tm->tmStruckOut = f ? f->lf.lfStrikeOut : 0;
    // The pitch bit is set for variable pitch fonts.
    tm->tmPitchAndFamily = BYTE((r->fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                (f ? (f->lf.lfPitchAndFamily & 0xF0) : FF_SWISS));
    BYTE cs = f ? f->lf.lfCharSet : ANSI_CHARSET;
    if (cs == DEFAULT_CHARSET) cs = r->family.contains("CJK") ? SHIFTJIS_CHARSET : ANSI_CHARSET;
    tm->tmCharSet = cs;
    return TRUE;
}

WIN32_API BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
    auto dc = FindDC(hdc);
    if (!dc || !psizl || (c && !lpString) || c < 0) return FALSE;
    DCLock lock(dc);
    auto r = FontOf(*dc);
    QString s = TextOf(lpString, c);
    psizl->cx = ToLogicalX(*dc, DeviceWidth(*r, s));
    psizl->cy = ToLogicalY(*dc, r->ascent + r->descent);
    return TRUE;
}

WIN32_API int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName) {
    auto dc = FindDC(hdc);
    if (!dc) return 0;
    DCLock lock(dc);
    auto r = FontOf(*dc);
    QByteArray name = QFontInfo(r->font).family().toUtf8();
    if (!lpName) return int(name.size()) + 1;
    if (c <= 0) return 0;
    int n = std::min(c - 1, int(name.size()));
    std::memcpy(lpName, name.constData(), size_t(n));
    lpName[n] = 0;
    return n;
}

WIN32_API BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                                  const INT* lpDx) {
    auto dc = FindDC(hdc);
    if (!dc || (c && !lpString)) return FALSE;
    DCLock lock(dc);
    auto r = FontOf(*dc);
    QString text = TextOf(lpString, int(c));
    std::vector<int> adv;
    if (lpDx) {
        // Advances are given a byte of the string; one per character here.
        const double sx = std::fabs(ScaleX(dc->s));
        int bi = 0;
        for (int i = 0; i < text.size() && bi < int(c); ++i) {
            QByteArray bytes = text.mid(i, 1).toUtf8();
            int a = 0;
            for (int k = 0; k < bytes.size() && bi < int(c); ++k) a += lpDx[bi++];
            adv.push_back(int(std::lround(a * sx)));
        }
    }
    bool update = dc->s.textAlign & TA_UPDATECP;
    POINT ref = update ? dc->s.pos : POINT{x, y};
    WithTarget(*dc, [&](Target& t) {
        QPoint at = ToDevice(dc->s, ref.x, ref.y) + t.origin;
        QRect rect;
        if (lprect) rect = ToDevice(dc->s, *lprect).translated(t.origin);
        PaintText(*dc, t, *r, at, text, lpDx ? &adv : nullptr, (lprect && (options & ETO_OPAQUE)) ? &rect : nullptr,
                  (lprect && (options & ETO_CLIPPED)) ? &rect : nullptr, dc->s.bkMode == OPAQUE);
    });
    if (update) {
        int w = 0;
        if (lpDx) for (UINT i = 0; i < c; ++i) w += lpDx[i];
        else w = ToLogicalX(*dc, DeviceWidth(*r, text));
        dc->s.pos.x += w;
    }
    return TRUE;
}

WIN32_API BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
    if (c < 0) return FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, lpString, UINT(c), nullptr);
}

namespace {

// One line of DrawText after prefix and tab processing.
QString PrepareLine(const QString& line, UINT format, int tabWidth, const Realised& r) {
    QString s;
    for (int i = 0; i < line.size(); ++i) {
        QChar ch = line[i];
        if (!(format & DT_NOPREFIX) && ch == '&') {
            if (i + 1 < line.size() && line[i + 1] == '&') {
                s += '&';
                ++i;
            }
            continue;
        }
        if (ch == '\t' && (format & DT_EXPANDTABS)) {
            int w = DeviceWidth(r, s);
            int next = (w / tabWidth + 1) * tabWidth;
            while (DeviceWidth(r, s) < next) s += ' ';
            continue;
        }
        if (ch == '\t') ch = ' ';
        s += ch;
    }
    return s;
}

std::vector<QString> SplitLines(const QString& text, UINT format) {
    std::vector<QString> lines;
    if (format & DT_SINGLELINE) {
        QString s = text;
        s.remove('\r');
        s.remove('\n');
        lines.push_back(s);
        return lines;
    }
    QString cur;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        cur += text[i];
    }
    lines.push_back(cur);
    return lines;
}

// Breaks a line at blanks so that each piece fits `width` device pixels.
std::vector<QString> WordBreak(const QString& line, int width, const Realised& r) {
    std::vector<QString> out;
    QString cur;
    for (const QString& word : line.split(' ')) {
        QString trial = cur.isEmpty() ? word : cur + ' ' + word;
        if (!cur.isEmpty() && DeviceWidth(r, trial) > width) {
            out.push_back(cur);
            cur = word;
        } else {
            cur = trial;
        }
    }
    out.push_back(cur);
    return out;
}

}  // namespace

WIN32_API int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    auto dc = FindDC(hdc);
    if (!dc || !lprc || (!lpchText && cchText)) return 0;
    DCLock lock(dc);
    auto r = FontOf(*dc);
    QString text = TextOf(lpchText, cchText);
    const int tabWidth = std::max(1, r->aveWidth * 8);
    QRect rect = ToDevice(dc->s, *lprc);
    std::vector<QString> lines;
    for (const QString& raw : SplitLines(text, format)) {
        QString line = PrepareLine(raw, format, tabWidth, *r);
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
            for (auto& piece : WordBreak(line, std::max(1, rect.width()), *r)) lines.push_back(piece);
        } else {
            lines.push_back(line);
        }
    }
    if (format & DT_END_ELLIPSIS) {
        // A line wider than the rectangle ends in "..." where it is cut, so that it fits.
        const QString dots = QStringLiteral("...");
        const int room = rect.width();
        for (QString& l : lines) {
            if (DeviceWidth(*r, l) <= room) continue;
            std::vector<int> adv = Advances(*r, l);
            int keep = 0, used = DeviceWidth(*r, dots);
            while (keep < l.size() && used + adv[size_t(keep)] <= room) used += adv[size_t(keep++)];
            if (keep > 0 && l[keep - 1].isHighSurrogate()) --keep;
            l = l.left(keep) + dots;
        }
    }
    const int lineHeight = r->ascent + r->descent + ((format & DT_EXTERNALLEADING) ? r->leading : 0);
    const int total = lineHeight * int(lines.size());
    int widest = 0;
    for (auto& l : lines) widest = std::max(widest, DeviceWidth(*r, l));
    if (format & DT_CALCRECT) {
        // The rectangle grows or shrinks to the text: its right side to the widest line, its
        // bottom to the lines' height. The left and top stay, whatever the alignment.
        int wLog = ToLogicalX(*dc, widest), hLog = ToLogicalY(*dc, total);
        lprc->right = lprc->left + wLog;
        lprc->bottom = lprc->top + hLog;
        return hLog;
    }
    int y = rect.top();
    // Vertical centring and bottom alignment act on a single line only.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rect.top() + (rect.height() - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = rect.bottom() + 1 - lineHeight;
    }
    const int yStart = y;
    const UINT saveAlign = dc->s.textAlign;
    dc->s.textAlign = TA_LEFT | TA_TOP;
    WithTarget(*dc, [&](Target& t) {
        QRect clip = rect.translated(t.origin);
        int ly = y;
        for (auto& l : lines) {
            int w = DeviceWidth(*r, l);
            int x = rect.left();
            if (format & DT_CENTER) x = rect.left() + (rect.width() - w) / 2;
            else if (format & DT_RIGHT) x = rect.right() + 1 - w;
            // Device positions: draw without the mapping, the font is already at the device size.
            PaintText(*dc, t, *r, QPoint(x, ly) + t.origin, l, nullptr, nullptr, (format & DT_NOCLIP) ? nullptr : &clip,
                      dc->s.bkMode == OPAQUE);
            ly += lineHeight;
        }
    });
    dc->s.textAlign = saveAlign;
    int result = ToLogicalY(*dc, total);
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM))) result = ToLogicalY(*dc, yStart - rect.top() + total);
    return result;
}

namespace {

// One face the enumeration lists: its name and the charsets it is listed with, in order.
struct ListedFace {
    QString name;
    std::vector<BYTE> charsets;
    bool fixed = false;
};

const char* ScriptName(BYTE cs) {
    switch (cs) {
    case ANSI_CHARSET: return "Western";
    case SHIFTJIS_CHARSET: return "Japanese";
    case GB2312_CHARSET: return "CHINESE_GB2312";
    case CHINESEBIG5_CHARSET: return "CHINESE_BIG5";
    case HANGEUL_CHARSET: return "Hangul";
    default: return "";
    }
}

// The installed families, then the faces that the face mapping serves with an installed family:
// the Western ones and the Japanese ones (with their '@' vertical forms). A Japanese face is
// listed with the Japanese charset first.
std::vector<ListedFace> ListedFaces() {
    std::vector<ListedFace> faces;
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        const bool cjk = family.contains("CJK");
        ListedFace f{family, {}, QFontDatabase::isFixedPitch(family)};
        if (cjk) f.charsets.push_back(SHIFTJIS_CHARSET);
        f.charsets.push_back(ANSI_CHARSET);
        faces.push_back(f);
    }
    static const char* const western[] = {"Arial", "Times New Roman", "Courier New"};
    static const char* const japanese[] = {"ＭＳ Ｐゴシック", "ＭＳ ゴシック", "ＭＳ Ｐ明朝", "ＭＳ 明朝"};
    auto served = [&](const char* name) {
        LOGFONTA lf{};
        std::strncpy(lf.lfFaceName, name, LF_FACESIZE - 1);
        return families.contains(MapFace(lf));
    };
    for (const char* name : western)
        if (served(name)) faces.push_back({QString::fromUtf8(name), {ANSI_CHARSET}, std::strcmp(name, "Courier New") == 0});
    for (const char* prefix : {"", "@"})
        for (const char* name : japanese)
            if (served(name))
                faces.push_back({QString::fromUtf8(prefix) + QString::fromUtf8(name), {SHIFTJIS_CHARSET, ANSI_CHARSET},
                                 std::strstr(name, "Ｐ") == nullptr});
    return faces;
}

}  // namespace

WIN32_API int WINAPI EnumFontFamiliesExA(HDC hdc, LPLOGFONTA lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam, DWORD dwFlags) {
    if (!lpProc || !lpLogfont) return 0;
    EnsureGuiApplication();
    QString want = QString::fromUtf8(lpLogfont->lfFaceName, int(strnlen(lpLogfont->lfFaceName, LF_FACESIZE)));
    int result = 1;
    for (const ListedFace& face : ListedFaces()) {
        if (!want.isEmpty() && face.name.compare(want, Qt::CaseInsensitive) != 0 && MapFace(*lpLogfont) != face.name) continue;
        for (const BYTE cs : face.charsets) {
            if (lpLogfont->lfCharSet != DEFAULT_CHARSET && lpLogfont->lfCharSet != cs) continue;
            ENUMLOGFONTEXA elf{};
            QByteArray name = face.name.toUtf8();
            std::strncpy(elf.elfLogFont.lfFaceName, name.constData(), LF_FACESIZE - 1);
            std::strncpy(reinterpret_cast<char*>(elf.elfFullName), name.constData(), LF_FULLFACESIZE - 1);
            std::strncpy(reinterpret_cast<char*>(elf.elfScript), ScriptName(cs), LF_FACESIZE - 1);
            std::strncpy(reinterpret_cast<char*>(elf.elfStyle), "Regular", LF_FACESIZE - 1);
            elf.elfLogFont.lfCharSet = cs;
            elf.elfLogFont.lfHeight = 16;
            elf.elfLogFont.lfWeight = FW_NORMAL;
            elf.elfLogFont.lfPitchAndFamily = BYTE(face.fixed ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS);
            TEXTMETRICA tm{};
            tm.tmHeight = 16;
            tm.tmCharSet = cs;
            tm.tmWeight = FW_NORMAL;
            tm.tmPitchAndFamily = BYTE((face.fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_TRUETYPE | TMPF_VECTOR);
            result = lpProc(&elf.elfLogFont, &tm, TRUETYPE_FONTTYPE, lParam);
            if (!result) return 0;
        }
    }
    return result;
}
