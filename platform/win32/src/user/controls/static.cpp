// The Static class: texts, rectangles and frames, pictures (bitmaps and icons)
// and owner-drawn statics, with their colours from the parent.
#include "common.h"

namespace win32::controls {

namespace {

// Kept per window. The image type goes with the handle: it selects the drawing call and decides
// whether STM_GETIMAGE and STM_GETICON give the handle out. SetImage returns the handle it
// replaces to its caller.
struct Static : State {
    HANDLE image = nullptr;
    int imageType = IMAGE_BITMAP;
};

bool IsPicture(DWORD type)
{
    return type == SS_BITMAP || type == SS_ICON;
}

// An icon is drawn at the system's icon size, as LoadIcon made it.
SIZE ImageSize(const Static& s)
{
    if (s.imageType == IMAGE_ICON)
        return SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
    return BitmapSize(s.image);
}

// A picture control takes the size of its picture, unless it centres the
// picture.
void FitToImage(HWND hwnd, const Static& s)
{
    if (!s.image || (StyleOf(hwnd) & SS_CENTERIMAGE))
        return;
    SIZE size = ImageSize(s);
    // A width of 0 means there is no usable size, so the window keeps the one it has. SWP_NOMOVE
    // makes the two zeros for the position count for nothing.
    if (size.cx > 0)
        SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Paint(HWND hwnd, HDC hdc)
{
    auto s = StateOf<Static>(hwnd);
    if (!s)
        return;
    DWORD style = StyleOf(hwnd);
    DWORD type = style & SS_TYPEMASK;
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The font goes in before SaveDC, so RestoreDC comes back to a DC that still has it and the
    // last SelectObject can put the former font back. The two undo steps must stay in that order.
    HGDIOBJ oldFont = UseFont(hwnd, hdc);
    int saved = SaveDC(hdc);
    switch (type) {
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_STATIC;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = rc;
        // The parent does the whole drawing of this type. A control without a parent draws
        // nothing.
        if (HWND parent = GetParent(hwnd))
            SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        break;
    }
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: {
        static const int colors[] = {COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DHILIGHT};
        // The six types have consecutive values, rectangles first and frames after, each in the
        // order black, grey, white. SS_GRAYFRAME is 8 and SS_BLACKRECT 4, so (8 - 4) % 3 = 1 picks
        // COLOR_3DSHADOW.
        int c = colors[(type - SS_BLACKRECT) % 3];
        if (type <= SS_WHITERECT)
            FillRect(hdc, &rc, GetSysColorBrush(c));
        else
            FrameRect(hdc, &rc, GetSysColorBrush(c));
        break;
    }
    case SS_ETCHEDHORZ:
    case SS_ETCHEDVERT:
    case SS_ETCHEDFRAME: {
        UINT edges = type == SS_ETCHEDHORZ ? BF_TOP : type == SS_ETCHEDVERT ? BF_LEFT : BF_RECT;
        DrawEdge(hdc, &rc, EDGE_ETCHED, edges);
        break;
    }
    case SS_BITMAP:
    case SS_ICON: {
        // The background is filled here because WM_ERASEBKGND leaves it untouched, and the picture
        // need not cover the whole client area.
        HBRUSH bg = ControlColor(hwnd, hdc, WM_CTLCOLORSTATIC);
        FillRect(hdc, &rc, bg);
        if (s->image) {
            SIZE size = ImageSize(*s);
            int x = 0, y = 0;
            if (style & SS_CENTERIMAGE) {
                // The client rectangle starts at 0,0, so right and bottom are its width and
                // height. A 32 pixel picture in a 100 pixel control starts at (100 - 32) / 2 = 34;
                // a picture larger than the control gets a negative start and is cut on both
                // sides.
                x = (rc.right - size.cx) / 2;
                y = (rc.bottom - size.cy) / 2;
            }
            if (s->imageType == IMAGE_ICON)
                DrawIcon(hdc, x, y, static_cast<HICON>(s->image));
            else
                DrawBitmap(hdc, s->image, x, y);
        }
        break;
    }
    default: {
        HBRUSH bg = ControlColor(hwnd, hdc, WM_CTLCOLORSTATIC);
        FillRect(hdc, &rc, bg);
        int n = GetWindowTextLengthA(hwnd);
        // One byte more than the length leaves room for the terminator. The later resize cuts the
        // string to what was really copied, so the terminator is not drawn as text.
        std::string text(static_cast<size_t>(n) + 1, '\0');
        n = GetWindowTextA(hwnd, text.data(), n + 1);
        text.resize(static_cast<size_t>(std::max(n, 0)));
        UINT format = DT_EXPANDTABS;
        // SS_LEFT has no case of its own and takes the default, which wraps at words.
        switch (type) {
        case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
        case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
        case SS_SIMPLE: format |= DT_SINGLELINE; break;
        case SS_LEFTNOWORDWRAP: break;
        default: format |= DT_WORDBREAK; break;
        }
        if (style & SS_NOPREFIX)
            format |= DT_NOPREFIX;
        if (style & SS_ENDELLIPSIS)
            format |= DT_END_ELLIPSIS | DT_SINGLELINE;
        // DT_VCENTER works only together with DT_SINGLELINE, so text that wraps stays at the top.
        if ((style & SS_CENTERIMAGE) && !(format & DT_WORDBREAK))
            format |= DT_SINGLELINE | DT_VCENTER;
        // This comes after ControlColor, so the grey of a disabled control wins over a text colour
        // set there.
        if (!IsWindowEnabled(hwnd))
            SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
        if (!text.empty())
            DrawTextA(hdc, text.data(), static_cast<int>(text.size()), &rc, format);
        break;
    }
    }
    RestoreDC(hdc, saved);
    SelectObject(hdc, oldFont);
}

// The picture a picture control's text names: a resource name, "#n", an ordinal
// (MAKEINTRESOURCE) or 0xFF with a 16-bit ordinal as a dialog template writes it.
// The picture a control's text names: an icon resource for SS_ICON, else a bitmap.
HANDLE LoadNamedImage(HINSTANCE module, LPCSTR name, DWORD type)
{
    // The ordinal has its low byte first: FF 2C 01 gives 0x012C, which is 300. IS_INTRESOURCE has
    // to be asked before the bytes are read, since an ordinal is no pointer to text.
    if (!IS_INTRESOURCE(name) && static_cast<unsigned char>(name[0]) == 0xFF && name[1])
        name = MAKEINTRESOURCE(static_cast<unsigned char>(name[1]) | (static_cast<unsigned char>(name[2]) << 8));
    if (!IS_INTRESOURCE(name) && !*name)
        return nullptr;
    if (type == SS_ICON)
        return LoadIconA(module, name);
    return LoadBitmapResource(module, name);
}

HANDLE SetImage(HWND hwnd, Static& s, int type, HANDLE image)
{
    // The new handle and type are stored before FitToImage, which measures the picture from them.
    // The old handle becomes the answer of STM_SETIMAGE and STM_SETICON.
    HANDLE old = s.image;
    s.image = image;
    s.imageType = type;
    FitToImage(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

} // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The state has to exist from WM_NCCREATE on, because the messages after it look it up. One
    // that comes earlier finds none and gets the default handling.
    if (msg == WM_NCCREATE) {
        auto s = std::make_shared<Static>();
        AttachState(hwnd, s);
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        DWORD type = static_cast<DWORD>(cs->style) & SS_TYPEMASK;
        if (IsPicture(type) && cs->lpszName) {
            // The picture is just loaded here; WM_CREATE fits the window to it later.
            s->image = LoadNamedImage(cs->hInstance, cs->lpszName, type);
            s->imageType = type == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP;
        }
    }
    auto s = StateOf<Static>(hwnd);
    if (!s)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (FontMessage(hwnd, *s, msg, wParam, lParam, result))
        return result;
    DWORD style = StyleOf(hwnd);
    switch (msg) {
    case WM_CREATE: FitToImage(hwnd, *s); break;
    case WM_NCDESTROY: DropState(hwnd); break;
    case WM_NCHITTEST:
        // Without SS_NOTIFY the mouse goes through to the window beneath, so a label or frame does
        // not catch clicks meant for what it surrounds.
        if (!(style & SS_NOTIFY))
            return HTTRANSPARENT;
        break;
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Says that the erasing is done; Paint fills the background of texts and pictures itself,
    // which avoids a flash between the two.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintMessage(hwnd, Paint); return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        if (style & SS_NOTIFY)
            Notify(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
        return 0;
    case WM_SETTEXT: {
        // The text of a picture control names its picture.
        if (IsPicture(style & SS_TYPEMASK) && lParam) {
            auto module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE));
            // When the name loads nothing the present picture stays. The new text is stored by
            // DefWindowProcA either way.
            if (HANDLE image = LoadNamedImage(module, reinterpret_cast<LPCSTR>(lParam), style & SS_TYPEMASK))
                SetImage(hwnd, *s, (style & SS_TYPEMASK) == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP, image);
        }
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_LBUTTONDOWN:
        if (style & SS_NOTIFY)
            Notify(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (style & SS_NOTIFY)
            Notify(hwnd, STN_DBLCLK);
        return 0;
    case STM_SETIMAGE:
        if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON)
            return 0;
        return reinterpret_cast<LRESULT>(
            SetImage(hwnd, *s, static_cast<int>(wParam), reinterpret_cast<HANDLE>(lParam)));
    // A handle of the other type is not given out: with an icon set, asking for IMAGE_BITMAP
    // answers 0.
    case STM_GETIMAGE: return wParam == static_cast<WPARAM>(s->imageType) ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_SETICON:
        return reinterpret_cast<LRESULT>(SetImage(hwnd, *s, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam)));
    case STM_GETICON: return s->imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace win32::controls
