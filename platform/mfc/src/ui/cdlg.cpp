// The file and colour dialogs of the class library over the layer's common dialogs.
#include <afxdlgs.h>

#include <cstring>

// Wraps GetOpenFileName, GetSaveFileName and ChooseColor in dialog objects. The constructor fills
// the Win32 structure, DoModal adds the owner window, makes the system call and reports IDOK or
// IDCANCEL, and the choice stays in the structure. The path getters read it from there: title and
// extension are cut from the file name, the file name from GetPathName, and that is the first step
// of the GetStartPosition and GetNextPathName walk.
IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)

HWND CCommonDialog::OwnerHandle() const
{
    if (m_pParentWnd && m_pParentWnd->GetSafeHwnd())
        return m_pParentWnd->GetSafeHwnd();
    HWND active = ::GetActiveWindow();
    return active;
}

// ---- files ----

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog)
{
    std::memset(&m_ofn, 0, sizeof m_ofn);
    m_szFileName[0] = 0;
    m_szFileTitle[0] = 0;
    m_ofn.lStructSize = sizeof m_ofn;
    // These pointers lead into the object itself, so it must stay in place for as long as m_ofn is
    // in use.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    // OFN_EXPLORER makes a multiple selection come back separated by NULs, the layout
    // GetNextPathName walks.
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    if (lpszDefExt) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFileName) {
        std::strncpy(m_szFileName, lpszFileName, sizeof m_szFileName - 1);
        m_szFileName[sizeof m_szFileName - 1] = 0;
    }
    if (lpszFilter) {
        // "desc|pattern|desc|pattern||": each bar ends a string, the last two end the list.
        m_strFilter = lpszFilter;
        LPTSTR p = m_strFilter.GetBuffer(m_strFilter.GetLength() + 2);
        int n = m_strFilter.GetLength();
        for (int i = 0; i < n; ++i)
            if (p[i] == '|')
                p[i] = '\0';
        // "Text|*.txt||" has n = 12: the bars at 4, 10 and 11 become NULs, and 12 and 13 are set
        // as well, so a filter without its closing bars still ends in two NULs.
        p[n] = p[n + 1] = '\0';
        // The length is given because the text now holds NULs; measuring it would stop at the
        // first one.
        m_strFilter.ReleaseBuffer(n);
        m_ofn.lpstrFilter = static_cast<LPCTSTR>(m_strFilter);
        m_ofn.nFilterIndex = 1;
    }
}

INT_PTR CFileDialog::DoModal()
{
    m_ofn.hwndOwner = OwnerHandle();
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    // A failed call also ends up as IDCANCEL.
    return ok ? IDOK : IDCANCEL;
}

POSITION CFileDialog::GetStartPosition() const
{
    return m_ofn.lpstrFile && *m_ofn.lpstrFile ? reinterpret_cast<POSITION>(m_ofn.lpstrFile) : NULL;
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    const char* at = reinterpret_cast<const char*>(pos);
    const char* first = m_ofn.lpstrFile;
    // With OFN_ALLOWMULTISELECT a single choice is still one full path. In "C:\dir\a.txt" the
    // offset is 7 and a backslash stands before it; with several files that character is NUL.
    bool several = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && first && m_ofn.nFileOffset > 0 &&
                   first[m_ofn.nFileOffset - 1] == '\0';
    if (!at) {
        return CString();
    }
    if (!several) {
        pos = NULL;
        return CString(first);
    }
    // The folder, NUL, the names, NUL NUL: the position steps over the names.
    if (at == first)
        at = first + m_ofn.nFileOffset;
    CString folder(first);
    CString name(at);
    const char* next = at + std::strlen(at) + 1;
    pos = *next ? reinterpret_cast<POSITION>(const_cast<char*>(next)) : NULL;
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\')
        folder += '\\';
    return folder + name;
}

CString CFileDialog::GetPathName() const
{
    POSITION pos = GetStartPosition();
    return pos ? GetNextPathName(pos) : CString();
}

CString CFileDialog::GetFileName() const
{
    CString path = GetPathName();
    int slash = path.ReverseFind('\\');
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    // Only the last dot counts: "a.tar.gz" gives "gz" here and "a.tar" in GetFileTitle.
    int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Mid(dot + 1) : CString();
}

CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(dot) : name;
}

// ---- colours ----

COLORREF* PASCAL CColorDialog::GetSavedCustomColors()
{
    // One array serves each CColorDialog, and ChooseColor writes the user's custom colours back
    // into it, so they last until the program ends.
    static COLORREF saved[16] = {
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    };
    return saved;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd)
{
    std::memset(&m_cc, 0, sizeof m_cc);
    m_cc.lStructSize = sizeof m_cc;
    m_cc.lpCustColors = GetSavedCustomColors();
    m_cc.Flags = dwFlags;
    // Zero is black, which the dialog starts with anyway when CC_RGBINIT is absent.
    if ((m_cc.rgbResult = clrInit) != 0)
        m_cc.Flags |= CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal()
{
    m_cc.hwndOwner = OwnerHandle();
    return ::ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}
