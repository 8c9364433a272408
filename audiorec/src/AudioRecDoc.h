// Zun Audio's document: the WAVE file's path and the folder the file dialog last showed.
#pragma once

#include <afxwin.h>

class CAudioRecView;

class CAudioRecDoc : public CDocument {
    DECLARE_DYNCREATE(CAudioRecDoc)
public:
    CAudioRecDoc();

    void Serialize(CArchive& ar) override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    // The file holds the recording itself; saving the document writes nothing.
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override { return TRUE; }

    // The file dialog: flags 0 to open, 2 to name a recording (overwrite prompt, no read-only
    // box). 1 when a file was taken.
    int ChooseFile(int nFlags);
    // ".wav" files only; another name shows "Wrong File".
    static BOOL IsWaveName(LPCTSTR lpszPath);
    CAudioRecView* GetAudioView() const;

    CString m_strLastFolder;

    afx_msg void OnFileOpen();
    DECLARE_MESSAGE_MAP()
};
