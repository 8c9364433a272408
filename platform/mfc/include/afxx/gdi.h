// The drawing classes of the class library: points, sizes and rectangles, the GDI object
// wrappers and the device context.
#pragma once

#include <afx.h>
#include <windows.h>

#include <utility>

// Wraps the plain Win32 geometry structs and GDI handles in classes whose mostly inline methods
// forward to the API. The geometry classes add no data to their structs, so they can be passed
// wherever the API expects the struct, and CRect can be viewed as two points. The Create methods
// of the GDI wrappers make a handle with the API and pass it to Attach, and the derived classes
// share the single handle field of CGdiObject. CDC draws through its own handle and accepts those
// wrappers for selection, with null pointers allowed in the places that test for them. Pens,
// brushes, fonts, mapping and colours are state held by the device context, so they must be set
// before the drawing calls that rely on them.
class CSize;
class CRect;

// Adds no fields and no virtual functions, so its layout is exactly that of POINT. CRect::TopLeft
// and BottomRight depend on this; a new member or a virtual method here would break them.
class CPoint : public tagPOINT {
public:
    CPoint() : tagPOINT{0, 0} {}
    CPoint(int initX, int initY) : tagPOINT{initX, initY} {}
    CPoint(POINT initPt) : tagPOINT(initPt) {}
    CPoint(SIZE initSize) : tagPOINT{initSize.cx, initSize.cy} {}
    // A packed value: x in the low word, y in the high word, each signed.
    explicit CPoint(DWORD dwPoint) : tagPOINT{SHORT(LOWORD(dwPoint)), SHORT(HIWORD(dwPoint))} {}

    void Offset(int xOffset, int yOffset) { x += xOffset, y += yOffset; }
    void Offset(POINT point) { Offset(point.x, point.y); }
    void Offset(SIZE size) { Offset(size.cx, size.cy); }
    void SetPoint(int X, int Y) { x = X, y = Y; }

    BOOL operator==(POINT point) const { return x == point.x && y == point.y; }
    BOOL operator!=(POINT point) const { return !(*this == point); }
    void operator+=(SIZE size) { Offset(size); }
    void operator-=(SIZE size) { Offset(-size.cx, -size.cy); }
    void operator+=(POINT point) { Offset(point); }
    void operator-=(POINT point) { Offset(-point.x, -point.y); }
    CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
    CPoint operator-() const { return CPoint(-x, -y); }
    CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
    // The difference of two points is a distance, so the result is a CSize. The body has to follow
    // the CSize definition, because a complete type is needed to return one; the two CRect
    // operators below wait for CRect in the same way.
    inline CSize operator-(POINT point) const;
    inline CRect operator+(const RECT* lpRect) const;
    inline CRect operator-(const RECT* lpRect) const;
};

// Has the same layout as SIZE, with no added fields. The implicit constructors let SIZE and POINT
// values be passed where a CSize is expected.
class CSize : public tagSIZE {
public:
    CSize() : tagSIZE{0, 0} {}
    CSize(int initCX, int initCY) : tagSIZE{initCX, initCY} {}
    CSize(SIZE initSize) : tagSIZE(initSize) {}
    CSize(POINT initPt) : tagSIZE{initPt.x, initPt.y} {}
    // The SHORT casts sign-extend each half: 0xFFFE0005 gives cx = 5 and cy = -2. Being explicit,
    // it keeps a plain number from turning into a size unnoticed.
    explicit CSize(DWORD dwSize) : tagSIZE{SHORT(LOWORD(dwSize)), SHORT(HIWORD(dwSize))} {}

    BOOL operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
    BOOL operator!=(SIZE size) const { return !(*this == size); }
    void operator+=(SIZE size) { cx += size.cx, cy += size.cy; }
    void operator-=(SIZE size) { cx -= size.cx, cy -= size.cy; }
    void SetSize(int CX, int CY) { cx = CX, cy = CY; }
    CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
    CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    // Adding a point to a size gives a position, so this returns a CPoint, while adding two sizes
    // gives a CSize.
    CPoint operator+(POINT point) const { return CPoint(cx + point.x, cy + point.y); }
    CPoint operator-(POINT point) const { return CPoint(cx - point.x, cy - point.y); }
};

inline CSize CPoint::operator-(POINT point) const { return CSize(x - point.x, y - point.y); }

// Keeps the RECT layout of left, top, right, bottom. Right and bottom lie just outside the area,
// so the width is right - left with no extra 1. Nothing forces the sides into order; call
// NormalizeRect when they may be swapped.
class CRect : public tagRECT {
public:
    CRect() : tagRECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
    CRect(const RECT& srcRect) : tagRECT(srcRect) {}
    // The pointer is dereferenced at once, so it must not be null.
    CRect(LPCRECT lpSrcRect) : tagRECT(*lpSrcRect) {}
    // Turns a corner and an extent into four sides: point (10, 20) with size (30, 40) gives left
    // 10, top 20, right 40, bottom 60.
    CRect(POINT point, SIZE size) : tagRECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
    CRect(POINT topLeft, POINT bottomRight) : tagRECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Negative when left is greater than right; the value is not clamped.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // Views the first two LONGs, left and top, as a point. The result is a reference into this
    // rectangle, so writing to it moves the corner, and it must not outlive the rectangle.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(this); }
    // One CPoint further on are right and bottom, which works because a RECT is laid out like two
    // consecutive POINTs.
    CPoint& BottomRight() { return *(reinterpret_cast<CPoint*>(this) + 1); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(this); }
    const CPoint& BottomRight() const { return *(reinterpret_cast<const CPoint*>(this) + 1); }
    // Integer division drops the fraction toward zero: sides 0 and 5 give 2, and sides -5 and 0
    // give -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    // These two conversions let a CRect be passed directly to functions that take a RECT pointer.
    // The pointer refers to this object, so the callee may change it through the non-const form.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Empty means that the width or the height is zero or negative, whatever the position.
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    // Stricter than IsRectEmpty: (5, 5, 5, 5) is empty but not null, because all four sides must
    // be 0.
    BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
    // Points on the left and top sides count as inside, those on the right and bottom sides do
    // not. A rectangle with swapped sides contains no point, so normalize it first.
    BOOL PtInRect(POINT point) const { return ::PtInRect(this, point); }
    void SetRect(int x1, int y1, int x2, int y2) { ::SetRect(this, x1, y1, x2, y2); }
    void SetRectEmpty() { ::SetRectEmpty(this); }
    void CopyRect(LPCRECT lpSrcRect) { ::CopyRect(this, lpSrcRect); }
    BOOL EqualRect(LPCRECT lpRect) const { return ::EqualRect(this, lpRect); }

    // Moves both opposite sides outward, so the width grows by 2 * x and the height by 2 * y.
    // Negative values shrink the rectangle.
    void InflateRect(int x, int y) { ::InflateRect(this, x, y); }
    void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
    // The argument is not used as an area: its four members are separate amounts for the four
    // sides. Inflating (10, 10, 20, 20) by (1, 2, 3, 4) gives (9, 8, 23, 24).
    void InflateRect(LPCRECT lpRect) {
        left -= lpRect->left, top -= lpRect->top, right += lpRect->right, bottom += lpRect->bottom;
    }
    void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
    void DeflateRect(int x, int y) { InflateRect(-x, -y); }
    void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void OffsetRect(int x, int y) { ::OffsetRect(this, x, y); }
    void OffsetRect(POINT point) { OffsetRect(point.x, point.y); }
    void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
    // Swaps the sides so that left <= right and top <= bottom.
    void NormalizeRect() {
        // The two axes are handled independently: (30, 5, 10, 20) becomes (10, 5, 30, 20), with
        // top and bottom untouched.
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    // Returns FALSE and makes this rectangle empty when the two do not overlap. Rectangles that
    // merely share an edge do not overlap.
    BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2) { return ::IntersectRect(this, lpRect1, lpRect2); }
    // Gives the smallest rectangle that encloses both, which can cover area belonging to neither.
    // An empty source is ignored.
    BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2) { return ::UnionRect(this, lpRect1, lpRect2); }

    // Handles a plain RECT on the right-hand side. It returns nothing, so such assignments cannot
    // be chained.
    void operator=(const RECT& srcRect) { ::CopyRect(this, &srcRect); }
    BOOL operator==(const RECT& rect) const { return ::EqualRect(this, &rect); }
    BOOL operator!=(const RECT& rect) const { return !::EqualRect(this, &rect); }
    void operator+=(POINT point) { OffsetRect(point); }
    void operator+=(SIZE size) { OffsetRect(size); }
    // The operand type selects the meaning: a point or size moves the rectangle, while a rectangle
    // pointer grows each side by its matching member.
    void operator+=(LPCRECT lpRect) { InflateRect(lpRect); }
    void operator-=(POINT point) { OffsetRect(-point.x, -point.y); }
    void operator-=(SIZE size) { OffsetRect(-size.cx, -size.cy); }
    // Negating the four amounts turns the inflate into a deflate: (10, 10, 20, 20) less (1, 2, 3,
    // 4) gives (11, 12, 17, 16).
    void operator-=(LPCRECT lpRect) { InflateRect(-lpRect->left, -lpRect->top, -lpRect->right, -lpRect->bottom); }
    // This rectangle is both a source and the destination, so its old sides are lost; without
    // overlap it ends up empty.
    void operator&=(const RECT& rect) { ::IntersectRect(this, this, &rect); }
    void operator|=(const RECT& rect) { ::UnionRect(this, this, &rect); }
    CRect operator+(POINT pt) const { CRect r(*this); r.OffsetRect(pt); return r; }
    CRect operator-(POINT pt) const { CRect r(*this); r.OffsetRect(-pt.x, -pt.y); return r; }
    CRect operator+(SIZE size) const { CRect r(*this); r.OffsetRect(size); return r; }
    CRect operator-(SIZE size) const { CRect r(*this); r.OffsetRect(-size.cx, -size.cy); return r; }
    CRect operator+(LPCRECT lpRect) const { CRect r(*this); r.InflateRect(lpRect); return r; }
    // Goes through operator-= on a copy, so both forms shrink by the same rule and this rectangle
    // stays as it was.
    CRect operator-(LPCRECT lpRect) const { CRect r(*this); r -= lpRect; return r; }
    CRect operator&(const RECT& rect2) const { CRect r; ::IntersectRect(&r, this, &rect2); return r; }
    CRect operator|(const RECT& rect2) const { CRect r; ::UnionRect(&r, this, &rect2); return r; }
};

inline CRect CPoint::operator+(const RECT* lpRect) const { return CRect(lpRect) + *this; }
// Despite the operand order, the rectangle is what moves: point (10, 5) minus rectangle (20, 20,
// 30, 30) gives (10, 15, 20, 25). The pointer must not be null, since CRect copies from it.
inline CRect CPoint::operator-(const RECT* lpRect) const { return CRect(lpRect) - *this; }

// ---- GDI objects ----

class CGdiObject : public CObject {
    // Declares the run-time class information of CObject. It needs a matching IMPLEMENT_DYNAMIC in
    // one source file, as it does in the classes derived from this one.
    DECLARE_DYNAMIC(CGdiObject)
public:
    // Null while no GDI object is attached. The field is untyped; each derived class casts it to
    // its own handle type.
    HGDIOBJ m_hObject = nullptr;

    CGdiObject() = default;
    ~CGdiObject() override;
    // Copying is disabled because it would leave two wrappers holding the same handle, with no
    // clear owner.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    // A wrapper of a handle: the attached object, else a temporary one of the calling thread
    // (freed by DeleteTempMap).
    static CGdiObject* PASCAL FromHandle(HGDIOBJ hObject);
    static void PASCAL DeleteTempMap();
    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    BOOL CreateStockObject(int nIndex);
    // Uses the ANSI call, so a font is described by the ANSI LOGFONT. The buffer must hold nCount
    // bytes, and the result is 0 on failure.
    int GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }
    UINT GetObjectType() const { return UINT(::GetObjectType(m_hObject)); }
    // Compares handles, not contents: two pens created with equal settings differ, while two
    // wrappers without a handle are equal.
    BOOL operator==(const CGdiObject& obj) const { return obj.m_hObject == m_hObject; }
    BOOL operator!=(const CGdiObject& obj) const { return obj.m_hObject != m_hObject; }
};

class CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen() = default;
    CPen(int nPenStyle, int nWidth, COLORREF crColor);
    // The base class does the lookup and the static_cast checks nothing at run time, so the caller
    // must pass a pen handle. The FromHandle methods of the other GDI wrappers work the same way.
    static CPen* PASCAL FromHandle(HPEN hPen) { return static_cast<CPen*>(CGdiObject::FromHandle(hPen)); }
    // If GDI cannot create the pen, Attach receives a null handle, and the caller sees whatever
    // Attach returns. The other Create methods that wrap an API call follow this pattern.
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nPenStyle, nWidth, crColor)); }
    BOOL CreatePenIndirect(LPLOGPEN lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }
    int GetLogPen(LOGPEN* pLogPen) { return GetObject(sizeof(LOGPEN), pLogPen); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() = default;
    // Explicit, so that a colour value is not silently turned into a brush when an argument has
    // the wrong type.
    explicit CBrush(COLORREF crColor);
    CBrush(int nIndex, COLORREF crColor);
    static CBrush* PASCAL FromHandle(HBRUSH hBrush) { return static_cast<CBrush*>(CGdiObject::FromHandle(hBrush)); }
    BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
    BOOL CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }
    BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush) { return Attach(::CreateBrushIndirect(lpLogBrush)); }
    // Naming the class inside the parameter list also declares it, because CBitmap is defined
    // further down. CDC is introduced in the same way by CFont.
    BOOL CreatePatternBrush(class CBitmap* pBitmap);
    // Unlike the other creation calls, this fetches a shared brush owned by the system instead of
    // making a new one. nIndex is a COLOR_ constant.
    BOOL CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
    int GetLogBrush(LOGBRUSH* pLogBrush) { return GetObject(sizeof(LOGBRUSH), pLogBrush); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    static CFont* PASCAL FromHandle(HFONT hFont) { return static_cast<CFont*>(CGdiObject::FromHandle(hFont)); }
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }
    // A positive nHeight asks for a cell height and a negative one for a character height, so the
    // same number with the other sign gives a different size.
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename) {
        return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                                    nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
    }
    // A font of nPointSize tenths of a point at the resolution of pDC (the screen when null).
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, class CDC* pDC = nullptr);
    int GetLogFont(LOGFONT* pLogFont) { return GetObject(sizeof(LOGFONT), pLogFont); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    static CBitmap* PASCAL FromHandle(HBITMAP hBitmap) { return static_cast<CBitmap*>(CGdiObject::FromHandle(hBitmap)); }
    // lpBits may be null, which leaves the initial pixels undefined; draw over the whole bitmap
    // before reading from it.
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
        return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
    }
    BOOL CreateBitmapIndirect(LPBITMAP lpBitmap) { return Attach(::CreateBitmapIndirect(lpBitmap)); }
    BOOL CreateCompatibleBitmap(class CDC* pDC, int nWidth, int nHeight);
    DWORD SetBitmapBits(DWORD dwCount, const void* lpBits) { return DWORD(::SetBitmapBits(*this, dwCount, lpBits)); }
    DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const {
        return DWORD(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), LONG(dwCount), lpBits));
    }
    int GetBitmap(BITMAP* pBitMap) { return GetObject(sizeof(BITMAP), pBitMap); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CPalette : public CGdiObject {
    DECLARE_DYNAMIC(CPalette)
public:
    static CPalette* PASCAL FromHandle(HPALETTE hPalette) { return static_cast<CPalette*>(CGdiObject::FromHandle(hPalette)); }
    BOOL CreatePalette(LPLOGPALETTE lpLogPalette) { return Attach(::CreatePalette(lpLogPalette)); }
    UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const {
        return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), nStartIndex, nNumEntries, lpPaletteColors);
    }
    UINT SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) {
        return ::SetPaletteEntries(static_cast<HPALETTE>(m_hObject), nStartIndex, nNumEntries, lpPaletteColors);
    }
    UINT GetNearestPaletteIndex(COLORREF crColor) const {
        return ::GetNearestPaletteIndex(static_cast<HPALETTE>(m_hObject), crColor);
    }
    int GetEntryCount() {
        // For a palette, GetObject writes a 16-bit entry count, so the buffer has to be a WORD.
        // Starting at 0 makes a failed call report no entries.
        WORD n = 0;
        GetObject(sizeof n, &n);
        return n;
    }
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
};

class CRgn : public CGdiObject {
    DECLARE_DYNAMIC(CRgn)
public:
    static CRgn* PASCAL FromHandle(HRGN hRgn) { return static_cast<CRgn*>(CGdiObject::FromHandle(hRgn)); }
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
    BOOL CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
    // The result replaces the region held by this object, which must already own a valid region,
    // for example an empty one from CreateRectRgn. pRgn1 is dereferenced and must not be null;
    // pRgn2 may be null for RGN_COPY, which reads one source only.
    int CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode) {
        return ::CombineRgn(*this, *pRgn1, pRgn2 ? static_cast<HRGN>(*pRgn2) : nullptr, nCombineMode);
    }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
    int GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), lpRect); }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};

// ---- the device context ----

class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    // Receives the drawing and most of the state calls; null until a device context is attached.
    HDC m_hDC = nullptr;
    // Optional second context for measuring text. While it is null, GetTextExtent and
    // GetTextMetrics use m_hDC.
    HDC m_hAttribDC = nullptr;

    CDC() = default;
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    static CDC* PASCAL FromHandle(HDC hDC);
    static void PASCAL DeleteTempMap();
    BOOL Attach(HDC hDC);
    HDC Detach();

    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();
    // Returns the saved level, or 0 on failure. Pass that level to RestoreDC; -1 there restores
    // the most recent save, and restoring an older level also discards the ones above it.
    virtual int SaveDC() { return ::SaveDC(m_hDC); }
    virtual BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
    int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }

    // Selection: the previous object, as a wrapper (temporary when it was not attached).
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    virtual CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    // Differs from the other overloads: it sets the clip region and returns the region type, not
    // the previous object. GDI copies the region, so the caller keeps its own, and a null pointer
    // removes the clipping.
    int SelectObject(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, pRgn ? static_cast<HRGN>(*pRgn) : nullptr); }
    CGdiObject* SelectObject(CGdiObject* pObject);
    // Works on raw handles, without wrappers. Keep the returned handle and select it back before
    // deleting the new object, because an object should not be deleted while it is selected.
    HGDIOBJ SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
    virtual CGdiObject* SelectStockObject(int nIndex);
    CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
    // Maps the palette currently selected into this context, so call SelectPalette first.
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }
    // Reads the selection without changing it. The wrapper may be a temporary one, so do not store
    // the pointer for later use.
    CPen* GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }
    CBrush* GetCurrentBrush() const {
        return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
    }
    CFont* GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }
    CBitmap* GetCurrentBitmap() const {
        return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
    }

    // Attributes.
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    virtual COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    virtual COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
    int GetROP2() const { return ::GetROP2(m_hDC); }
    int SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
    int GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }
    int SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
    UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
    UINT SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
    COLORREF GetNearestColor(COLORREF crColor) const { return ::GetNearestColor(m_hDC, crColor); }
    CPoint SetBrushOrg(int x, int y) {
        // Receives the previous origin. It is zeroed first, so a failed call returns (0, 0)
        // instead of stray values; the other methods that return a point or size do the same.
        POINT p{};
        ::SetBrushOrgEx(m_hDC, x, y, &p);
        return p;
    }
    CPoint SetBrushOrg(POINT point) { return SetBrushOrg(point.x, point.y); }

    // Mapping.
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    virtual int SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
    CPoint GetViewportOrg() const {
        POINT p{};
        ::GetViewportOrgEx(m_hDC, &p);
        return p;
    }
    virtual CPoint SetViewportOrg(int x, int y) {
        POINT p{};
        ::SetViewportOrgEx(m_hDC, x, y, &p);
        return p;
    }
    // Forwards to the virtual overload, so an override there also serves this form. A derived
    // class that overrides one overload hides the other by name unless it adds a
    // using-declaration.
    CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    // Moves relative to the current origin and returns the old one: from (10, 10), an offset of
    // (5, -3) leads to (15, 7) and returns (10, 10).
    virtual CPoint OffsetViewportOrg(int nWidth, int nHeight) {
        POINT p{};
        ::OffsetViewportOrgEx(m_hDC, nWidth, nHeight, &p);
        return p;
    }
    CSize GetViewportExt() const {
        SIZE s{};
        ::GetViewportExtEx(m_hDC, &s);
        return s;
    }
    // Extents have an effect only in the MM_ISOTROPIC and MM_ANISOTROPIC modes, so set the mapping
    // mode first. In isotropic mode set the window extent before this one, since GDI adjusts the
    // viewport to keep the axes equal.
    virtual CSize SetViewportExt(int cx, int cy) {
        SIZE s{};
        ::SetViewportExtEx(m_hDC, cx, cy, &s);
        return s;
    }
    CSize SetViewportExt(SIZE size) { return SetViewportExt(size.cx, size.cy); }
    CPoint GetWindowOrg() const {
        POINT p{};
        ::GetWindowOrgEx(m_hDC, &p);
        return p;
    }
    // Names the logical point that falls on the viewport origin. In MM_TEXT with viewport origin
    // 0, a window origin of x = 100 puts logical x = 150 at device x = 50.
    CPoint SetWindowOrg(int x, int y) {
        POINT p{};
        ::SetWindowOrgEx(m_hDC, x, y, &p);
        return p;
    }
    CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
    CPoint OffsetWindowOrg(int nWidth, int nHeight) {
        POINT p{};
        ::OffsetWindowOrgEx(m_hDC, nWidth, nHeight, &p);
        return p;
    }
    CSize GetWindowExt() const {
        SIZE s{};
        ::GetWindowExtEx(m_hDC, &s);
        return s;
    }
    // The ratio of viewport to window extent is the scale: in MM_ANISOTROPIC, a window extent of
    // 100 and a viewport extent of 200 put a logical distance of 10 on 20 device units.
    virtual CSize SetWindowExt(int cx, int cy) {
        SIZE s{};
        ::SetWindowExtEx(m_hDC, cx, cy, &s);
        return s;
    }
    CSize SetWindowExt(SIZE size) { return SetWindowExt(size.cx, size.cy); }
    void DPtoLP(LPPOINT lpPoints, int nCount = 1) const { ::DPtoLP(m_hDC, lpPoints, nCount); }
    // Converts the two corners in place by treating the RECT as two POINTs, hence the count of 2.
    // If an axis is flipped by the mapping, top can end up greater than bottom;
    // CRect::NormalizeRect puts that right.
    void DPtoLP(LPRECT lpRect) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(lpRect), 2); }
    void DPtoLP(LPSIZE lpSize) const;
    void LPtoDP(LPPOINT lpPoints, int nCount = 1) const { ::LPtoDP(m_hDC, lpPoints, nCount); }
    void LPtoDP(LPRECT lpRect) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(lpRect), 2); }
    void LPtoDP(LPSIZE lpSize) const;

    // Clipping.
    virtual int GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
    // Can only narrow the present clip region, never widen it. To undo it, save the context
    // beforehand or select a new region.
    int IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
    // Reads the four sides through the pointer, so null is not allowed. The other rectangle forms
    // that split their argument into sides share this precondition.
    int IntersectClipRect(LPCRECT lpRect) { return IntersectClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    int ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }
    int ExcludeClipRect(LPCRECT lpRect) { return ExcludeClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    // The parameter type picks the region overload of SelectObject, so null removes the clipping
    // here too.
    int SelectClipRgn(CRgn* pRgn) { return SelectObject(pRgn); }
    BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }

    // Lines and shapes.
    CPoint GetCurrentPosition() const {
        POINT p{};
        ::GetCurrentPositionEx(m_hDC, &p);
        return p;
    }
    // Sets the start for the next LineTo and returns the earlier position.
    CPoint MoveTo(int x, int y) {
        POINT p{};
        ::MoveToEx(m_hDC, x, y, &p);
        return p;
    }
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    // Draws from the current position up to, but not including, the end point, then makes that end
    // point the current position. Chained calls therefore join without a gap.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    // Takes its start from the array, and neither uses nor moves the current position.
    BOOL Polyline(const POINT* lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
    BOOL Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
    // Outlines with the selected pen and fills with the selected brush. In the default graphics
    // mode the right and bottom coordinates are excluded.
    BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
    BOOL Rectangle(LPCRECT lpRect) { return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    BOOL Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
    BOOL Ellipse(LPCRECT lpRect) { return Ellipse(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    // Paints with the brush passed in, not the selected one, and leaves out the right and bottom
    // edges.
    void FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(*pBrush) : nullptr); }
    void FrameRect(LPCRECT lpRect, CBrush* pBrush) { ::FrameRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(*pBrush) : nullptr); }
    void InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
    // Drawn by XOR, so a second call with the same rectangle erases it. Calls must be paired, or a
    // stale frame remains.
    void DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
    // The rectangle is not const because BF_ADJUST in nFlags makes the call shrink it to the space
    // inside the edge.
    BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags); }
    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
    BOOL DrawIcon(POINT point, HICON hIcon) { return DrawIcon(point.x, point.y, hIcon); }
    // A rectangle filled with a colour (through ExtTextOut's opaque box: the background colour
    // is kept).
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    // A one-pixel frame: top and left in the first colour, bottom and right in the second.
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
    // Returns CLR_INVALID for a point outside the clip region, so check for it before using the
    // value as a colour.
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT point) const { return GetPixel(point.x, point.y); }
    COLORREF SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
    COLORREF SetPixel(POINT point, COLORREF crColor) { return SetPixel(point.x, point.y, crColor); }
    BOOL SetPixelV(int x, int y, COLORREF crColor) { return ::SetPixelV(m_hDC, x, y, crColor); }

    // Blits.
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) { return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop); }
    // pSrcDC may be null for raster operations that read no source, such as BLACKNESS or PATCOPY.
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
        return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
    }
    // Scales by the ratio of the two sizes, using the stretch mode of this destination context.
    // Width or height values of opposite sign mirror the image on that axis.
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop) {
        return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, nSrcWidth,
                            nSrcHeight, dwRop);
    }

    // Text.
    virtual BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount) { return ::TextOutA(m_hDC, x, y, lpszString, nCount); }
    // Passes the stored length along and calls the virtual overload, so an override sees CString
    // text as well.
    BOOL TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }
    // nCount may be 0 when only the opaque box of lpRect is wanted. A null lpDxWidths keeps the
    // default character spacing.
    virtual BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount, LPINT lpDxWidths) {
        return ::ExtTextOutA(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
    }
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths) {
        return ExtTextOut(x, y, nOptions, lpRect, str, UINT(str.GetLength()), lpDxWidths);
    }
    // An nCount of -1 means that the text ends at its null character. With DT_CALCRECT nothing is
    // drawn and lpRect is changed to the size needed, so pass a copy if the original is still
    // required.
    virtual int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
        return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
    }
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat) { return DrawText(str, str.GetLength(), lpRect, nFormat); }
    // Measures with the font selected in the context that is queried. When m_hAttribDC is set, the
    // font must be selected there too, or the size will not match the drawn text.
    CSize GetTextExtent(LPCTSTR lpszString, int nCount) const {
        SIZE s{};
        ::GetTextExtentPoint32A(m_hAttribDC ? m_hAttribDC : m_hDC, lpszString, nCount, &s);
        return s;
    }
    CSize GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsA(m_hAttribDC ? m_hAttribDC : m_hDC, lpMetrics); }
    // nCount is the buffer size in characters, including the terminating null; longer names are
    // cut off.
    int GetTextFace(int nCount, LPTSTR lpszFacename) const { return ::GetTextFaceA(m_hDC, nCount, lpszFacename); }
};
