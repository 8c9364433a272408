// CTransitionDlg: the modal dialog in which the user picks a transition's effect, runs the
// effect's own set-up and sets the duration. On a transition of the timeline (m_nIndex >= 0)
// effect changes go into the transition at once and Cancel puts back what it was when the
// dialog opened; on a free effect instance (m_nIndex == -1, the default transition) the dialog
// edits m_Param and the caller takes it back after OK.
//
// ReadDIBFile reads a Windows bitmap file into a movable global block, as the clip bin keeps
// still images.
#pragma once

#include "EffectParam.h"

#include <afxcmn.h>
#include <afxwin.h>

class CMltAvi;

class CTransitionDlg : public CDialog {
public:
    explicit CTransitionDlg(CWnd* pParent = NULL);
    ~CTransitionDlg() override;

    CStringArray* m_pNames;  // not owned
    CString m_strEffect;
    int m_nIndex;            // the transition in the model; -1 for a free effect instance
    CMltAvi* m_pModel;       // not owned; the effect plug-ins in both modes
    CEffectParam m_Param;    // timeline: as it was at opening; free: being edited
    WORD m_bDropFrame;
    WORD m_bPAL;
    int m_nDuration;         // frames, at least 1

    // The up-down control's steps, one table for the process: {seconds held, increment}.
    static const UDACCEL* GetAccelTable() { return s_Accel; }
    enum { accelSteps = 4 };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnConfig();
    afx_msg void OnSelChangeTypes();
    afx_msg void OnDblClkTypes();
    afx_msg void OnDurationChanged();
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

    void ShowDuration();
    // The selected entry becomes the effect, with its default parameters.
    void TakeSelectedEffect();
    BOOL IsTimelineMode() const;
    CEffectParam* TransitionParam() const;

    static UDACCEL s_Accel[accelSteps];
};

// The packed bitmap (header, colour table, bits) of an open bitmap file in a new movable,
// zero-filled global block the caller owns; null for a file that is short, not a bitmap or
// not read whole, or when the block cannot be had.
HGLOBAL ReadDIBFile(CFile& file);
