// The render object model: every segment of a cut list holds one tree of render objects that
// says how each frame of its span is made. The render thread asks the root of the segment under
// the play head to request its source data and then to render the frame (a YUY2 picture and the
// DV frame for the board). The statuses decide whether a span plays in real time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FieldRenderThread.h"
#include "premiere/PrPlayHost.h"

class RtCutList;
class RtSegment;
class DvAviReader;

// Render statuses.
enum { rtStatusRealtime = 0, rtStatusHost = 1, rtStatusNotRealtime = 5, rtStatusBroken = -2 };
// Type codes.
enum {
    rtTypeClip = 1,
    rtTypeBlack = 2,
    rtTypeTitle = 3,
    rtTypeFilter = 4,
    rtTypeTransition = 5,
    rtTypeTransparency = 6,
    rtTypeLayerStack = 7,
    rtTypeError = 8,
    rtTypeUnrendered = 9,
};
constexpr int kRtMaxDepth = 256;

class RtObject {
public:
    RtObject(RtCutList* pOwner, int nLayerCode, int nType);
    // Copies every field but the layer code and the type.
    RtObject(const RtObject& other, int nLayerCode, int nType);
    RtObject& operator=(const RtObject&) = delete;

    virtual ~RtObject() = default;
    virtual BOOL IsSameAs(const RtObject* pOther) const { return FALSE; }
    virtual int GetType() const { return m_nType; }
    virtual int GetAlphaMode() const { return 0; }
    virtual RECT* GetRect(RECT* pRect) const
    {
        *pRect = m_Rect;
        return pRect;
    }
    virtual const uint16_t* GetAlphaPlane() const { return nullptr; }
    virtual BOOL IsDirectSource() const { return FALSE; }
    virtual int GetStart() const { return m_nStart; }
    virtual void SetStart(int nFrame);
    virtual void Shift(int nFrames) { m_nStart += nFrames; }
    virtual void SetEnd(int nFrame) { m_nLength = nFrame - m_nStart + 1; }
    virtual int GetLength() const { return m_nLength; }
    virtual int GetLayerCode() const { return m_nLayerCode; }
    virtual int GetStatus() const { return m_nStatus; }
    virtual int CountSources() const { return 0; }
    virtual void AttachToSegment(RtSegment* pSegment) {}
    virtual void BeginPlay() {}
    virtual void Request(int nFrame, void* pPicture, void* pDv) {}
    virtual void Render(int nFrame, void* pPicture, void* pDv) {}
    virtual void EndPlay() {}
    virtual BOOL IsPassThrough() const { return FALSE; }
    virtual BOOL IsPlainDvClip() const { return FALSE; }
    virtual int CanSupplyDv() const { return 0; }
    virtual BOOL IsEmpty() const { return FALSE; }
    // A copy of the object for another segment, or null.
    virtual RtObject* Clone(RtSegment* pSegment) const = 0;

    RtCutList* m_pOwner;
    int m_nLayerCode;
    int m_nType;
    int m_nStart = 0;
    int m_nLength = 0;
    int m_nStatus = rtStatusHost;
    RECT m_Rect;
};

// The three fixed-picture objects: over the whole segment.
class RtFixedObject : public RtObject {
public:
    RtFixedObject(RtCutList* pOwner, RtSegment* pSegment, int nType, int nStatus);
    RtFixedObject(const RtFixedObject& other) : RtObject(other, other.m_nLayerCode, other.m_nType) {}
    BOOL IsSameAs(const RtObject* pOther) const override;
    void Render(int nFrame, void* pPicture, void* pDv) override;
    RtObject* Clone(RtSegment* pSegment) const override { return new RtFixedObject(*this); }
};
class RtBlackObject : public RtFixedObject {
public:
    RtBlackObject(RtCutList* pOwner, RtSegment* pSegment) : RtFixedObject(pOwner, pSegment, rtTypeBlack, 0) {}
    BOOL IsDirectSource() const override { return TRUE; }
    BOOL IsPassThrough() const override { return TRUE; }
    BOOL IsEmpty() const override { return TRUE; }
    RtObject* Clone(RtSegment* pSegment) const override { return new RtBlackObject(*this); }
};
class RtErrorObject : public RtFixedObject {
public:
    RtErrorObject(RtCutList* pOwner, RtSegment* pSegment)
        : RtFixedObject(pOwner, pSegment, rtTypeError, rtStatusBroken) {}
    RtObject* Clone(RtSegment* pSegment) const override { return new RtErrorObject(*this); }
};
class RtUnrenderedObject : public RtFixedObject {
public:
    RtUnrenderedObject(RtCutList* pOwner, RtSegment* pSegment)
        : RtFixedObject(pOwner, pSegment, rtTypeUnrendered, rtStatusHost) {}
    BOOL IsSameAs(const RtObject* pOther) const override { return FALSE; }
    RtObject* Clone(RtSegment* pSegment) const override { return new RtUnrenderedObject(*this); }
};

// A DV AVI clip played through a decoder stream of the engine.
class RtClipObject : public RtObject {
public:
    RtClipObject(RtCutList* pOwner, RtSegment* pSegment, int nLayerCode, int nDepth, const PrClipBody* pBody,
                 int nOptionBits);
    RtClipObject(const RtClipObject& other, RtSegment* pSegment);
    ~RtClipObject() override;

    BOOL IsSameAs(const RtObject* pOther) const override;
    BOOL IsDirectSource() const override { return TRUE; }
    void SetStart(int nFrame) override;
    int CountSources() const override { return 1; }
    void AttachToSegment(RtSegment* pSegment) override;
    void BeginPlay() override;
    void Request(int nFrame, void* pPicture, void* pDv) override;
    void Render(int nFrame, void* pPicture, void* pDv) override;
    BOOL IsPassThrough() const override { return TRUE; }
    BOOL IsPlainDvClip() const override { return m_bFormatMatch; }
    int CanSupplyDv() const override { return m_bFormatMatch; }
    RtObject* Clone(RtSegment* pSegment) const override { return new RtClipObject(*this, pSegment); }

    // The source frame of timeline frame nFrame into pBuffer (a DV frame's bytes at most); the
    // bytes read, 0 past the file's last frame.
    virtual int ReadDvFrame(int nFrame, void* pBuffer);
    virtual int Reserved26() { return 0; }

    // Same reader and the same distance between timeline start and source in-point.
    BOOL ShowsSameFramesAs(const RtClipObject* pOther) const;
    uint32_t DecodeFlags();
    void AddFollower(RtClipObject* pClip) { m_Followers.push_back(pClip); }
    void SetStreamIndex(int nIndex) { m_nStream = nIndex; }

    std::string m_Path;
    int m_nInPoint = 0;
    int m_nOptionBits = 0;
    BOOL m_bFormatMatch = FALSE;
    DvAviReader* m_pReader = nullptr;
    int m_nStream = -1;
    uint32_t m_nDecodeFlags = 0xFFFFFFFF;
    RtSegment* m_pSegment;
    std::vector<RtClipObject*> m_Followers;
    void* m_pRequestPicture = nullptr;
    void* m_pRequestDv = nullptr;
    int m_nRequestFrame = 0;

private:
    BOOL FirstFrameCheck();
};

// The keyframes of a filter: deep copies of the host's parameter data, shared by the filter and
// its copies.
struct RtKeyframeBlock {
    LONG nRefs = 1;
    std::vector<int> times;
    std::vector<void**> handles;
    PrMemoryGroup* pMemory = nullptr;
    static RtKeyframeBlock* Build(const PrFilterBody* pBody, int nScale, PrMemoryGroup* pMemory);
    void AddRef() { ++nRefs; }
    void Release();
};

// One of the maker's two filter plug-ins over its input.
class RtFilterObject : public RtObject {
public:
    RtFilterObject(RtCutList* pOwner, RtSegment* pSegment, int nLayerCode, int nDepth, int nOptionBits,
                   const PrClipRecord* pRecord, int nTransType, const void* pReverse, int bOpaque);
    RtFilterObject(const RtFilterObject& other, RtSegment* pSegment);
    ~RtFilterObject() override;

    BOOL IsSameAs(const RtObject* pOther) const override;
    int GetAlphaMode() const override { return m_pInput ? m_pInput->GetAlphaMode() : 0; }
    RECT* GetRect(RECT* pRect) const override { return m_pInput ? m_pInput->GetRect(pRect) : RtObject::GetRect(pRect); }
    const uint16_t* GetAlphaPlane() const override { return m_pInput ? m_pInput->GetAlphaPlane() : nullptr; }
    void SetStart(int nFrame) override;
    void Shift(int nFrames) override;
    void SetEnd(int nFrame) override;
    int GetLayerCode() const override { return m_pInput ? m_pInput->GetLayerCode() : m_nLayerCode; }
    int CountSources() const override { return m_pInput ? m_pInput->CountSources() : 0; }
    void AttachToSegment(RtSegment* pSegment) override;
    void BeginPlay() override;
    void Request(int nFrame, void* pPicture, void* pDv) override;
    void Render(int nFrame, void* pPicture, void* pDv) override;
    void EndPlay() override;
    int CanSupplyDv() const override { return m_pInput ? m_pInput->CanSupplyDv() : 0; }
    RtObject* Clone(RtSegment* pSegment) const override { return new RtFilterObject(*this, pSegment); }

    virtual void SetOpacity(const int16_t* pPair);
    virtual BOOL IsTitleMotion() const { return m_bTitleMotion; }
    virtual BOOL IsVideoFilter() const { return m_bVideoFilter; }
    // Whether the plug-in's parameters change the picture.
    virtual BOOL QueryPlugin();

    RtObject* m_pInput = nullptr;
    std::string m_Name;
    RtKeyframeBlock* m_pKeyframes = nullptr;
    BOOL m_bVideoFilter = FALSE;
    BOOL m_bTitleMotion = FALSE;
    BOOL m_bOpacityPass = FALSE;
    PrFilterEntry m_pEntry = nullptr;
    PrFilterRecord* m_pRecord = nullptr;
    PrFrameDescriptor m_Source{};
    PrFrameDescriptor m_Destination{};
    int m_nOptionBits = 0;
    void* m_pWork = nullptr;
    int16_t m_Opacity[2] = {4096, 4096};
    int16_t m_Applied[2] = {4097, 4097};
    BOOL m_bBlackFill = FALSE;
    void* m_pScaled = nullptr;

private:
    // The record's set-up on first use, and the pictures, opacities and frame of one call.
    BOOL Prepare(void* pSource, void* pDestination, int nFrame, const int16_t* pOpacity);
    int32_t Call(int32_t nSelector);
    void ApplyOpacityPass();
};

// The layers of a span (or of a nested sequence), built from the bottom up.
class RtLayerStackObject : public RtObject {
public:
    RtLayerStackObject(RtCutList* pOwner, RtSegment* pSegment, int nLayerCode, int nDepth, const PrCutRecord* pCut);
    RtLayerStackObject(const RtLayerStackObject& other, RtSegment* pSegment);
    ~RtLayerStackObject() override { delete m_pTree; }

    BOOL IsSameAs(const RtObject* pOther) const override;
    int GetAlphaMode() const override { return m_pTree ? m_pTree->GetAlphaMode() : 0; }
    const uint16_t* GetAlphaPlane() const override { return m_pTree ? m_pTree->GetAlphaPlane() : nullptr; }
    BOOL IsDirectSource() const override { return TRUE; }
    void SetStart(int nFrame) override;
    void Shift(int nFrames) override;
    void SetEnd(int nFrame) override;
    int CountSources() const override { return m_pTree ? m_pTree->CountSources() : 0; }
    void AttachToSegment(RtSegment* pSegment) override;
    void BeginPlay() override;
    void Request(int nFrame, void* pPicture, void* pDv) override;
    void Render(int nFrame, void* pPicture, void* pDv) override;
    void EndPlay() override;
    BOOL IsPassThrough() const override { return m_pTree && m_pTree->IsPassThrough(); }
    BOOL IsPlainDvClip() const override { return m_pTree && m_pTree->IsPlainDvClip(); }
    int CanSupplyDv() const override { return m_pTree ? m_pTree->CanSupplyDv() : 0; }
    BOOL IsEmpty() const override { return m_pTree && m_pTree->IsEmpty(); }
    RtObject* Clone(RtSegment* pSegment) const override { return new RtLayerStackObject(*this, pSegment); }

    RtObject* m_pTree = nullptr;
};

// What the title cache keys a title's picture by.
struct RtTitleKey {
    std::string name;
    int transType = 0;
    int reverse = 0;
    uint32_t bgColor = 0xFFFFFFFF;
    int opaque = 0;
    int32_t optionBits = 0;
    int32_t parameter = 0;
    bool operator==(const RtTitleKey&) const = default;
};

// A title drawn once by the host and rasterized into a YUY2 picture with its alpha plane, shared
// through the title cache by every title object with the same key.
struct RtTitlePicture : public FieldJobTarget {
    int nRefs = 0;
    RtCutList* pOwner = nullptr;
    PrMemoryGroup* pMemory = nullptr;
    BYTE* pRgb = nullptr;  // while rasterizing
    BYTE* pYuy2 = nullptr;
    uint16_t* pAlpha = nullptr;
    int nAlphaMode = 0;
    const RtTitleKey* pKey = nullptr;  // while rasterizing
    int nWidth = 720;
    int nHeight = 480;
    RECT box{0, 0, 720, 480};
    BOOL bRasterized = FALSE;
    int halfAlpha[2] = {0, 0};  // what each half of job 4 found
    RtTitleKey key;
    BOOL HasBuffers() const { return pYuy2 && pAlpha; }
    void TitleRasterField(int nHalf) override;
    // Job 4 on both halves, then the bounding box.
    void Rasterize();
};

// A title clip or colour matte of the host, played from its cached picture.
class RtTitleObject : public RtObject {
public:
    RtTitleObject(RtCutList* pOwner, RtSegment* pSegment, int nLayerCode, int nDepth, int32_t nOptionBits,
                  int32_t nTitleParameter, const PrClipBody* pBody, int nTransType, const void* pReverse, int bOpaque);
    RtTitleObject(const RtTitleObject& other);
    ~RtTitleObject() override;

    BOOL IsSameAs(const RtObject* pOther) const override;
    int GetAlphaMode() const override { return m_pPicture ? m_pPicture->nAlphaMode : 0; }
    RECT* GetRect(RECT* pRect) const override;
    const uint16_t* GetAlphaPlane() const override { return m_pPicture ? m_pPicture->pAlpha : nullptr; }
    BOOL IsDirectSource() const override { return TRUE; }
    BOOL IsPassThrough() const override { return TRUE; }
    void Render(int nFrame, void* pPicture, void* pDv) override;
    RtObject* Clone(RtSegment* pSegment) const override { return new RtTitleObject(*this); }
    virtual const BYTE* GetPicture() const { return m_pPicture ? m_pPicture->pYuy2 : nullptr; }

    int m_nKind = 0;
    RtTitleKey m_Key;
    RtTitlePicture* m_pPicture = nullptr;
};

// A transition or key effect between two inputs, played through one of the maker's effect
// plug-ins.
class RtTransitionObject : public RtObject {
public:
    enum { effectTransition = 0, effectPictureInPicture = 1, effectChromaKey = 2, effectLuminanceKey = 3 };
    RtTransitionObject(RtCutList* pOwner, RtSegment* pSegment, int nLayerCode, int nDepth, const PrClipRecord* pRecord);
    RtTransitionObject(const RtTransitionObject& other, RtSegment* pSegment);
    ~RtTransitionObject() override;

    BOOL IsSameAs(const RtObject* pOther) const override;
    void SetStart(int nFrame) override;
    void Shift(int nFrames) override;
    void SetEnd(int nFrame) override;
    int CountSources() const override;
    void AttachToSegment(RtSegment* pSegment) override;
    void BeginPlay() override;
    void Request(int nFrame, void* pPicture, void* pDv) override;
    void Render(int nFrame, void* pPicture, void* pDv) override;
    void EndPlay() override;
    int CanSupplyDv() const override;
    RtObject* Clone(RtSegment* pSegment) const override { return new RtTransitionObject(*this, pSegment); }

    BOOL IsTwoPicture() const { return m_bFlags[effectTransition]; }
    // The input that gets the DV frame (0 first, 1 second), the same for the request and the render.
    int DvInput() const;

    RtObject* m_pFirst = nullptr;
    RtObject* m_pSecond = nullptr;
    RtSegment* m_pSegment;
    std::string m_Name;
    void** m_hParameters = nullptr;
    int32_t m_nVariant = 0;
    int32_t m_nReverse = 0;
    BOOL m_bFlags[4] = {};
    PrEffectEntry m_pEntry = nullptr;
    PrEffectRecord* m_pRecord = nullptr;
    PrFrameDescriptor m_Descriptors[3]{};
    void* m_pWork[2] = {};

private:
    // The record's set-up on first use, and its frame and pictures for one call.
    BOOL Prepare(int nFrame, void* pFirst, void* pSecond, void* pDestination);
    void ReturnWork();
};

// Marks every cached title picture to be rasterized again at its next use.
void InvalidateTitleCache();
int TitleCacheSize();

// What a layer's settings and its upper object make of the layer: whether and how it is blended.
struct RtLayerDecision {
    int status;  // before it folds into the upper's and the lower's
    BOOL pass;   // blended in real time
    BOOL blackFill;
    int transType;
    int alphaMode;
    bool operator==(const RtLayerDecision&) const = default;
};
// The kinds of upper object the decision tells apart.
enum RtUpperKind {
    rtUpperClip,
    rtUpperBlack,
    rtUpperStack,
    rtUpperTitle,
    rtUpperVideoFilter,
    rtUpperOtherFilter,
    rtUpperError,
    rtUpperUnrendered,
    rtUpperOther,  // a transition, a transparency, or none
};
constexpr int kRtPlainLayer = -1;
// The decision for a key type (0-6, or kRtPlainLayer for a layer without transparency settings),
// the upper's kind, its plug-in's answer to the query (video filters), the title-key option, and
// the upper's alpha mode and status.
RtLayerDecision RtDecideLayer(int nKeyType, int nUpperKind, BOOL bQuery, BOOL bTitleOption, int nUpperAlpha,
                              int nUpperStatus);
int RtUpperKindOf(const RtObject* pUpper);

// A layer blended over the layers below it, field by field, at the opacities of its fade curve.
class RtTransparencyObject : public RtObject, public FieldJobTarget {
public:
    RtTransparencyObject(RtCutList* pOwner, RtSegment* pSegment, int nLayerCode, int nDepth, RtObject* pLower,
                         const PrClipRecord* pLayer);
    RtTransparencyObject(const RtTransparencyObject& other, RtSegment* pSegment);
    ~RtTransparencyObject() override;

    BOOL IsSameAs(const RtObject* pOther) const override;
    int GetAlphaMode() const override { return m_nAlphaMode; }
    void SetStart(int nFrame) override;
    void Shift(int nFrames) override;
    void SetEnd(int nFrame) override;
    int CountSources() const override;
    void AttachToSegment(RtSegment* pSegment) override;
    void BeginPlay() override;
    void Request(int nFrame, void* pPicture, void* pDv) override;
    void Render(int nFrame, void* pPicture, void* pDv) override;
    void EndPlay() override;
    BOOL IsPassThrough() const override { return !NeedsBlend(FALSE); }
    int CanSupplyDv() const override;
    RtObject* Clone(RtSegment* pSegment) const override { return new RtTransparencyObject(*this, pSegment); }

    // Whether the layer must be blended at all; strict for the stack, which plays a copy of the
    // upper object in place of a layer that needs none.
    BOOL NeedsBlend(BOOL bStrict) const;
    // The opacities of the two fields at a frame (0-4096).
    void OpacityAt(int nFrame, int16_t* pPair) const;

    void BlendField(int nField) override;

    RtObject* m_pUpper = nullptr;
    RtObject* m_pLower = nullptr;
    RtSegment* m_pSegment;
    int m_nAlphaMode = 0;
    BOOL m_bPass = FALSE;
    BOOL m_bBlackFill = FALSE;
    int m_nReverse = 0;
    BOOL m_bUpperQuery = FALSE;
    RtKeyframeBlock* m_pFade = nullptr;
    std::vector<int> m_FadeValues;  // keyframe values x 16
    int m_nFadeOrigin = 0;           // the frame the fade's times count from
    void* m_pWork = nullptr;
    int m_nPosition = 0;
    BYTE* m_pBlendOut = nullptr;
    const BYTE* m_pBlendUpper = nullptr;
    int16_t m_Opacity[2] = {4096, 4096};
    int m_nTransType = 0;
};

// The factory: a host clip record (or none) to a render object, or null.
RtObject* CreateRenderObject(RtCutList* pOwner, RtSegment* pSegment, int nLayerCode, int nDepth,
                             const PrClipRecord* pClip, int nTransType, const void* pReverse, int bOpaque);
RtObject* CloneRenderObject(const RtObject* pObject, RtSegment* pSegment);

// A frame of the realtime path's black.
void RtFillBlack(void* pPicture);
// The host's memory group, or null.
PrMemoryGroup* RtHostMemory(const RtCutList* pOwner);
// A new host handle holding a copy of the handle's data; null without data or memory.
void** RtCopyHandle(PrMemoryGroup* pMemory, void** hFrom);

// The DV codes of the board's clips (as four-character codes).
BOOL RtIsDvCode(uint32_t code);

// Sum over the text's bytes (signed) of c x c x position.
unsigned HashPath(const char* pszText);

// The shared clip readers, by path.
DvAviReader* FindSharedReader(const char* pszPath);
void AddSharedReader(const char* pszPath, DvAviReader* pReader);
// One user less; the last closes, frees and forgets the reader.
void ReleaseSharedReader(DvAviReader* pReader);
void SuspendAllReaders();
void SuspendReader(const char* pszPath);
void ResumeReader(const char* pszPath);
int SharedReaderCount();

// A span of the cut list over which the layering does not change.
class RtSegment {
public:
    // From a cut record, or a placeholder (error object) without one.
    RtSegment(RtCutList* pOwner, const PrCutRecord* pCut);
    // A copy for a split: cloned objects, an empty stream table.
    RtSegment(const RtSegment& other);
    RtSegment& operator=(const RtSegment&) = delete;
    ~RtSegment();

    int GetStatus() const;
    int GetRealtimeStatus();
    int NeedsHostRender();
    void Shift(int nFrames);
    void SetStart(int nFrame);
    void SetEnd(int nFrame);
    // The stream index of a clip; see the table rules in the implementation.
    int AddStream(RtClipObject* pClip);
    // The object that stands for the span's content (the stashed tree when one is kept).
    RtObject* Content() const { return m_pStashed ? m_pStashed : m_pRoot; }
    BOOL IsOpenEnd() const;

    int m_nStart = 0;
    int m_nEnd = 0;
    int m_nScale = 1;
    RtObject* m_pRoot = nullptr;
    RtObject* m_pStashed = nullptr;
    RtCutList* m_pOwner;
    int m_nStreamsUsed = 0;
    RtClipObject* m_Streams[8] = {};
    int m_nHostResult = -1;
    int m_nOverride = -1;
    int m_nRealtime = -1;
    // The two-picture transitions of the span that play in real time.
    int m_nTransitions = 0;
};
