// Title objects: fields and defaults, the style links, the list of a title and the title archive.
#include "TitleObj.h"

#include "TitleText.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

// Keeps the state of text and picture objects and the title's list that owns them. Each object
// holds its solid and gradient fills, emboss, edge and shadow values side by side, and m_style
// points at those the flags select. RelinkStyle must therefore follow any bulk change of the
// fields, as it does in SetDefaults, CopyFrom and Serialize. A picture object adds a cache of its
// loaded image and device bitmap, which FreeImage drops together. MergeTitleElements renders a
// title's objects in list order into one element.
IMPLEMENT_DYNCREATE(CTextObj, CObject)
IMPLEMENT_DYNCREATE(CAlphaBitmapObj, CTextObj)
IMPLEMENT_DYNCREATE(CTitleObj, CObject)

namespace {

void SetGradientDefaults(LONG* fill)
{
    static constexpr LONG kHead[] = {QMR_FILL_GRADIENT, 0, 1, 0, 2};
    // Zeros go in first, because the values after them are written over parts of the same array.
    std::fill(fill, fill + TITLE_GRADIENT_VALUES, 0);
    std::copy(std::begin(kHead), std::end(kHead), fill);
    std::fill(fill + QMR_GRADIENT_COLOURS, fill + QMR_GRADIENT_COLOURS + 4, 0xFFFFFF);
    fill[QMR_GRADIENT_VECTOR + 1] = 10;  // top to bottom
}

template <size_t N>
void StoreValues(CArchive& ar, const LONG (&values)[N])
{
    for (LONG v : values)
        ar << v;
}

template <size_t N>
void LoadValues(CArchive& ar, LONG (&values)[N])
{
    for (LONG& v : values)
        ar >> v;
}

}  // namespace

// ---- CTextObj ----

CTextObj::CTextObj() { SetDefaults(); }

// Resets the values and the flags and then derives the links from them, so it serves the
// constructor and can also be called on an object in use.
void CTextObj::SetDefaults()
{
    m_strText.Empty();
    m_nLeft = 72;
    m_nTop = 50;
    m_rcBounds = RECT{0, 0, 0, 0};
    m_nHeight = 0;
    m_nWidth = 0;
    m_nLineSize = 0;
    m_strFaceName = "Arial";
    m_nSize = 40;
    m_nReserved = 0;
    m_nCharSet = 0;
    m_nWeight = 0;
    m_nItalic = 0;
    m_nAlignment = 0;
    m_nBox = 0;
    m_nScale = 4;
    m_nFaceOpacity = 100;
    m_bFaceGradient = 0;
    m_bEmboss = 0;
    m_faceSolidFill[0] = QMR_FILL_SOLID;
    m_faceSolidFill[1] = 0xFFFFFF;
    SetGradientDefaults(m_faceGradientFill);
    static constexpr LONG kEmboss[TITLE_EMBOSS_VALUES] = {1, 1, 3, 1, 2, -3};
    std::copy(std::begin(kEmboss), std::end(kEmboss), m_embossBlock);
    m_nEdgeOpacity = 100;
    m_bEdge = 0;
    m_bEdgeGradient = 0;
    m_edgePart.params[0] = 0;
    m_edgePart.params[1] = 0;
    m_edgeSolidFill[0] = QMR_FILL_SOLID;
    m_edgeSolidFill[1] = 0xFFFFFF;
    SetGradientDefaults(m_edgeGradientFill);
    m_nShadowOpacity = 33;
    m_bShadow = 0;
    m_bShadowGradient = 0;
    static constexpr LONG kShadow[9] = {0, 0, 0, 180, 100, 1024, 768, 10, 10};
    std::copy(std::begin(kShadow), std::end(kShadow), m_shadowPart.params);
    m_shadowSolidFill[0] = QMR_FILL_SOLID;
    m_shadowSolidFill[1] = 0;
    SetGradientDefaults(m_shadowGradientFill);
    std::fill(std::begin(m_dwStoredLinks), std::end(m_dwStoredLinks), 0);
    RelinkStyle();
}

// Both fills keep their values; only the pointer changes. Switching the gradient off and on again
// brings back the same gradient.
void CTextObj::SetFaceGradient(BOOL bOn)
{
    m_bFaceGradient = bOn;
    m_facePart.fill = bOn ? m_faceGradientFill : m_faceSolidFill;
}

// Returns the block for the caller to edit, or null when emboss is off. The values stay in
// m_embossBlock while it is off.
LONG* CTextObj::SetEmbossEnable(BOOL bOn)
{
    m_bEmboss = bOn;
    m_facePart.emboss = bOn ? m_embossBlock : nullptr;
    return bOn ? m_embossBlock : nullptr;
}

void CTextObj::SetEdgeEnable(BOOL bOn)
{
    m_bEdge = bOn;
    m_style.edge = bOn ? &m_edgePart : nullptr;
}

void CTextObj::SetEdgeGradient(BOOL bOn)
{
    m_bEdgeGradient = bOn;
    m_edgePart.fill = bOn ? m_edgeGradientFill : m_edgeSolidFill;
}

QMR_SHADOWPART* CTextObj::SetShadowEnable(BOOL bOn)
{
    m_bShadow = bOn;
    m_style.shadow = bOn ? &m_shadowPart : nullptr;
    return bOn ? &m_shadowPart : nullptr;
}

void CTextObj::SetShadowGradient(BOOL bOn)
{
    m_bShadowGradient = bOn;
    m_shadowPart.fill = bOn ? m_shadowGradientFill : m_shadowSolidFill;
}

// Derives every pointer of the style from the flags. The pointers lead into this very object, so
// after the fields were copied or loaded they would otherwise not match the flags. Calling it
// again changes nothing.
void CTextObj::RelinkStyle()
{
    m_style.face = &m_facePart;
    SetFaceGradient(m_bFaceGradient);
    SetEmbossEnable(m_bEmboss);
    SetEdgeEnable(m_bEdge);
    SetEdgeGradient(m_bEdgeGradient);
    SetShadowEnable(m_bShadow);
    SetShadowGradient(m_bShadowGradient);
}

// Windows marks the vertical variant of a font with a leading '@' in its face name. The test for
// an empty name comes first, since there is no character 0 to read then.
BOOL CTextObj::IsVerticalFont() const { return !m_strFaceName.IsEmpty() && m_strFaceName[0] == '@'; }

// Turns points into pixels at 72 points to the inch: size 40 at 96 dpi gives (40 * 96 * 10 + 5) /
// 720 = 53, returned as -53. The negative sign makes GDI take it as character height. The product
// is formed in 64 bits.
LONG CTextObj::GetFontHeight(int nLogPixelsX) const
{
    return -static_cast<LONG>((static_cast<LONGLONG>(m_nSize) * nLogPixelsX * 10 + 5) / 720);
}

// Copies values and flags but none of the style pointers. A new field has to be added here as well
// as in SetDefaults and Serialize. A null source or the object itself is ignored.
void CTextObj::CopyFrom(const CTextObj* pSource)
{
    if (pSource == nullptr || pSource == this)
        return;
    m_strText = pSource->m_strText;
    m_nLeft = pSource->m_nLeft;
    m_nTop = pSource->m_nTop;
    m_rcBounds = pSource->m_rcBounds;
    m_nHeight = pSource->m_nHeight;
    m_nWidth = pSource->m_nWidth;
    m_nLineSize = pSource->m_nLineSize;
    m_strFaceName = pSource->m_strFaceName;
    m_nSize = pSource->m_nSize;
    m_nReserved = pSource->m_nReserved;
    m_nCharSet = pSource->m_nCharSet;
    m_nWeight = pSource->m_nWeight;
    m_nItalic = pSource->m_nItalic;
    m_nAlignment = pSource->m_nAlignment;
    m_nBox = pSource->m_nBox;
    m_nScale = pSource->m_nScale;
    m_nFaceOpacity = pSource->m_nFaceOpacity;
    m_bFaceGradient = pSource->m_bFaceGradient;
    m_bEmboss = pSource->m_bEmboss;
    std::copy(std::begin(pSource->m_faceSolidFill), std::end(pSource->m_faceSolidFill), m_faceSolidFill);
    std::copy(std::begin(pSource->m_faceGradientFill), std::end(pSource->m_faceGradientFill), m_faceGradientFill);
    std::copy(std::begin(pSource->m_embossBlock), std::end(pSource->m_embossBlock), m_embossBlock);
    m_nEdgeOpacity = pSource->m_nEdgeOpacity;
    m_bEdge = pSource->m_bEdge;
    m_bEdgeGradient = pSource->m_bEdgeGradient;
    std::copy(std::begin(pSource->m_edgePart.params), std::end(pSource->m_edgePart.params), m_edgePart.params);
    std::copy(std::begin(pSource->m_edgeSolidFill), std::end(pSource->m_edgeSolidFill), m_edgeSolidFill);
    std::copy(std::begin(pSource->m_edgeGradientFill), std::end(pSource->m_edgeGradientFill), m_edgeGradientFill);
    m_nShadowOpacity = pSource->m_nShadowOpacity;
    m_bShadow = pSource->m_bShadow;
    m_bShadowGradient = pSource->m_bShadowGradient;
    std::copy(std::begin(pSource->m_shadowPart.params), std::end(pSource->m_shadowPart.params),
              m_shadowPart.params);
    std::copy(std::begin(pSource->m_shadowSolidFill), std::end(pSource->m_shadowSolidFill), m_shadowSolidFill);
    std::copy(std::begin(pSource->m_shadowGradientFill), std::end(pSource->m_shadowGradientFill),
              m_shadowGradientFill);
    std::copy(std::begin(pSource->m_dwStoredLinks), std::end(pSource->m_dwStoredLinks), m_dwStoredLinks);
    // The source's links point into the source.
    RelinkStyle();
}

void CTextObj::Serialize(CArchive& ar)
{
    // The stored links are plain numbers that hold their place in the archive layout. They are
    // written back as they were read and are never used as pointers.
    const DWORD* links = m_dwStoredLinks;
    if (ar.IsStoring()) {
        ar << m_strText << m_nLeft << m_nTop;
        ar << m_rcBounds.left << m_rcBounds.top << m_rcBounds.right << m_rcBounds.bottom;
        ar << m_nHeight << m_nWidth << m_nLineSize;
        ar << m_strFaceName << m_nSize << m_nReserved << m_nCharSet;
        ar << m_nWeight << m_nItalic << m_nAlignment << m_nBox << m_nScale;
        ar << links[kStyleLinks] << links[kStyleLinks + 1] << links[kStyleLinks + 2];
        ar << m_nFaceOpacity << m_bFaceGradient << m_bEmboss;
        ar << links[kFaceLinks] << links[kFaceLinks + 1];
        StoreValues(ar, m_faceSolidFill);
        StoreValues(ar, m_faceGradientFill);
        StoreValues(ar, m_embossBlock);
        ar << m_nEdgeOpacity << m_bEdge << m_bEdgeGradient;
        ar << links[kEdgeLink];
        StoreValues(ar, m_edgePart.params);
        StoreValues(ar, m_edgeSolidFill);
        StoreValues(ar, m_edgeGradientFill);
        ar << m_nShadowOpacity << m_bShadow << m_bShadowGradient;
        ar << links[kShadowLink];
        StoreValues(ar, m_shadowPart.params);
        StoreValues(ar, m_shadowSolidFill);
        StoreValues(ar, m_shadowGradientFill);
        return;
    }
    // Reading must mirror the writing above field for field, since the archive carries no names or
    // sizes for them. A short archive makes CArchive throw, which leaves the object partly filled;
    // CTitleObj::Serialize then discards it.
    DWORD* in = m_dwStoredLinks;
    ar >> m_strText >> m_nLeft >> m_nTop;
    ar >> m_rcBounds.left >> m_rcBounds.top >> m_rcBounds.right >> m_rcBounds.bottom;
    ar >> m_nHeight >> m_nWidth >> m_nLineSize;
    ar >> m_strFaceName >> m_nSize >> m_nReserved >> m_nCharSet;
    ar >> m_nWeight >> m_nItalic >> m_nAlignment >> m_nBox >> m_nScale;
    ar >> in[kStyleLinks] >> in[kStyleLinks + 1] >> in[kStyleLinks + 2];
    ar >> m_nFaceOpacity >> m_bFaceGradient >> m_bEmboss;
    ar >> in[kFaceLinks] >> in[kFaceLinks + 1];
    LoadValues(ar, m_faceSolidFill);
    LoadValues(ar, m_faceGradientFill);
    LoadValues(ar, m_embossBlock);
    ar >> m_nEdgeOpacity >> m_bEdge >> m_bEdgeGradient;
    ar >> in[kEdgeLink];
    LoadValues(ar, m_edgePart.params);
    LoadValues(ar, m_edgeSolidFill);
    LoadValues(ar, m_edgeGradientFill);
    ar >> m_nShadowOpacity >> m_bShadow >> m_bShadowGradient;
    ar >> in[kShadowLink];
    LoadValues(ar, m_shadowPart.params);
    LoadValues(ar, m_shadowSolidFill);
    LoadValues(ar, m_shadowGradientFill);
    RelinkStyle();
}

// Swaps width and height around the fixed upper left corner: (10, 20, 110, 60) becomes (10, 20,
// 50, 120).
RECT CTextObj::RotateRect(LONG left, LONG top, LONG right, LONG bottom)
{
    return RECT{left, top, left + bottom - top, top + right - left};
}

// ---- CAlphaBitmapObj ----

CAlphaBitmapObj::~CAlphaBitmapObj() { FreeImage(); }

// Image and bitmap go together, because the bitmap is made from the image. The pointers are
// cleared so that Draw and GetImage see an empty cache.
void CAlphaBitmapObj::FreeImage()
{
    IMG_Destroy(m_pCachedImage);
    m_pCachedImage = nullptr;
    delete m_pCachedBitmap;
    m_pCachedBitmap = nullptr;
}

void CAlphaBitmapObj::CopyFrom(const CTextObj* pSource)
{
    if (pSource == nullptr || pSource == this)
        return;
    // The cached picture is of the path this object had; another path must be loaded anew.
    if (pSource->m_strText != m_strText)
        FreeImage();
    // The base copy comes last: it overwrites m_strText, which the comparison above still needs in
    // its old state. m_bCache is not copied.
    CTextObj::CopyFrom(pSource);
}

// Gives the picture of the path in m_strText, or null when it cannot be loaded. The caller must
// destroy whatever comes back in *ppOwned; a null there means that the cache owns the picture,
// which then lives until FreeImage.
const IMGIMAGE* CAlphaBitmapObj::GetImage(IMGIMAGE** ppOwned)
{
    *ppOwned = nullptr;
    if (m_bCache && m_pCachedImage != nullptr)
        return m_pCachedImage;
    IMGIMAGE* image = IMG_Create();
    if (image == nullptr)
        return nullptr;
    if (!IMG_Load(m_strText, image)) {
        IMG_Destroy(image);
        return nullptr;
    }
    // Nothing writes into the picture it gives, so the cache keeps the loaded one itself.
    if (m_bCache) {
        // A device bitmap may still be left from an earlier picture; dropping it makes Draw build
        // a new one from this image.
        FreeImage();
        m_pCachedImage = image;
        return image;
    }
    *ppOwned = image;
    return image;
}

// Decides by loading the whole picture, not by the file's extension, so a call costs as much as a
// real load.
BOOL IsImageFile(LPCTSTR lpszPath)
{
    IMGIMAGE* image = IMG_Create();
    if (image == nullptr)
        return FALSE;
    const BOOL loaded = IMG_Load(lpszPath, image) ? TRUE : FALSE;
    IMG_Destroy(image);
    return loaded;
}

// ---- CTitleObj ----

namespace {

// MFC throws CMemoryException by pointer, and the catcher has to call Delete on it. Other
// exceptions pass through to the caller.
template <class Make>
CTextObj* NewOrNull(Make make)
{
    try {
        return make();
    } catch (CMemoryException* e) {
        e->Delete();
        return nullptr;
    }
}

}  // namespace

// Creates an object and puts it at the end of the list, which then owns it. If either step runs
// out of memory, the result is null, nothing leaks and the list has no new entry.
template <class Make>
CTextObj* CTitleObj::Append(Make make)
{
    CTextObj* pObj = NewOrNull(make);
    if (pObj == nullptr)
        return nullptr;
    try {
        m_objects.Add(pObj);
    } catch (CMemoryException* e) {
        e->Delete();
        delete pObj;
        return nullptr;
    }
    return pObj;
}

CTitleObj::~CTitleObj()
{
    for (INT_PTR i = 0; i < m_objects.GetSize(); ++i)
        delete m_objects[i];
    m_objects.RemoveAll();
}

CTextObj* CTitleObj::AddTextObj()
{
    return static_cast<CTextObj*>(Append([] { return new CTextObj; }));
}

CAlphaBitmapObj* CTitleObj::AddBitmapObj()
{
    // The downcast holds because the lambda creates exactly this class; a null result stays null.
    return static_cast<CAlphaBitmapObj*>(Append([] { return new CAlphaBitmapObj; }));
}

void CTitleObj::RemoveAt(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    // The object is destroyed here, so pointers obtained from AddTextObj, AddBitmapObj or GetAt
    // for it become invalid. Later objects move down by one index.
    delete m_objects[nIndex];
    m_objects.RemoveAt(nIndex);
}

// Up means towards index 0, which is drawn earlier, so the object ends up beneath the one it
// changes places with. The first object stays where it is.
void CTitleObj::MoveUp(int nIndex)
{
    if (nIndex < 1 || nIndex >= GetCount())
        return;
    std::swap(m_objects[nIndex], m_objects[nIndex - 1]);
}

// Moves the object one place later, so it is drawn over its former successor. The last object
// cannot move further.
void CTitleObj::MoveDown(int nIndex)
{
    if (nIndex < 0 || nIndex + 1 >= GetCount())
        return;
    std::swap(m_objects[nIndex], m_objects[nIndex + 1]);
}

void CTitleObj::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << DWORD(TITLE_ARCHIVE_MARK) << m_nValue << DWORD(m_objects.GetSize());
        for (int i = 0; i < GetCount(); ++i) {
            CTextObj* pObj = GetAt(i);
            // Objects are written through their own Serialize, without MFC's class records, so
            // this number is all that tells a reader which class to create.
            ar << DWORD(pObj->IsKindOf(RUNTIME_CLASS(CAlphaBitmapObj)) ? 1 : 0);
            pObj->Serialize(ar);
        }
        return;
    }
    DWORD dwFirst = 0;
    ar >> dwFirst;
    // An archive without a mark starts directly with the count, so the first number is taken as
    // the count until it proves to be a mark. In that case m_nValue keeps its present value.
    DWORD dwCount = dwFirst;
    LONG nValue = m_nValue;
    if (dwFirst >= TITLE_ARCHIVE_MARK_NOKINDS)
        ar >> nValue >> dwCount;
    // The objects are collected apart and handed over whole, so that a damaged archive leaves
    // nothing half read in the title; the count is not trusted for any allocation, since every
    // object it names must be read from the archive first.
    std::vector<std::unique_ptr<CTextObj>> loaded;
    for (DWORD i = 0; i < dwCount; ++i) {
        DWORD dwKind = 0;
        // Only archives with the newer mark carry a kind before each object. In the others dwKind
        // stays 0 and every object is read as text.
        if (dwFirst >= TITLE_ARCHIVE_MARK)
            ar >> dwKind;
        std::unique_ptr<CTextObj> pObj(dwKind != 0 ? new CAlphaBitmapObj : new CTextObj);
        pObj->Serialize(ar);
        loaded.push_back(std::move(pObj));
    }
    // The title changes only after every object has been read. Loaded objects are added behind
    // those already in the list, which is not emptied first.
    m_nValue = nValue;
    for (auto& pObj : loaded)
        m_objects.Add(pObj.release());
}

// ---- small procedures ----

namespace {

// Directions go clockwise in steps of 45 degrees with y pointing down: 0 is up, 2 is right, 4 is
// down and 6 is left. The default gradient matches number 4.
constexpr LONG kDirectionVectors[8][2] = {{0, -10}, {10, -10}, {10, 0}, {10, 10},
                                          {0, 10},  {-10, 10}, {-10, 0}, {-10, -10}};

}  // namespace

void GradientDirToVector(LONG* vector, int nDirection)
{
    // Colour clip names carry a digit of 0 to 9 as their direction; what is not one of the eight
    // directions runs as the first, as the way back reads an unknown vector.
    if (nDirection < 0 || nDirection > 7)
        nDirection = 0;
    vector[0] = kDirectionVectors[nDirection][0];
    vector[1] = kDirectionVectors[nDirection][1];
}

// Only exact matches count. A result of 0 can therefore mean the first direction or a vector that
// is not in the table, such as {0, 5}.
int GradientVectorToDir(const LONG* vector)
{
    for (int d = 0; d < 8; ++d)
        if (vector[0] == kDirectionVectors[d][0] && vector[1] == kDirectionVectors[d][1])
            return d;
    return 0;
}

// The factor is given as a fraction so that callers can stay in integers, multiplying before
// dividing. PAL 4:3 gives 540 / 576, so 100 square pixels become 93 frame pixels.
void SquareToFrameFactor(BOOL bPal, BOOL b169, LONG* pNum, LONG* pDen)
{
    if (bPal) {
        *pNum = b169 ? 720 : 540;
        *pDen = b169 ? 1024 : 576;
    } else {
        *pNum = b169 ? 720 : 1125;
        *pDen = b169 ? 856 : 1000;
    }
}

// The opposite of SquareToFrameFactor, though not exact after rounding: in PAL 4:3 the 93 from 100
// go back to 93 * 1067 / 1000 = 99.
void FrameToSquareFactor(BOOL bPal, BOOL b169, LONG* pNum, LONG* pDen)
{
    if (bPal) {
        *pNum = b169 ? 1024 : 1067;
        *pDen = b169 ? 720 : 1000;
    } else {
        *pNum = b169 ? 856 : 640;
        *pDen = 720;
    }
}

LONG ScaleWidthForAspect(LONG width, LONG height, BOOL bPal, BOOL b169)
{
    // Pictures in one of these full frame sizes keep their width, whatever bPal and b169 say.
    // Others are taken as square pixels: 640 x 480 in NTSC 4:3 becomes 640 * 1125 / 1000 = 720
    // wide.
    if ((height == 576 && (width == 720 || width == 1024)) || (height == 480 && (width == 720 || width == 856)))
        return width;
    LONG num = 1;
    LONG den = 1;
    SquareToFrameFactor(bPal, b169, &num, &den);
    return static_cast<LONG>(static_cast<LONGLONG>(width) * num / den);
}

// Returns one element that the caller must release with ElementFree, or null with an empty *pBound
// if no object gave a picture or an overlay failed. An object that cannot be rendered is left out.
QMR_ELEMENT* MergeTitleElements(const CTitleObj* pTitle, int nLines, BOOL b169, RECT* pBound)
{
    *pBound = RECT{0, 0, 0, 0};
    if (!pTitle)
        return NULL;
    QMR_ELEMENT* pMerged = NULL;
    RECT bound = {};
    for (int i = 0; i < pTitle->GetCount(); ++i) {
        CTextObj* pObj = pTitle->GetAt(i);
        if (!pObj)
            continue;
        QMR_ELEMENT* pElement = pObj->Render(720, nLines, b169);
        if (!pElement)
            continue;
        // Position and size are read after Render has returned, and in 64 bits so that the sums
        // cannot overflow.
        const long long left = pObj->m_nLeft, top = pObj->m_nTop;
        const long long right = left + pObj->m_nWidth, bottom = top + pObj->m_nHeight;
        // An object is skipped, and the merge goes on, if its edges leave the int range or if the
        // rectangle around it and everything merged so far would have too many pixels.
        if (right > INT_MAX || bottom > INT_MAX ||
            (pMerged && (std::max<long long>(bound.right, right) - std::min<long long>(bound.left, left)) *
                                (std::max<long long>(bound.bottom, bottom) - std::min<long long>(bound.top, top)) >
                            titletext::kMaxElementPixels)) {
            ElementFree(pElement);
            continue;
        }
        const RECT rc = {LONG(left), LONG(top), LONG(right), LONG(bottom)};
        if (!pMerged) {
            pMerged = pElement;
            bound = rc;
            continue;
        }
        // The offset is counted from the corner of the old bound and may be negative: bound.left
        // 100 and rc.left 60 give -40. For that reason bound is widened only afterwards.
        QMR_ELEMENT* pOver = OverlayElement(pMerged, rc.left - bound.left, rc.top - bound.top, pElement);
        // Where the two elements' own pictures begin, in frame pixels.
        const LONG nLeft = std::min(bound.left + pMerged->x, rc.left + pElement->x);
        const LONG nTop = std::min(bound.top + pMerged->y, rc.top + pElement->y);
        // Both inputs are freed once their x and y have been read above, and before the test, so a
        // failed overlay leaves nothing behind.
        ElementFree(pMerged);
        ElementFree(pElement);
        pMerged = pOver;
        if (!pMerged)
            return NULL;
        bound.left = std::min(bound.left, rc.left);
        bound.top = std::min(bound.top, rc.top);
        bound.right = std::max(bound.right, rc.right);
        bound.bottom = std::max(bound.bottom, rc.bottom);
        // Offsets are made relative to the widened bound. With bound.left 100 and x 5 against
        // rc.left 60 and x 10, nLeft is min(105, 70) = 70, the new bound.left is 60 and x becomes
        // 10.
        pMerged->x = nLeft - bound.left;
        pMerged->y = nTop - bound.top;
    }
    if (pMerged)
        *pBound = bound;
    return pMerged;
}
