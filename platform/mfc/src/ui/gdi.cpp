// The drawing classes: GDI object wrappers with their handle maps, and the device context.
#include <afxwin.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)

namespace {

// Handles attached to wrapper objects (process-wide) and the temporary wrappers made for
// handles without one (per thread, until DeleteTempMap).
template <class Handle, class Wrapper>
struct HandleMap {
    std::mutex lock;
    std::unordered_map<Handle, Wrapper*> permanent;

    void add(Handle h, Wrapper* w) {
        std::lock_guard<std::mutex> g(lock);
        permanent[h] = w;
    }
    void remove(Handle h, Wrapper* w) {
        std::lock_guard<std::mutex> g(lock);
        auto it = permanent.find(h);
        if (it != permanent.end() && it->second == w) permanent.erase(it);
    }
    Wrapper* find(Handle h) {
        std::lock_guard<std::mutex> g(lock);
        auto it = permanent.find(h);
        return it == permanent.end() ? nullptr : it->second;
    }
};

HandleMap<HGDIOBJ, CGdiObject>& objects() {
    static auto* m = new HandleMap<HGDIOBJ, CGdiObject>;
    return *m;
}
HandleMap<HDC, CDC>& dcs() {
    static auto* m = new HandleMap<HDC, CDC>;
    return *m;
}

// A temporary wrapper of the class that matches the handle's object type.
CGdiObject* MakeWrapper(HGDIOBJ h) {
    switch (GetObjectType(h)) {
    case OBJ_PEN: return new CPen;
    case OBJ_BRUSH: return new CBrush;
    case OBJ_FONT: return new CFont;
    case OBJ_BITMAP: return new CBitmap;
    case OBJ_PAL: return new CPalette;
    case OBJ_REGION: return new CRgn;
    default: return new CGdiObject;
    }
}

struct TempObjects {
    std::unordered_map<HGDIOBJ, CGdiObject*> objects;
    std::unordered_map<HDC, CDC*> dcs;
    ~TempObjects() { clear(); }
    void clear() {
        for (auto& [h, o] : objects) {
            o->m_hObject = nullptr;  // temporary wrappers never delete the object
            delete o;
        }
        objects.clear();
        for (auto& [h, d] : dcs) {
            d->m_hDC = d->m_hAttribDC = nullptr;
            delete d;
        }
        dcs.clear();
    }
};

TempObjects& temps() {
    static thread_local TempObjects t;
    return t;
}

}  // namespace

// ---- CGdiObject ----

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) {
    if (!hObject) return nullptr;
    if (CGdiObject* o = objects().find(hObject)) return o;
    auto& t = temps().objects;
    auto it = t.find(hObject);
    if (it != t.end()) return it->second;
    CGdiObject* o = MakeWrapper(hObject);
    o->m_hObject = hObject;
    t.emplace(hObject, o);
    return o;
}

void PASCAL CGdiObject::DeleteTempMap() { temps().clear(); }

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (!hObject) return FALSE;
    DeleteObject();
    m_hObject = hObject;
    objects().add(hObject, this);
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    if (h) objects().remove(h, this);
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    HGDIOBJ h = Detach();
    return ::DeleteObject(h);
}

BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }

CBrush::CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
CBrush::CBrush(int nIndex, COLORREF crColor) { CreateHatchBrush(nIndex, crColor); }
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
    return pBitmap && Attach(::CreatePatternBrush(static_cast<HBITMAP>(*pBitmap)));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
    LOGFONT lf{};
    HDC dc = pDC ? pDC->m_hDC : ::GetDC(nullptr);
    // Tenths of a point to device pixels, as a character height.
    POINT pt{0, ::GetDeviceCaps(dc, LOGPIXELSY) * nPointSize / 720};
    if (pDC) {
        POINT org{0, 0};
        ::DPtoLP(dc, &pt, 1);
        ::DPtoLP(dc, &org, 1);
        pt.y = std::abs(pt.y - org.y);
    } else {
        ::ReleaseDC(nullptr, dc);
    }
    lf.lfHeight = -pt.y;
    lf.lfCharSet = DEFAULT_CHARSET;
    if (lpszFaceName) std::strncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    return pDC && Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

// ---- CDC ----

CDC::~CDC() {
    if (m_hDC) DeleteDC();
}

CDC* PASCAL CDC::FromHandle(HDC hDC) {
    if (!hDC) return nullptr;
    if (CDC* d = dcs().find(hDC)) return d;
    auto& t = temps().dcs;
    auto it = t.find(hDC);
    if (it != t.end()) return it->second;
    CDC* d = new CDC;
    d->m_hDC = d->m_hAttribDC = hDC;
    t.emplace(hDC, d);
    return d;
}

void PASCAL CDC::DeleteTempMap() { temps().clear(); }

BOOL CDC::Attach(HDC hDC) {
    if (!hDC) return FALSE;
    m_hDC = m_hAttribDC = hDC;
    dcs().add(hDC, this);
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    if (h) dcs().remove(h, this);
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr)); }

BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    return ::DeleteDC(Detach());
}

CPen* CDC::SelectObject(CPen* pPen) {
    return pPen ? CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, *pPen))) : nullptr;
}
CBrush* CDC::SelectObject(CBrush* pBrush) {
    return pBrush ? CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, *pBrush))) : nullptr;
}
CFont* CDC::SelectObject(CFont* pFont) {
    return pFont ? CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, *pFont))) : nullptr;
}
CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    return pBitmap ? CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, *pBitmap))) : nullptr;
}
CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
    return pObject ? CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->m_hObject)) : nullptr;
}
CGdiObject* CDC::SelectStockObject(int nIndex) {
    HGDIOBJ h = ::GetStockObject(nIndex);
    return h ? CGdiObject::FromHandle(::SelectObject(m_hDC, h)) : nullptr;
}
CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
    if (!pPalette) return nullptr;
    return CPalette::FromHandle(::SelectPalette(m_hDC, *pPalette, bForceBackground));
}

void CDC::DPtoLP(LPSIZE lpSize) const {
    POINT p[2] = {{0, 0}, {lpSize->cx, lpSize->cy}};
    ::DPtoLP(m_hDC, p, 2);
    lpSize->cx = std::abs(p[1].x - p[0].x);
    lpSize->cy = std::abs(p[1].y - p[0].y);
}

void CDC::LPtoDP(LPSIZE lpSize) const {
    POINT p[2] = {{0, 0}, {lpSize->cx, lpSize->cy}};
    ::LPtoDP(m_hDC, p, 2);
    lpSize->cx = std::abs(p[1].x - p[0].x);
    lpSize->cy = std::abs(p[1].y - p[0].y);
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
    COLORREF old = ::SetBkColor(m_hDC, clr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
    FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
               clrBottomRight);
}
