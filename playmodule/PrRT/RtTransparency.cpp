// The transparency layer: one timeline layer over everything below it, played as a copy of its
// upper object, blended by the field threads at its fade's opacities, or left to the host.
#include "RtObject.h"

#include "RtCutList.h"
#include "RtEngine.h"
#include "RtPixelJobs.h"

#include <cstring>

namespace {

// An array rather than a pointer, so that sizeof minus one gives the length, 19, in
// IsTransparencyRecord.
constexpr char kTransparencyName[] = "Prem50 Transparency";

// The host's transparency settings in keyframe 0's data.
struct TransparencySettings {
    int32_t keyType = 0;
    int32_t reverse = 0;
    // The default of 1 makes a record with unreadable settings unplayable, since the constructor
    // asks for 0 here.
    int32_t renderRequired = 1;
};

// Reads the first bytes of a host handle; FALSE when it holds fewer.
BOOL ReadHandle(PrMemoryGroup* pMemory, void** hData, void* pTo, int32_t nBytes)
{
    if (!hData || !pMemory || !pMemory->getHandleSize || !pMemory->lockHandle || !pMemory->unlockHandle)
        return FALSE;
    // The size is checked before locking, so a short handle is refused and the caller's default
    // value stays untouched.
    if (pMemory->getHandleSize(hData) < nBytes)
        return FALSE;
    const void* from = pMemory->lockHandle(hData);
    if (from)
        std::memcpy(pTo, from, size_t(nBytes));
    pMemory->unlockHandle(hData);
    return from != nullptr;
}

// The settings of a "Prem50 Transparency" record; without readable settings the host renders.
TransparencySettings ReadSettings(PrMemoryGroup* pMemory, const PrFilterBody* pBody)
{
    TransparencySettings settings;
    int32_t words[11];
    // Eleven 32-bit words, 44 bytes, are needed to reach the last field used, words[10]. A shorter
    // handle leaves all the defaults in place, not just the missing fields.
    if (pBody->keyframes && pBody->keyframeCount > 0 && ReadHandle(pMemory, pBody->keyframes[0].data, words, sizeof words)) {
        settings.keyType = words[2];
        settings.reverse = words[9];
        settings.renderRequired = words[10];
    }
    return settings;
}

BOOL IsTransparencyRecord(const PrClipRecord* pClip)
{
    if (!pClip || pClip->type != 1)
        return FALSE;
    const PrFilterBody* body = PrFilterBodyOf(pClip);
    // The lengths are compared first, so a longer name that merely begins with this text does not
    // match, and a name without a terminator is not read past its field.
    return strnlen(body->name, sizeof body->name) == sizeof kTransparencyName - 1 &&
           std::memcmp(body->name, kTransparencyName, sizeof kTransparencyName - 1) == 0;
}

}  // namespace

// Sorts the upper object into the kinds RtDecideLayer works with. A null upper, or a type without
// a case such as a transition, becomes rtUpperOther, which that function turns into a broken
// layer.
int RtUpperKindOf(const RtObject* pUpper)
{
    if (!pUpper)
        return rtUpperOther;
    switch (pUpper->GetType()) {
    case rtTypeClip: return rtUpperClip;
    case rtTypeBlack: return rtUpperBlack;
    case rtTypeLayerStack: return rtUpperStack;
    case rtTypeTitle: return rtUpperTitle;
    case rtTypeFilter:
        return static_cast<const RtFilterObject*>(pUpper)->IsVideoFilter() ? rtUpperVideoFilter : rtUpperOtherFilter;
    case rtTypeError: return rtUpperError;
    case rtTypeUnrendered: return rtUpperUnrendered;
    default: return rtUpperOther;
    }
}

// Works from its arguments alone and touches no object. It starts from host rendering and each
// case raises the status where the layer can be played. The pass result makes Render draw the
// upper into a separate work picture and blend it; without pass and alpha mode the upper draws
// directly into the output.
RtLayerDecision RtDecideLayer(int nKeyType, int nUpperKind, BOOL bQuery, BOOL bTitleOption, int nUpperAlpha,
                              int nUpperStatus)
{
    RtLayerDecision d{rtStatusHost, FALSE, FALSE, 0, 0};
    const BOOL keyed = nKeyType == 5 || nKeyType == 6;
    if (nKeyType == 4 || keyed)
        d.transType = nKeyType;
    if (keyed)
        d.alphaMode = nUpperAlpha;
    // These uppers bring their own status, whatever the key type, and no pass or black fill is set
    // for them.
    if (nUpperKind == rtUpperError || nUpperKind == rtUpperUnrendered) {
        d.status = nUpperStatus;
        return d;
    }
    if (nUpperKind == rtUpperOther) {
        d.status = rtStatusBroken;
        return d;
    }
    const BOOL plainSource = nUpperKind == rtUpperClip || nUpperKind == rtUpperBlack || nUpperKind == rtUpperStack;
    const BOOL title = nUpperKind == rtUpperTitle;
    const BOOL videoFilter = nUpperKind == rtUpperVideoFilter;
    // Keyed through the upper's own alpha: the title-key option for layers without a key.
    auto titleKey = [&]() {
        d.transType = 4;
        d.alphaMode = nUpperAlpha;
    };
    switch (nKeyType) {
    case kRtPlainLayer:
    // A plain layer and key type 0 differ only in the last two branches, reached by filters that
    // are not video filters: key type 0 is realtime either way, a plain layer only with the title
    // option.
    case 0:
        if (plainSource) {
            d.status = rtStatusRealtime, d.pass = TRUE;
        } else if (title) {
            d.status = rtStatusRealtime, d.pass = TRUE;
            if (bTitleOption)
                titleKey();
        } else if (videoFilter) {
            d.status = rtStatusRealtime;
            // A video filter whose plug-in query answered no is drawn apart and blended. One that
            // answered yes draws over the lower itself, unless the title option is on and the
            // upper has an alpha mode, which leaves the layer to the host.
            if (!bQuery) {
                d.pass = TRUE;
            } else if (bTitleOption) {
                titleKey();
                if (d.alphaMode != 0)
                    d.status = rtStatusHost, d.pass = TRUE;
            } else {
                d.blackFill = TRUE;
            }
        } else if (nKeyType == 0) {
            d.status = rtStatusRealtime;
            if (bTitleOption)
                d.transType = 4;
        } else if (bTitleOption) {
            d.transType = 4;
            d.status = rtStatusRealtime;
        }
        break;
    case 4:
        if (plainSource || title || (videoFilter && !bQuery)) {
            d.status = rtStatusRealtime, d.alphaMode = nUpperAlpha, d.pass = TRUE;
        } else if (videoFilter) {
            d.alphaMode = nUpperAlpha;
            // Example: a queried video filter with alpha mode 0 is realtime without a pass; with
            // alpha mode 1 it keeps the host status and gets the pass.
            if (d.alphaMode != 0)
                d.pass = TRUE;
            else
                d.status = rtStatusRealtime;
        } else {
            d.status = rtStatusRealtime;
        }
        break;
    case 5:
    case 6:
        if (plainSource) {
            // The status stays at host here: a clip, black or stack under key type 5 or 6 is not
            // realtime, although the pass is set.
            d.pass = TRUE;
        } else if (title || (videoFilter && !bQuery)) {
            d.status = rtStatusRealtime, d.pass = TRUE;
        } else if (videoFilter) {
            d.blackFill = TRUE;
        } else {
            d.alphaMode = 0, d.status = rtStatusRealtime;
        }
        break;
    default:
        // Key types the board cannot play: the upper is the not-rendered picture.
        d.status = nUpperStatus;
        break;
    }
    return d;
}

// Takes ownership of pLower, which the destructor deletes, and builds the upper from the layer's
// record. The kind of the upper and the key type then go through RtDecideLayer, whose answer is
// stored for NeedsBlend and Render.
RtTransparencyObject::RtTransparencyObject(RtCutList* pOwner, RtSegment* pSegment, int nLayerCode, int nDepth,
                                           RtObject* pLower, const PrClipRecord* pLayer)
    : RtObject(pOwner, nLayerCode, rtTypeTransparency), m_pLower(pLower), m_pSegment(pSegment)
{
    if (pSegment) {
        m_nStart = pSegment->m_nStart;
        // The segment's end is inclusive: start 10 and end 19 give 10 frames. A filter record
        // replaces this range with its own below.
        m_nLength = pSegment->m_nEnd - pSegment->m_nStart + 1;
    }
    m_nFadeOrigin = m_nPosition = m_nStart;
    if (nDepth >= kRtMaxDepth || !pLayer)
        return;
    PrMemoryGroup* memory = RtHostMemory(pOwner);
    const int scale = pSegment && pSegment->m_nScale ? pSegment->m_nScale : 1;
    // The layer's record is a filter over its clip carrying the fade; a bare clip has no fade.
    const PrClipRecord* upperClip = pLayer;
    if (pLayer->type == 1) {
        const PrFilterBody* body = PrFilterBodyOf(pLayer);
        m_nStart = body->start / scale;
        m_nLength = body->length / scale;
        m_nFadeOrigin = m_nPosition = m_nStart;
        m_pFade = RtKeyframeBlock::Build(body, scale, memory);
        for (void** handle : m_pFade->handles) {
            // A fade value that cannot be read counts as 256, full opacity. Times 16 this gives
            // the 4096 scale of OpacityAt; a stored 128 becomes 2048.
            int32_t value = 256;
            ReadHandle(memory, handle, &value, sizeof value);
            m_FadeValues.push_back(value * 16);
        }
        upperClip = body->input;
    }

    int keyType = kRtPlainLayer;
    if (IsTransparencyRecord(upperClip)) {
        const PrFilterBody* settingsBody = PrFilterBodyOf(upperClip);
        const TransparencySettings settings = ReadSettings(memory, settingsBody);
        m_nReverse = settings.reverse;
        const PrClipRecord* under = settingsBody->input;
        // Playable needs both a cleared render flag and one of four key types; everything else
        // gets the unrendered object as its upper.
        const BOOL playable = settings.renderRequired == 0 &&
                              (settings.keyType == 0 || settings.keyType == 4 || settings.keyType == 5 || settings.keyType == 6);
        if (!playable) {
            // Key type 1 is none of RtDecideLayer's cases and sets neither a transition type nor
            // an alpha mode, so the unrendered upper's status decides.
            keyType = 1;
            m_pUpper = new RtUnrenderedObject(pOwner, pSegment);
        } else {
            keyType = settings.keyType;
            m_pUpper = CreateRenderObject(pOwner, pSegment, nLayerCode, nDepth + 1, under, keyType, &m_nReverse,
                                          keyType == 0 ? 1 : 0);
        }
    } else {
        m_pUpper = CreateRenderObject(pOwner, pSegment, nLayerCode, nDepth + 1, upperClip, 0, nullptr, 1);
    }

    const int kind = RtUpperKindOf(m_pUpper);
    // The answer is kept because NeedsBlend uses it again later. The cast holds because only
    // filter objects yield this kind.
    if (kind == rtUpperVideoFilter)
        m_bUpperQuery = static_cast<RtFilterObject*>(m_pUpper)->QueryPlugin();
    const RtLayerDecision d =
        RtDecideLayer(keyType, kind, m_bUpperQuery, RtModule().settings.quickTransparency != 0,
                      m_pUpper ? m_pUpper->GetAlphaMode() : 0, m_pUpper ? m_pUpper->GetStatus() : rtStatusBroken);
    m_nStatus = d.status;
    m_bPass = d.pass;
    m_bBlackFill = d.blackFill;
    m_nTransType = d.transType;
    m_nAlphaMode = d.alphaMode;
    // A realtime decision still needs a realtime upper and then a realtime lower; the first status
    // that differs becomes the layer's. A null upper cannot get here, as its kind has already made
    // the layer broken.
    if (m_nStatus == rtStatusRealtime)
        m_nStatus = m_pUpper->GetStatus();
    if (m_nStatus == rtStatusRealtime)
        m_nStatus = m_pLower ? m_pLower->GetStatus() : rtStatusBroken;
}

RtTransparencyObject::RtTransparencyObject(const RtTransparencyObject& other, RtSegment* pSegment)
    : RtObject(other, other.m_nLayerCode, rtTypeTransparency), m_pUpper(CloneRenderObject(other.m_pUpper, pSegment)),
      m_pLower(CloneRenderObject(other.m_pLower, pSegment)), m_pSegment(pSegment), m_nAlphaMode(other.m_nAlphaMode),
      m_bPass(other.m_bPass), m_bBlackFill(other.m_bBlackFill), m_nReverse(other.m_nReverse),
      m_bUpperQuery(other.m_bUpperQuery), m_pFade(other.m_pFade), m_FadeValues(other.m_FadeValues),
      m_nFadeOrigin(other.m_nFadeOrigin), m_nPosition(other.m_nPosition), m_nTransType(other.m_nTransType)
{
    // Clones share one keyframe block, so each holds a reference and the destructor releases it
    // instead of deleting it. The converted m_FadeValues are copied.
    if (m_pFade)
        m_pFade->AddRef();
}

RtTransparencyObject::~RtTransparencyObject()
{
    if (m_pWork)
        RtEngine::Get().ReturnPicture(m_pWork);
    delete m_pUpper;
    delete m_pLower;
    if (m_pFade)
        m_pFade->Release();
}

BOOL RtTransparencyObject::IsSameAs(const RtObject* pOther) const
{
    if (!pOther || pOther->GetType() != rtTypeTransparency)
        return FALSE;
    const RtTransparencyObject* other = static_cast<const RtTransparencyObject*>(pOther);
    return other->m_nAlphaMode == m_nAlphaMode && other->m_bPass == m_bPass && other->m_bBlackFill == m_bBlackFill &&
           other->m_nReverse == m_nReverse && other->m_nTransType == m_nTransType && m_pUpper && other->m_pUpper &&
           m_pUpper->IsSameAs(other->m_pUpper) && m_pLower && other->m_pLower && m_pLower->IsSameAs(other->m_pLower);
}

void RtTransparencyObject::SetStart(int nFrame)
{
    for (RtObject* input : {m_pLower, m_pUpper})
        if (input)
            input->SetStart(nFrame);
    // m_nFadeOrigin stays where it is, so trimming does not move the fade: with origin 100, frame
    // 120 is still 20 frames into it after the start is cut to 120.
    RtObject::SetStart(nFrame);
}

void RtTransparencyObject::Shift(int nFrames)
{
    for (RtObject* input : {m_pLower, m_pUpper})
        if (input)
            input->Shift(nFrames);
    // Moving the whole layer carries its fade along, unlike SetStart.
    m_nFadeOrigin += nFrames;
    RtObject::Shift(nFrames);
}

void RtTransparencyObject::SetEnd(int nFrame)
{
    for (RtObject* input : {m_pLower, m_pUpper})
        if (input)
            input->SetEnd(nFrame);
    RtObject::SetEnd(nFrame);
}

int RtTransparencyObject::CountSources() const
{
    return (m_pLower ? m_pLower->CountSources() : 0) + (m_pUpper ? m_pUpper->CountSources() : 0);
}

void RtTransparencyObject::AttachToSegment(RtSegment* pSegment)
{
    m_pSegment = pSegment;
    for (RtObject* input : {m_pLower, m_pUpper})
        if (input)
            input->AttachToSegment(pSegment);
}

int RtTransparencyObject::CanSupplyDv() const
{
    return (m_pUpper && m_pUpper->CanSupplyDv()) || (m_pLower && m_pLower->CanSupplyDv());
}

// Writes one opacity per field, from 0 to 4096, by linear interpolation between the keyframes
// around the frame. Without keyframes, or when times and values differ in number, both fields are
// fully opaque.
void RtTransparencyObject::OpacityAt(int nFrame, int16_t* pPair) const
{
    const std::vector<int>* times = m_pFade ? &m_pFade->times : nullptr;
    if (!times || times->empty() || m_FadeValues.size() != times->size()) {
        pPair[0] = pPair[1] = 4096;
        return;
    }
    const int x = nFrame - m_nFadeOrigin;
    const int n = int(times->size());
    int lo = 0;
    // Picks the last keyframe strictly before x, then the first at or after it. Ahead of the first
    // keyframe both become index 0, and beyond the last both become n - 1.
    for (int i = n - 1; i >= 0; --i)
        if ((*times)[size_t(i)] < x) {
            lo = i;
            break;
        }
    int hi = n - 1;
    for (int i = lo; i < n; ++i)
        if ((*times)[size_t(i)] >= x) {
            hi = i;
            break;
        }
    // Unsigned 32-bit arithmetic throughout: before the first keyframe and after the last the
    // terms wrap and the sums still give the keyframe's own value.
    const uint32_t tlo = uint32_t((*times)[size_t(lo)]), thi = uint32_t((*times)[size_t(hi)]);
    const uint32_t vlo = uint32_t(m_FadeValues[size_t(lo)]), vhi = uint32_t(m_FadeValues[size_t(hi)]);
    // Time is counted in half frames so the two fields get different weights. With keyframes 0 at
    // time 0 and 4096 at time 9, x = 4 gives g = 20 and a = 10 for field 0, so 2048; field 1 has a
    // = 9, so 1843.
    const uint32_t g = 2 * (thi - tlo) + 2;
    const uint32_t f = uint32_t(x) - tlo;
    for (int field = 0; field < 2; ++field) {
        const uint32_t a = 2 * f + (field == 0 ? 2 : 1);
        const uint32_t value = g ? ((g - a) * vlo + a * vhi) / g : vlo;
        // Keyframes out of order give no curve: the value stays in range.
        pPair[field] = int16_t(value > 4096 ? 4096 : value);
    }
}

// FALSE means the layer can be played as a plain copy of its upper: a realtime upper without alpha
// mode or transition type, of a copyable kind and at full opacity. The strict form also accepts a
// video filter whose query answered no.
BOOL RtTransparencyObject::NeedsBlend(BOOL bStrict) const
{
    if (m_nAlphaMode != 0 || !m_pUpper || m_pUpper->GetStatus() != rtStatusRealtime || m_nTransType != 0)
        return TRUE;
    const int kind = RtUpperKindOf(m_pUpper);
    const BOOL copyable = kind == rtUpperClip || kind == rtUpperBlack || kind == rtUpperTitle ||
                          (bStrict && kind == rtUpperVideoFilter && !m_bUpperQuery);
    if (!copyable)
        return TRUE;
    if (!m_pFade || m_pFade->times.empty())
        return FALSE;
    const int first = m_pSegment ? m_pSegment->m_nStart : m_nStart;
    // Both ends are inclusive: without a segment, a start of 10 and a length of 10 give 19 as the
    // last frame.
    const int last = m_pSegment ? m_pSegment->m_nEnd : m_nStart + m_nLength - 1;
    int16_t a[2], b[2];
    OpacityAt(first, a);
    OpacityAt(last, b);
    return !(a[0] == 4096 && a[1] == 4096 && b[0] == 4096 && b[1] == 4096);
}

void RtTransparencyObject::BeginPlay()
{
    if (m_pUpper && m_pUpper->GetType() == rtTypeFilter) {
        // The filter has to get its opacities before its own BeginPlay runs below. m_nPosition is
        // the layer's start until Render records a later frame.
        OpacityAt(m_nPosition, m_Opacity);
        static_cast<RtFilterObject*>(m_pUpper)->SetOpacity(m_Opacity);
    }
    for (RtObject* input : {m_pLower, m_pUpper})
        if (input)
            input->BeginPlay();
}

void RtTransparencyObject::EndPlay()
{
    for (RtObject* input : {m_pLower, m_pUpper})
        if (input)
            input->EndPlay();
    if (m_pWork) {
        RtEngine::Get().ReturnPicture(m_pWork);
        // Cleared so that the destructor does not return the same picture twice.
        m_pWork = nullptr;
    }
}

// The lower is requested into the output and the upper into the work picture, which stays in
// m_pWork for Render to pick up.
void RtTransparencyObject::Request(int nFrame, void* pPicture, void* pDv)
{
    RtEngine& engine = RtEngine::Get();
    if (!engine.IsPlaying() || !m_pUpper || !m_pLower)
        return;
    if (!m_pWork)
        m_pWork = engine.TakePicture();
    // The upper has first claim on the DV buffer; the lower gets it only when it alone can supply
    // DV.
    if (!m_pUpper->CanSupplyDv() && m_pLower->CanSupplyDv()) {
        m_pLower->Request(nFrame, pPicture, pDv);
        m_pUpper->Request(nFrame, m_pWork, nullptr);
    } else {
        m_pLower->Request(nFrame, pPicture, nullptr);
        m_pUpper->Request(nFrame, m_pWork, pDv);
    }
}

void RtTransparencyObject::Render(int nFrame, void* pPicture, void* pDv)
{
    RtEngine& engine = RtEngine::Get();
    if (!m_pUpper || !m_pLower) {
        if (pPicture)
            std::memcpy(pPicture, engine.ErrorPicture(), size_t(engine.PictureSize()));
        if (pDv)
            std::memcpy(pDv, engine.ErrorDv(), size_t(engine.DvFrameSize()));
        return;
    }
    void* work = m_pWork;
    // Render takes the picture over from the slot, so a later EndPlay or destructor finds nothing
    // to return. From here each path has to hand it back itself.
    m_pWork = nullptr;
    if (!work)
        work = engine.TakePicture();
    if (!work) {
        if (pPicture)
            std::memcpy(pPicture, engine.ErrorPicture(), size_t(engine.PictureSize()));
        return;
    }
    m_nPosition = nFrame;
    // Computed before anything is drawn, because both SetOpacity and the field threads' BlendField
    // read m_Opacity.
    OpacityAt(nFrame, m_Opacity);
    BOOL blend = FALSE;
    if (m_nAlphaMode != 0) {
        if (m_bPass) {
            // The same preference as in Request, so the DV buffer reaches the input whose request
            // carried it.
            if (m_pUpper->CanSupplyDv() || !m_pLower->CanSupplyDv()) {
                m_pLower->Render(nFrame, pPicture, nullptr);
                m_pUpper->Render(nFrame, work, pDv);
            } else {
                m_pLower->Render(nFrame, pPicture, pDv);
                m_pUpper->Render(nFrame, work, nullptr);
            }
            blend = TRUE;
        }
    } else if (!m_bPass) {
        // The upper draws over the lower itself, at the layer's opacities.
        m_pLower->Render(nFrame, pPicture, nullptr);
        // No blend job runs on this path, so the filter itself needs the opacities for this frame
        // before it renders.
        if (m_pUpper->GetType() == rtTypeFilter)
            static_cast<RtFilterObject*>(m_pUpper)->SetOpacity(m_Opacity);
        if (m_bBlackFill && pPicture)
            RtFillBlack(pPicture);
        m_pUpper->Render(nFrame, pPicture, pDv);
    } else {
        m_pLower->Render(nFrame, pPicture, nullptr);
        if (m_bBlackFill)
            RtFillBlack(work);
        m_pUpper->Render(nFrame, work, pDv);
        blend = TRUE;
    }
    if (blend && pPicture) {
        // The field job gets only the object, so the pictures travel through these members. They
        // are valid just for the duration of the call: the job must be finished when RtRunFieldJob
        // returns, as the pointers are then cleared and the work picture goes back to the engine.
        m_pBlendOut = static_cast<BYTE*>(pPicture);
        m_pBlendUpper = static_cast<const BYTE*>(work);
        RtRunFieldJob(FieldRenderThread::jobBlend, this);
        m_pBlendOut = nullptr;
        m_pBlendUpper = nullptr;
    }
    engine.ReturnPicture(work);
}

// Blends one field of the upper over the lower already in the output. nField is 0 or 1, since it
// indexes m_Opacity, and the method only reads the object's members, so both fields can run at
// once.
void RtTransparencyObject::BlendField(int nField)
{
    const int lines = RtEngine::Get().Lines();
    // An upper without an alpha plane falls back to the even blend, even when an alpha mode is
    // set.
    const uint16_t* alpha = m_nAlphaMode != 0 ? m_pUpper->GetAlphaPlane() : nullptr;
    if (alpha) {
        RECT rect;
        m_pUpper->GetRect(&rect);
        RtBlendFieldAlpha(m_pBlendOut, m_pBlendUpper, alpha, rect, lines, nField, m_Opacity[nField]);
    } else {
        RtBlendField(m_pBlendOut, m_pBlendUpper, lines, nField, m_Opacity[nField]);
    }
}
