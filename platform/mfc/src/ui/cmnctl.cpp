// The common control classes: what does more than send one message.
#include <afxcmn.h>

#include <afxx/dlg.h>

#include <cstring>

// Fills the structures that the list view, tab, rich edit and slider messages expect, and turns
// their answers into class library types. The short CListCtrl calls build a zeroed LVITEM or
// LVCOLUMN on the stack and send it, directly or through an overload that takes the structure.
// Text getters lend a CString's buffer to the control and then set its length from the count
// returned. CImageList holds an image list handle, which CTabCtrl passes on while remembering the
// object.
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    // An earlier list is destroyed first, since its handle is about to be overwritten.
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
    return m_hImageList != NULL;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    ImageList_Destroy(m_hImageList);
    m_hImageList = NULL;
    return TRUE;
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask)
{
    return ImageList_Add(m_hImageList, pbmImage ? static_cast<HBITMAP>(pbmImage->GetSafeHandle()) : NULL,
                         pbmMask ? static_cast<HBITMAP>(pbmMask->GetSafeHandle()) : NULL);
}

CImageList* CTabCtrl::SetImageList(CImageList* pImageList)
{
    // The previous list comes from the remembered pointer, not from the message's result, which
    // would be a bare handle. Only the pointer is stored, so the CImageList must outlive its use
    // here.
    CImageList* before = images_;
    images_ = pImageList;
    Send(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : NULL));
    return before;
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMN c{};
    c.mask = LVCF_TEXT | LVCF_FMT;
    c.pszText = const_cast<LPSTR>(lpszColumnHeading);
    c.fmt = nFormat;
    // -1 stands for "not given": the mask bit stays clear and the control ignores the field.
    if (nWidth != -1) {
        c.mask |= LVCF_WIDTH;
        c.cx = nWidth;
    }
    if (nSubItem != -1) {
        c.mask |= LVCF_SUBITEM;
        c.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &c);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    LVITEM item{};
    // The item's index travels in wParam, so iItem is left at zero; the same goes for GetItemText
    // and SetItemState.
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszText);
    return static_cast<BOOL>(Send(LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const
{
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = lpszText;
    item.cchTextMax = nLen;
    return static_cast<int>(Send(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // Grows the buffer until the text fits.
    for (int size = 256;; size *= 2) {
        CString s;
        int n = GetItemText(nItem, nSubItem, s.GetBuffer(size), size);
        s.ReleaseBuffer(n);
        // A count of size - 1 may mean the text was cut. With 256 bytes, 254 characters are
        // accepted, but 255 lead to another try with 512. The loop gives up growing at 1 << 20
        // bytes and returns what it has.
        if (n < size - 1 || size >= (1 << 20))
            return s;
    }
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEM item{};
    // Only the bits set in stateMask change; the others keep their value.
    item.state = nState;
    item.stateMask = nMask;
    return static_cast<BOOL>(Send(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = static_cast<LPARAM>(dwData);
    return SetItem(&item);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    GetItem(&item);
    return static_cast<DWORD_PTR>(item.lParam);
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    LVHITTESTINFO info{};
    info.pt = pt;
    // The control writes the flags into info as well as returning the index, which is -1 when no
    // item is hit.
    int i = static_cast<int>(Send(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (pFlags)
        *pFlags = info.flags;
    return i;
}

CString CRichEditCtrl::GetSelText() const
{
    CHARRANGE cr{};
    GetSel(cr);
    // Each character may take up to four bytes, a paragraph break two.
    int room = 4 * (cr.cpMax - cr.cpMin) + 1;
    CString s;
    // The message carries no buffer size, so room must be large enough beforehand: ten selected
    // characters reserve 41 bytes, terminator included.
    LRESULT n = Send(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(s.GetBuffer(room)));
    s.ReleaseBuffer(static_cast<int>(n));
    return s;
}

void AFXAPI DDX_Slider(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(hWndCtrl, TBM_GETPOS, 0, 0));
    else
        ::SendMessageA(hWndCtrl, TBM_SETPOS, TRUE, value);
}
