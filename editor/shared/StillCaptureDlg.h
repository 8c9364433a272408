// The "Save as still image" dialog (template 135, res/stilldlg.rc) of the editor and the capture
// program: two consecutive frames from the owner, decoded to YUY2, optionally one field rebuilt
// from the other (everywhere, or where the picture moves), converted to 24-bit RGB, scaled to
// the chosen size and written under an automatically numbered name. The dialog stays open for a
// series of stills; every file written is listed in m_SavedFiles for the owner.
#pragma once

#include <afxwin.h>

#include <functional>
#include <vector>

// What the dialog asks of the view that opens it.
class CStillImageOwner {
public:
    virtual ~CStillImageOwner() = default;
    // TRUE: the owner hands over DV frames (GrabDvFrames) that the dialog marks and decodes;
    // FALSE: the owner decodes itself (GrabStillFrames).
    virtual BOOL GivesDvFrames() const { return FALSE; }
    // Two decoded 720 x lines YUY2 pictures, the DV frames marked with the field byte first.
    // FALSE when no frame could be had; nothing is saved then.
    virtual BOOL GrabStillFrames(BYTE* pFirst, BYTE* pSecond, BYTE nFieldByte)
    {
        (void)pFirst, (void)pSecond, (void)nFieldByte;
        return FALSE;
    }
    // Two consecutive DV frames of the frame size of the standard. FALSE as above.
    virtual BOOL GrabDvFrames(BYTE* pFirst, BYTE* pSecond)
    {
        (void)pFirst, (void)pSecond;
        return FALSE;
    }
    // The picture is 16:9: the editing mode in the editor, the material shown in the capture
    // program. The full size is then the only one.
    virtual BOOL IsWide() = 0;
    // The still field setting changed in the dialog: 0 frame, 1 first field, 2 second field.
    virtual void SetStillField(int nMode) = 0;
    // The size choice changed outside 16:9 (the capture program follows it with its square pixel
    // setting).
    virtual void OnSizeChoiceChanged(int nChoice) { (void)nChoice; }
};

class CStillCaptureDialog : public CDialog {
public:
    explicit CStillCaptureDialog(CWnd* pParent = NULL);
    ~CStillCaptureDialog() override;

    // The picture buffers: FALSE when memory is short.
    BOOL AllocateBuffers();
    void FreeBuffers();

    CStillImageOwner* m_pOwner = NULL;
    // 0 the full size, 1 the reduced one.
    int m_nSizeChoice = 0;
    // 0 Frame, 1 Odd Field (rows 0, 2, 4 ... kept), 2 Even Field (rows 1, 3, 5 ... kept).
    int m_nFieldMode = 0;
    // 0 No filtering, 1 Full screen, 2 Motion only.
    int m_nFilterMode = 0;
    BOOL m_bPal = TRUE;
    int m_nLines = 576;
    int m_nFrameBytes = 144000;
    CStringArray m_SavedFiles;

    // The field byte written into the frames before decoding: one field doubled by the codec
    // without filtering, both fields otherwise.
    static BYTE StillFieldByte(int nFieldMode, int nFilterMode);
    // The size of the picture written.
    static CSize OutputSize(BOOL bPal, BOOL bWide, int nSizeChoice);
    // Byte 3 of the source control pack of every DIF sequence becomes the field byte.
    static void MarkFieldByte(BYTE* pDvFrame, BOOL bPal, BYTE nFieldByte);
    // The frame decoded into a 720 x lines YUY2 picture. FALSE when the codec refuses it.
    static BOOL DecodeFrame(const BYTE* pDvFrame, int nLines, BYTE* pPicture);
    // Two DV frames of the board's input. A paused deck (transport state 10 or 14): its frame,
    // then the next one after step() and once tapeFrame() has changed (at most 10 s). Else two
    // consecutive frames of the live input. FALSE when a capture does not begin, a frame does
    // not come within a second or the deck does not step: the frames are not to be used then.
    static BOOL GrabInputFrames(BYTE* pFirst, BYTE* pSecond, size_t nFrameBytes, BYTE nDeckState,
                                const std::function<BOOL()>& step, const std::function<LONG()>& tapeFrame);
    // The integer YUY2 to RGB conversion, rows bottom-up.
    static void Yuy2ToRgb(const BYTE* pYuy2, BYTE* pRgb, int nLines);

    // The steps of a save; public for the tests, which fill the frames themselves.
    BOOL GrabAndConvert();
    void BuildFieldPlanes();
    void InterpolateField();
    void SmoothField();
    void PlanesToRgb();
    void SaveStill(LPCTSTR lpszName);
    void ProcessAndSave(LPCTSTR lpszName);
    // Frame buffers (1440 x lines each) and the picture (2160 x lines, bottom-up).
    BYTE* GetFrame(int n) const { return m_pFrame[n]; }
    const BYTE* GetRgb() const { return m_pRgb; }

    BOOL OnInitDialog() override;
    afx_msg void OnFieldButton(UINT nID);
    afx_msg void OnFilterButton(UINT nID);
    afx_msg void OnSizeButton(UINT nID);
    afx_msg void OnBrowse();
    afx_msg void OnSave();
    afx_msg void OnClose();
    void OnOK() override { OnSave(); }
    void OnCancel() override { OnClose(); }
    DECLARE_MESSAGE_MAP()

private:
    BOOL IsWide() const { return m_pOwner != NULL && m_pOwner->IsWide(); }
    void EnableFilterButtons();
    void AdvanceName(CString& strName);
    // One working plane row.
    WORD* Luma(int field, int row) const { return m_pWork[field] + row * 720; }
    WORD* Chroma(int field, int row) const { return m_pWork[2 + field] + row * 720; }
    BYTE* FieldRow(int frame, int field, int row) const { return m_pPlane[frame * 2 + field] + row * 1440; }

    BITMAPFILEHEADER m_FileHeader{};
    BITMAPINFOHEADER m_InfoHeader{};
    BYTE* m_pFrame[2] = {NULL, NULL};
    BYTE* m_pRgb = NULL;
    BYTE* m_pDv[2] = {NULL, NULL};
    // The field work area: each frame's two fields (rows 0, 2, 4 ... then 1, 3, 5 ...) and the
    // 16-bit luma and chroma planes of both fields.
    BYTE* m_pPlane[4] = {NULL, NULL, NULL, NULL};
    WORD* m_pWork[4] = {NULL, NULL, NULL, NULL};
    // The samples of the rebuilt field that the last rebuilding replaced.
    std::vector<BYTE> m_Rebuilt;
    int m_nRowsPerField = 288;
};
