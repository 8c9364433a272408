// Titles of the timeline: a title is a list of text and image objects, each with a complete
// style for the raster library (face fill, emboss, edge, shadow), stored in the title archive.
#pragma once

#include <afxwin.h>
#include <pixlo.h>
#include <qmcommon.h>
#include <qmraster.h>

#include <cstddef>

// The style descriptor the raster library reads is a record of pointers to the object's own
// parts and fills. In the archive each of those links is one 32-bit word; in memory they are
// pointers, so the parts below are the library's own records and only the stored words are kept
// beside them (see CTextObj::m_dwStoredLinks).
static_assert(offsetof(QMR_STYLE, face) == 0 && offsetof(QMR_STYLE, edge) == sizeof(void*) &&
                  offsetof(QMR_STYLE, shadow) == 2 * sizeof(void*) && sizeof(QMR_STYLE) == 3 * sizeof(void*),
              "the style is three part pointers");
static_assert(offsetof(QMR_FACEPART, fill) == 0 && offsetof(QMR_FACEPART, emboss) == sizeof(void*),
              "the face part is a fill and an emboss pointer");
static_assert(offsetof(QMR_EDGEPART, fill) == 0 && offsetof(QMR_EDGEPART, params) == sizeof(void*) &&
                  sizeof(QMR_EDGEPART::params) == 2 * sizeof(LONG),
              "the edge part is a fill pointer and two parameters");
static_assert(offsetof(QMR_SHADOWPART, fill) == 0 && offsetof(QMR_SHADOWPART, params) == sizeof(void*) &&
                  sizeof(QMR_SHADOWPART::params) == 9 * sizeof(LONG),
              "the shadow part is a fill pointer and nine parameters");

#define TITLE_GRADIENT_VALUES 33
#define TITLE_EMBOSS_VALUES 6

// The first word of a title archive; older archives start with a bare count of text objects, and
// those marked 0xFFFF0300 have no kind per object.
#define TITLE_ARCHIVE_MARK 0xFFFF0301u
#define TITLE_ARCHIVE_MARK_NOKINDS 0xFFFF0300u

class CTextObj : public CObject {
    DECLARE_DYNCREATE(CTextObj)
public:
    CTextObj();
    ~CTextObj() override = default;

    void Serialize(CArchive& ar) override;

    // Every field of the source (strings by value); the style links are made again for this object.
    virtual void CopyFrom(const CTextObj* pSource);
    // A sample of the object's style (the letter "A") in a box of width x height, drawn into the
    // bitmap through a memory DC compatible with pDC.
    virtual void DrawPreview(CDC* pDC, int nWidth, int nHeight, CBitmap* pBitmap);
    // Draws the object on the title editor's canvas at the DC's resolution and sets its bounds;
    // measuring sets the bounds only. Text objects ignore the background colour.
    virtual void Draw(CDC* pDC, BOOL bMeasureOnly, BOOL b169, COLORREF crBackground);
    // The object as a raster element of a frame of the given width (lines, 16:9 mode), or null.
    virtual QMR_ELEMENT* Render(int nFrameWidth, int nLines, BOOL b169);

    // A sample of one fill (a solid or gradient fill of the style) over the whole box.
    void DrawFill(const LONG* pFill, CDC* pDC, int nWidth, int nHeight, CBitmap* pBitmap);
    // Stretches a 32-bit top-down colour bitmap over (0, 0, width, height) of the bitmap.
    static void DrawElement(CDC* pDC, int nWidth, int nHeight, CBitmap* pBitmap, const MYBMP* pColour);

    // The defaults of a new object (also used to reset a style).
    void SetDefaults();

    // Each stores its flag and links the matching part as RelinkStyle does.
    void SetFaceGradient(BOOL bOn);
    LONG* SetEmbossEnable(BOOL bOn);  // the emboss block, or null when off
    void SetEdgeEnable(BOOL bOn);
    void SetEdgeGradient(BOOL bOn);
    QMR_SHADOWPART* SetShadowEnable(BOOL bOn);  // the shadow part, or null when off
    void SetShadowGradient(BOOL bOn);
    // Points the style descriptor at this object's own parts according to the flags.
    void RelinkStyle();

    // The face name begins with '@', the system's form for vertical fonts.
    BOOL IsVerticalFont() const;

    // The LOGFONT height of the object's size at a resolution (pixels per inch), and the
    // escapement and orientation of its font.
    LONG GetFontHeight(int nLogPixelsX) const;
    LONG GetFontEscapement() const { return IsVerticalFont() ? 2700 : 0; }

    const QMR_STYLE* GetStyle() const { return &m_style; }

    // Every pixel of the element's colour becomes the colour blended on the given colour
    // (0x00BBGGRR) by the pixel's alpha (0 to 4096).
    static void BlendOnColour(QMR_ELEMENT* pElement, COLORREF colour);
    // The rectangle turned a quarter about its top left corner.
    static RECT RotateRect(LONG left, LONG top, LONG right, LONG bottom);

    // Fields in the order of the archive.
    CString m_strText;  // lines separated by CR LF; for an image object the image file's path
    LONG m_nLeft;
    LONG m_nTop;
    RECT m_rcBounds;  // as last measured when drawn
    LONG m_nHeight;   // from the last render
    LONG m_nWidth;
    LONG m_nLineSize;
    CString m_strFaceName;
    LONG m_nSize;  // points
    LONG m_nReserved;
    BYTE m_nCharSet;
    LONG m_nWeight;
    LONG m_nItalic;     // the low byte is the font's italic flag
    LONG m_nAlignment;  // 0 left (top), 1 centre, 2 right (bottom)
    LONG m_nBox;        // non-zero: a solid block of the object's rectangle in place of the text
    LONG m_nScale;      // the mask is drawn this many times finer than frame pixels
    QMR_STYLE m_style;
    LONG m_nFaceOpacity;  // percent
    LONG m_bFaceGradient;
    LONG m_bEmboss;
    QMR_FACEPART m_facePart;
    LONG m_faceSolidFill[2];
    LONG m_faceGradientFill[TITLE_GRADIENT_VALUES];
    LONG m_embossBlock[TITLE_EMBOSS_VALUES];
    LONG m_nEdgeOpacity;
    LONG m_bEdge;
    LONG m_bEdgeGradient;
    QMR_EDGEPART m_edgePart;
    LONG m_edgeSolidFill[2];
    LONG m_edgeGradientFill[TITLE_GRADIENT_VALUES];
    LONG m_nShadowOpacity;
    LONG m_bShadow;
    LONG m_bShadowGradient;
    QMR_SHADOWPART m_shadowPart;
    LONG m_shadowSolidFill[2];
    LONG m_shadowGradientFill[TITLE_GRADIENT_VALUES];

    // The 32-bit link words of the archive, as the object was loaded (0 in a new object), written
    // back unchanged so that a loaded title stores the same bytes: the style's three, the face
    // part's two, then the first word of the edge part and of the shadow part.
    enum { kStyleLinks = 0, kFaceLinks = 3, kEdgeLink = 5, kShadowLink = 6, kStoredLinks = 7 };
    DWORD m_dwStoredLinks[kStoredLinks];

protected:
    // Sets the three layers' opacities of the raster from the object's percentages.
    void SetOpacities(QMR_RASTER* pRaster) const;
};

class CAlphaBitmapObj : public CTextObj {
    DECLARE_DYNCREATE(CAlphaBitmapObj)
public:
    CAlphaBitmapObj() = default;
    ~CAlphaBitmapObj() override;

    // The style and the text of the source; the cache stays this object's own, and is emptied
    // when the path changes.
    void CopyFrom(const CTextObj* pSource) override;
    void DrawPreview(CDC* pDC, int nWidth, int nHeight, CBitmap* pBitmap) override;
    void Draw(CDC* pDC, BOOL bMeasureOnly, BOOL b169, COLORREF crBackground) override;
    QMR_ELEMENT* Render(int nFrameWidth, int nLines, BOOL b169) override;

    // Destroys the cached image and deletes the cached bitmap.
    void FreeImage();

    // Not stored.
    LONG m_bCache = 0;  // keep the loaded image and the drawn bitmap in the object (the title editor's objects)
    IMGIMAGE* m_pCachedImage = nullptr;
    CBitmap* m_pCachedBitmap = nullptr;  // the picture blended on the canvas's background, unstretched

protected:
    // The picture of the file, from the cache when it holds one, or null when the file does not
    // load. A picture loaded only for the caller is also given in *ppOwned, for the caller to
    // destroy; the cached one stays the object's.
    const IMGIMAGE* GetImage(IMGIMAGE** ppOwned);
};

class CTitleObj : public CObject {
    DECLARE_DYNCREATE(CTitleObj)
public:
    CTitleObj() = default;
    ~CTitleObj() override;

    void Serialize(CArchive& ar) override;

    // A new object with its defaults, appended; null when memory fails.
    CTextObj* AddTextObj();
    CAlphaBitmapObj* AddBitmapObj();
    void RemoveAt(int nIndex);
    void MoveUp(int nIndex);
    void MoveDown(int nIndex);
    // Draws every object in list order (later objects over earlier ones).
    void Draw(CDC* pDC);

    int GetCount() const { return static_cast<int>(m_objects.GetSize()); }
    CTextObj* GetAt(int nIndex) const { return static_cast<CTextObj*>(m_objects.GetAt(nIndex)); }

    CObArray m_objects;  // owned, drawn in list order
    LONG m_nValue = 0;   // the title editor's

private:
    template <class Make>
    CTextObj* Append(Make make);
};

// The elements of the title's objects (frame of 720 x lines, 16:9 mode) laid over each other in
// list order: *pBound is the rectangle covering the objects' rendered rectangles, and the
// element's offset is where its picture begins within it. An object so far from the others that
// the covering rectangle would pass the largest element is left out. Null when no object renders
// or memory fails.
QMR_ELEMENT* MergeTitleElements(const CTitleObj* pTitle, int nLines, BOOL b169, RECT* pBound);

// Whether the image library reads the file.
BOOL IsImageFile(LPCTSTR lpszPath);

// The direction vector of the gradient direction 0 to 7 (up, then clockwise in steps of 45
// degrees); any other direction gives direction 0's. vector[0] is x, vector[1] y (downwards).
void GradientDirToVector(LONG* vector, int nDirection);
// The direction of a vector, 0 for a vector that is none of the eight.
int GradientVectorToDir(const LONG* vector);

// The width in frame pixels of an image of that size in square pixels: unchanged for the frame
// sizes 720 x 576, 1024 x 576, 720 x 480 and 856 x 480, otherwise narrowed or widened to the
// frame's pixel aspect.
LONG ScaleWidthForAspect(LONG width, LONG height, BOOL bPal, BOOL b169);
// The square-pixel to frame-pixel factor and its inverse, as numerator and denominator.
void SquareToFrameFactor(BOOL bPal, BOOL b169, LONG* pNum, LONG* pDen);
void FrameToSquareFactor(BOOL bPal, BOOL b169, LONG* pNum, LONG* pDen);
