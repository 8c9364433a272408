// The clip information sheet: what is known about one media file or one DV source, on up to four
// read-only pages (the file, its place in an edit, the recording data of its DV frames, the
// source a reference AVI file points into). The sheet reads nothing but the file system's name,
// size and dates; the owner formats every other text and hands it in before the sheet is shown.
// The editor, the capture program and the audio recording program show the same sheet; the
// audio program's has no Reference AVI Information page and no removed-page flag.
//
// The pages' templates and texts are res/fileprop.rc, compiled into each program's resources.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

// The size text of a byte count: bytes below 1000, then KB, MB and GB (powers of 1024, one
// decimal) with the exact count in groups of three digits; from 10^12 bytes the KB count in
// exponent form.
CString FormatFileSize(LONGLONG nSize);
// A file time (UTC) as local time in the string table's date form.
CString FormatFileTime(const FILETIME& time);
// The audio format text of a rate and sample width; "None" for a rate without a text.
CString GetAudioFormatText(UINT nRate, UINT nBits);

class CFilePropertyPage : public CPropertyPage {
    DECLARE_DYNAMIC(CFilePropertyPage)
public:
    CFilePropertyPage();
    // Rows 1 to 5 from the path and the file system; the name with extension, or an empty
    // text when the file is not found (rows 3 to 5 are then empty).
    CString SetFile(LPCTSTR lpszPath);

    CString m_strName;
    CString m_strLocation;
    CString m_strSize;
    CString m_strCreated;
    CString m_strModified;
    CString m_strAudio;
    CString m_strLength;
    CString m_strIn;
    CString m_strOut;
    CString m_strDuration;
    CString m_strPosition;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

class CFilePropertyPage2 : public CPropertyPage {
    DECLARE_DYNAMIC(CFilePropertyPage2)
public:
    CFilePropertyPage2();

    CString m_strLength;
    CString m_strIn;
    CString m_strOut;
    CString m_strDuration;
    CString m_strPosition;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

class CRecInfoPage : public CPropertyPage {
    DECLARE_DYNAMIC(CRecInfoPage)
public:
    CRecInfoPage();

    CString m_strDate;
    CString m_strTime;
    CString m_strPosition;
    CString m_strIn;
    CString m_strOut;
    CString m_strSource;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

class CRefAviInfoPage : public CPropertyPage {
    DECLARE_DYNAMIC(CRefAviInfoPage)
public:
    CRefAviInfoPage();

    CString m_strName;
    CString m_strLocation;
    CString m_strPosition;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CFilePropertySheet : public CPropertySheet {
    DECLARE_DYNAMIC(CFilePropertySheet)
public:
    enum Variant {
        editorSheet,  // the editor's and the capture program's
        audioSheet,   // the audio recording program's: no Reference page, no removed flag
    };

    // File Information, Edit Information and Rec Information added in that order; the
    // Reference AVI Information page is built and left for an owner to add.
    explicit CFilePropertySheet(CWnd* pParentWnd = NULL, Variant variant = editorSheet);

    // Rows 1 to 5 of the File Information page and the caption with the file's name.
    void SetFile(LPCTSTR lpszPath);
    void SetCaptionName(LPCTSTR lpszName);
    void SetAudioFormat(UINT nRate, UINT nBits);
    void SetSourceLength(LPCTSTR lpszText) { m_FilePage.m_strLength = lpszText; }
    void SetSourceIn(LPCTSTR lpszText) { m_FilePage.m_strIn = lpszText; }
    void SetSourceOut(LPCTSTR lpszText) { m_FilePage.m_strOut = lpszText; }
    void SetSourceDuration(LPCTSTR lpszText) { m_FilePage.m_strDuration = lpszText; }
    void SetCursorSourceFrame(LPCTSTR lpszText) { m_FilePage.m_strPosition = lpszText; }
    void SetEditLength(LPCTSTR lpszText) { m_EditPage.m_strLength = lpszText; }
    void SetEditIn(LPCTSTR lpszText) { m_EditPage.m_strIn = lpszText; }
    void SetEditOut(LPCTSTR lpszText) { m_EditPage.m_strOut = lpszText; }
    void SetEditDuration(LPCTSTR lpszText) { m_EditPage.m_strDuration = lpszText; }
    void SetEditPosition(LPCTSTR lpszText) { m_EditPage.m_strPosition = lpszText; }
    void SetRecDate(LPCTSTR lpszText) { m_RecPage.m_strDate = lpszText; }
    void SetRecTime(LPCTSTR lpszText) { m_RecPage.m_strTime = lpszText; }
    void SetRecPosition(LPCTSTR lpszText) { m_RecPage.m_strPosition = lpszText; }
    void SetRecIn(LPCTSTR lpszText) { m_RecPage.m_strIn = lpszText; }
    void SetRecOut(LPCTSTR lpszText) { m_RecPage.m_strOut = lpszText; }
    void SetRecSource(LPCTSTR lpszText) { m_RecPage.m_strSource = lpszText; }
    void SetRefSourcePath(LPCTSTR lpszPath);
    void SetRefSourcePosition(LPCTSTR lpszText) { m_RefPage.m_strPosition = lpszText; }

    // Pushes the Rec Information texts that changed into the shown controls (the DV source
    // display calls it on its timer while the sheet is open).
    void RefreshRecInfo();

    CFilePropertyPage m_FilePage;
    CFilePropertyPage2 m_EditPage;
    CRecInfoPage m_RecPage;
    CRefAviInfoPage m_RefPage;
    // Set by an owner that removed the Rec Information page (the editor's and capture
    // program's sheet only).
    BOOL m_bRecPageRemoved;

    Variant GetVariant() const { return m_variant; }

protected:
    BOOL OnInitDialog() override;

private:
    Variant m_variant;
};
