// The view's edit defaults and the commands that clear temporary files.
#include "TesmarView.h"

#include "AVIThread.h"
#include "DefSheet.h"
#include "EditDefaults.h"
#include "Timecode.h"
#include "resource.h"

void CTesmarView::LoadEditDefaults()
{
    CWinApp* pApp = AfxGetApp();
    const BOOL bPal = g_VideoStandard.bPal;
    editdefaults::LoadTempDirs(pApp, m_TempDirs);
    editdefaults::LoadValues(pApp, bPal, m_nEditDefaults);
    if (!editdefaults::LoadTransition(editdefaults::TransitionFilePath(), m_DefTransition))
        editdefaults::SetBuiltInTransition(m_DefTransition, bPal, ::GetSystemDefaultLangID(),
                                           m_nEditDefaults[defTransitionLength]);
    // The safe area always follows this machine's overscan, whatever the file held.
    const CMltAvi& model = m_wndTimeline.m_Model;
    editdefaults::SetSafeArea(m_DefTransition, bPal, model.GetSafeWidth(), model.GetSafeHeight());
}

void CTesmarView::SaveEditDefaults()
{
    CWinApp* pApp = AfxGetApp();
    editdefaults::SaveTempDirs(pApp, m_TempDirs);
    editdefaults::SaveValues(pApp, m_nEditDefaults);
    editdefaults::SaveTransition(editdefaults::TransitionFilePath(), m_DefTransition);
}

void CTesmarView::OnEditDefaults()
{
    CDefSheet sheet("Edit Setting", this);
    sheet.m_TempDirs.Copy(m_TempDirs);
    std::copy(std::begin(m_nEditDefaults), std::end(m_nEditDefaults), sheet.m_nValues);
    sheet.m_DefTransition.Copy(m_DefTransition);
    CStringArray names;
    m_wndTimeline.m_Model.GetEffectNames(names);
    sheet.m_pEffectNames = &names;
    sheet.m_pModel = &m_wndTimeline.m_Model;
    if (sheet.DoModal() != IDOK)
        return;
    m_TempDirs.Copy(sheet.m_TempDirs);
    std::copy(std::begin(sheet.m_nValues), std::end(sheet.m_nValues), m_nEditDefaults);
    m_DefTransition.Copy(sheet.m_DefTransition);
    SaveEditDefaults();
}

void CTesmarView::OnClearTempFiles()
{
    CMltAvi& model = m_wndTimeline.m_Model;
    if (model.GetClipCount() == 0 || model.IsJobRunning() || !model.HasEffects())
        return;
    CString ask;
    ask.LoadString(IDS_CLEAR_TEMP_QUESTION);
    if (AfxMessageBox(ask, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    model.RevertToTempFiles();
    m_wndTimeline.RedrawTracks();
}

void CTesmarView::OnClearUnusedTempFiles()
{
    CAVIThread::DeleteTempFiles("tmp");
}
