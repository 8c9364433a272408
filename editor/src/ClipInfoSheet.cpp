/*
 * Turns a clip of the timeline or an item of the bin into the texts and pages of one property
 * sheet. Each filler finds the clip's path, in and out points and media, passes them through the
 * shared helpers as formatted frame numbers, and then adds or removes pages to suit the clip. The
 * timeline fillers return FALSE before touching the sheet when there is no clip, so they must run
 * before the sheet is shown. RefillRecInfo is the exception, as it works on a sheet that is
 * already open.
 */
#include "ClipInfoSheet.h"

#include "FilePropertySheet.h"
#include "RecInfo.h"
#include "Timecode.h"

#include <AVIThread.h>
#include <DvAudio.h>
#include <MltAvi.h>
#include <SNDThread.h>

namespace clipinfo {
namespace {

// The audio text, with the rates measured on an unlocked NTSC source when the media has them.
void SetAudio(CFilePropertySheet& sheet, UINT nRate, const CAVIThread* pMedia)
{
    sheet.SetAudioFormat(nRate, 0);
    const int ri = DvRateIndex(static_cast<int>(nRate));
    // A rate without an index gives a negative ri, which must not reach the arrays. A zero
    // measurement leaves the audio text without the pair.
    if (pMedia != NULL && pMedia->m_bMeasuredValid && ri >= 0 && pMedia->m_nMeasured30[ri] != 0) {
        CString measured;
        measured.Format(" %d - %d", static_cast<int>(pMedia->m_nMeasured30[ri]),
                        static_cast<int>(pMedia->m_nMeasured40000[ri]));
        sheet.m_FilePage.m_strAudio += measured;
    }
}

void SetSourceRange(CFilePropertySheet& sheet, LONG nMediaFrames, LONG nIn, LONG nOut)
{
    sheet.SetSourceLength(FormatFrameText(nMediaFrames));
    sheet.SetSourceIn(FormatFrameText(nIn));
    sheet.SetSourceOut(FormatFrameText(nOut));
}

// Maps the source range onto the timeline. Out points are inclusive: with nStart 100, nIn 20 and
// nOut 69 the edit out is 149 and the duration 50.
void SetEditRange(CFilePropertySheet& sheet, const CMltAvi& model, LONG nStart, LONG nIn, LONG nOut)
{
    sheet.SetEditLength(FormatFrameText(model.GetFrameCount()));
    sheet.SetEditIn(FormatFrameText(nStart));
    sheet.SetEditOut(FormatFrameText(nStart - nIn + nOut));
    sheet.SetEditDuration(FormatFrameText(nOut - nIn + 1));
    sheet.SetEditPosition(FormatFrameText(model.GetPosition()));
}

// The Reference AVI Information page for a reference AVI whose frame comes from another file.
void AddReferencePage(CFilePropertySheet& sheet, CAVIThread* pMedia, LONG nFrame, BOOL bPlaying)
{
    if (bPlaying || pMedia == NULL || !pMedia->IsReferenceAvi())
        return;
    CString source;
    const LONG at = pMedia->GetRefSource(nFrame, source);
    // The page is added only once a source is found, so a frame without one leaves the sheet
    // without an empty page.
    if (at == -1)
        return;
    sheet.AddPage(&sheet.m_RefPage);
    sheet.SetRefSourcePath(source);
    sheet.SetRefSourcePosition(FormatFrameText(at));
}

// Packs the range and position for recinfo. bRefresh is TRUE only from RefillRecInfo, whose sheet
// is already on screen; the other callers fill before showing.
void FillRec(CFilePropertySheet& sheet, CAVIThread* pMedia, LONG nIn, LONG nOut, LONG nPosition, BOOL bPlaying,
             BOOL bRefresh)
{
    recinfo::RecInfoSource src;
    src.pMedia = pMedia;
    src.nIn = nIn;
    src.nOut = nOut;
    src.nPosition = nPosition;
    src.bPlaying = bPlaying;
    recinfo::FillRecInfoPage(&sheet, src, bRefresh);
}

void RemoveRecPage(CFilePropertySheet& sheet)
{
    // The flag and the index are both checked, so a page that is already gone is not removed
    // twice. The flag is set in either case.
    if (!sheet.m_bRecPageRemoved && sheet.GetPageIndex(&sheet.m_RecPage) >= 0)
        sheet.RemovePage(&sheet.m_RecPage);
    sheet.m_bRecPageRemoved = TRUE;
}

}  // namespace

BOOL FillVideoClipSheet(CFilePropertySheet& sheet, CMltAvi& model, const VideoPick& pick, BOOL bPlaying)
{
    if (!model.IsOpen())
        return FALSE;
    const LONG cursor = model.GetPosition();
    int track = pick.nTrack, index = pick.nIndex;
    // Remembered here because track is overwritten by the search below, while the source frame
    // further down still depends on whether the popup chose the clip.
    const BOOL picked = track >= 0;
    if (!picked) {
        CString path;
        LONG in = 0, out = 0;
        // Insert AV is asked first, so it wins over a Main AV clip at the same frame. Only the
        // index leaves this block; the path and range are read again below for picked and found
        // clips alike.
        if (model.GetInsClipAtFrame(cursor, &path, &index, &in, &out))
            track = 1;
        else if (model.GetClipAtFrame(cursor, &path, &index, &in, &out, FALSE))
            track = 0;
        else
            return FALSE;
    }
    CString path;
    LONG in = 0, out = 0, frames = 0, start = 0, mediaIn = 0, mediaOut = 0;
    UINT rate = 0;
    CAVIThread* pMedia = NULL;
    if (track == 1) {
        if (!model.GetInsClipInfo(index, &path, &in, &out, NULL, &frames))
            return FALSE;
        rate = model.GetInsClipAudioRate(index);
        start = model.GetInsClipStart(index, NULL, NULL);
        // mediaIn and mediaOut are kept apart from in and out: the recording data uses the media's
        // range, while the source and edit texts use the clip's.
        pMedia = model.GetInsClipMedia(index, &mediaIn, &mediaOut);
    } else {
        if (!model.GetClipInfo(index, &path, &in, &out, &frames))
            return FALSE;
        rate = model.GetClipAudioRate(index);
        start = model.GetClipStart(index);
        pMedia = model.GetClipMedia(index, &mediaIn, &mediaOut);
    }
    sheet.SetFile(path);
    SetAudio(sheet, rate, pMedia);
    SetSourceRange(sheet, frames, in, out);
    sheet.SetSourceDuration(FormatFrameText(out - in + 1));
    // A clip the popup picked is described from its first frame, whatever the cursor.
    const LONG source = picked ? 0 : cursor - start + in;
    sheet.SetCursorSourceFrame(FormatFrameText(source));
    SetEditRange(sheet, model, start, in, out);
    FillRec(sheet, pMedia, mediaIn, mediaOut, source, bPlaying, FALSE);
    AddReferencePage(sheet, pMedia, source, bPlaying);
    return TRUE;
}

BOOL FillExClipSheet(CFilePropertySheet& sheet, CMltAvi& model, int k, int nIndex)
{
    CString path;
    LONG in = 0, out = 0, position = 0, frames = 0;
    if (!model.GetExClipInfo(k, nIndex, &path, &in, &out, &position, &frames))
        return FALSE;
    sheet.SetFile(path);
    SetAudio(sheet, model.GetExClipAudioRate(k, nIndex), NULL);
    SetSourceRange(sheet, frames, in, out);
    sheet.SetSourceDuration(FormatFrameText(out - in + 1));
    const LONG cursor = model.GetPosition();
    // One unsigned comparison tests both ends. For a clip at 100 that is 50 frames long, cursor
    // 149 gives 49 and passes, 150 gives 50 and fails, and 99 wraps to a huge value and fails.
    if (static_cast<DWORD>(cursor - position) < static_cast<DWORD>(out - in + 1))
        sheet.SetCursorSourceFrame(FormatFrameText(cursor - position + in));
    SetEditRange(sheet, model, position, in, out);
    RemoveRecPage(sheet);
    return TRUE;
}

// Searches again on every call, since the cursor may have moved into another clip. The popup's
// pick plays no part, and where no clip lies under the cursor the sheet keeps its last data.
void RefillRecInfo(CFilePropertySheet& sheet, CMltAvi& model, BOOL bPlaying)
{
    const LONG cursor = model.GetPosition();
    CString path;
    int index = -1;
    LONG in = 0, out = 0, start = 0, mediaIn = 0, mediaOut = 0;
    CAVIThread* pMedia = NULL;
    if (model.GetInsClipAtFrame(cursor, &path, &index, &in, &out)) {
        start = model.GetInsClipStart(index, NULL, NULL);
        pMedia = model.GetInsClipMedia(index, &mediaIn, &mediaOut);
    } else if (model.GetClipAtFrame(cursor, &path, &index, &in, &out, FALSE)) {
        start = model.GetClipStart(index);
        pMedia = model.GetClipMedia(index, &mediaIn, &mediaOut);
    } else {
        return;
    }
    FillRec(sheet, pMedia, mediaIn, mediaOut, cursor + in - start, bPlaying, TRUE);
}

void FillBinItemSheet(CFilePropertySheet& sheet, int nKind, LPCTSTR lpszPath, LONG nIn, LONG nOut, UINT nAudioRate,
                      BOOL bPlaying)
{
    sheet.SetFile(lpszPath);
    sheet.SetAudioFormat(nAudioRate, 0);
    LONG frames = 0;
    if (nKind == 1) {
        CSNDThread wave;
        // A file that fails to open leaves frames at 0, and the rest of the sheet is still filled.
        if (wave.OpenWave(lpszPath))
            frames = wave.GetFrameCount();
        RemoveRecPage(sheet);
    } else if (nKind == 0) {
        // The media object lives only in this block, so both calls that read from it must stay
        // inside. The sheet itself is shown after this function has returned.
        CAVIThread media;
        if (media.OpenAvi(lpszPath, FALSE)) {
            frames = media.GetFrameCount();
            FillRec(sheet, &media, nIn, nOut, nIn, bPlaying, FALSE);
            AddReferencePage(sheet, &media, nIn, bPlaying);
        } else {
            FillRec(sheet, NULL, nIn, nOut, nIn, bPlaying, FALSE);
        }
    } else {
        // Stills, colour clips and titles carry no recording data.
        RemoveRecPage(sheet);
    }
    SetSourceRange(sheet, frames, nIn, nOut);
    // A reversed range would give a zero or negative duration, so the text is then left unset.
    if (nOut >= nIn)
        sheet.SetSourceDuration(FormatFrameText(nOut - nIn + 1));
    sheet.SetCursorSourceFrame(FormatFrameText(nIn));
    // A bin item has no place on the timeline, so the edit page goes for every kind.
    sheet.RemovePage(&sheet.m_EditPage);
}

}  // namespace clipinfo
