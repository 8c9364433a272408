// Data exchange: data sources offering global memory by format for a drag or the clipboard, the
// wait before a drag begins and the source's part while it runs, drop targets and the views
// they ask, over the layer's drag loop.
#include <afxole.h>

#include <shellapi.h>
#include <win32x/windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A copy of global memory (movable), null when it cannot be made.
HGLOBAL CopyGlobal(HGLOBAL from)
{
    if (!from)
        return nullptr;
    SIZE_T n = ::GlobalSize(from);
    // At least one byte is asked for, since a movable block of size 0 is made as discarded and has
    // no memory to lock.
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, n ? n : 1);
    void* to = copy ? ::GlobalLock(copy) : nullptr;
    const void* src = to ? ::GlobalLock(from) : nullptr;
    if (to && src)
        std::memcpy(to, src, n);
    if (src)
        ::GlobalUnlock(from);
    if (to)
        ::GlobalUnlock(copy);
    // Either lock failing gives up the whole copy, and the new block is freed here because the
    // caller gets no handle to it.
    if (!to || !src) {
        if (copy)
            ::GlobalFree(copy);
        return nullptr;
    }
    return copy;
}

constexpr UINT_PTR kDragDelayTimer = 0xE100;
constexpr UINT kDragDelay = 200;  // milliseconds the button may rest before a drag begins

}  // namespace

IMPLEMENT_DYNAMIC(COleException, CException)

BOOL AFXAPI AfxOleInit()
{
    // SUCCEEDED also accepts S_FALSE, the answer when COM is already initialised on this thread,
    // so a repeated call returns TRUE too.
    return SUCCEEDED(::OleInitialize(nullptr));
}

BOOL COleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0)
        return FALSE;
    // snprintf cuts the text to nMaxError characters with the null included. E_FAIL reads "OLE
    // error 0x80004005".
    snprintf(lpszError, nMaxError, "OLE error 0x%08lX", static_cast<unsigned long>(m_sc));
    return TRUE;
}

// Turns a caught exception into a result code. A null pointer ends in E_UNEXPECTED like an
// exception of another kind, since dynamic_cast of null gives null.
HRESULT COleException::Process(const CException* pAnyException)
{
    if (auto* ole = dynamic_cast<const COleException*>(pAnyException))
        return ole->m_sc;
    if (dynamic_cast<const CMemoryException*>(pAnyException))
        return E_OUTOFMEMORY;
    return E_UNEXPECTED;
}

void AFXAPI AfxThrowOleException(HRESULT sc)
{
    // Thrown as a pointer to a heap object, as MFC does with its exceptions, so the handler that
    // ends it has to call Delete on it.
    throw new COleException(sc);
}

// ---- the source of a drag ----

COleDropSource::COleDropSource() : m_bDragStarted(FALSE), m_dwButtonDrop(MK_LBUTTON), m_dwButtonCancel(MK_RBUTTON)
{
    // The drag loop gets the nested object and not this one; owner is its way back to the methods
    // here.
    m_xDropSource.owner = this;
}

HRESULT COleDropSource::XDropSource::QueryInterface(REFIID, void** ppv)
{
    if (ppv)
        *ppv = this;
    return S_OK;
}

HRESULT COleDropSource::XDropSource::QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState)
{
    return owner->QueryContinueDrag(fEscapePressed, grfKeyState);
}

HRESULT COleDropSource::XDropSource::GiveFeedback(DWORD dwEffect)
{
    return owner->GiveFeedback(dwEffect);
}

// Cancelling is tested first, so Esc or the other button wins even when the drop button has gone
// up in the same step. For a drag with the left button, MK_LBUTTON | MK_RBUTTON cancels,
// MK_LBUTTON alone goes on and 0 drops.
HRESULT COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState)
{
    if (bEscapePressed || (dwKeyState & m_dwButtonCancel))
        return DRAGDROP_S_CANCEL;
    if (!(dwKeyState & m_dwButtonDrop))
        return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT COleDropSource::GiveFeedback(DROPEFFECT)
{
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

// Waits until a press turns into a drag or comes to nothing. The drag begins when the mouse leaves
// m_rectStartDrag or when the delay passes with the button down; button up, Esc, WM_CANCELMODE or
// the end of the window stop the wait without one. The rectangle must be set beforehand, as
// DoDragDrop does, and in screen coordinates, because it is compared with MSG.pt.
BOOL COleDropSource::OnBeginDrag(CWnd* pWnd)
{
    m_bDragStarted = FALSE;
    if (!pWnd || !pWnd->m_hWnd)
        return FALSE;
    // The button held now drops; the other calls the drag off.
    if (::GetKeyState(VK_RBUTTON) < 0 && ::GetKeyState(VK_LBUTTON) >= 0) {
        m_dwButtonDrop = MK_RBUTTON;
        m_dwButtonCancel = MK_LBUTTON;
    } else {
        m_dwButtonDrop = MK_LBUTTON;
        m_dwButtonCancel = MK_RBUTTON;
    }
    const UINT up = m_dwButtonDrop == MK_LBUTTON ? WM_LBUTTONUP : WM_RBUTTONUP;
    // Kept apart from pWnd, since handlers that run during the wait may destroy the window, and
    // the handle can still be asked about with IsWindow.
    HWND window = pWnd->m_hWnd;
    ::SetCapture(window);
    ::SetTimer(window, kDragDelayTimer, kDragDelay, nullptr);
    bool ended = false;
    win32::detail::RunModalLoop(nullptr, [&] { return ended || !::IsWindow(window); }, [&](MSG& m) {
        if (m.message == WM_MOUSEMOVE) {
            if (!(m.wParam & m_dwButtonDrop))
                ended = true;  // the button went up unseen
            else if (!m_rectStartDrag.PtInRect(m.pt))
                m_bDragStarted = ended = true;
            return true;
        }
        if (m.message == up || (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) || m.message == WM_CANCELMODE) {
            ended = true;
            return true;
        }
        if (m.message == WM_TIMER && m.hwnd == window && m.wParam == kDragDelayTimer) {
            // The delay passed with the button still down.
            if (::GetKeyState(m_dwButtonDrop == MK_LBUTTON ? VK_LBUTTON : VK_RBUTTON) < 0)
                m_bDragStarted = TRUE;
            ended = true;
            return true;
        }
        // Other mouse and key messages get the same answer as the ones dealt with above, while the
        // rest, such as WM_PAINT, get false.
        return (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
               (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST);
    });
    if (::IsWindow(window))
        ::KillTimer(window, kDragDelayTimer);
    // A press that came to nothing gives the capture back, unless another window has taken it
    // meanwhile. After a drag has started the capture stays, and DoDragDrop lets it go once the
    // drag is over.
    if (!m_bDragStarted && ::GetCapture() == window)
        ::ReleaseCapture();
    return m_bDragStarted;
}

// ---- data sources ----

COleDataSource::COleDataSource() : m_dwRef(1)
{
    m_xDataObject.owner = this;
}

COleDataSource::~COleDataSource()
{
    Empty();
}

// Deletes the object when the count reaches 0, so the source must have been made with new and must
// not be touched after a return of 0. The count starts at 1, which is the maker's reference.
DWORD COleDataSource::InternalRelease()
{
    DWORD left = m_dwRef ? --m_dwRef : 0;
    if (left == 0)
        delete this;
    return left;
}

const COleDataSource::Entry* COleDataSource::Find(CLIPFORMAT format) const
{
    for (const Entry& e : m_entries)
        if (e.format == format)
            return &e;
    return nullptr;
}

// Takes over hGlobal: it is freed when another handle replaces it under the same format or when
// Empty runs, so the caller must not free it. Caching the same handle again leaves it alone. When
// the description asks for something other than global memory the method returns early and the
// memory is still the caller's.
void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc)
{
    if (lpFormatEtc && lpFormatEtc->tymed && !(lpFormatEtc->tymed & TYMED_HGLOBAL))
        return;  // only global memory is offered
    for (Entry& e : m_entries)
        if (e.format == cfFormat) {
            if (e.memory && e.memory != hGlobal)
                ::GlobalFree(e.memory);
            e.memory = hGlobal;
            return;
        }
    m_entries.push_back(Entry{cfFormat, hGlobal});
}

void COleDataSource::Empty()
{
    for (Entry& e : m_entries)
        if (e.memory)
            ::GlobalFree(e.memory);
    m_entries.clear();
}

HRESULT COleDataSource::XDataObject::QueryInterface(REFIID, void** ppv)
{
    if (ppv)
        *ppv = this;
    AddRef();
    return S_OK;
}

ULONG COleDataSource::XDataObject::AddRef()
{
    return owner->InternalAddRef();
}

ULONG COleDataSource::XDataObject::Release()
{
    return owner->InternalRelease();
}

HRESULT COleDataSource::XDataObject::GetData(FORMATETC* fe, STGMEDIUM* medium)
{
    if (!fe || !medium)
        return E_INVALIDARG;
    const Entry* e = owner->Find(fe->cfFormat);
    if (!e || !(fe->tymed & TYMED_HGLOBAL))
        return DV_E_FORMATETC;
    // The taker owns what it gets: a copy, so that the source keeps its own.
    HGLOBAL copy = CopyGlobal(e->memory);
    if (!copy)
        return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = copy;
    // With no pUnkForRelease, ReleaseStgMedium frees the memory itself, and the taker has nothing
    // to give back to the source.
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

HRESULT COleDataSource::XDataObject::QueryGetData(FORMATETC* fe)
{
    if (!fe)
        return E_INVALIDARG;
    // Looks at the format and medium without copying, so S_OK here can still be followed by
    // E_OUTOFMEMORY from GetData.
    return owner->Find(fe->cfFormat) && (fe->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT lpRectStartDrag, COleDropSource* pDropSource)
{
    // Serves when the caller brings no source. The stack is enough, because the drag is over
    // before this method returns.
    COleDropSource ownSource;
    COleDropSource* source = pDropSource ? pDropSource : &ownSource;
    POINT at{};
    ::GetCursorPos(&at);
    if (lpRectStartDrag) {
        source->m_rectStartDrag = *lpRectStartDrag;
    } else {
        int cx = ::GetSystemMetrics(SM_CXDRAG), cy = ::GetSystemMetrics(SM_CYDRAG);
        // PtInRect leaves out the right and bottom edges, hence the + 1. With the mouse at x 100
        // and cx 4 the rectangle runs from 96 to 105, so 96 to 104 count as not yet dragging, the
        // same distance on both sides.
        source->m_rectStartDrag.SetRect(at.x - cx, at.y - cy, at.x + cx + 1, at.y + cy + 1);
    }
    // The window that waits for the drag to begin: the one with the capture, else the one under
    // the mouse.
    HWND window = ::GetCapture();
    if (!window)
        window = win32::detail::WindowFromScreenPoint(at);
    if (!window)
        if (CWnd* main = AfxGetMainWnd())
            window = main->GetSafeHwnd();
    // Null when no window was found; OnBeginDrag then answers FALSE and the drag does not run.
    CWnd* waiting = window ? CWnd::FromHandle(window) : nullptr;
    if (!source->OnBeginDrag(waiting))
        return DROPEFFECT_NONE;
    // The drag holds a reference of its own while it runs.
    InternalAddRef();
    DWORD effect = DROPEFFECT_NONE;
    HRESULT hr = ::DoDragDrop(&m_xDataObject, &source->m_xDropSource, dwEffects, &effect);
    if (window && ::GetCapture() == window)
        ::ReleaseCapture();
    --m_dwRef;  // not through InternalRelease: the maker's reference keeps the source
    // An effect counts when the loop ended in a drop; after a cancel or an error whatever was left
    // in effect is ignored.
    return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

// On success the caller's reference is given up, so the source must not be used or released by the
// caller afterwards. On failure the exception leaves before InternalRelease, and the caller still
// owns the source.
void COleDataSource::SetClipboard()
{
    HRESULT hr = ::OleSetClipboard(&m_xDataObject);
    if (FAILED(hr))
        AfxThrowOleException(hr);
    // The clipboard took what it wanted; the maker's reference was handed to it.
    InternalRelease();
}

// ---- the data of a drop ----

void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease)
{
    // The old object goes first, while m_bAutoRelease still tells whether its reference is held
    // here.
    Release();
    m_lpDataObject = lpDataObject;
    m_bAutoRelease = bAutoRelease;
}

// Gives the pointer out without releasing it; a reference that was held passes to the caller.
LPDATAOBJECT COleDataObject::Detach()
{
    LPDATAOBJECT d = m_lpDataObject;
    m_lpDataObject = nullptr;
    m_bAutoRelease = FALSE;
    return d;
}

void COleDataObject::Release()
{
    if (m_lpDataObject && m_bAutoRelease)
        m_lpDataObject->Release();
    m_lpDataObject = nullptr;
    m_bAutoRelease = FALSE;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    if (!m_lpDataObject)
        return FALSE;
    // Without a description the request is for the whole content in global memory. When one is
    // given, its own format is replaced by cfFormat.
    FORMATETC fe = lpFormatEtc ? *lpFormatEtc : FORMATETC{cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    fe.cfFormat = cfFormat;
    return m_lpDataObject->QueryGetData(&fe) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc)
{
    if (!m_lpDataObject || !lpStgMedium)
        return FALSE;
    FORMATETC fe = lpFormatEtc ? *lpFormatEtc : FORMATETC{cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    fe.cfFormat = cfFormat;
    return m_lpDataObject->GetData(&fe, lpStgMedium) == S_OK;
}

// Returns memory that the caller has to free, or null. The two kinds of medium are evened out
// here: memory without a release object is handed on as it is, and memory with one is copied.
HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    STGMEDIUM sm{};
    if (!GetData(cfFormat, &sm, lpFormatEtc))
        return nullptr;
    if (sm.tymed != TYMED_HGLOBAL || !sm.hGlobal) {
        ::ReleaseStgMedium(&sm);
        return nullptr;
    }
    if (!sm.pUnkForRelease)
        return sm.hGlobal;  // already the taker's own
    // This memory belongs to the release object and may go with ReleaseStgMedium, so the copy has
    // to come before that call.
    HGLOBAL copy = CopyGlobal(sm.hGlobal);
    ::ReleaseStgMedium(&sm);
    return copy;
}

// ---- drop targets ----

COleDropTarget::COleDropTarget() : m_hWnd(nullptr)
{
    m_xDropTarget.owner = this;
}

COleDropTarget::~COleDropTarget()
{
    // The drag loop was given the address of m_xDropTarget, so the registration must end before
    // the object does.
    Revoke();
}

BOOL COleDropTarget::Register(CWnd* pWnd)
{
    // A target serves one window at a time; Revoke has to come before it can be registered for
    // another.
    if (!pWnd || !pWnd->m_hWnd || m_hWnd)
        return FALSE;
    if (::RegisterDragDrop(pWnd->m_hWnd, &m_xDropTarget) != S_OK)
        return FALSE;
    // Set after the registration has succeeded, so that a handle here means there is something for
    // Revoke to undo.
    m_hWnd = pWnd->m_hWnd;
    return TRUE;
}

void COleDropTarget::Revoke()
{
    if (!m_hWnd)
        return;
    ::RevokeDragDrop(m_hWnd);
    m_hWnd = nullptr;
    m_dataObject.Release();
}

// The drag loop gives points in screen coordinates, while the handlers take them in the client
// area of the registered window.
CPoint COleDropTarget::ClientPoint(POINTL pt) const
{
    POINT p{pt.x, pt.y};
    ::ScreenToClient(m_hWnd, &p);
    return CPoint(p);
}

// A window that is not a CView refuses, and so does a null pWnd, since the cast gives null for
// both. The handlers below work the same way.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    auto* view = dynamic_cast<CView*>(pWnd);
    return view ? view->OnDragEnter(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    auto* view = dynamic_cast<CView*>(pWnd);
    return view ? view->OnDragOver(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd* pWnd)
{
    if (auto* view = dynamic_cast<CView*>(pWnd))
        view->OnDragLeave();
}

BOOL COleDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    auto* view = dynamic_cast<CView*>(pWnd);
    return view && view->OnDrop(pDataObject, dropEffect, point);
}

HRESULT COleDropTarget::XDropTarget::QueryInterface(REFIID, void** ppv)
{
    if (ppv)
        *ppv = this;
    return S_OK;
}

HRESULT COleDropTarget::XDropTarget::DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect)
{
    COleDropTarget* t = owner;
    // On entry *pdwEffect holds what the source permits, on return the answer, so it is read
    // before it is overwritten. The mask removes what is not permitted: a handler that answers
    // DROPEFFECT_MOVE (2) when the source allows DROPEFFECT_COPY (1) ends with 0, no effect.
    DWORD allowed = pdwEffect ? *pdwEffect : DROPEFFECT_NONE;
    // Borrowed, not owned: with FALSE, Release forgets the pointer without dropping a reference.
    // It stays attached because the DragOver calls that follow bring no data object of their own.
    t->m_dataObject.Attach(pDataObj, FALSE);
    CWnd* wnd = CWnd::FromHandle(t->m_hWnd);
    DROPEFFECT e = t->OnDragEnter(wnd, &t->m_dataObject, grfKeyState, t->ClientPoint(pt));
    if (pdwEffect)
        *pdwEffect = e & allowed;
    return S_OK;
}

HRESULT COleDropTarget::XDropTarget::DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect)
{
    COleDropTarget* t = owner;
    DWORD allowed = pdwEffect ? *pdwEffect : DROPEFFECT_NONE;
    // With no data object attached there is nothing to ask the window about, so the answer is no
    // effect.
    if (!t->m_dataObject.m_lpDataObject) {
        if (pdwEffect)
            *pdwEffect = DROPEFFECT_NONE;
        return S_OK;
    }
    CWnd* wnd = CWnd::FromHandle(t->m_hWnd);
    DROPEFFECT e = t->OnDragOver(wnd, &t->m_dataObject, grfKeyState, t->ClientPoint(pt));
    if (pdwEffect)
        *pdwEffect = e & allowed;
    return S_OK;
}

HRESULT COleDropTarget::XDropTarget::DragLeave()
{
    COleDropTarget* t = owner;
    if (t->m_dataObject.m_lpDataObject)
        t->OnDragLeave(CWnd::FromHandle(t->m_hWnd));
    t->m_dataObject.Release();
    return S_OK;
}

HRESULT COleDropTarget::XDropTarget::Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect)
{
    COleDropTarget* t = owner;
    CWnd* wnd = CWnd::FromHandle(t->m_hWnd);
    CPoint at = t->ClientPoint(pt);
    t->m_dataObject.Attach(pDataObj, FALSE);
    DWORD allowed = pdwEffect ? *pdwEffect : DROPEFFECT_NONE;
    // The last answer over the window decides; a target that refuses here takes nothing.
    DROPEFFECT e = t->OnDragOver(wnd, &t->m_dataObject, grfKeyState, at) & allowed;
    // OnDrop runs when an effect is left after masking. If it returns FALSE the source is told
    // DROPEFFECT_NONE, so that it does not take the data for moved.
    BOOL done = e != DROPEFFECT_NONE && t->OnDrop(wnd, &t->m_dataObject, e, at);
    t->m_dataObject.Release();
    if (pdwEffect)
        *pdwEffect = done ? e : DROPEFFECT_NONE;
    return S_OK;
}

// ---- the view's defaults ----

namespace {

// The window that takes files dropped at a point of the view: the view or its nearest ancestor
// that accepts files.
HWND FileTakerOf(CView* view, CPoint point)
{
    POINT p = point;
    ::ClientToScreen(view->m_hWnd, &p);
    HWND taker = win32::detail::DropTargetAt(p);
    // Only a taker that holds the view: not a window that merely lies under the same point.
    return taker && (taker == view->m_hWnd || ::IsChild(taker, view->m_hWnd)) ? taker : nullptr;
}

}  // namespace

DWORD CView::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    return OnDragOver(pDataObject, dwKeyState, point);
}

DWORD CView::OnDragOver(COleDataObject* pDataObject, DWORD, CPoint point)
{
    // Files are welcome where a window that accepts them holds the point. The answer is a copy
    // whatever keys are down.
    if (!pDataObject || !pDataObject->IsDataAvailable(CF_HDROP) || !FileTakerOf(this, point))
        return DROPEFFECT_NONE;
    return DROPEFFECT_COPY;
}

void CView::OnDragLeave() {}

BOOL CView::OnDrop(COleDataObject* pDataObject, DWORD, CPoint point)
{
    HWND taker = pDataObject ? FileTakerOf(this, point) : nullptr;
    // This memory is the view's own from here on, so each way out below either frees it or passes
    // it on.
    HGLOBAL files = taker ? pDataObject->GetGlobalData(CF_HDROP) : nullptr;
    if (!files)
        return FALSE;
    // The header is written to below, so the block must be large enough to hold one.
    if (::GlobalSize(files) < sizeof(DROPFILES)) {
        ::GlobalFree(files);
        return FALSE;
    }
    // The files reach the window that takes them as its own drop, at the point in its client area.
    if (auto* head = static_cast<DROPFILES*>(::GlobalLock(files))) {
        // The point moves from the view's client area to the taker's. If the view's client area
        // starts at 10,20 inside the taker's, a drop at 5,5 is stored as 15,25.
        POINT p = point;
        ::MapWindowPoints(m_hWnd, taker, &p, 1);
        head->pt = p;
        head->fNC = FALSE;
        ::GlobalUnlock(files);
    }
    // Once posted, the memory belongs to the receiver, which frees it with DragFinish. When
    // posting fails it is still owned here.
    if (!::PostMessageA(taker, WM_DROPFILES, reinterpret_cast<WPARAM>(files), 0)) {
        ::GlobalFree(files);
        return FALSE;
    }
    return TRUE;
}
