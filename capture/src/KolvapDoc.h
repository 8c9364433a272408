// Zun Video's document: the name of the file the view's engine has open (a DV AVI file or a
// project) and the folder of the last file dialog.
#pragma once

#include <afxwin.h>

class CKolvapView;

class CKolvapDoc : public CDocument {
    DECLARE_DYNCREATE(CKolvapDoc)
public:
    CKolvapDoc();

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override { return TRUE; }

    // Purpose 0 opens a file, 2 chooses the file to capture to.
    BOOL FileDialog(int nPurpose);
    // The name test: longer than 4 characters, ending in ".avi" or ".tsm"; else "Wrong File".
    static BOOL CheckFileName(LPCTSTR lpszName);
    CKolvapView* GetView() const;

    CString m_strOpenDir;

    afx_msg void OnFileOpen();
    DECLARE_MESSAGE_MAP()
};
