// Rendering every unrendered item, and a transition: its two sides decoded a chunk at a time,
// mixed by the effect plug-in into the ring and encoded into the segment file.
#include "RenderPipeline.h"

#include <kvtx32.h>
#include <qmcmzdv.h>

#include <algorithm>

BOOL CMltAvi::RenderAll()
{
    CRenderPipeline pipe(*this);
    const BOOL bHardware = KvtGetAdjustment(5) == 0;
    BOOL bRendered = FALSE;
    BOOL bStopped = FALSE;
    m_bRenderCompressorBegun = FALSE;
    auto beginCompressor = [&] {
        if (bHardware && !m_bRenderCompressorBegun)
            m_bRenderCompressorBegun = KvtCompressBegin();
    };
    auto endCompressor = [&] {
        if (m_bRenderCompressorBegun)
            KvtCompressEnd();
        m_bRenderCompressorBegun = FALSE;
    };

    BOOL bAllocated = FALSE;
    for (int t = 0; t < static_cast<int>(m_Trans.size()) && !bStopped; ++t) {
        if (m_Trans[t].wRendered)
            continue;
        if (!bAllocated) {
            if (!pipe.Allocate(FALSE)) {
                endCompressor();
                return FALSE;
            }
            m_pRender->bHardware = bHardware;
            bAllocated = TRUE;
        }
        beginCompressor();
        if (RenderTransition(t, FALSE))
            bRendered = TRUE;
        if (m_bRenderUserStop || CRenderPipeline::ShiftEscHeld())
            bStopped = TRUE;
    }
    pipe.Free();

    bAllocated = FALSE;
    for (int n = 0; n < static_cast<int>(m_Titles.size()) && !bStopped; ++n) {
        if (m_Titles[n].wRendered)
            continue;
        if (!bAllocated) {
            if (!pipe.Allocate(TRUE)) {
                endCompressor();
                return bRendered;
            }
            m_pRender->bHardware = bHardware;
            bAllocated = TRUE;
        }
        beginCompressor();
        if (RenderTitle(n, FALSE))
            bRendered = TRUE;
        if (m_bRenderUserStop || CRenderPipeline::ShiftEscHeld())
            bStopped = TRUE;
    }
    pipe.Free();
    endCompressor();
    return bRendered && !bStopped;
}

BOOL CRenderPipeline::BeginEffect()
{
    CMltAvi::RenderState& r = *m.m_pRender;
    if (r.pParams && !m.m_Effects.SetParams(r.strEffect, r.pParams))
        return FALSE;
    return m.m_Effects.EffectBeginRender(r.strEffect, &r.info) != 0;
}

BOOL CRenderPipeline::ReadTransitionChunk(int t, LONG nFirst, LONG nCount)
{
    CMltAvi::RenderState& r = *m.m_pRender;
    const CMltAvi::Transition& tr = m.m_Trans[t];
    for (int nSide = 0; nSide < 2; ++nSide) {
        for (LONG i = 0; i < nCount; ++i) {
            const LONG k = nFirst + i;
            BYTE* pBuffer = nSide == 0 ? r.SourceA(i) : r.SourceB(i);
            // The clip of the side at k, as the source read walks it.
            int nClip = nSide == 0 ? static_cast<int>(tr.nFirst) : static_cast<int>(tr.nEnd);
            LONG nPos = nSide == 0 ? static_cast<LONG>(tr.nOffset) + k : k;
            while (nClip < static_cast<int>(m.m_Main.size()) && nPos >= m.m_Main[nClip].nLength) {
                nPos -= m.m_Main[nClip].nLength;
                ++nClip;
            }
            CAVIThread* pMedia = nClip < static_cast<int>(m.m_Main.size()) ? m.m_Main[nClip].pMedia : NULL;
            CAVIThread* pStill = pMedia && pMedia->IsStillFrame() ? pMedia : NULL;
            if (pStill && pStill == r.pLastStill[nSide]) {
                SetSameStillMark(pBuffer);
                continue;
            }
            r.pLastStill[nSide] = pStill;
            if (!m.ReadTransitionSourceFrame(t, nSide, k, pBuffer))
                return FALSE;
        }
    }
    return TRUE;
}

void CRenderPipeline::ProduceTransitionFrame()
{
    CMltAvi::RenderState& r = *m.m_pRender;
    const LONG i = r.nProduced.load(std::memory_order_relaxed);
    BYTE* pA = r.pPictureA.get();
    BYTE* pB = r.pPictureB.get();
    if (!IsSameStillMark(r.SourceA(i)))
        SoftCodecDecodeDV(r.SourceA(i), &r.header, pA);
    if (!IsSameStillMark(r.SourceB(i)))
        SoftCodecDecodeDV(r.SourceB(i), &r.header, pB);
    r.info.dwFrame = static_cast<DWORD>(r.nFrameBase + i);
    r.imageA.pBits = pA;
    r.imageB.pBits = pB;
    r.imageOut.pBits = r.Slot(i);
    m.m_Effects.EffectRenderFrame(&r.info);
    r.nProduced.store(i + 1, std::memory_order_release);
}

BOOL CMltAvi::RenderTransition(int t, BOOL bStandalone)
{
    CRenderPipeline pipe(*this);
    if (!ValidTransition(t) || !m_Trans[t].pEffect)
        return FALSE;
    const LONG n = GetTransitionLength(t);
    if (n <= 0)
        return FALSE;
    Transition& tr = m_Trans[t];
    if (!pipe.BeginItem(FALSE, bStandalone, tr.pRenderedName, tr.pSegment, tr.wRendered, n))
        return FALSE;
    RenderState& r = *m_pRender;
    m_bRenderUserStop = FALSE;
    EndPlayback(0, 0);

    LONG nFirst = 0;
    GetTransitionSpan(t, &nFirst, NULL);
    r.nSpanFirst = nFirst;
    r.nLength = n;
    r.info = tr.pEffect->m_Info;
    r.info.dwDuration = static_cast<DWORD>(n);
    r.info.dwFrame = 0;
    if (r.bWide) {
        r.info.dwAspectX = s_bPal ? 45 : 27;
        r.info.dwAspectY = s_bPal ? 64 : 32;
    } else {
        r.info.dwAspectX = s_bPal ? 15 : 9;
        r.info.dwAspectY = s_bPal ? 16 : 8;
    }
    const DWORD nLines = static_cast<DWORD>(r.nLines);
    InitEffectImage(r.imageA, r.pPictureA.get(), nLines);
    InitEffectImage(r.imageB, r.pPictureB.get(), nLines);
    InitEffectImage(r.imageOut, r.Slot(0), nLines);
    r.info.pImageA = &r.imageA;
    r.info.pImageB = &r.imageB;
    r.info.pOutput = &r.imageOut;
    r.strEffect = tr.pEffect->m_strName;
    // The effect reads a block of its own size: one of another size (a damaged or foreign
    // project's) is not handed to it, and it renders with its own parameters.
    r.pParams = tr.pEffect->m_dwDataSize == m_Effects.GetParamSize(r.strEffect) ? tr.pEffect->m_pData : NULL;
    r.pLastStill[0] = r.pLastStill[1] = NULL;
    r.nFrameBase = 0;

    const BOOL bOwnCompressor = pipe.BeginItemCompressor(bStandalone);

    const BOOL bDual = m_bDual;
    BOOL bBegun = FALSE;
    if (!bDual) {
        bBegun = pipe.BeginEffect();
        if (!bBegun)
            r.bStopped = TRUE;
    }
    m_nPosition = nFirst;
    m_nReportMode = 1;
    BOOL bThread = FALSE;
    if (bDual && !r.bStopped) {
        bThread = pipe.StartDecodeThread(7);
        if (!bThread)
            r.bStopped = TRUE;
    }

    for (LONG nDone = 0; nDone < n && !r.bStopped;) {
        const LONG nCount = std::min(r.nChunk, n - nDone);
        if (!pipe.ReadTransitionChunk(t, nDone, nCount)) {
            r.bStopped = TRUE;
            break;
        }
        pipe.PublishChunk(nDone, nCount);
        for (;;) {
            LONG nProduced = 0, nHanded = 0;
            if (pipe.ChunkSettled(nCount, nProduced, nHanded))
                break;
            BOOL bMoved = FALSE;
            if (bThread) {
                r.nChunkReady.store(1, std::memory_order_release);
            } else if (nProduced != nCount && nProduced - nHanded < 4) {
                pipe.ProduceTransitionFrame();
                bMoved = TRUE;
            }
            if (!pipe.ConsumeStep(TRUE) && !bMoved)
                pipe.Idle();
        }
        r.nChunkReady.store(0, std::memory_order_release);
        nDone += nCount;
    }

    if (bThread)
        pipe.StopDecodeThread();
    m_nReportMode = 0;
    if (bBegun)
        m_Effects.EffectEndRender();
    const BOOL bStopped = pipe.FinishItem(tr.pSegment, *tr.pRenderedName, bStandalone, bOwnCompressor);
    if (bStopped)
        DiscardTransitionRender(t);
    else
        tr.wRendered = 1;
    return TRUE;
}
