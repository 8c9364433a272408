// Rendering a title: the background frames composed from the timeline, the title's objects drawn
// onto them by the effect manager, encoded into the title's segment file. Frames in the title's
// unchanged middle over an unchanged still are copies of the frame before.
#include "RenderPipeline.h"
#include "TitleText.h"

#include <kvtx32.h>
#include <qmcmzdv.h>

#include <algorithm>
#include <climits>
#include <cstring>

BOOL CRenderPipeline::MergeTitleObjects(const CTitleObj* pTitle)
{
    CMltAvi::RenderState& r = *m.m_pRender;
    r.pMerged = NULL;
    RECT bound = {};
    QMR_ELEMENT* pMerged = MergeTitleElements(pTitle, r.nLines, r.bWide, &bound);
    if (!pMerged)
        return FALSE;
    r.pMerged = pMerged;
    r.opacity = ElementPlane{pMerged->alpha->width, pMerged->alpha->height, pMerged->alpha->bytesPerRow, 16,
                             pMerged->alpha->pixels, 0, {0, 0}};
    r.colour = ElementPlane{pMerged->color->width, pMerged->color->height, pMerged->color->bytesPerRow, 32,
                            pMerged->color->pixels, 0, {0, 0}};
    r.element = TitleElement{pMerged->x, pMerged->y, pMerged->width, pMerged->height, &r.opacity, &r.colour, {0, 0}};
    EffectBlock& b = r.block;
    b.titleX = bound.left;
    b.titleY = bound.top;
    b.titleWidth = bound.right - bound.left;
    b.titleHeight = bound.bottom - bound.top;
    return TRUE;
}

CAVIThread* CRenderPipeline::StillShownAt(LONG nFrame)
{
    CAVIThread* pMedia = NULL;
    LONG nSource = 0;
    int nIndex = -1;
    int t = -1, nA = -1, nB = -1;
    if (m.MapFrameToInsClip(nFrame, &nSource, &nIndex) && m.ValidIns(nIndex)) {
        pMedia = m.m_Ins[nIndex].pMedia;
    } else if (m.IsFrameInTransition(nFrame, &t) && m.GetTransitionClips(t, nFrame, &nA, &nB) && m.ValidClip(nA)) {
        // Rendered transitions come from their segment; unrendered ones show their first clip.
        pMedia = m.m_Trans[t].wRendered ? NULL : m.m_Main[nA].pMedia;
    } else {
        const int nClip = m.MapFrameToClip(nFrame, &nSource, TRUE);
        pMedia = m.ValidClip(nClip) ? m.m_Main[nClip].pMedia : NULL;
    }
    return pMedia && pMedia->IsStillFrame() ? pMedia : NULL;
}

LONG CRenderPipeline::ComposeTitleChunk(LONG nFirst, LONG nCount)
{
    CMltAvi::RenderState& r = *m.m_pRender;
    std::vector<CAVIThread*> stills(size_t(nCount) + 1, NULL);
    for (LONG i = 0; i <= nCount; ++i)
        stills[size_t(i)] = StillShownAt(nFirst + i);
    LONG nComposed = 0;
    for (; nComposed < nCount; ++nComposed) {
        CAVIThread* pStill = stills[size_t(nComposed)];
        BYTE* pBuffer = r.SourceA(nComposed);
        if (pStill && pStill == r.pLastBackground)
            SetSameStillMark(pBuffer);
        else if (!m.ComposeFrame(nFirst + nComposed, pBuffer))
            break;
        r.pLastBackground = pStill;
        r.keep[size_t(nComposed)] = pStill && stills[size_t(nComposed) + 1] == pStill;
    }
    return nComposed;
}

void CRenderPipeline::ProduceTitleFrame(BOOL bTwoThreads)
{
    CMltAvi::RenderState& r = *m.m_pRender;
    const LONG i = r.nProduced.load(std::memory_order_acquire);
    const LONG nIndex = r.nFrameBase + i;
    const BYTE* pSource = r.SourceA(i);
    BYTE* pSlot = r.Slot(i);
    if (IsSameStillMark(pSource)) {
        if (nIndex >= r.nStaticFirst && nIndex < r.nStaticEnd) {
            // The title stands still over the same still: the frame before, written again.
            if (!bTwoThreads) {
                while (r.nWritten.load(std::memory_order_relaxed) < i && !r.bStopped)
                    if (!ConsumeStep(FALSE))
                        Idle();
                if (r.bStopped)
                    return;
                r.nProduced.store(i + 1, std::memory_order_release);
                RepeatLastFrame();
                return;
            }
            while (r.nWritten.load(std::memory_order_acquire) != i) {
                if (r.nDecodeState.load(std::memory_order_acquire) != 1)
                    return;
                Sleep(0);
            }
            r.nRepeatRequest.store(1, std::memory_order_release);
            while (r.nRepeatRequest.load(std::memory_order_acquire) != 0) {
                if (r.nDecodeState.load(std::memory_order_acquire) != 1)
                    return;
                Sleep(0);
            }
            return;
        }
        std::memcpy(pSlot, r.pPictureA.get(), r.nPictureBytes);
    } else {
        SoftCodecDecodeDV(pSource, &r.header, pSlot);
        if (r.keep[size_t(i)])
            std::memcpy(r.pPictureA.get(), pSlot, r.nPictureBytes);
    }
    r.block.frameBuffer = pSlot;
    r.block.currentFrame = nIndex;
    EffCalculate(&r.block);
    r.nProduced.store(i + 1, std::memory_order_release);
}

BOOL CRenderPipeline::ServeRepeatRequest()
{
    CMltAvi::RenderState& r = *m.m_pRender;
    if (r.nRepeatRequest.load(std::memory_order_acquire) == 0)
        return FALSE;
    r.nProduced.fetch_add(1, std::memory_order_acq_rel);
    RepeatLastFrame();
    r.nRepeatRequest.store(0, std::memory_order_release);
    return TRUE;
}

BOOL CMltAvi::RenderTitle(int n, BOOL bStandalone)
{
    CRenderPipeline pipe(*this);
    if (!ValidTitle(n) || m_Titles[n].nLength == 0)
        return FALSE;
    const LONG nLength = static_cast<LONG>(m_Titles[n].nLength);
    Title& ti = m_Titles[n];
    if (!pipe.BeginItem(TRUE, bStandalone, ti.pRenderedName, ti.pSegment, ti.wRendered, nLength))
        return FALSE;
    RenderState& r = *m_pRender;
    m_bRenderUserStop = FALSE;
    EndPlayback(0, 0);

    EffectBlock& b = r.block;
    b = EffectBlock{};
    if (!pipe.MergeTitleObjects(ti.pTitle)) {
        ti.pSegment->Close();
        r.pFile = NULL;
        if (bStandalone)
            pipe.Free();
        DiscardTitleRender(n);
        return FALSE;
    }

    const int nFieldMode = SetStillFieldMode(0);
    b.size = sizeof(EffectBlock);
    b.titleLength = nLength;
    b.inLength = static_cast<int32_t>(ti.nInLength);
    b.inName = ti.strInName.IsEmpty() ? NULL : static_cast<LPCTSTR>(ti.strInName);
    b.inSettings = ti.pInData;
    b.outLength = static_cast<int32_t>(ti.nOutLength);
    b.outName = ti.strOutName.IsEmpty() ? NULL : static_cast<LPCTSTR>(ti.strOutName);
    b.outSettings = ti.pOutData;
    b.frameWidth = 720;
    b.frameHeight = r.nLines;
    b.framePitch = 1440;
    b.pixelFormat = FX_FORMAT_YUY2;
    b.frameBuffer = r.Slot(0);
    b.elementKind = FX_KIND_ELEM;
    b.element = &r.element;
    b.currentFrame = 0;
    EffCalculateBegin(&b);
    r.nStaticFirst = static_cast<LONG>(ti.nInLength) + 1;
    r.nStaticEnd = nLength - static_cast<LONG>(ti.nOutLength);
    r.nSpanFirst = static_cast<LONG>(ti.nStart);
    r.nLength = nLength;
    r.pLastBackground = NULL;
    r.nLastReported = -1;
    r.nFrameBase = 0;
    // A request left by a title stopped while it waited is not this title's.
    r.nRepeatRequest.store(0, std::memory_order_release);

    const BOOL bOwnCompressor = pipe.BeginItemCompressor(bStandalone);
    m_nPosition = r.nSpanFirst;
    m_nReportMode = 1;
    const BOOL bShowA = m_bShowA;
    m_bShowA = TRUE;
    const LONG nEnd = GetTimelineLength();
    if (r.nSpanFirst >= nEnd)
        r.bStopped = TRUE;
    const BOOL bDual = m_bDual;
    BOOL bThread = FALSE;
    if (bDual && !r.bStopped) {
        bThread = pipe.StartDecodeThread(8);
        if (!bThread)
            r.bStopped = TRUE;
    }

    for (LONG nDone = 0; nDone < nLength && !r.bStopped;) {
        const LONG nWanted = std::min({r.nChunk, nLength - nDone, nEnd - (r.nSpanFirst + nDone)});
        const LONG nCount = nWanted > 0 ? pipe.ComposeTitleChunk(r.nSpanFirst + nDone, nWanted) : 0;
        if (nCount <= 0)
            break;
        pipe.PublishChunk(nDone, nCount);
        for (;;) {
            if (m_nPosition != r.nLastReported) {
                r.nLastReported = m_nPosition;
                SendMessage(MainWindow(), WM_COMMAND, MAKEWPARAM(ID_MEDIA_FRAME_SHOWN, 0), m_nPosition);
            }
            LONG nProduced = 0, nHanded = 0;
            if (pipe.ChunkSettled(nCount, nProduced, nHanded))
                break;
            BOOL bMoved = FALSE;
            if (bThread) {
                r.nChunkReady.store(1, std::memory_order_release);
            } else if (nProduced < nCount && nProduced - nHanded < 4) {
                pipe.ProduceTitleFrame(FALSE);
                bMoved = TRUE;
            }
            if (pipe.ConsumeStep(FALSE))
                bMoved = TRUE;
            if (bThread && pipe.ServeRepeatRequest())
                bMoved = TRUE;
            if (!bMoved)
                pipe.Idle();
        }
        r.nChunkReady.store(0, std::memory_order_release);
        nDone += nCount;
        // The timeline ends inside the title: the render finishes there.
        if (nCount < nWanted || r.nSpanFirst + nDone >= nEnd)
            break;
    }

    if (bThread)
        pipe.StopDecodeThread();
    m_nReportMode = 0;
    m_bShowA = bShowA;
    EffCalculateEnd(&b);
    ElementFree(r.pMerged);
    r.pMerged = NULL;
    SetStillFieldMode(nFieldMode);
    const BOOL bStopped = pipe.FinishItem(ti.pSegment, *ti.pRenderedName, bStandalone, bOwnCompressor);
    if (bStopped)
        DiscardTitleRender(n);
    else
        ti.wRendered = 1;
    return TRUE;
}
