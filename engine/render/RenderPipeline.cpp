// The shared render pipeline: buffers, segment records, the two encoders and the decode thread.
#include "RenderPipeline.h"

#include "DvAudio.h"
#include "MediaUtil.h"

#include <kvtx32.h>
#include <qmcmzdv.h>

#include <cstring>
#include <new>

namespace {

const char kSameStill[] = "ContinueSameStillImage";
BOOL g_bWideEdit = FALSE;

std::unique_ptr<BYTE[]> NewBuffer(size_t n)
{
    return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[n]);
}

}  // namespace

void CMltAvi::SetWideEditMode(BOOL b)
{
    g_bWideEdit = b ? TRUE : FALSE;
}

BOOL CMltAvi::GetWideEditMode()
{
    return g_bWideEdit;
}

BOOL IsSameStillMark(const BYTE* pFrame)
{
    return std::memcmp(pFrame, kSameStill, sizeof kSameStill - 1) == 0;
}

void SetSameStillMark(BYTE* pFrame)
{
    std::memcpy(pFrame, kSameStill, sizeof kSameStill - 1);
}

BOOL CRenderPipeline::ShiftEscHeld()
{
    return (GetAsyncKeyState(VK_SHIFT) & 0x8000) && (GetAsyncKeyState(VK_ESCAPE) & 0x8000);
}

BOOL CRenderPipeline::Allocate(BOOL bTitle)
{
    Free();
    auto* p = new (std::nothrow) CMltAvi::RenderState;
    if (!p)
        return FALSE;
    p->bTitle = bTitle;
    p->nLines = CAVIThread::s_nLines;
    p->nFrameBytes = CAVIThread::s_nFrameBytes;
    p->nChunk = CAVIThread::s_bPal ? 50 : 60;
    p->nPictureBytes = DWORD(p->nLines) * 1440;
    const size_t nSources = size_t(p->nChunk) * p->nFrameBytes;
    p->pSourcesA = NewBuffer(nSources);
    p->pPictureA = NewBuffer(p->nPictureBytes);
    p->pRing = NewBuffer(size_t(4) * p->nPictureBytes);
    p->pOutput = NewBuffer(p->nFrameBytes);
    BOOL bOk = p->pSourcesA && p->pPictureA && p->pRing && p->pOutput;
    if (!bTitle) {
        p->pSourcesB = NewBuffer(nSources);
        p->pPictureB = NewBuffer(p->nPictureBytes);
        bOk = bOk && p->pSourcesB && p->pPictureB;
    } else {
        p->keep.assign(size_t(p->nChunk), 0);
    }
    if (!bOk) {
        delete p;
        return FALSE;
    }
    std::memset(p->pPictureA.get(), 0, p->nPictureBytes);
    if (p->pPictureB)
        std::memset(p->pPictureB.get(), 0, p->nPictureBytes);
    std::memset(p->pRing.get(), 0, size_t(4) * p->nPictureBytes);
    BITMAPINFOHEADER& h = p->header;
    h.biSize = 40;
    h.biWidth = 720;
    h.biHeight = p->nLines;
    h.biPlanes = 1;
    h.biBitCount = 16;
    h.biCompression = EFFECT_IMAGE_FOURCC;
    h.biSizeImage = p->nPictureBytes;
    p->bHardware = KvtGetAdjustment(5) == 0;
    p->bWide = CMltAvi::GetWideEditMode();
    m.m_pRender = p;
    return TRUE;
}

void CRenderPipeline::Free()
{
    delete m.m_pRender;
    m.m_pRender = NULL;
}

BOOL CRenderPipeline::CreateSegment(CString*& pName, CNoBufferingFile*& pSegment, LONG nFrames)
{
    CString strName;
    if (!CAVIThread::MakeTempFileName(strName, static_cast<DWORD>(nFrames)))
        return FALSE;
    // A segment rendered before stays on disk for the clean-up; the item takes the new name.
    if (pSegment)
        pSegment->Close();
    else
        pSegment = new CNoBufferingFile;
    if (!pName)
        pName = new CString;
    *pName = strName;
    if (!pSegment->Open(strName, CNoBufferingFile::modeCreate)) {
        ShowLastError();
        delete pSegment;
        pSegment = NULL;
        delete pName;
        pName = NULL;
        return FALSE;
    }
    m.m_pRender->pFile = pSegment;
    m.m_pRender->bStopped = FALSE;
    m.m_pRender->bWriteFailed = FALSE;
    return TRUE;
}

BOOL CRenderPipeline::BeginItem(BOOL bTitle, BOOL bStandalone, CString*& pName, CNoBufferingFile*& pSegment,
                                WORD& wRendered, LONG nFrames)
{
    if (bStandalone) {
        if (!Allocate(bTitle)) {
            m.NoMemory();
            return FALSE;
        }
    } else if (!m.m_pRender || !m.m_pRender->bTitle != !bTitle) {
        return FALSE;
    }
    if (!CreateSegment(pName, pSegment, nFrames)) {
        if (!pSegment)
            wRendered = 0;
        if (bStandalone)
            Free();
        return FALSE;
    }
    wRendered = 0;
    return TRUE;
}

BOOL CRenderPipeline::WriteRecord(const BYTE* pFrame)
{
    CMltAvi::RenderState& r = *m.m_pRender;
    BYTE head[8] = {'0', '0', 'd', 'b'};
    const DWORD n = r.nFrameBytes;
    head[4] = BYTE(n);
    head[5] = BYTE(n >> 8);
    head[6] = BYTE(n >> 16);
    head[7] = BYTE(n >> 24);
    if (r.bWriteFailed || !r.pFile->Write(head, 8) || !r.pFile->Write(pFrame, n)) {
        // A segment with a record missing would read as rendered: the render stops instead.
        r.bWriteFailed = TRUE;
        r.bStopped = TRUE;
        return FALSE;
    }
    return TRUE;
}

void CRenderPipeline::FinishFrame(BYTE* pFrame, LONG k)
{
    const DvAudioShared& d = DvAudioData();
    const int nRate = d.outputRate ? d.outputRate : 48000;
    m.SetDvSilence(static_cast<int>(k), pFrame, nRate, nRate == 32000 && !d.sixteenBit32k);
    if (m.m_pRender->bWide)
        CDvAudio::SetDvFrameWide(pFrame);
}

BOOL CRenderPipeline::ConsumeStep(BOOL bReport)
{
    CMltAvi::RenderState& r = *m.m_pRender;
    BYTE* pOut = r.pOutput.get();
    BOOL bWrote = FALSE;
    auto written = [&] {
        const LONG k = r.nFrameBase + r.nWritten.load(std::memory_order_relaxed);
        FinishFrame(pOut, k);
        if (!r.bHardware)
            m.OutputFrame(pOut, FALSE);
        WriteRecord(pOut);
        r.nWritten.fetch_add(1, std::memory_order_release);
        const LONG nPosition = m.m_nPosition++;
        if (bReport)
            SendMessage(m.MainWindow(), WM_COMMAND, MAKEWPARAM(ID_MEDIA_FRAME_SHOWN, 0), nPosition);
        bWrote = TRUE;
    };
    const LONG nHanded = r.nHanded.load(std::memory_order_relaxed);
    if (!r.bHardware) {
        if (nHanded >= r.nProduced.load(std::memory_order_acquire))
            return FALSE;
        if (!SoftCodecEncodeDV(&r.header, r.Slot(nHanded), pOut))
            std::memset(pOut, 0, r.nFrameBytes);
        r.nHanded.store(nHanded + 1, std::memory_order_release);
        written();
        return bWrote;
    }
    // The board's compressor works on while this thread goes on: finished frames are taken as
    // they come and new pictures given while it accepts them.
    if (r.nWritten.load(std::memory_order_relaxed) < nHanded && KvtCompressFrameYUVpOut(pOut))
        written();
    if (nHanded < r.nProduced.load(std::memory_order_acquire) && KvtCompressFrameYUVpIn(r.Slot(nHanded))) {
        r.nHanded.store(nHanded + 1, std::memory_order_release);
        return TRUE;
    }
    return bWrote;
}

void CRenderPipeline::Idle()
{
    Sleep(m.m_pRender->bHardware ? 1 : 0);
}

void CRenderPipeline::RepeatLastFrame()
{
    CMltAvi::RenderState& r = *m.m_pRender;
    BYTE* pOut = r.pOutput.get();
    FinishFrame(pOut, r.nFrameBase + r.nWritten.load(std::memory_order_relaxed));
    WriteRecord(pOut);
    r.nHanded.fetch_add(1, std::memory_order_release);
    r.nWritten.fetch_add(1, std::memory_order_release);
    ++m.m_nPosition;
}

BOOL CRenderPipeline::BeginItemCompressor(BOOL bStandalone)
{
    CMltAvi::RenderState& r = *m.m_pRender;
    BOOL bOwnCompressor = FALSE;
    if (r.bHardware && bStandalone)
        bOwnCompressor = KvtCompressBegin();
    // Without the board's compressor the software codec encodes (it would never take a picture).
    if (r.bHardware && !(bStandalone ? bOwnCompressor : m.m_bRenderCompressorBegun))
        r.bHardware = FALSE;
    return bOwnCompressor;
}

BOOL CRenderPipeline::ChunkSettled(LONG nCount, LONG& nProduced, LONG& nHanded)
{
    CMltAvi::RenderState& r = *m.m_pRender;
    if (ShiftEscHeld()) {
        r.bStopped = TRUE;
        m.m_bRenderUserStop = TRUE;
    }
    if (r.bStopped)
        return TRUE;
    nProduced = r.nProduced.load(std::memory_order_acquire);
    nHanded = r.nHanded.load(std::memory_order_relaxed);
    return nProduced == nCount && nHanded == nCount && r.nWritten.load(std::memory_order_relaxed) == nCount;
}

BOOL CRenderPipeline::FinishItem(CNoBufferingFile* pSegment, const CString& strName, BOOL bStandalone,
                                 BOOL bOwnCompressor)
{
    CMltAvi::RenderState& r = *m.m_pRender;
    if (r.bHardware && !bStandalone && r.bStopped && m.m_bRenderCompressorBegun &&
        r.nHanded.load(std::memory_order_relaxed) != r.nWritten.load(std::memory_order_relaxed)) {
        // Pictures left in the compressor would come out as the next item's frames.
        KvtCompressEnd();
        m.m_bRenderCompressorBegun = KvtCompressBegin();
    }
    pSegment->Close();
    const BOOL bReopened = pSegment->Open(strName, CNoBufferingFile::modeRead);
    r.pFile = NULL;
    const BOOL bStopped = r.bStopped || !bReopened;
    if (bOwnCompressor)
        KvtCompressEnd();
    if (bStandalone)
        Free();
    return bStopped;
}

void CRenderPipeline::PublishChunk(LONG nFirst, LONG nCount)
{
    // The produced count is reset last: the decode thread that reads it as 0 sees the rest.
    CMltAvi::RenderState& r = *m.m_pRender;
    r.nFrameBase = nFirst;
    r.nHanded.store(0, std::memory_order_release);
    r.nWritten.store(0, std::memory_order_release);
    r.nChunkCount.store(nCount, std::memory_order_release);
    r.nProduced.store(0, std::memory_order_release);
}

// ---- the decode thread ----

void CRenderPipeline::DecodeJob(CMltAvi* pEngine, int nMode)
{
    CRenderPipeline pipe(*pEngine);
    CMltAvi::RenderState* p = pEngine->m_pRender;
    if (!p)
        return;
    CMltAvi::RenderState& r = *p;
    if (nMode == 7) {
        if (!pipe.BeginEffect()) {
            r.nDecodeState.store(-1, std::memory_order_release);
            return;
        }
    }
    r.nDecodeState.store(1, std::memory_order_release);
    while (r.nDecodeState.load(std::memory_order_acquire) == 1) {
        if (r.nChunkReady.load(std::memory_order_acquire) == 1) {
            // A produced count still of the chunk before is at least the new chunk's count.
            const LONG nProduced = r.nProduced.load(std::memory_order_acquire);
            if (nProduced < r.nChunkCount.load(std::memory_order_acquire) &&
                nProduced - r.nHanded.load(std::memory_order_acquire) < 4) {
                if (nMode == 7)
                    pipe.ProduceTransitionFrame();
                else
                    pipe.ProduceTitleFrame(TRUE);
            }
        }
        Sleep(0);
    }
    if (nMode == 7)
        pEngine->m_Effects.EffectEndRender();
    r.nDecodeState.store(0, std::memory_order_release);
}

BOOL CRenderPipeline::StartDecodeThread(int nMode)
{
    CMltAvi::RenderState& r = *m.m_pRender;
    r.nDecodeState.store(0, std::memory_order_release);
    r.nChunkReady.store(0, std::memory_order_release);
    CMltAvi::s_pfnDecodeJob = &CRenderPipeline::DecodeJob;
    CWnd* pMain = AfxGetMainWnd();
    if (!m.StartJob(nMode, "", 0, pMain ? pMain->m_hWnd : NULL))
        return FALSE;
    LONG nState = 0;
    while ((nState = r.nDecodeState.load(std::memory_order_acquire)) == 0 && m.IsJobRunning())
        Sleep(0);
    if (nState == 1)
        return TRUE;
    // The effect did not begin (or the job ended before it ran).
    r.nDecodeState.store(0, std::memory_order_release);
    while (m.IsJobRunning())
        Sleep(0);
    return FALSE;
}

void CRenderPipeline::StopDecodeThread()
{
    CMltAvi::RenderState& r = *m.m_pRender;
    r.nChunkReady.store(0, std::memory_order_release);
    LONG nState = r.nDecodeState.load(std::memory_order_acquire);
    if (nState != 0)
        r.nDecodeState.compare_exchange_strong(nState, 2, std::memory_order_acq_rel);
    while (m.IsJobRunning())
        Sleep(0);
}
