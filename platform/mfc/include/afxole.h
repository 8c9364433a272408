// Data exchange of the class library: OLE's start, data sources that offer global memory by
// clipboard format (for a drag or the clipboard), the source side of a drag, the data a drop
// brings, and drop targets that windows register.
#pragma once

#include <afxwin.h>
#include <ole2.h>

#include <vector>

typedef DWORD DROPEFFECT;
typedef IDataObject* LPDATAOBJECT;

// OLE for the calling thread (drags and the clipboard); FALSE when it cannot start.
BOOL AFXAPI AfxOleInit();

// A call of OLE failed (m_sc: its code), as the data source's clipboard call reports it.
class COleException : public CException {
    DECLARE_DYNAMIC(COleException)
public:
    explicit COleException(HRESULT sc = E_FAIL) : m_sc(sc) {}
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;
    // The code of an exception: an OLE one's own, E_OUTOFMEMORY for want of memory, else
    // E_UNEXPECTED.
    static HRESULT Process(const CException* pAnyException);
    HRESULT m_sc;
};
[[noreturn]] void AFXAPI AfxThrowOleException(HRESULT sc);

// How a drag goes on: it ends with a drop when the button that began it goes up, and is called
// off by Escape or the other button.
class COleDropSource : public CCmdTarget {
public:
    COleDropSource();
    ~COleDropSource() override = default;

    // S_OK: go on; DRAGDROP_S_DROP: drop here; DRAGDROP_S_CANCEL: end without a drop.
    virtual HRESULT QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState);
    virtual HRESULT GiveFeedback(DROPEFFECT dropEffect);
    // Before the drag: waits, with the mouse captured by pWnd, until the mouse leaves the start
    // rectangle (m_rectStartDrag, screen coordinates) or the drag delay passes with the button
    // still down. FALSE when the button went up first (or Escape came): no drag.
    virtual BOOL OnBeginDrag(CWnd* pWnd);

    CRect m_rectStartDrag;
    BOOL m_bDragStarted;
    DWORD m_dwButtonDrop;    // the button whose release drops (MK_LBUTTON or MK_RBUTTON)
    DWORD m_dwButtonCancel;  // the other one, which calls the drag off

    struct XDropSource : IDropSource {
        COleDropSource* owner = nullptr;
        HRESULT QueryInterface(REFIID, void**) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) override;
        HRESULT GiveFeedback(DWORD dwEffect) override;
    } m_xDropSource;
};

// Data offered by format. The cached memory belongs to the source and goes with it (or with
// Empty). A source made with new counts one reference, its maker's: InternalRelease (or
// ExternalRelease) gives it back and deletes the source with the last one; SetClipboard hands
// the maker's reference to the clipboard, which copies the data and gives it back.
class COleDataSource : public CCmdTarget {
public:
    COleDataSource();
    ~COleDataSource() override;

    // hGlobal (movable global memory) under cfFormat; the same format again replaces it.
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = NULL);
    void Empty();
    // Runs a drag of the data (effects allowed: DROPEFFECT_COPY, _MOVE, _LINK) once the mouse
    // leaves lpRectStartDrag (screen coordinates; null: a few pixels around the mouse) or the
    // drag delay passes; what the target did, DROPEFFECT_NONE when nothing was dropped.
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          LPCRECT lpRectStartDrag = NULL, COleDropSource* pDropSource = NULL);
    // The data becomes the clipboard's (see above for the reference). When the clipboard cannot
    // be had, a COleException is thrown and the reference stays the maker's.
    void SetClipboard();
    LPDATAOBJECT GetDataObject() { return &m_xDataObject; }

    DWORD InternalAddRef() { return ++m_dwRef; }
    DWORD InternalRelease();
    DWORD ExternalAddRef() { return InternalAddRef(); }
    DWORD ExternalRelease() { return InternalRelease(); }

    struct XDataObject : IDataObject {
        COleDataSource* owner = nullptr;
        HRESULT QueryInterface(REFIID, void**) override;
        ULONG AddRef() override;
        ULONG Release() override;
        HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
        HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
        HRESULT QueryGetData(FORMATETC* pformatetc) override;
        HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
        HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
        HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
        HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
        HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
        HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    } m_xDataObject;

private:
    struct Entry {
        CLIPFORMAT format;
        HGLOBAL memory;
    };
    std::vector<Entry> m_entries;
    DWORD m_dwRef;
    const Entry* Find(CLIPFORMAT format) const;
};

// The data a drop brings (or a drag over a target offers), by format.
class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject() { Release(); }
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
    LPDATAOBJECT Detach();
    void Release();
    BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = NULL);
    // A copy of the data in movable global memory that the caller frees; null when none.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = NULL);
    BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = NULL);

    LPDATAOBJECT m_lpDataObject = nullptr;
    BOOL m_bAutoRelease = FALSE;
};

// A window's part in drags of this process: what it answers while data is dragged over it and
// what it does with a drop. The answers go to the window's view (CView::OnDragEnter ...) when it
// is one. Points are in the window's client coordinates.
class COleDropTarget : public CCmdTarget {
public:
    COleDropTarget();
    ~COleDropTarget() override;

    BOOL Register(CWnd* pWnd);
    void Revoke();

    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);

    HWND m_hWnd;

    struct XDropTarget : IDropTarget {
        COleDropTarget* owner = nullptr;
        HRESULT QueryInterface(REFIID, void**) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
        HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
        HRESULT DragLeave() override;
        HRESULT Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    } m_xDropTarget;

private:
    COleDataObject m_dataObject;  // the data of the drag over the window now
    CPoint ClientPoint(POINTL pt) const;
};
