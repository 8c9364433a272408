// The clip information sheets the timeline's and the bin's popups open, shown modally over the
// panels' data.
#include "TesmarView.h"

#include "ClipInfoSheet.h"
#include "FilePropertySheet.h"
#include "resource.h"

// The sheet is filled before DoModal, and a FALSE from the filler means nothing is shown.
// m_VideoPick decides between the picked clip and the one at the cursor.
void CTimelinePnl::ShowClipProperties()
{
    if (!m_Model.IsOpen())
        return;
    CFilePropertySheet sheet(NULL);
    const BOOL playing = m_pView != NULL && m_pView->m_bPlayJobRunning;
    if (!clipinfo::FillVideoClipSheet(sheet, m_Model, m_VideoPick, playing))
        return;
    // Steps of the cursor meanwhile refill its recording data.
    m_pInfoSheet = &sheet;
    sheet.DoModal();
    // The sheet is a local object, so the pointer must be cleared before it goes out of scope;
    // UpdateClipInfoPage would otherwise write into a dead sheet.
    m_pInfoSheet = NULL;
}

void CTimelinePnl::ShowTrackClipProperties()
{
    // m_pInfoSheet is not set here, so cursor steps do not refill this sheet, which has no
    // recording page anyway.
    CFilePropertySheet sheet(NULL);
    if (!clipinfo::FillExClipSheet(sheet, m_Model, m_nPickedExTrack, m_nPickedExIndex))
        return;
    sheet.DoModal();
}

void CTimelinePnl::UpdateClipInfoPage()
{
    if (m_pInfoSheet == NULL)
        return;
    // The playing state is read anew on each call, as it may have changed since the sheet was
    // opened.
    clipinfo::RefillRecInfo(*m_pInfoSheet, m_Model, m_pView != NULL && m_pView->m_bPlayJobRunning);
}

void CThumbnailPnl::ShowItemProperties()
{
    CThumAvi* pItem = GetItem(m_nContextIndex);
    // No item at the context index means no sheet, and pItem is needed below for its audio rate.
    if (pItem == NULL)
        return;
    CString path;
    LONG in = 0, out = 0;
    const int kind = GetItemInfo(m_nContextIndex, &path, &in, &out);
    CFilePropertySheet sheet(NULL);
    clipinfo::FillBinItemSheet(sheet, kind, path, in, out, pItem->m_nAudioRate,
                               m_pView != NULL && m_pView->m_bPlayJobRunning);
    sheet.DoModal();
}

void CTesmarView::OnClipProperties(UINT nID)
{
    switch (nID) {
    case ID_TL_PROPERTY: m_wndTimeline.ShowClipProperties(); break;
    case ID_TRACK_PROPERTY: m_wndTimeline.ShowTrackClipProperties(); break;
    case ID_BIN_PROPERTY: m_wndBin.ShowItemProperties(); break;
    default: break;
    }
}
