// Titles and colour mattes: the host draws a title once into a 32-bit frame, job 4 turns it into
// a YUY2 picture and an alpha plane, and the title cache shares that picture among every title
// object of the same key.
#include "RtObject.h"

#include "RtCutList.h"
#include "RtEngine.h"
#include "RtPixelJobs.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kTitleBuckets = 17;
std::vector<RtTitlePicture*> g_titles[kTitleBuckets];

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The bucket depends on the name alone, so a cached picture's name must stay unchanged or
// ReleasePicture would search the wrong bucket.
std::vector<RtTitlePicture*>& BucketOf(const std::string& name) { return g_titles[HashPath(name.c_str()) % kTitleBuckets]; }

// The host draws its clip into a frame of w x h; its pixels are copied into pTo (w x h x 4
// bytes). FALSE when the host has no frame services or does not draw.
BOOL DrawHostClip(const RtCutList* pOwner, int32_t nReference, int nWidth, int nHeight, BYTE* pTo)
{
    const PrHostRecord* host = pOwner ? pOwner->Host() : nullptr;
    const PrFrameGroup* frames = host && host->utilities ? host->utilities->frames : nullptr;
    // All five services are checked before a frame is made, so a frame is not created that could
    // not then be locked or disposed of.
    if (!frames || !frames->newFrame || !frames->drawClip || !frames->lockFrame || !frames->unlockFrame ||
        !frames->disposeFrame)
        return FALSE;
    const RECT bounds{0, 0, nWidth, nHeight};
    void* frame = frames->newFrame(&bounds);
    if (!frame)
        return FALSE;
    // Zero from the host means success. From here on the frame is disposed of on both paths, and
    // the copy expects lines packed without padding.
    BOOL drawn = frames->drawClip(frame, kPrDrawClipFrame, nReference) == 0;
    if (drawn) {
        const void* pixels = frames->lockFrame(frame);
        drawn = pixels != nullptr;
        if (drawn)
            std::memcpy(pTo, pixels, size_t(nWidth) * size_t(nHeight) * 4);
        frames->unlockFrame(frame);
    }
    frames->disposeFrame(frame);
    return drawn;
}

void GiveBack(PrMemoryGroup* pMemory, void* pBlock)
{
    // Null blocks are skipped, so FreePicture also works on a picture whose buffers were only
    // partly obtained.
    if (pBlock && pMemory && pMemory->disposePtr)
        pMemory->disposePtr(pBlock);
}

void* Take(PrMemoryGroup* pMemory, size_t nBytes)
{
    return pMemory && pMemory->newPtr ? pMemory->newPtr(int32_t(nBytes)) : nullptr;
}

// The background of a title from its file data: the 24 bits at byte 18 of a "Ttl5" file.
uint32_t Ttl5Background(PrMemoryGroup* pMemory, void** hData)
{
    // The read at byte 18 takes four bytes, hence the minimum of 22. 0xFFFFFFFF stands for no
    // background; it can't clash with a real colour, which is masked to 24 bits.
    if (!hData || !pMemory || !pMemory->getHandleSize || !pMemory->lockHandle || !pMemory->unlockHandle ||
        pMemory->getHandleSize(hData) < 22)
        return 0xFFFFFFFF;
    const BYTE* data = static_cast<const BYTE*>(pMemory->lockHandle(hData));
    uint32_t code = 0, colour = 0;
    if (data) {
        std::memcpy(&code, data, 4);
        std::memcpy(&colour, data + 18, 4);
    }
    pMemory->unlockHandle(hData);
    return data && code == kPrFileTypeTtl5 ? colour & 0xFFFFFF : 0xFFFFFFFF;
}

void FreePicture(RtTitlePicture* pPicture)
{
    GiveBack(pPicture->pMemory, pPicture->pRgb);
    GiveBack(pPicture->pMemory, pPicture->pYuy2);
    GiveBack(pPicture->pMemory, pPicture->pAlpha);
    delete pPicture;
}

void ReleasePicture(RtTitlePicture* pPicture)
{
    // Objects without a picture pass null. When the last reference goes, the picture leaves its
    // bucket before it is deleted, since the bucket is found through its key and must not keep a
    // dangling pointer.
    if (!pPicture || --pPicture->nRefs > 0)
        return;
    auto& bucket = BucketOf(pPicture->key.name);
    bucket.erase(std::remove(bucket.begin(), bucket.end(), pPicture), bucket.end());
    FreePicture(pPicture);
}

}  // namespace

void RtTitlePicture::TitleRasterField(int nHalf)
{
    // The key is reached through pKey, which Rasterize sets only for the duration of the job.
    const RtTitleKey& k = *pKey;
    const int w = nWidth & ~1, h = nHeight;
    const BOOL reverse = k.reverse != 0;
    // Kept local and stored once in this half's own entry, so the two halves don't write the same
    // flag when they run in parallel.
    int alphaMode = 0;
    // The background a premultiplied title was drawn over.
    int kr = k.transType == 6 ? 255 : 0, kg = kr, kb = kr;
    // Values above 0xFFFFFF are no background and leave black, or white for type 6. The low byte
    // is red.
    if (k.bgColor <= 0xFFFFFF)
        kr = int(k.bgColor & 0xFF), kg = int(k.bgColor >> 8 & 0xFF), kb = int(k.bgColor >> 16 & 0xFF);
    // The work is split into upper and lower halves of the buffer, not alternate lines: with 480
    // lines, half 0 reads 0 to 239 and writes 479 down to 240, because the RGB frame is bottom-up.
    for (int line = nHalf * h / 2; line < (nHalf + 1) * h / 2; ++line) {
        BYTE* rgb = pRgb + size_t(line) * size_t(nWidth) * 4;
        BYTE* out = pYuy2 + size_t(h - 1 - line) * size_t(nWidth) * 2;
        uint16_t* alpha = pAlpha + size_t(h - 1 - line) * size_t(nWidth);
        for (int x = 0; x < w; x += 2) {
            BYTE* p[2] = {rgb + 4 * x, rgb + 4 * x + 4};
            if (k.transType == 0) {
                p[0][3] = p[1][3] = reverse ? 0 : 255;
                RtBgrPairToYuy2(p[0], p[1], out + 2 * x);
                alpha[x] = alpha[x + 1] = 4096;
                if (reverse)
                    alphaMode = 1;
                continue;
            }
            if (k.transType != 4 && k.transType != 5 && k.transType != 6)
                continue;
            // The order matters: opaque sets alpha to 255 first, so opaque together with reverse
            // ends at 0.
            for (BYTE* q : p) {
                if (k.opaque)
                    q[3] = 255;
                if (reverse)
                    q[3] = BYTE(255 - q[3]);
            }
            for (int i = 0; i < 2; ++i) {
                // Scales 0-255 to 0-4096: 128 becomes 2056, 254 becomes 4079, and only 255 reaches
                // 4096. One pixel below that marks the half as having transparency.
                alpha[x + i] = uint16_t(p[i][3] * 4096 / 255);
                if (alpha[x + i] != 4096)
                    alphaMode = 1;
            }
            if (k.transType == 4) {
                RtBgrPairToYuy2(p[0], p[1], out + 2 * x);
                continue;
            }
            int y[2], u[2], v[2];
            BOOL visible[2];
            for (int i = 0; i < 2; ++i) {
                // A fully transparent pixel has no recoverable colour and would divide by zero, so
                // it becomes black with neutral chroma.
                const int a = p[i][3];
                visible[i] = a != 0;
                if (!a) {
                    y[i] = 16, u[i] = v[i] = 128;
                    continue;
                }
                // Takes the background back out of the mixed colour. Over black, a stored 100 at
                // alpha 128 gives 199; over white, a stored 227 gives 200. Results may leave
                // 0-255, so the bytes are clamped when written.
                const int r = kr + (p[i][2] - kr) * 255 / a;
                const int g = kg + (p[i][1] - kg) * 255 / a;
                const int b = kb + (p[i][0] - kb) * 255 / a;
                y[i] = (9798 * r + 19235 * g + 3736 * b + 16384) >> 15;
                // The + 1 adds 16384, half a step, so the shift rounds to nearest.
                u[i] = (((b + 1) * 16384 - 10855 * g - 5529 * r) >> 15) + 128;
                v[i] = (((r + 1) * 16384 - 13720 * g - 2664 * b) >> 15) + 128;
            }
            // An invisible neighbour must not dilute the chroma: U 90 beside a transparent pixel
            // stays 90, where a plain mean with 128 would give 109.
            auto pair = [&](const int* c) {
                if (visible[0] && visible[1])
                    return (c[0] + c[1] + 1) / 2;
                return visible[0] ? c[0] : visible[1] ? c[1] : 128;
            };
            BYTE* o = out + 2 * x;
            o[0] = BYTE(Clamp255(y[0]));
            o[1] = BYTE(Clamp255(pair(u)));
            o[2] = BYTE(Clamp255(y[1]));
            o[3] = BYTE(Clamp255(pair(v)));
        }
    }
    halfAlpha[nHalf] = alphaMode;
}

void RtTitlePicture::Rasterize()
{
    nAlphaMode = 0;
    halfAlpha[0] = halfAlpha[1] = 0;
    pKey = &key;
    // Both halves must be finished before the next lines clear the key, free the RGB frame and
    // join the two flags.
    RtRunFieldJob(FieldRenderThread::jobTitleRaster, this);
    pKey = nullptr;
    GiveBack(pMemory, pRgb);
    pRgb = nullptr;
    nAlphaMode = halfAlpha[0] | halfAlpha[1];
    box = RECT{0, 0, nWidth, nHeight};
    // Without transparency the whole frame stays the box and no scan is needed.
    if (nAlphaMode != 1)
        return;
    int left = nWidth, top = nHeight, right = -1, bottom = -1;
    for (int line = 0; line < nHeight; ++line) {
        const uint16_t* alpha = pAlpha + size_t(line) * size_t(nWidth);
        for (int x = 0; x < nWidth; ++x)
            if (alpha[x]) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, line), bottom = std::max(bottom, line);
            }
    }
    // A title with no visible pixel gets a small non-empty box, as right is still -1.
    if (right < 0)
        box = RECT{0, 0, 4, 2};
    else
        box = RECT{left & ~3, top & ~1, (right + 4) & ~3, (bottom + 2) & ~1};
    PrRTTrace("BoundingBox = (%d, %d) - (%d, %d)\n", int(box.left), int(box.top), int(box.right), int(box.bottom));
}

RtTitleObject::RtTitleObject(RtCutList* pOwner, RtSegment* pSegment, int nLayerCode, int nDepth, int32_t nOptionBits,
                             int32_t nTitleParameter, const PrClipBody* pBody, int nTransType, const void* pReverse,
                             int bOpaque)
    : RtObject(pOwner, nLayerCode, rtTypeTitle)
{
    const PrTitleBody* body = PrTitleBodyOf(pBody);
    // A missing segment or a zero scale counts as 1, which avoids a division by zero.
    const int scale = pSegment && pSegment->m_nScale ? pSegment->m_nScale : 1;
    m_nStart = body->start / scale;
    m_nLength = body->length / scale;
    m_nKind = nOptionBits & 2 ? 1 : body->titleWord;
    // The parameter counts only with option bit 2. Clearing it otherwise keeps a meaningless value
    // from splitting the cache into separate pictures.
    if (!(nOptionBits & 2))
        nTitleParameter = 0;
    // This has to come before the key is filled, since the key decides both the sharing and how
    // the raster treats alpha.
    if (RtModule().settings.quickTransparency && nTransType == 0) {
        nTransType = 4;
        bOpaque = 0;
    }
    RtEngine& engine = RtEngine::Get();
    const int width = 720, height = engine.Lines();
    PrMemoryGroup* memory = RtHostMemory(pOwner);
    // The length is bounded because the path may fill its array without a terminator.
    m_Key.name.assign(body->path, strnlen(body->path, sizeof body->path));
    m_Key.transType = nTransType;
    m_Key.reverse = pReverse ? *static_cast<const int*>(pReverse) : 0;
    m_Key.opaque = bOpaque;
    m_Key.optionBits = nOptionBits;
    m_Key.parameter = nTitleParameter;
    if (body->fileType == kPrFileTypeTtl5) {
        m_Key.bgColor = Ttl5Background(memory, body->fileData);
    } else if (body->fileType == kPrFileTypeColr) {
        // A matte's colour comes from what the host draws; it never counts as a background.
        std::vector<BYTE> drawn(size_t(width) * size_t(height) * 4);
        if (DrawHostClip(pOwner, body->fileReference, width, height, drawn.data()))
            m_Key.bgColor = ((0xFE00u + drawn[0]) << 16) + (uint32_t(drawn[1]) << 8) + drawn[2];
    }
    if (m_nKind == 0) {
        m_nStatus = rtStatusBroken;
        return;
    }
    RtTitlePicture* picture = nullptr;
    auto& bucket = BucketOf(m_Key.name);
    for (RtTitlePicture* cached : bucket)
        if (cached->key == m_Key)
            picture = cached;
    if (!picture) {
        picture = new RtTitlePicture;
        picture->pOwner = pOwner;
        picture->pMemory = memory;
        picture->nWidth = width;
        picture->nHeight = height;
        picture->key = m_Key;
        picture->pYuy2 = static_cast<BYTE*>(Take(memory, size_t(width) * size_t(height) * 2));
        picture->pAlpha = static_cast<uint16_t*>(Take(memory, size_t(width) * size_t(height) * 2));
        picture->pRgb = static_cast<BYTE*>(Take(memory, size_t(width) * size_t(height) * 4));
        if (!picture->HasBuffers() || !picture->pRgb) {
            // All or none: a picture without its buffers is not kept.
            FreePicture(picture);
            m_nStatus = rtStatusBroken;
            return;
        }
        bucket.push_back(picture);
    }
    // True for a new picture and for one marked by InvalidateTitleCache. The latter has lost its
    // RGB frame in Rasterize, so a new one is taken.
    if (!picture->bRasterized) {
        if (!picture->pRgb)
            picture->pRgb = static_cast<BYTE*>(Take(memory, size_t(width) * size_t(height) * 4));
        const BOOL drawn = picture->pRgb && DrawHostClip(pOwner, body->fileReference, width, height, picture->pRgb);
        if (!drawn) {
            // The host could not draw the title: it renders the span itself.
            if (picture->nRefs == 0) {
                bucket.erase(std::remove(bucket.begin(), bucket.end(), picture), bucket.end());
                FreePicture(picture);
            }
            m_nStatus = rtStatusHost;
            return;
        }
        picture->bRasterized = TRUE;
        picture->Rasterize();
    }
    // The reference is counted only on success; the earlier returns leave the object without a
    // claim on the picture.
    ++picture->nRefs;
    m_pPicture = picture;
    m_nStatus = rtStatusRealtime;
}

RtTitleObject::RtTitleObject(const RtTitleObject& other)
    : RtObject(other, other.m_nLayerCode, rtTypeTitle), m_nKind(other.m_nKind), m_Key(other.m_Key),
      m_pPicture(other.m_pPicture)
{
    // The copy shares the picture, so it needs its own reference to balance the release in the
    // destructor.
    if (m_pPicture)
        ++m_pPicture->nRefs;
}

RtTitleObject::~RtTitleObject() { ReleasePicture(m_pPicture); }

BOOL RtTitleObject::IsSameAs(const RtObject* pOther) const
{
    if (!pOther || pOther->GetType() != rtTypeTitle)
        return FALSE;
    const RtTitleObject* other = static_cast<const RtTitleObject*>(pOther);
    return other->m_pPicture == m_pPicture && other->m_nKind == m_nKind && other->m_Key == m_Key;
}

RECT* RtTitleObject::GetRect(RECT* pRect) const
{
    if (m_pPicture)
        *pRect = m_pPicture->box;
    else
        RtObject::GetRect(pRect);
    return pRect;
}

void RtTitleObject::Render(int nFrame, void* pPicture, void* pDv)
{
    RtEngine& engine = RtEngine::Get();
    // The frame number plays no part: a title gives the same picture for its whole span. An object
    // without a picture shows the error picture instead.
    if (pPicture)
        std::memcpy(pPicture, m_pPicture ? m_pPicture->pYuy2 : engine.ErrorPicture(), size_t(engine.PictureSize()));
    // The board shows the title only once the host has rendered the span.
    if (pDv)
        std::memcpy(pDv, engine.UnrenderedDv(), size_t(engine.DvFrameSize()));
}

void InvalidateTitleCache()
{
    for (auto& bucket : g_titles)
        for (RtTitlePicture* picture : bucket) {
            // Only marks the picture, so existing objects go on showing the old pixels. The next
            // object built with the same key redraws it in place, and the others then show the new
            // pixels too.
            picture->bRasterized = FALSE;
            PrRTTrace("%s  ref = %d   TransType = %d   Revers = %c   BGColor = %08.8X\n", picture->key.name.c_str(),
                      picture->nRefs, picture->key.transType, picture->key.reverse ? 'T' : 'F', picture->key.bgColor);
        }
}

int TitleCacheSize()
{
    // Counts distinct pictures, not the title objects sharing them.
    int n = 0;
    for (auto& bucket : g_titles)
        n += int(bucket.size());
    return n;
}
