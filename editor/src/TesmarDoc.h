// The editor's document: the ".tsm" project file. The timeline and the bin it saves live in the
// view; the document drives their sections in a fixed order.
#pragma once

#include <afxwin.h>

class CTesmarView;

class CTesmarDoc : public CDocument {
    DECLARE_DYNCREATE(CTesmarDoc)
public:
    enum : DWORD { kVersion = 517 };

    void Serialize(CArchive& ar) override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    void ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault) override;
    // The stop-icon message of a file exception's cause.
    static void ReportFileException(CFileException* e);
    static const char* FileExceptionText(int nCause);
    // ".tsm" in any case after at least one character.
    static BOOL IsProjectName(LPCTSTR lpszPath);

    DWORD m_nVersion = kVersion;
    DWORD m_nBinCount = 0;
    DWORD m_nMainCount = 0;
    CString m_strTrailer;

protected:
    CTesmarView* GetView() const;
    afx_msg void OnFileOpen();
    DECLARE_MESSAGE_MAP()
};
