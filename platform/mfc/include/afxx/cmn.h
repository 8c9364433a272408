// The common controls: thin classes that send their control's messages, an image list, and the
// data exchange of a slider.
#pragma once

#include <afxwin.h>
#include <commctrl.h>
#include <richedit.h>

// An image list (the tab control's page icons).
class CImageList : public CObject {
public:
    CImageList() = default;
    // Destroying the object goes through DeleteImageList, so the object owns its list. A tab
    // control does not destroy an image list set on it, so this object must outlive the control's
    // use of the icons.
    ~CImageList() override { DeleteImageList(); }
    HIMAGELIST m_hImageList = NULL;
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return this ? m_hImageList : NULL; }
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    BOOL DeleteImageList();
    int Add(CBitmap* pbmImage, CBitmap* pbmMask);
    // The list takes a copy of the image, so hIcon stays the caller's to destroy. The answer is
    // the new image's index, or -1 on failure.
    int Add(HICON hIcon) { return ImageList_AddIcon(m_hImageList, hIcon); }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
};

// A trackbar. The object caches nothing: position, range and ticks live in the control, and each
// getter asks for them anew with a message, so the window must exist first.
class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    CSliderCtrl() = default;
    // dwStyle is passed on as given, so the caller names WS_CHILD and WS_VISIBLE as well as the
    // TBS_ styles. The NULL is the window text, which a trackbar does not show.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(TRACKBAR_CLASS, NULL, dwStyle, rect, pParentWnd, nID);
    }
    int GetPos() const { return static_cast<int>(Send(TBM_GETPOS)); }
    // TRUE redraws the thumb at the new place. The control pulls a position outside its range to
    // the nearer end, so the range is set first.
    void SetPos(int nPos) { Send(TBM_SETPOS, TRUE, nPos); }
    int GetRangeMin() const { return static_cast<int>(Send(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return static_cast<int>(Send(TBM_GETRANGEMAX)); }
    void GetRange(int& nMin, int& nMax) const
    {
        nMin = GetRangeMin();
        nMax = GetRangeMax();
    }
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE) { Send(TBM_SETRANGEMIN, bRedraw, nMin); }
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE) { Send(TBM_SETRANGEMAX, bRedraw, nMax); }
    // The ends go as two messages because TBM_SETRANGE would pack both into 16-bit words, where
    // 100000 would turn into 34464. The first is sent with FALSE so that the control repaints at
    // most once, after both ends are in.
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE)
    {
        Send(TBM_SETRANGEMIN, FALSE, nMin);
        Send(TBM_SETRANGEMAX, bRedraw, nMax);
    }
    // Has an effect only on a trackbar with the TBS_AUTOTICKS style; without it, ticks are placed
    // one by one with SetTic.
    void SetTicFreq(int nFreq) { Send(TBM_SETTICFREQ, nFreq); }
    BOOL SetTic(int nTic) { return static_cast<BOOL>(Send(TBM_SETTIC, 0, nTic)); }
    void ClearTics(BOOL bRedraw = FALSE) { Send(TBM_CLEARTICS, bRedraw); }
    UINT GetNumTics() const { return static_cast<UINT>(Send(TBM_GETNUMTICS)); }
    int SetLineSize(int nSize) { return static_cast<int>(Send(TBM_SETLINESIZE, 0, nSize)); }
    int GetLineSize() const { return static_cast<int>(Send(TBM_GETLINESIZE)); }
    int SetPageSize(int nSize) { return static_cast<int>(Send(TBM_SETPAGESIZE, 0, nSize)); }
    int GetPageSize() const { return static_cast<int>(Send(TBM_GETPAGESIZE)); }
    // Needs the TBS_ENABLESELRANGE style. As in SetRange, only the second message redraws, so a
    // half-changed selection is not painted.
    void SetSelection(int nMin, int nMax)
    {
        Send(TBM_SETSELSTART, FALSE, nMin);
        Send(TBM_SETSELEND, TRUE, nMax);
    }
    void GetSelection(int& nMin, int& nMax) const
    {
        nMin = static_cast<int>(Send(TBM_GETSELSTART));
        nMax = static_cast<int>(Send(TBM_GETSELEND));
    }
    void ClearSel(BOOL bRedraw = FALSE) { Send(TBM_CLEARSEL, bRedraw); }
    void GetThumbRect(LPRECT lprc) const { Send(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(lprc)); }
    void GetChannelRect(LPRECT lprc) const { Send(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(lprc)); }

private:
    // Const because a message changes the control and not this object, which lets the getters be
    // const. The call returns only after the control has answered, so pointers to the caller's
    // local variables may be passed in lp.
    LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessageA(m_hWnd, msg, wp, lp); }
};

class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    CSpinButtonCtrl() = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(UPDOWN_CLASS, NULL, dwStyle, rect, pParentWnd, nID);
    }
    // The upper end goes in the low word and the lower end in the high word, the reverse of
    // CProgressCtrl::SetRange. For -5 to 100 the parameter is 0xFFFB0064. Ends that do not fit 16
    // bits need SetRange32.
    void SetRange(short nLower, short nUpper) { Send(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower)); }
    void SetRange32(int nLower, int nUpper) { Send(UDM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper); }
    // Packed as in SetRange: the upper end in the low word, the lower end in the high word, each a
    // signed 16-bit value.
    DWORD GetRange() const { return static_cast<DWORD>(Send(UDM_GETRANGE)); }
    // The control writes both ends through the two addresses, so this overload gives full 32-bit
    // values where the DWORD one gives only 16 bits each.
    void GetRange(int& lower, int& upper) const
    {
        Send(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    }
    void GetRange32(int& lower, int& upper) const { GetRange(lower, upper); }
    // The previous position.
    int SetPos(int nPos) { return static_cast<short>(LOWORD(Send(UDM_SETPOS, 0, MAKELPARAM(nPos, 0)))); }
    // Takes and returns all 32 bits; SetPos keeps only the low word, so 70000 would arrive there
    // as 4464.
    int SetPos32(int nPos) { return static_cast<int>(Send(UDM_SETPOS32, 0, nPos)); }
    // The position, its sign kept; when the buddy's text is no number, the high word is set.
    int GetPos() const
    {
        LRESULT r = Send(UDM_GETPOS);
        // A position of -3 arrives as 0x0000FFFD; without the cast to short it would read as
        // 65533. With the high word set, the answer is passed on whole so that the mark is not
        // lost.
        return HIWORD(r) ? static_cast<int>(r) : static_cast<short>(LOWORD(r));
    }
    // The error mark comes through lpbError instead of the high word, so every 32-bit position can
    // be told from a failure. With NULL, failures go unreported.
    int GetPos32(LPBOOL lpbError = NULL) const
    {
        return static_cast<int>(Send(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(lpbError)));
    }
    // pAccel points to nAccel entries, sorted by rising nSec: each gives the step to use once an
    // arrow has been held that many seconds.
    BOOL SetAccel(int nAccel, UDACCEL* pAccel)
    {
        return static_cast<BOOL>(Send(UDM_SETACCEL, static_cast<WPARAM>(nAccel), reinterpret_cast<LPARAM>(pAccel)));
    }
    UINT GetAccel(int nAccel, UDACCEL* pAccel) const
    {
        return static_cast<UINT>(Send(UDM_GETACCEL, static_cast<WPARAM>(nAccel), reinterpret_cast<LPARAM>(pAccel)));
    }
    // Returns the previous buddy. FromHandle may answer with a temporary object, which idle work
    // deletes, so use the pointer at once and do not store it.
    CWnd* SetBuddy(CWnd* pWndBuddy)
    {
        return CWnd::FromHandle(reinterpret_cast<HWND>(Send(UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy->GetSafeHwnd()))));
    }
    CWnd* GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(Send(UDM_GETBUDDY))); }
    int SetBase(int nBase) { return static_cast<int>(Send(UDM_SETBASE, static_cast<WPARAM>(nBase))); }
    UINT GetBase() const { return static_cast<UINT>(Send(UDM_GETBASE)); }

private:
    LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessageA(m_hWnd, msg, wp, lp); }
};

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    CProgressCtrl() = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(PROGRESS_CLASS, NULL, dwStyle, rect, pParentWnd, nID);
    }
    // Here the lower end is the low word: 0 to 100 goes as 0x00640000, while the spin button's
    // message would carry 0x00000064. Do not copy the packing from one class to the other.
    void SetRange(short nLower, short nUpper) { Send(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
    void SetRange32(int nLower, int nUpper) { Send(PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper); }
    void GetRange(int& nLower, int& nUpper) const
    {
        // Zeroed first, so both ends read 0 if the control does not fill it in. The structure is
        // needed because the message's own result holds only one end.
        PBRANGE r{};
        Send(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r));
        nLower = r.iLow;
        nUpper = r.iHigh;
    }
    int GetPos() const { return static_cast<int>(Send(PBM_GETPOS)); }
    int SetPos(int nPos) { return static_cast<int>(Send(PBM_SETPOS, static_cast<WPARAM>(nPos))); }
    // nPos is a distance, not a position, and may be negative: the cast keeps its sign bits.
    // Returns the position before the move.
    int OffsetPos(int nPos) { return static_cast<int>(Send(PBM_DELTAPOS, static_cast<WPARAM>(nPos))); }
    int SetStep(int nStep) { return static_cast<int>(Send(PBM_SETSTEP, static_cast<WPARAM>(nStep))); }
    // Moves by the SetStep amount and returns the position before it. Past the upper end the bar
    // starts again from the lower one, so it suits work of unknown length.
    int StepIt() { return static_cast<int>(Send(PBM_STEPIT)); }

private:
    LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessageA(m_hWnd, msg, wp, lp); }
};

// A tab control draws only the tabs. Showing the window that belongs to the chosen tab is left to
// the owner.
class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    CTabCtrl() = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(WC_TABCONTROL, NULL, dwStyle, rect, pParentWnd, nID);
    }
    LONG InsertItem(int nItem, TCITEM* pTabCtrlItem)
    {
        return static_cast<LONG>(Send(TCM_INSERTITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
    }
    LONG InsertItem(int nItem, LPCTSTR lpszItem, int nImage = -1)
    {
        TCITEM item{};
        // The image bit is set only for a real index, so with the default of -1 the control
        // ignores iImage and the tab has no icon.
        item.mask = TCIF_TEXT | (nImage >= 0 ? TCIF_IMAGE : 0);
        // TCITEM also serves for reading text back, so its pointer is not const. An insertion only
        // reads the string, which makes the cast harmless here.
        item.pszText = const_cast<LPSTR>(lpszItem);
        item.iImage = nImage;
        return InsertItem(nItem, &item);
    }
    BOOL DeleteItem(int nItem) { return static_cast<BOOL>(Send(TCM_DELETEITEM, static_cast<WPARAM>(nItem))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(Send(TCM_DELETEALLITEMS)); }
    int GetItemCount() const { return static_cast<int>(Send(TCM_GETITEMCOUNT)); }
    // The caller fills in mask first, and for text also pszText and cchTextMax with a buffer of
    // its own.
    BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const
    {
        return static_cast<BOOL>(Send(TCM_GETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
    }
    BOOL SetItem(int nItem, TCITEM* pTabCtrlItem)
    {
        return static_cast<BOOL>(Send(TCM_SETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
    }
    int GetCurSel() const { return static_cast<int>(Send(TCM_GETCURSEL)); }
    // Returns the previously selected index, or -1. The control sends no TCN_SELCHANGE for a
    // change made this way, so the caller has to switch the page itself.
    int SetCurSel(int nItem) { return static_cast<int>(Send(TCM_SETCURSEL, static_cast<WPARAM>(nItem))); }
    BOOL GetItemRect(int nItem, LPRECT lpRect) const
    {
        return static_cast<BOOL>(Send(TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
    }
    // Converts in place. FALSE turns the control's window rectangle into the area left for the
    // page; TRUE turns a wanted page area into the window rectangle it needs.
    void AdjustRect(BOOL bLarger, LPRECT lpRect) { Send(TCM_ADJUSTRECT, bLarger, reinterpret_cast<LPARAM>(lpRect)); }
    int HitTest(TCHITTESTINFO* pHitTestInfo) const
    {
        return static_cast<int>(Send(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
    }
    CImageList* SetImageList(CImageList* pImageList);
    HIMAGELIST GetImageList() const { return reinterpret_cast<HIMAGELIST>(Send(TCM_GETIMAGELIST)); }
    int GetRowCount() const { return static_cast<int>(Send(TCM_GETROWCOUNT)); }

private:
    LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessageA(m_hWnd, msg, wp, lp); }
    // A plain pointer to the caller's object, not owned: the class declares no destructor that
    // would free it. GetImageList does not read it but asks the control for its handle.
    CImageList* images_ = NULL;
};

class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    CListCtrl() = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(WC_LISTVIEW, NULL, dwStyle, rect, pParentWnd, nID);
    }
    int InsertColumn(int nCol, const LVCOLUMN* pColumn)
    {
        return static_cast<int>(Send(LVM_INSERTCOLUMN, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn)));
    }
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
    BOOL DeleteColumn(int nCol) { return static_cast<BOOL>(Send(LVM_DELETECOLUMN, static_cast<WPARAM>(nCol))); }
    int GetColumnWidth(int nCol) const { return static_cast<int>(Send(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol))); }
    // Only the low word of cx is sent, so LVSCW_AUTOSIZE (-1) travels as 0x0000FFFF.
    BOOL SetColumnWidth(int nCol, int cx)
    {
        return static_cast<BOOL>(Send(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(cx, 0)));
    }
    // The index comes from pItem->iItem, and iSubItem must be 0. Use the returned index for later
    // calls: a sorting list may place the item elsewhere, and -1 means failure.
    int InsertItem(const LVITEM* pItem) { return static_cast<int>(Send(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(pItem))); }
    int InsertItem(int nItem, LPCTSTR lpszItem);
    BOOL SetItem(const LVITEM* pItem) { return static_cast<BOOL>(Send(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(pItem))); }
    BOOL GetItem(LVITEM* pItem) const { return static_cast<BOOL>(Send(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(pItem))); }
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
    // The items after nItem move up by one, so a loop that deletes several should run from the
    // highest index down.
    BOOL DeleteItem(int nItem) { return static_cast<BOOL>(Send(LVM_DELETEITEM, static_cast<WPARAM>(nItem))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(Send(LVM_DELETEALLITEMS)); }
    int GetItemCount() const { return static_cast<int>(Send(LVM_GETITEMCOUNT)); }
    // The search begins after nItem, which is itself left out; -1 therefore starts with item 0.
    // The answer is -1 when nothing further matches.
    int GetNextItem(int nItem, int nFlags) const
    {
        return static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(nFlags, 0)));
    }
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    UINT GetItemState(int nItem, UINT nMask) const
    {
        return static_cast<UINT>(Send(LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(nMask)));
    }
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    UINT GetSelectedCount() const { return static_cast<UINT>(Send(LVM_GETSELECTEDCOUNT)); }
    // The position is the item's index plus one, so item 0 gives 1 and the "none" answer of -1
    // gives NULL, which ends the caller's loop.
    POSITION GetFirstSelectedItemPosition() const
    {
        return reinterpret_cast<POSITION>(static_cast<intptr_t>(1 + GetNextItem(-1, LVNI_SELECTED)));
    }
    // Call only with a non-NULL pos; NULL would return -1 and start the search over. With items 0
    // and 3 selected, pos goes 1, 4, NULL and the answers are 0 and 3. The next item is looked up
    // before this one is returned, so deleting items during the walk leaves pos pointing at the
    // wrong index.
    int GetNextSelectedItem(POSITION& pos) const
    {
        int item = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
        pos = reinterpret_cast<POSITION>(static_cast<intptr_t>(1 + GetNextItem(item, LVNI_SELECTED)));
        return item;
    }
    BOOL EnsureVisible(int nItem, BOOL bPartialOK)
    {
        return static_cast<BOOL>(Send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), bPartialOK));
    }
    int GetTopIndex() const { return static_cast<int>(Send(LVM_GETTOPINDEX)); }
    int GetCountPerPage() const { return static_cast<int>(Send(LVM_GETCOUNTPERPAGE)); }
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
    {
        // The message reads which part is wanted (LVIR_BOUNDS, LVIR_ICON, ...) from left, then
        // overwrites it with the result. This must come before the send.
        lpRect->left = static_cast<LONG>(nCode);
        return static_cast<BOOL>(Send(LVM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
    }
    int HitTest(CPoint pt, UINT* pFlags = NULL) const;
    // The mask of 0 replaces all extended styles at once. To add one, combine it with
    // GetExtendedStyle(); the former styles are returned.
    DWORD SetExtendedStyle(DWORD dwNewStyle)
    {
        return static_cast<DWORD>(Send(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle)));
    }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(Send(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    int GetSelectionMark() const { return static_cast<int>(Send(LVM_GETSELECTIONMARK)); }
    int SetSelectionMark(int iIndex) { return static_cast<int>(Send(LVM_SETSELECTIONMARK, 0, iIndex)); }
    BOOL SetBkColor(COLORREF cr) { return static_cast<BOOL>(Send(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(cr))); }

private:
    LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessageA(m_hWnd, msg, wp, lp); }
};

// A rich edit control. Positions are character indices held in CHARRANGE, and the format
// structures get their size filled in here, while the caller sets dwMask to say which members
// count.
class CRichEditCtrl : public CWnd {
    DECLARE_DYNAMIC(CRichEditCtrl)
public:
    CRichEditCtrl() = default;
    // On Windows this window class exists only after the rich edit library has been loaded, so
    // load it before calling Create.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(RICHEDIT_CLASS, NULL, dwStyle, rect, pParentWnd, nID);
    }
    BOOL SetDefaultCharFormat(CHARFORMAT& cf) { return SetFormat(SCF_DEFAULT, cf); }
    BOOL SetSelectionCharFormat(CHARFORMAT& cf) { return SetFormat(SCF_SELECTION, cf); }
    // SCF_WORD is valid only together with SCF_SELECTION. With an empty selection it formats the
    // word at the caret.
    BOOL SetWordCharFormat(CHARFORMAT& cf) { return SetFormat(SCF_SELECTION | SCF_WORD, cf); }
    DWORD GetDefaultCharFormat(CHARFORMAT& cf) const { return GetFormat(SCF_DEFAULT, cf); }
    DWORD GetSelectionCharFormat(CHARFORMAT& cf) const { return GetFormat(SCF_SELECTION, cf); }
    BOOL SetParaFormat(PARAFORMAT& pf)
    {
        pf.cbSize = sizeof pf;
        return static_cast<BOOL>(Send(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
    }
    DWORD GetParaFormat(PARAFORMAT& pf) const
    {
        pf.cbSize = sizeof pf;
        return static_cast<DWORD>(Send(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
    }
    COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr)
    {
        return static_cast<COLORREF>(Send(EM_SETBKGNDCOLOR, bSysColor, static_cast<LPARAM>(cr)));
    }
    // A new rich edit control reports no events: EN_CHANGE and the like reach the parent only
    // after their ENM_ bits are set here. The old mask is returned, so it can be put back after a
    // silent change.
    DWORD SetEventMask(DWORD dwEventMask) { return static_cast<DWORD>(Send(EM_SETEVENTMASK, 0, static_cast<LPARAM>(dwEventMask))); }
    DWORD GetEventMask() const { return static_cast<DWORD>(Send(EM_GETEVENTMASK)); }
    void LimitText(long nChars = 0) { Send(EM_EXLIMITTEXT, 0, nChars); }
    long GetLimitText() const { return static_cast<long>(Send(EM_GETLIMITTEXT)); }
    void SetSel(long nStartChar, long nEndChar)
    {
        // LONG may be narrower than long, and brace initialisation refuses an implicit narrowing,
        // hence the casts. The range 0 to -1 selects the whole text.
        CHARRANGE cr{static_cast<LONG>(nStartChar), static_cast<LONG>(nEndChar)};
        SetSel(cr);
    }
    void SetSel(CHARRANGE& cr) { Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
    void GetSel(long& nStartChar, long& nEndChar) const
    {
        // The control fills a CHARRANGE of LONGs, so the caller's longs are copied from it instead
        // of being passed by address. cpMax is one past the last selected character; both ends are
        // equal when nothing is selected.
        CHARRANGE cr{};
        GetSel(cr);
        nStartChar = cr.cpMin;
        nEndChar = cr.cpMax;
    }
    void GetSel(CHARRANGE& cr) const { Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
    void SetOptions(WORD wOp, DWORD dwFlags) { Send(EM_SETOPTIONS, wOp, static_cast<LPARAM>(dwFlags)); }
    UINT GetOptions() const { return static_cast<UINT>(Send(EM_GETOPTIONS)); }
    // With an empty selection the text is inserted at the caret. By default the change cannot be
    // undone by the user; pass TRUE to allow it.
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE)
    {
        Send(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
    }
    CString GetSelText() const;
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(Send(EM_SETREADONLY, bReadOnly)); }
    long GetTextLength() const { return static_cast<long>(Send(WM_GETTEXTLENGTH)); }
    void HideSelection(BOOL bHide, BOOL bPerm) { Send(EM_HIDESELECTION, bHide, bPerm); }

private:
    LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessageA(m_hWnd, msg, wp, lp); }
    BOOL SetFormat(WPARAM which, CHARFORMAT& cf)
    {
        // The control tells the versions of the structure apart by cbSize and rejects an unknown
        // size, so it is set here for all three setters.
        cf.cbSize = sizeof cf;
        return static_cast<BOOL>(Send(EM_SETCHARFORMAT, which, reinterpret_cast<LPARAM>(&cf)));
    }
    // For a selection, the bits in the returned mask name the attributes that are the same
    // throughout it; members without their bit should not be relied on.
    DWORD GetFormat(WPARAM which, CHARFORMAT& cf) const
    {
        cf.cbSize = sizeof cf;
        return static_cast<DWORD>(Send(EM_GETCHARFORMAT, which, reinterpret_cast<LPARAM>(&cf)));
    }
};

// The position of a slider and an int, both ways (with the data exchange of the dialogs).
class CDataExchange;
// Set the slider's range before the value is first put into it: a new trackbar runs from 0 to 100,
// so a value of 150 would be held at 100 and read back as that.
void AFXAPI DDX_Slider(CDataExchange* pDX, int nIDC, int& value);
