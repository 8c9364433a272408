// Transitions and key effects: two inputs mixed by one of the maker's effect plug-ins.
#include "RtObject.h"

#include "RtCutList.h"
#include "RtEngine.h"

#include <cstring>

namespace {

// The effects by name, in the order their flags are tried.
constexpr const char* kEffectNames[4] = {"fx-Sarvico Transition", "fx-Sarvico Picture in Picture", "fx-Sarvico Chromakey",
                                         "fx-Sarvico Luminancekey"};

}  // namespace

// Builds both inputs recursively through CreateRenderObject. The result is realtime only when a
// loaded effect matches the record's name and both inputs are playable.
RtTransitionObject::RtTransitionObject(RtCutList* pOwner, RtSegment* pSegment, int nLayerCode, int nDepth,
                                       const PrClipRecord* pRecord)
    : RtObject(pOwner, nLayerCode, rtTypeTransition), m_pSegment(pSegment)
{
    // Each nested input adds one to the depth, so this test ends the recursion; no input is
    // created at the limit.
    if (nDepth >= kRtMaxDepth)
        return;
    const PrTransitionBody* body = PrTransitionBodyOf(pRecord);
    // A missing segment or zero scale counts as 1, which avoids a division by zero. The divisions
    // truncate: start 7 at scale 2 becomes 3.
    const int scale = pSegment && pSegment->m_nScale ? pSegment->m_nScale : 1;
    // A name that fills the whole field has no terminator, so the read is bounded by the field
    // size.
    m_Name.assign(body->name, strnlen(body->name, sizeof body->name));
    m_nStart = body->start / scale;
    m_nLength = body->length / scale;
    m_nVariant = body->variant;
    m_nReverse = body->reverse;
    const RtModuleState& module = RtModule();
    for (int i = 0; i < 4; ++i) {
        // A flag needs both the matching name and a loaded entry point. The four names differ, so
        // at most one flag is set.
        m_bFlags[i] = m_Name == kEffectNames[i] && module.effects[i];
        if (m_bFlags[i] && !m_pEntry)
            m_pEntry = module.effects[i];
    }
    m_hParameters = RtCopyHandle(RtHostMemory(pOwner), body->parameters);
    m_pFirst = CreateRenderObject(pOwner, pSegment, nLayerCode + 1, nDepth + 1, body->first, 0, nullptr, 0);
    m_pSecond = CreateRenderObject(pOwner, pSegment, nLayerCode + 2, nDepth + 1, body->second, 0, nullptr, 0);
    if (!m_pFirst || !m_pSecond) {
        m_nStatus = rtStatusBroken;
        return;
    }
    auto playable = [](const RtObject* input) {
        return input->GetStatus() == rtStatusRealtime && (input->IsDirectSource() || input->GetType() == rtTypeFilter);
    };
    if (m_pEntry && playable(m_pFirst) && playable(m_pSecond))
        m_nStatus = rtStatusRealtime;
    // Prepare reads this count to tell the effect whether its segment holds several transitions,
    // so the copy constructor has to add to it as well.
    if (m_nStatus == rtStatusRealtime && IsTwoPicture() && pSegment)
        ++pSegment->m_nTransitions;
}

// Clones the inputs into the new segment but not the effect record or the work pictures, which are
// playing state that Prepare and Request create on demand.
RtTransitionObject::RtTransitionObject(const RtTransitionObject& other, RtSegment* pSegment)
    : RtObject(other, other.m_nLayerCode, rtTypeTransition), m_pFirst(CloneRenderObject(other.m_pFirst, pSegment)),
      m_pSecond(CloneRenderObject(other.m_pSecond, pSegment)), m_pSegment(pSegment), m_Name(other.m_Name),
      m_nVariant(other.m_nVariant), m_nReverse(other.m_nReverse), m_pEntry(other.m_pEntry)
{
    std::memcpy(m_bFlags, other.m_bFlags, sizeof m_bFlags);
    m_hParameters = RtCopyHandle(RtHostMemory(m_pOwner), other.m_hParameters);
    if (m_nStatus == rtStatusRealtime && IsTwoPicture() && pSegment)
        ++pSegment->m_nTransitions;
}

RtTransitionObject::~RtTransitionObject()
{
    // The effect record points at m_hParameters and the inputs still have to end their play, so
    // this runs before either is released.
    EndPlay();
    ReturnWork();
    delete m_pFirst;
    delete m_pSecond;
    PrMemoryGroup* memory = RtHostMemory(m_pOwner);
    if (m_hParameters && memory && memory->disposeHandle)
        memory->disposeHandle(m_hParameters);
}

BOOL RtTransitionObject::IsSameAs(const RtObject* pOther) const
{
    if (!pOther || pOther->GetType() != rtTypeTransition)
        return FALSE;
    const RtTransitionObject* other = static_cast<const RtTransitionObject*>(pOther);
    // A missing input on either side gives FALSE, so a transition without both inputs does not
    // even equal itself.
    return other->m_nVariant == m_nVariant && other->m_nReverse == m_nReverse &&
           std::memcmp(other->m_bFlags, m_bFlags, sizeof m_bFlags) == 0 && m_pFirst && other->m_pFirst &&
           m_pFirst->IsSameAs(other->m_pFirst) && m_pSecond && other->m_pSecond && m_pSecond->IsSameAs(other->m_pSecond);
}

void RtTransitionObject::SetStart(int nFrame)
{
    for (RtObject* input : {m_pFirst, m_pSecond})
        if (input)
            input->SetStart(nFrame);
    RtObject::SetStart(nFrame);
}

void RtTransitionObject::Shift(int nFrames)
{
    for (RtObject* input : {m_pFirst, m_pSecond})
        if (input)
            input->Shift(nFrames);
    RtObject::Shift(nFrames);
}

void RtTransitionObject::SetEnd(int nFrame)
{
    for (RtObject* input : {m_pFirst, m_pSecond})
        if (input)
            input->SetEnd(nFrame);
    RtObject::SetEnd(nFrame);
}

int RtTransitionObject::CountSources() const
{
    return (m_pFirst ? m_pFirst->CountSources() : 0) + (m_pSecond ? m_pSecond->CountSources() : 0);
}

void RtTransitionObject::AttachToSegment(RtSegment* pSegment)
{
    // Prepare takes its transition count from this segment.
    m_pSegment = pSegment;
    for (RtObject* input : {m_pFirst, m_pSecond})
        if (input)
            input->AttachToSegment(pSegment);
}

int RtTransitionObject::CanSupplyDv() const
{
    return (m_pFirst && m_pFirst->CanSupplyDv()) || (m_pSecond && m_pSecond->CanSupplyDv());
}

// Both inputs must exist, since they are used untested here; Request and Render check them first.
// Sharing this choice keeps the DV buffer with the same input in both calls.
int RtTransitionObject::DvInput() const
{
    const BOOL first = m_pFirst->CanSupplyDv(), second = m_pSecond->CanSupplyDv();
    if (IsTwoPicture())
        return (!m_nReverse && (second || !first)) || (m_nReverse && !first && second) ? 1 : 0;
    // A key effect: the input that can when the other cannot, else the one drawn into W (the
    // first with the reverse word, else the second).
    if (first != second)
        return first ? 0 : 1;
    return m_nReverse ? 0 : 1;
}

// Creates the effect record on the first call and keeps it until EndPlay, so the effect sees the
// same record for every frame. Later calls change only the pictures, the frame position and the
// segment-dependent fields.
BOOL RtTransitionObject::Prepare(int nFrame, void* pFirst, void* pSecond, void* pDestination)
{
    if (!m_pEntry)
        return FALSE;
    RtEngine& engine = RtEngine::Get();
    if (!m_pRecord) {
        m_pRecord = new PrEffectRecord{};
        for (PrFrameDescriptor& d : m_Descriptors) {
            d = PrFrameDescriptor{};
            d.width = 720;
            d.height = engine.Lines();
            d.rect[2] = 720;
            d.rect[3] = engine.Lines();
            d.opacity[0] = d.opacity[1] = 4096;
            // Two bytes per pixel, so a line takes 1440 bytes.
            d.rowBytes = 720 * 2;
        }
        m_pRecord->parameters = m_hParameters;
        m_pRecord->source1 = &m_Descriptors[0];
        m_pRecord->source2 = &m_Descriptors[1];
        m_pRecord->destination = &m_Descriptors[2];
        m_pRecord->variant = uint8_t(m_nVariant & 0xFF);
        m_pRecord->startup = engine.MemoryRecord();
    }
    m_pRecord->severalTransitions = m_pSegment && m_pSegment->m_nTransitions >= 2 ? 1 : 0;
    // A key effect called without a second picture gets a null source2, while a two-picture effect
    // gets the descriptor even when its picture is null.
    m_pRecord->source2 = pSecond || IsTwoPicture() ? &m_Descriptors[1] : nullptr;
    m_Descriptors[0].picture = pFirst;
    m_Descriptors[1].picture = pSecond;
    m_Descriptors[2].picture = pDestination;
    // The effect counts from the transition's start: frame 105 of one starting at 100 is passed as
    // 5.
    m_pRecord->frame = nFrame - m_nStart;
    m_pRecord->length = GetLength();
    return TRUE;
}

void RtTransitionObject::BeginPlay()
{
    for (RtObject* input : {m_pFirst, m_pSecond})
        if (input)
            input->BeginPlay();
    // One call ahead of the first frame: the position works out as -1 and all three pictures are
    // null. The inputs have begun by then.
    PrEffectRecord* record = Prepare(m_nStart - 1, nullptr, nullptr, nullptr) ? m_pRecord : nullptr;
    if (record)
        m_pEntry(kPrFilterProcess, &record);
}

void RtTransitionObject::Request(int nFrame, void* pPicture, void* pDv)
{
    RtEngine& engine = RtEngine::Get();
    if (!engine.IsPlaying() || !m_pFirst || !m_pSecond)
        return;
    const int dv = DvInput();
    if (IsTwoPicture()) {
        // A slot that is still filled is reused, so repeated requests before a Render take no
        // further pictures. Render gives them back.
        for (void*& work : m_pWork)
            if (!work)
                work = engine.TakePicture();
        m_pSecond->Request(nFrame, m_pWork[1], dv == 1 ? pDv : nullptr);
        m_pFirst->Request(nFrame, m_pWork[0], dv == 0 ? pDv : nullptr);
        return;
    }
    if (!m_pWork[0])
        m_pWork[0] = engine.TakePicture();
    // A key effect needs only one work picture, because the other input goes straight into the
    // destination. The reverse word swaps which input that is, and Render must use the same
    // layout.
    if (m_nReverse) {
        m_pSecond->Request(nFrame, pPicture, dv == 1 ? pDv : nullptr);
        m_pFirst->Request(nFrame, m_pWork[0], dv == 0 ? pDv : nullptr);
    } else {
        m_pSecond->Request(nFrame, m_pWork[0], dv == 1 ? pDv : nullptr);
        m_pFirst->Request(nFrame, pPicture, dv == 0 ? pDv : nullptr);
    }
}

void RtTransitionObject::Render(int nFrame, void* pPicture, void* pDv)
{
    RtEngine& engine = RtEngine::Get();
    auto error = [&]() {
        if (pPicture)
            std::memcpy(pPicture, engine.ErrorPicture(), size_t(engine.PictureSize()));
    };
    if (!m_pFirst || !m_pSecond) {
        error();
        return;
    }
    // The DV frame goes to the input whose request carried it, so the board gets the frame
    // that input's decode read.
    const int dv = DvInput();
    const int pictures = IsTwoPicture() ? 2 : 1;
    // Fills slots that Request left empty, for example when it was not called for this frame.
    for (int i = 0; i < pictures; ++i)
        if (!m_pWork[i])
            m_pWork[i] = engine.TakePicture();
    PrEffectRecord* record = nullptr;
    if (IsTwoPicture()) {
        void* a = m_pWork[0];
        void* b = m_pWork[1];
        if (a && b && pPicture) {
            m_pSecond->Render(nFrame, b, dv == 1 ? pDv : nullptr);
            m_pFirst->Render(nFrame, a, dv == 0 ? pDv : nullptr);
            // Reversing swaps the two sources handed to the effect, not the pictures the inputs
            // draw into.
            if (Prepare(nFrame, m_nReverse ? b : a, m_nReverse ? a : b, pPicture))
                record = m_pRecord;
        }
    } else {
        void* w = m_pWork[0];
        if (w && pPicture) {
            if (m_nReverse) {
                m_pSecond->Render(nFrame, pPicture, dv == 1 ? pDv : nullptr);
                m_pFirst->Render(nFrame, w, dv == 0 ? pDv : nullptr);
            } else {
                m_pSecond->Render(nFrame, w, dv == 1 ? pDv : nullptr);
                m_pFirst->Render(nFrame, pPicture, dv == 0 ? pDv : nullptr);
            }
            // The destination already holds the other input, so the effect mixes the work picture
            // into it in place.
            if (Prepare(nFrame, w, nullptr, pPicture))
                record = m_pRecord;
        }
    }
    if (record)
        m_pEntry(kPrFilterProcess, &record);
    else
        error();
    // Runs after the effect call, which still reads the work pictures, and on the error path too.
    ReturnWork();
}

void RtTransitionObject::ReturnWork()
{
    // Clearing each slot makes a second call harmless, which the destructor relies on after a
    // normal Render.
    for (void*& work : m_pWork)
        if (work) {
            RtEngine::Get().ReturnPicture(work);
            work = nullptr;
        }
}

void RtTransitionObject::EndPlay()
{
    for (RtObject* input : {m_pFirst, m_pSecond})
        if (input)
            input->EndPlay();
    if (m_pRecord) {
        // The clean-up call is made only if the record carries private data, and before the record
        // is deleted. With m_pRecord cleared, a repeated EndPlay skips this part.
        if (m_pRecord->privateData && m_pEntry) {
            PrEffectRecord* record = m_pRecord;
            m_pEntry(kPrFilterCleanUp, &record);
            m_pRecord->privateData = nullptr;
        }
        delete m_pRecord;
        m_pRecord = nullptr;
    }
}
