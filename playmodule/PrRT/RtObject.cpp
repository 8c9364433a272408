/*
 * Turns the host's cut records into trees of render objects and draws single frames from them. A
 * segment builds a layer stack, whose layers come from CreateRenderObject, which calls itself
 * through filters and nested stacks; a tree that is broken or not real time is replaced by a fixed
 * picture. In play a tree gets BeginPlay, then for each frame Request followed by Render, and at
 * last EndPlay. Clips leave decoding to the engine's streams in play and otherwise read and decode
 * for themselves. Clips of the same path share one reference-counted DV reader, and each parent
 * object owns its children.
 */
#include "RtObject.h"

#include "DvAviReader.h"
#include "FieldRenderThread.h"
#include "RtCutList.h"
#include "RtEngine.h"
#include "RtPixelJobs.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// One lock for all readers, held while ReadDvFrame reads a frame.
std::mutex g_readLock;

int FrameLines() { return RtEngine::Get().Lines(); }
size_t FrameBytes() { return size_t(RtEngine::Get().PictureSize()); }
size_t DvBytes() { return size_t(RtEngine::Get().DvFrameSize()); }


// The reader map: 17 buckets by the path's hash.
struct SharedReader {
    std::string path;
    DvAviReader* reader;
};
constexpr unsigned kBuckets = 17;
std::vector<SharedReader> g_readers[kBuckets];

}  // namespace

// The comparison is exact, so only these spellings count and other mixtures of upper and lower
// case do not.
BOOL RtIsDvCode(uint32_t code)
{
    for (uint32_t dv : {PrFourCc('M', 'Z', 'D', 'V'), PrFourCc('m', 'z', 'd', 'v'), PrFourCc('d', 'v', 's', 'd'),
                        PrFourCc('D', 'V', 'S', 'D'), PrFourCc('n', 'v', 's', 'd')})
        if (code == dv)
            return TRUE;
    return FALSE;
}

// Adds up each character's square times its position, so the first character has no weight. "ab"
// gives 98 * 98 * 1 = 9604, which is bucket 16 of 17. Null gives 0, and large sums wrap round.
unsigned HashPath(const char* pszText)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; pszText && pszText[i]; ++i) {
        const int32_t c = static_cast<signed char>(pszText[i]);
        sum += uint32_t(c * c) * i;
    }
    return sum;
}

// Adds no reference: a caller that keeps the reader must raise m_nRefCount itself. Paths are
// compared exactly, so two spellings of one file get two readers.
DvAviReader* FindSharedReader(const char* pszPath)
{
    for (const SharedReader& r : g_readers[HashPath(pszPath) % kBuckets])
        if (r.path == pszPath)
            return r.reader;
    return nullptr;
}

// Does not look for an existing entry, so the caller searches first, and it leaves the reference
// count to the caller.
void AddSharedReader(const char* pszPath, DvAviReader* pReader) { g_readers[HashPath(pszPath) % kBuckets].push_back({pszPath, pReader}); }

// Drops one reference, and null is allowed. The last one takes the reader out of the map before
// deleting it, so that no later search finds a dead pointer.
void ReleaseSharedReader(DvAviReader* pReader)
{
    if (!pReader || --pReader->m_nRefCount > 0)
        return;
    // The path is not known here, so every bucket is searched for the pointer.
    for (auto& bucket : g_readers)
        bucket.erase(std::remove_if(bucket.begin(), bucket.end(), [&](const SharedReader& r) { return r.reader == pReader; }),
                     bucket.end());
    pReader->Close();
    delete pReader;
}

void SuspendAllReaders()
{
    for (auto& bucket : g_readers)
        for (SharedReader& r : bucket)
            r.reader->Suspend();
}

void SuspendReader(const char* pszPath)
{
    if (DvAviReader* reader = FindSharedReader(pszPath))
        reader->Suspend();
}

void ResumeReader(const char* pszPath)
{
    if (DvAviReader* reader = FindSharedReader(pszPath))
        reader->Resume();
}

int SharedReaderCount()
{
    int count = 0;
    for (auto& bucket : g_readers)
        count += int(bucket.size());
    return count;
}

// Writes 32-bit words, each covering two pixels of two bytes, over a whole picture; the buffer
// must hold PictureSize bytes.
void RtFillBlack(void* pPicture)
{
    uint32_t* words = static_cast<uint32_t*>(pPicture);
    std::fill(words, words + FrameBytes() / 4, kRtBlack);
}

// Null if any link from the cut list to the host's memory functions is absent.
PrMemoryGroup* RtHostMemory(const RtCutList* pOwner)
{
    const PrHostRecord* host = pOwner ? pOwner->Host() : nullptr;
    return host && host->utilities ? host->utilities->memory : nullptr;
}

namespace {

// The colour-limit option: decoded pictures keep to the colours RGB can show.
void LimitColours(void* pPicture)
{
    if (!pPicture || RtModule().nColourSpace == 0)
        return;
    RtConversion limit;
    // The conversion works in place, with the same buffer as source and destination.
    limit.source = limit.destination = static_cast<BYTE*>(pPicture);
    limit.sourceHeight = limit.destinationHeight = FrameLines();
    limit.mode = RtConversion::colourLimit;
    RtConversionJob(limit).Run();
}

}  // namespace

// Gives a new handle that the caller must dispose of through the same memory group. Null comes
// back for a null or empty handle, a missing function or a failed allocation.
void** RtCopyHandle(PrMemoryGroup* pMemory, void** hFrom)
{
    if (!hFrom || !pMemory || !pMemory->getHandleSize || !pMemory->newHandle || !pMemory->lockHandle ||
        !pMemory->unlockHandle)
        return nullptr;
    const int32_t size = pMemory->getHandleSize(hFrom);
    void** copy = size > 0 ? pMemory->newHandle(size) : nullptr;
    if (!copy)
        return nullptr;
    void* to = pMemory->lockHandle(copy);
    const void* from = pMemory->lockHandle(hFrom);
    if (to && from)
        std::memcpy(to, from, size_t(size));
    pMemory->unlockHandle(hFrom);
    pMemory->unlockHandle(copy);
    return copy;
}

// ---- RtObject ----

RtObject::RtObject(RtCutList* pOwner, int nLayerCode, int nType)
    : m_pOwner(pOwner), m_nLayerCode(nLayerCode), m_nType(nType), m_Rect{0, 0, 720, FrameLines()}
{
}

RtObject::RtObject(const RtObject& other, int nLayerCode, int nType)
    : m_pOwner(other.m_pOwner), m_nLayerCode(nLayerCode), m_nType(nType), m_nStart(other.m_nStart),
      m_nLength(other.m_nLength), m_nStatus(other.m_nStatus), m_Rect(other.m_Rect)
{
}

// Trims the head while the end stays put: start 100 with length 50 set to 110 leaves length 40,
// and the last frame is still 149.
void RtObject::SetStart(int nFrame)
{
    m_nLength -= nFrame - m_nStart;
    m_nStart = nFrame;
}

// ---- the fixed-picture objects ----

RtFixedObject::RtFixedObject(RtCutList* pOwner, RtSegment* pSegment, int nType, int nStatus)
    : RtObject(pOwner, 0, nType)
{
    m_nStatus = nStatus;
    if (pSegment) {
        m_nStart = pSegment->m_nStart;
        // The segment's end is its last frame, hence the 1: frames 10 to 19 make a length of 10.
        m_nLength = pSegment->m_nEnd - pSegment->m_nStart + 1;
    }
}

BOOL RtFixedObject::IsSameAs(const RtObject* pOther) const { return pOther && pOther->GetType() == m_nType; }

// Types other than error and unrendered leave picture null, which means a black fill. Either
// target may be null and is then left out.
void RtFixedObject::Render(int nFrame, void* pPicture, void* pDv)
{
    RtEngine& engine = RtEngine::Get();
    const BYTE* picture = nullptr;
    const BYTE* dv = nullptr;
    switch (m_nType) {
    case rtTypeError:
        picture = engine.ErrorPicture();
        dv = engine.ErrorDv();
        break;
    case rtTypeUnrendered:
        picture = engine.UnrenderedPicture();
        dv = engine.UnrenderedDv();
        break;
    default:
        dv = engine.BlackDv();
        break;
    }
    if (pPicture) {
        if (picture)
            std::memcpy(pPicture, picture, FrameBytes());
        else
            RtFillBlack(pPicture);
    }
    if (pDv && dv)
        std::memcpy(pDv, dv, DvBytes());
}

// ---- RtClipObject ----

RtClipObject::RtClipObject(RtCutList* pOwner, RtSegment* pSegment, int nLayerCode, int nDepth,
                           const PrClipBody* pBody, int nOptionBits)
    : RtObject(pOwner, nLayerCode, rtTypeClip), m_nOptionBits(nOptionBits), m_pSegment(pSegment)
{
    // The host's path fills its field when it is 256 bytes long: at most those are taken.
    m_Path.assign(pBody->path, strnlen(pBody->path, sizeof pBody->path));
    // A zero scale would divide by zero, so the in point is then 0; the segment's scale below
    // falls back to 1 for the same reason.
    m_nInPoint = pBody->sourceScale ? pBody->inPoint / pBody->sourceScale : 0;
    const int scale = pSegment && pSegment->m_nScale ? pSegment->m_nScale : 1;
    m_nStart = pBody->start / scale;
    m_nLength = pBody->length / scale;

    RtEngine& engine = RtEngine::Get();
    // Only a DV file at normal speed can play in real time, and only such a clip opens a reader of
    // its own.
    BOOL realtime = pBody->fileType == kPrFileTypeAviv && RtIsDvCode(pBody->subtype) && pBody->speed == 1.0;
    // Bit 0x40 is allowed only at other speeds. A clip at speed 1.0 that carries it fails the test
    // below and is not real time.
    const int allowed = pBody->speed == 1.0 ? 0x101 : 0x141;
    if (m_nOptionBits & ~allowed) {
        realtime = FALSE;
    } else if (DvAviReader* shared = FindSharedReader(m_Path.c_str())) {
        // An open reader is taken over even by a clip that is not real time, and counted, since
        // the destructor releases it.
        m_pReader = shared;
        ++shared->m_nRefCount;
        m_bFormatMatch = engine.IsPal() && realtime ? FirstFrameCheck() : TRUE;
    } else if (realtime) {
        DvAviReader* reader = engine.IsPal() ? static_cast<DvAviReader*>(new DvAviClipReaderPAL)
                                             : static_cast<DvAviReader*>(new DvAviClipReaderNTSC);
        // The reader enters the map only after it has opened, with this clip as its first
        // reference. A failed one is deleted here, which leaves m_pReader null and makes the
        // status broken.
        reader->m_nRefCount = 1;
        const BOOL opened = reader->Open(m_Path.c_str(), DvAviReader::openParse);
        if (opened) {
            m_pReader = reader;
            AddSharedReader(m_Path.c_str(), reader);
            m_bFormatMatch = engine.IsPal() ? FirstFrameCheck() : TRUE;
        } else {
            delete reader;
            m_bFormatMatch = TRUE;
        }
    }
    m_nStatus = realtime ? (m_pReader ? rtStatusRealtime : rtStatusBroken) : rtStatusNotRealtime;
}

// The copy shares the reader and so adds a reference. The stream number is not taken over;
// AttachToSegment assigns it for the new segment.
RtClipObject::RtClipObject(const RtClipObject& other, RtSegment* pSegment)
    : RtObject(other, other.m_nLayerCode, rtTypeClip), m_Path(other.m_Path), m_nInPoint(other.m_nInPoint),
      m_nOptionBits(other.m_nOptionBits), m_bFormatMatch(other.m_bFormatMatch), m_pReader(other.m_pReader),
      m_pSegment(pSegment)
{
    if (m_pReader)
        ++m_pReader->m_nRefCount;
}

RtClipObject::~RtClipObject() { ReleaseSharedReader(m_pReader); }

// Compares a mark in the file's first frame with the engine's audio mode. On a mismatch the
// picture still plays, but Render puts out the not-rendered DV frame in place of the clip's own.
BOOL RtClipObject::FirstFrameCheck()
{
    RtEngine& engine = RtEngine::Get();
    void* buffer = engine.TakePicture();
    if (!buffer)
        return TRUE;
    m_pReader->Resume();
    // The call without a buffer supplies the size; the second call reads the data.
    const int size = m_pReader->ReadFrame(0, 0, nullptr);
    // The chunk's own size is not trusted: at most one DV frame goes into the picture.
    const int read = size > 0 ? m_pReader->ReadFrame(0, std::min<int>(size, engine.DvFrameSize()), buffer) : 0;
    m_pReader->Suspend();
    // Byte 203 is looked at only if that many bytes were read. A value of 0x90 counts as marked,
    // since 0x90 & 0x70 is 0x10; a failed read counts as unmarked.
    const BOOL marked = read > 203 && (static_cast<const BYTE*>(buffer)[203] & 0x70) == 0x10;
    engine.ReturnPicture(buffer);
    return marked == (engine.AudioMode() == 2);
}

// Same file only, wherever the two clips stand in it; ShowsSameFramesAs also compares the
// position.
BOOL RtClipObject::IsSameAs(const RtObject* pOther) const
{
    return pOther && pOther->GetType() == rtTypeClip && static_cast<const RtClipObject*>(pOther)->m_pReader == m_pReader;
}

// The in point moves with the start, so each frame keeps its source: with in point 20 and start
// 100, moving to 110 gives in point 30, and frame 110 still shows source frame 30.
void RtClipObject::SetStart(int nFrame)
{
    m_nInPoint += nFrame - m_nStart;
    RtObject::SetStart(nFrame);
}

// Equal distance between start and in point means the same source frame at any time: start 100
// with in point 20 and start 150 with in point 70 both show source frame 80 at frame 160.
BOOL RtClipObject::ShowsSameFramesAs(const RtClipObject* pOther) const
{
    return pOther->m_pReader == m_pReader && pOther->m_nStart - pOther->m_nInPoint == m_nStart - m_nInPoint;
}

void RtClipObject::AttachToSegment(RtSegment* pSegment)
{
    m_pSegment = pSegment;
    // AddStream answers a negative number for a clip that follows another one. It is kept as it
    // is, and below zero the clip makes no decode request of its own.
    const int index = pSegment->AddStream(this);
    // A full table answers the stream count itself: that is no stream (the segment then plays
    // the not-rendered picture).
    m_nStream = index >= RtEngine::Get().StreamCount() ? -1 : index;
}

void RtClipObject::BeginPlay()
{
    if (m_pReader)
        m_pReader->Resume();
}

// Worked out at the first call and then kept, so it must not be asked before all clips of the
// segment are attached. 0xFFFFFFFF stands for not yet known.
uint32_t RtClipObject::DecodeFlags()
{
    if (m_nDecodeFlags == 0xFFFFFFFF)
        m_nDecodeFlags = m_pSegment && m_pSegment->m_nStreamsUsed > 1 ? 0x80000000u : 0xC4000000u;
    return m_nDecodeFlags;
}

// Answers the reader's result, or 0 when there is nothing to show. The buffer must hold a whole DV
// frame.
int RtClipObject::ReadDvFrame(int nFrame, void* pBuffer)
{
    if (!m_pReader)
        return 0;
    // With in point 20 and start 100, frame 105 is source frame 25.
    const LONG source = LONG(m_nInPoint) + nFrame - m_nStart;
    // A clip longer than its file shows nothing past the file's last frame.
    if (source < 0 || source >= m_pReader->FrameCount())
        return 0;
    // The engine's reader thread and a clip that reads for itself may share one reader.
    std::lock_guard<std::mutex> lock(g_readLock);
    return m_pReader->ReadFrame(source, int(DvBytes()), pBuffer);
}

void RtClipObject::Request(int nFrame, void* pPicture, void* pDv)
{
    RtEngine& engine = RtEngine::Get();
    if (!engine.IsPlaying())
        return;
    // Followers are remembered here too, because the clip they follow copies its picture into
    // their m_pRequestPicture.
    m_pRequestPicture = pPicture;
    m_pRequestDv = pDv;
    m_nRequestFrame = nFrame;
    if (m_nStream >= 0)
        engine.DecodeRequest(m_nStream, this, nFrame, pPicture, DecodeFlags());
}

void RtClipObject::Render(int nFrame, void* pPicture, void* pDv)
{
    RtEngine& engine = RtEngine::Get();
    if (engine.IsPlaying() && m_nStream >= 0 && m_pRequestPicture) {
        // The stream's decoder has the frame from the reader's bank.
        const BYTE* dv = nullptr;
        const BOOL decoded = engine.WaitForDecode(m_nStream, &dv);
        void* requested = m_pRequestPicture;
        // Cleared so that a Render without a new Request does not wait for a decode nobody asked
        // for.
        m_pRequestPicture = nullptr;
        if (pPicture) {
            // The decoder wrote into the picture given to Request; a copy is needed only if Render
            // is given another one.
            if (decoded && requested != pPicture)
                std::memcpy(pPicture, requested, FrameBytes());
            else if (!decoded)
                std::memcpy(pPicture, engine.UnrenderedPicture(), FrameBytes());
            if (decoded)
                LimitColours(pPicture);
            for (RtClipObject* follower : m_Followers)
                if (follower->m_pRequestPicture && follower->m_pRequestPicture != pPicture)
                    std::memcpy(follower->m_pRequestPicture, pPicture, FrameBytes());
        }
        if (pDv)
            std::memcpy(pDv, dv && m_bFormatMatch ? dv : engine.UnrenderedDv(), DvBytes());
        return;
    }
    // Taken outside play, and in play by a clip without a stream, such as a follower. The borrowed
    // picture serves as the DV buffer and goes back at the end.
    void* buffer = engine.TakePicture();
    if (!buffer) {
        if (pPicture)
            std::memcpy(pPicture, engine.ErrorPicture(), FrameBytes());
        if (pDv)
            std::memcpy(pDv, engine.UnrenderedDv(), DvBytes());
        return;
    }
    const int read = ReadDvFrame(nFrame, buffer);
    const BOOL decoded = read > 0 && pPicture && engine.DecodeDv(buffer, pPicture, DecodeFlags());
    if (pPicture && !decoded)
        std::memcpy(pPicture, engine.UnrenderedPicture(), FrameBytes());
    if (decoded)
        LimitColours(pPicture);
    if (pPicture)
        for (RtClipObject* follower : m_Followers)
            if (follower->m_pRequestPicture && follower->m_pRequestPicture != pPicture)
                std::memcpy(follower->m_pRequestPicture, pPicture, FrameBytes());
    if (pDv) {
        if (read > 0 && m_bFormatMatch)
            std::memcpy(pDv, buffer, DvBytes());
        else
            std::memcpy(pDv, engine.UnrenderedDv(), DvBytes());
    }
    engine.ReturnPicture(buffer);
}

// ---- RtLayerStackObject ----

RtLayerStackObject::RtLayerStackObject(RtCutList* pOwner, RtSegment* pSegment, int nLayerCode, int nDepth,
                                       const PrCutRecord* pCut)
    : RtObject(pOwner, nLayerCode, rtTypeLayerStack)
{
    // Stops the recursion for records nested too deeply; the stack then has no tree and draws
    // nothing.
    if (nDepth >= kRtMaxDepth)
        return;
    const int scale = pSegment && pSegment->m_nScale ? pSegment->m_nScale : 1;
    m_nStart = pCut->start / scale;
    // The end is inclusive: with scale 10, start 100 and end 190 give start 10 and length 19 - 10
    // + 1 = 10.
    m_nLength = pCut->end / scale - m_nStart + 1;
    BOOL failed = FALSE;
    for (const PrLayerNode* node = pCut->layers; node && !failed; node = node->next) {
        if (node->layerCode == 0) {
            // An opaque layer hides everything below it.
            RtObject* tree = CreateRenderObject(pOwner, pSegment, 0, nDepth + 1, node->clip, 0, nullptr, 0);
            delete m_pTree;
            m_pTree = tree;
            failed = !tree;
        } else {
            RtObject* lower = m_pTree ? m_pTree : new RtBlackObject(pOwner, pSegment);
            // The lower tree now belongs to the new layer, so the pointer is cleared to keep it
            // from being deleted twice.
            m_pTree = nullptr;
            auto* layer = new RtTransparencyObject(pOwner, pSegment, node->layerCode * 4, nDepth + 1, lower, node->clip);
            if (layer->NeedsBlend(TRUE)) {
                m_pTree = layer;
            } else {
                // Opaque over the whole span: the layer is its upper object alone.
                m_pTree = CloneRenderObject(layer->m_pUpper, pSegment);
                delete layer;
                failed = !m_pTree;
            }
        }
    }
    // An empty layer list ends here as well as a failure, and both give black.
    if (failed || !m_pTree) {
        delete m_pTree;
        m_pTree = new RtBlackObject(pOwner, pSegment);
    }
    const int status = m_pTree->GetStatus();
    // A tree that cannot be built shows the error picture, one that plays in real time plays.
    if (status == rtStatusRealtime || status == rtStatusBroken)
        m_nStatus = status;
}

// A deep copy: the clone owns a tree of its own, tied to the new segment.
RtLayerStackObject::RtLayerStackObject(const RtLayerStackObject& other, RtSegment* pSegment)
    : RtObject(other, other.m_nLayerCode, rtTypeLayerStack), m_pTree(other.m_pTree ? other.m_pTree->Clone(pSegment) : nullptr)
{
}

BOOL RtLayerStackObject::IsSameAs(const RtObject* pOther) const
{
    if (!pOther || pOther->GetType() != rtTypeLayerStack)
        return FALSE;
    const RtObject* tree = static_cast<const RtLayerStackObject*>(pOther)->m_pTree;
    return m_pTree && tree && m_pTree->IsSameAs(tree);
}

// The tree is trimmed along with the stack, so that the clips inside move their in points too;
// Shift and SetEnd pass their change down in the same way.
void RtLayerStackObject::SetStart(int nFrame)
{
    if (m_pTree)
        m_pTree->SetStart(nFrame);
    RtObject::SetStart(nFrame);
}

void RtLayerStackObject::Shift(int nFrames)
{
    if (m_pTree)
        m_pTree->Shift(nFrames);
    RtObject::Shift(nFrames);
}

void RtLayerStackObject::SetEnd(int nFrame)
{
    if (m_pTree)
        m_pTree->SetEnd(nFrame);
    RtObject::SetEnd(nFrame);
}

void RtLayerStackObject::AttachToSegment(RtSegment* pSegment)
{
    if (m_pTree)
        m_pTree->AttachToSegment(pSegment);
}

void RtLayerStackObject::BeginPlay()
{
    if (m_pTree)
        m_pTree->BeginPlay();
}

void RtLayerStackObject::Request(int nFrame, void* pPicture, void* pDv)
{
    if (m_pTree)
        m_pTree->Request(nFrame, pPicture, pDv);
}

void RtLayerStackObject::Render(int nFrame, void* pPicture, void* pDv)
{
    if (m_pTree)
        m_pTree->Render(nFrame, pPicture, pDv);
}

void RtLayerStackObject::EndPlay()
{
    if (m_pTree)
        m_pTree->EndPlay();
}

// ---- RtFilterObject ----

namespace {

constexpr char kVideoFilterName[] = "fl-Sarvico Video Filter";
constexpr char kTitleMotionName[] = "fl-Sarvico Title Motion Filter";

}  // namespace

// Copies the host's keyframes so that they outlast the record. A null list counts as empty and the
// count is held to 4096. Times and handles match by index, and a handle may be null if its copy
// failed.
RtKeyframeBlock* RtKeyframeBlock::Build(const PrFilterBody* pBody, int nScale, PrMemoryGroup* pMemory)
{
    RtKeyframeBlock* block = new RtKeyframeBlock;
    block->pMemory = pMemory;
    const int count = pBody->keyframes ? std::clamp(pBody->keyframeCount, 0, 4096) : 0;
    for (int i = 0; i < count; ++i) {
        const PrKeyframe& key = pBody->keyframes[i];
        block->times.push_back(key.time / (nScale ? nScale : 1));
        block->handles.push_back(RtCopyHandle(pMemory, key.data));
    }
    return block;
}

// Clones of a filter share one block; the last release gives the handles back to the host's memory
// and deletes the block.
void RtKeyframeBlock::Release()
{
    if (--nRefs > 0)
        return;
    for (void** handle : handles)
        if (handle && pMemory && pMemory->disposeHandle)
            pMemory->disposeHandle(handle);
    delete this;
}

RtFilterObject::RtFilterObject(RtCutList* pOwner, RtSegment* pSegment, int nLayerCode, int nDepth, int nOptionBits,
                               const PrClipRecord* pRecord, int nTransType, const void* pReverse, int bOpaque)
    : RtObject(pOwner, nLayerCode, rtTypeFilter), m_nOptionBits(nOptionBits)
{
    if (nDepth >= kRtMaxDepth)
        return;
    const PrFilterBody* body = PrFilterBodyOf(pRecord);
    const int scale = pSegment && pSegment->m_nScale ? pSegment->m_nScale : 1;
    m_nStart = body->start / scale;
    m_nLength = body->length / scale;
    m_Name.assign(body->name, strnlen(body->name, sizeof body->name));
    RtModuleState& module = RtModule();
    m_bVideoFilter = m_Name == kVideoFilterName && module.videoFilter;
    m_bTitleMotion = m_Name == kTitleMotionName && module.titleMotionFilter;
    m_bOpacityPass = m_bTitleMotion;
    // A filter of another name, or one whose plug-in entry is not set, has no entry; Render then
    // shows the error picture.
    m_pEntry = m_bVideoFilter ? module.videoFilter : m_bTitleMotion ? module.titleMotionFilter : nullptr;
    m_pKeyframes = RtKeyframeBlock::Build(body, scale, RtHostMemory(pOwner));
    // Built after the keyframes and before QueryPlugin, which needs both: the record takes its
    // rectangle from the input and its parameters from the first keyframe.
    m_pInput = CreateRenderObject(pOwner, pSegment, nLayerCode, nDepth + 1, body->input, nTransType, pReverse, bOpaque);
    if (!m_pInput) {
        m_nStatus = rtStatusBroken;
        return;
    }
    if (m_pInput->GetStatus() != rtStatusRealtime)
        return;
    if (m_bVideoFilter) {
        const BOOL changes = QueryPlugin();
        // A nonzero answer from the plug-in rules out real time unless the clip is opaque or its
        // input has alpha mode 0.
        if (m_pInput->IsDirectSource() && (!changes || bOpaque || m_pInput->GetAlphaMode() == 0))
            m_nStatus = rtStatusRealtime;
        m_bBlackFill = m_pInput->GetLayerCode() <= 3 ? changes : FALSE;
    } else if (m_bTitleMotion) {
        // Title motion needs something to cut out with, either a title or an input with an alpha
        // plane.
        if (m_pInput->GetType() == rtTypeTitle || m_pInput->GetAlphaPlane())
            m_nStatus = rtStatusRealtime;
        m_bBlackFill = m_pInput->GetLayerCode() < 4;
    }
}

// The keyframe block is shared and counted, while the input is cloned. The plug-in record and the
// scaled alpha are not copied; the clone makes its own when needed.
RtFilterObject::RtFilterObject(const RtFilterObject& other, RtSegment* pSegment)
    : RtObject(other, other.m_nLayerCode, rtTypeFilter), m_pInput(CloneRenderObject(other.m_pInput, pSegment)),
      m_Name(other.m_Name), m_pKeyframes(other.m_pKeyframes), m_bVideoFilter(other.m_bVideoFilter),
      m_bTitleMotion(other.m_bTitleMotion), m_bOpacityPass(other.m_bOpacityPass), m_pEntry(other.m_pEntry),
      m_nOptionBits(other.m_nOptionBits), m_bBlackFill(other.m_bBlackFill)
{
    if (m_pKeyframes)
        m_pKeyframes->AddRef();
}

RtFilterObject::~RtFilterObject()
{
    // Comes first, because the clean-up call may still use the record, whose parameters belong to
    // the keyframe block released below.
    EndPlay();
    delete m_pInput;
    if (m_pKeyframes)
        m_pKeyframes->Release();
}

BOOL RtFilterObject::IsSameAs(const RtObject* pOther) const
{
    if (!pOther || pOther->GetType() != rtTypeFilter)
        return FALSE;
    const RtFilterObject* other = static_cast<const RtFilterObject*>(pOther);
    return other->m_bVideoFilter == m_bVideoFilter && other->m_bTitleMotion == m_bTitleMotion &&
           other->m_bBlackFill == m_bBlackFill && other->m_nOptionBits == m_nOptionBits && m_pInput &&
           other->m_pInput && m_pInput->IsSameAs(other->m_pInput);
}

void RtFilterObject::SetStart(int nFrame)
{
    if (m_pInput)
        m_pInput->SetStart(nFrame);
    RtObject::SetStart(nFrame);
}

void RtFilterObject::Shift(int nFrames)
{
    if (m_pInput)
        m_pInput->Shift(nFrames);
    RtObject::Shift(nFrames);
}

void RtFilterObject::SetEnd(int nFrame)
{
    if (m_pInput)
        m_pInput->SetEnd(nFrame);
    RtObject::SetEnd(nFrame);
}

void RtFilterObject::AttachToSegment(RtSegment* pSegment)
{
    if (m_pInput)
        m_pInput->AttachToSegment(pSegment);
}

// One value for each field, with 4096 as fully opaque.
void RtFilterObject::SetOpacity(const int16_t* pPair)
{
    m_Opacity[0] = pPair[0];
    m_Opacity[1] = pPair[1];
}

// Builds the plug-in's record at the first call after construction or EndPlay and refreshes the
// per-frame values at every call. FALSE means there is no plug-in to call.
BOOL RtFilterObject::Prepare(void* pSource, void* pDestination, int nFrame, const int16_t* pOpacity)
{
    if (!m_pEntry)
        return FALSE;
    RtEngine& engine = RtEngine::Get();
    if (!m_pRecord) {
        m_pRecord = new PrFilterRecord{};
        for (PrFrameDescriptor* d : {&m_Source, &m_Destination}) {
            *d = PrFrameDescriptor{};
            d->width = 720;
            d->height = engine.Lines();
            d->rowBytes = 720 * 2;
        }
        RECT rect;
        if (m_pInput)
            m_pInput->GetRect(&rect);
        else
            RtObject::GetRect(&rect);
        m_Source.rect[0] = rect.left, m_Source.rect[1] = rect.top;
        m_Source.rect[2] = rect.right, m_Source.rect[3] = rect.bottom;
        m_pRecord->source = &m_Source;
        m_pRecord->destination = &m_Destination;
        m_pRecord->startup = engine.MemoryRecord();
        m_pRecord->parameters = m_pKeyframes && !m_pKeyframes->handles.empty() ? m_pKeyframes->handles[0] : nullptr;
    }
    for (int f = 0; f < 2; ++f) {
        m_Source.opacity[f] = pOpacity[f];
        // The destination gets the rest of the opacity: 1024 for the source leaves 3072.
        m_Destination.opacity[f] = int16_t(4096 - pOpacity[f]);
    }
    m_Source.picture = pSource;
    m_Destination.picture = pDestination;
    const uint16_t* alpha = m_pInput ? m_pInput->GetAlphaPlane() : nullptr;
    // The alpha pointer is moved to the rectangle's first pixel: left 10 and top 2 give 2 * 720 +
    // 10 = 1450 entries into the plane.
    m_Source.alpha = alpha ? alpha + size_t(m_Source.rect[1]) * 720 + size_t(m_Source.rect[0]) : nullptr;
    // Counted from the clip's start, so QueryPlugin and BeginPlay, which pass m_nStart - 1, give
    // the plug-in frame -1 and no pictures.
    m_pRecord->frame = nFrame - m_nStart;
    m_pRecord->length = GetLength();
    return TRUE;
}

int32_t RtFilterObject::Call(int32_t nSelector)
{
    PrFilterRecord* record = m_pRecord;
    return m_pEntry && record ? m_pEntry(nSelector, &record) : 0;
}

BOOL RtFilterObject::QueryPlugin()
{
    static const int16_t opaque[2] = {4096, 4096};
    if (!Prepare(nullptr, nullptr, m_nStart - 1, opaque))
        return FALSE;
    return Call(kPrFilterQuery) != 0;
}

void RtFilterObject::BeginPlay()
{
    if (m_pInput)
        m_pInput->BeginPlay();
    static const int16_t opaque[2] = {4096, 4096};
    if (Prepare(nullptr, nullptr, m_nStart - 1, m_bTitleMotion ? m_Opacity : opaque))
        Call(kPrFilterProcess);
}

void RtFilterObject::Request(int nFrame, void* pPicture, void* pDv)
{
    if (!RtEngine::Get().IsPlaying())
        return;
    // The work picture is held from Request until the end of Render, because the decoder writes
    // into it in the meantime.
    if (!m_pWork)
        m_pWork = RtEngine::Get().TakePicture();
    if (m_pInput)
        m_pInput->Request(nFrame, m_pWork, pDv);
}

// Must follow Prepare, which sets m_Source.alpha afresh. At full opacity the input's own plane is
// used, otherwise a copy scaled for each field.
void RtFilterObject::ApplyOpacityPass()
{
    const uint16_t* alpha = m_pInput ? m_pInput->GetAlphaPlane() : nullptr;
    if (!alpha || (m_Opacity[0] == 4096 && m_Opacity[1] == 4096)) {
        if (alpha)
            m_Source.alpha = alpha + size_t(m_Source.rect[1]) * 720 + size_t(m_Source.rect[0]);
        return;
    }
    if (!m_pScaled)
        m_pScaled = RtEngine::Get().TakePicture();
    if (!m_pScaled)
        return;
    uint16_t* scaled = static_cast<uint16_t*>(m_pScaled);
    // The scaled plane is kept between frames and worked out again only when an opacity changes.
    // EndPlay sets m_Applied to 4097, above full opacity, so the next play starts with a new
    // plane.
    if (m_Applied[0] != m_Opacity[0] || m_Applied[1] != m_Opacity[1]) {
        for (int y = m_Source.rect[1]; y < m_Source.rect[3]; ++y) {
            const int opacity = m_Opacity[y & 1];
            for (int x = m_Source.rect[0]; x < m_Source.rect[2]; ++x) {
                const size_t at = size_t(y) * 720 + size_t(x);
                // Alpha 2048 at opacity 1024 becomes 2048 * 1024 / 4096 = 512.
                scaled[at] = uint16_t(alpha[at] * opacity / 4096);
            }
        }
        m_Applied[0] = m_Opacity[0];
        m_Applied[1] = m_Opacity[1];
    }
    m_Source.alpha = scaled + size_t(m_Source.rect[1]) * 720 + size_t(m_Source.rect[0]);
}

void RtFilterObject::Render(int nFrame, void* pPicture, void* pDv)
{
    RtEngine& engine = RtEngine::Get();
    // A still outside play asked for no work picture beforehand: it takes one here.
    const BOOL ownWork = !m_pWork;
    if (ownWork)
        m_pWork = engine.TakePicture();
    static const int16_t opaque[2] = {4096, 4096};
    // Title motion moves a title's cached picture itself; the title gives only the DV frame.
    const BYTE* title = m_bTitleMotion && m_pInput && m_pInput->GetType() == rtTypeTitle
                            ? static_cast<const RtTitleObject*>(m_pInput)->GetPicture()
                            : nullptr;
    if (m_pInput && title)
        m_pInput->Render(nFrame, nullptr, pDv);
    else if (m_pInput && m_pWork)
        m_pInput->Render(nFrame, m_pWork, pDv);
    void* source = title ? const_cast<BYTE*>(title) : m_pWork;
    // The video filter gets the layer's opacities; title motion gets them in its alpha, by the
    // opacity pass.
    const int16_t* opacity = m_bBlackFill || m_bTitleMotion ? opaque : m_Opacity;
    if (pPicture) {
        if (source && (m_bVideoFilter || m_bTitleMotion) && Prepare(source, pPicture, nFrame, opacity)) {
            if (m_bBlackFill)
                RtFillBlack(pPicture);
            if (m_bOpacityPass && !m_bBlackFill)
                ApplyOpacityPass();
            Call(kPrFilterProcess);
        } else {
            std::memcpy(pPicture, engine.ErrorPicture(), FrameBytes());
        }
    }
    // Given back after each frame; the next Request, or a Render without one, takes a new picture.
    if (m_pWork) {
        engine.ReturnPicture(m_pWork);
        m_pWork = nullptr;
    }
}

void RtFilterObject::EndPlay()
{
    if (m_pInput)
        m_pInput->EndPlay();
    if (m_pRecord) {
        // The clean-up call is made only if the plug-in left private data, and before the record
        // goes, since Call passes that record on.
        if (m_pRecord->privateData) {
            Call(kPrFilterCleanUp);
            m_pRecord->privateData = nullptr;
        }
        delete m_pRecord;
        m_pRecord = nullptr;
    }
    if (m_pScaled) {
        RtEngine::Get().ReturnPicture(m_pScaled);
        m_pScaled = nullptr;
    }
    m_Applied[0] = m_Applied[1] = 4097;
}

// ---- the factory ----

RtObject* CreateRenderObject(RtCutList* pOwner, RtSegment* pSegment, int nLayerCode, int nDepth,
                             const PrClipRecord* pClip, int nTransType, const void* pReverse, int bOpaque)
{
    if (!bOpaque && nLayerCode < 4)
        nLayerCode = 1;
    if (!pClip)
        return new RtBlackObject(pOwner, pSegment);
    switch (pClip->type) {
    // Clips and titles share type 0 and are told apart by reserved280 alone.
    case 0:
        if (pClip->body.reserved280 != 0)
            return new RtTitleObject(pOwner, pSegment, nLayerCode, nDepth, pClip->body.optionBits,
                                     pClip->body.titleParameter, &pClip->body, nTransType, pReverse, bOpaque);
        return new RtClipObject(pOwner, pSegment, nLayerCode, nDepth, &pClip->body, pClip->body.optionBits);
    case 1:
        return new RtFilterObject(pOwner, pSegment, nLayerCode, nDepth, pClip->body.optionBits, pClip, nTransType,
                                  pReverse, bOpaque);
    case 2:
        return new RtTransitionObject(pOwner, pSegment, nLayerCode, nDepth, pClip);
    case 3: {
        // The clip's body holds a cut record here. The local copy is enough, because the stack
        // reads it only while it is being built.
        PrCutRecord nested;
        std::memcpy(&nested, &pClip->body, sizeof nested);
        return new RtLayerStackObject(pOwner, pSegment, nLayerCode, nDepth, &nested);
    }
    default:
        PrRTTrace("Unknown clip type %d\n", pClip->type);
        return nullptr;
    }
}

RtObject* CloneRenderObject(const RtObject* pObject, RtSegment* pSegment) { return pObject ? pObject->Clone(pSegment) : nullptr; }

// ---- RtSegment ----

RtSegment::RtSegment(RtCutList* pOwner, const PrCutRecord* pCut) : m_pOwner(pOwner)
{
    if (!pCut) {
        m_pRoot = new RtErrorObject(pOwner, this);
        m_nHostResult = m_nOverride = m_nRealtime = rtStatusBroken;
        return;
    }
    // Scale, start and end must be set before the tree is built, since the objects read them from
    // the segment in their constructors.
    m_nScale = pCut->scale ? pCut->scale : 1;
    m_nStart = pCut->start / m_nScale;
    m_nEnd = pCut->end / m_nScale;
    m_pRoot = new RtLayerStackObject(pOwner, this, 0, 0, pCut);
    const int status = m_pRoot->GetStatus();
    if (status == rtStatusBroken) {
        delete m_pRoot;
        m_pRoot = new RtErrorObject(pOwner, this);
    } else if (status != rtStatusRealtime) {
        delete m_pRoot;
        m_pRoot = new RtUnrenderedObject(pOwner, this);
    } else {
        m_pRoot->AttachToSegment(this);
        // AddStream goes on counting past a full table, which is how an overflow shows: with two
        // streams, a third clip takes the count to 3.
        if (m_nStreamsUsed > RtEngine::Get().StreamCount()) {
            // More streams than the engine decodes: the real tree waits until the host renders.
            m_pStashed = m_pRoot;
            m_pRoot = new RtUnrenderedObject(pOwner, this);
            // With a count of 0 the reader takes no clip from this segment, although its table
            // still points into the stashed tree.
            m_nStreamsUsed = 0;
        }
    }
    if (m_pRoot->GetType() == rtTypeError)
        RtMessage(rtsResources, MB_ICONEXCLAMATION);
}

RtSegment::RtSegment(const RtSegment& other)
    : m_nStart(other.m_nStart), m_nEnd(other.m_nEnd), m_nScale(other.m_nScale), m_pOwner(other.m_pOwner),
      m_nHostResult(other.m_nHostResult), m_nOverride(other.m_nOverride), m_nRealtime(other.m_nRealtime)
{
    m_pRoot = CloneRenderObject(other.m_pRoot, this);
    m_pStashed = CloneRenderObject(other.m_pStashed, this);
    // Only a tree that will play takes streams; with a stash the root is a substitute picture and
    // the count stays at 0.
    if (!m_pStashed && m_pRoot)
        m_pRoot->AttachToSegment(this);
}

RtSegment::~RtSegment()
{
    delete m_pRoot;
    delete m_pStashed;
}

BOOL RtSegment::IsOpenEnd() const { return m_pOwner && m_nEnd == m_pOwner->OpenEnd(); }

// Answers for the real tree even while it is stashed and a substitute is on show.
int RtSegment::GetStatus() const
{
    const RtObject* object = m_pStashed ? m_pStashed : m_pRoot;
    return object ? object->GetStatus() : rtStatusBroken;
}

int RtSegment::GetRealtimeStatus()
{
    // -1 stands for not yet known; the answer is kept after the first call.
    if (m_nRealtime == -1)
        m_nRealtime = m_nStreamsUsed > RtEngine::Get().StreamCount() ? 1 : (m_pRoot ? m_pRoot->GetStatus() : rtStatusBroken);
    return m_nRealtime;
}

// 0 means the segment plays as it is. With decision 1 an override wins over the computed status,
// so a segment that CheckBufferLevel marked with 1 is rendered by the host until RecoverRealtime
// sets it back to -1.
int RtSegment::NeedsHostRender()
{
    const int realtime = GetRealtimeStatus();
    if (RtEngine::Get().BoardFlags() & kHalBoardSoftPlayback)
        return m_pRoot && m_pRoot->IsPlainDvClip() && m_pRoot->IsPassThrough() ? 0 : 1;
    if (RtModule().settings.decision == 1) {
        m_nHostResult = m_nOverride != -1 ? m_nOverride : realtime;
        return m_nHostResult;
    }
    if (m_nOverride == 0)
        return 0;
    if (m_pStashed)
        return 1;
    return m_pRoot && m_pRoot->IsPassThrough() ? 0 : 1;
}

void RtSegment::Shift(int nFrames)
{
    if (nFrames == 0)
        return;
    // Asked before anything moves, because it compares m_nEnd with the list's open end. An open
    // segment keeps its end and only its start moves.
    const BOOL open = IsOpenEnd();
    m_nStart += nFrames;
    if (!open)
        m_nEnd += nFrames;
    for (RtObject* object : {m_pRoot, m_pStashed})
        if (object)
            object->Shift(nFrames);
}

// The stashed tree is changed along with the root, so that both keep to the segment's span.
void RtSegment::SetStart(int nFrame)
{
    m_nStart = nFrame;
    for (RtObject* object : {m_pRoot, m_pStashed})
        if (object)
            object->SetStart(nFrame);
}

void RtSegment::SetEnd(int nFrame)
{
    m_nEnd = nFrame;
    for (RtObject* object : {m_pRoot, m_pStashed})
        if (object)
            object->SetEnd(nFrame);
}

// Answers the clip's stream number, ~i if it follows stream i, or a number not below the stream
// count if the table is full. The table only points to clips, which belong to the tree.
int RtSegment::AddStream(RtClipObject* pClip)
{
    const int count = RtEngine::Get().StreamCount();
    if (m_nStreamsUsed < count) {
        for (int i = 0; i < m_nStreamsUsed && i < count; ++i)
            if (m_Streams[i] && m_Streams[i]->ShowsSameFramesAs(pClip)) {
                m_Streams[i]->AddFollower(pClip);
                // The complement keeps stream 0 apart from a follower of it: ~0 is -1 and ~1 is
                // -2. A follower takes no place and does not raise the count.
                return ~i;
            }
        m_Streams[m_nStreamsUsed] = pClip;
    }
    return m_nStreamsUsed++;
}
