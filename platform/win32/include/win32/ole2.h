// Drag and drop between windows: the data object a drag carries, the source that decides how it
// goes on, the targets that windows register, and DoDragDrop, which runs the drag in the
// layer's modal loop. Interfaces as C++ abstract classes with the documented method order.
#pragma once

#include <win32/types.h>
#include <win32/winerror.h>

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID, IID, CLSID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

#define STDMETHODCALLTYPE
#define STDMETHOD(name) virtual HRESULT STDMETHODCALLTYPE name
#define STDMETHOD_(type, name) virtual type STDMETHODCALLTYPE name
#define PURE = 0

typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL;

typedef WORD CLIPFORMAT;

#define DVASPECT_CONTENT 1
#define TYMED_HGLOBAL 1
#define TYMED_NULL 0

typedef struct tagFORMATETC {
    CLIPFORMAT cfFormat;
    void* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
} FORMATETC, *LPFORMATETC;

struct IUnknown;
typedef struct tagSTGMEDIUM {
    DWORD tymed;
    union {
        HGLOBAL hGlobal;
        void* pstg;
    };
    IUnknown* pUnkForRelease;
} STGMEDIUM, *LPSTGMEDIUM;

struct IUnknown {
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) PURE;
    STDMETHOD_(ULONG, AddRef)() PURE;
    STDMETHOD_(ULONG, Release)() PURE;
};

struct IEnumFORMATETC;
struct IAdviseSink;
struct IEnumSTATDATA;

struct IDataObject : IUnknown {
    STDMETHOD(GetData)(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) PURE;
    STDMETHOD(GetDataHere)(FORMATETC* pformatetc, STGMEDIUM* pmedium) PURE;
    STDMETHOD(QueryGetData)(FORMATETC* pformatetc) PURE;
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) PURE;
    STDMETHOD(SetData)(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) PURE;
    STDMETHOD(EnumFormatEtc)(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) PURE;
    STDMETHOD(DAdvise)(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) PURE;
    STDMETHOD(DUnadvise)(DWORD dwConnection) PURE;
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA** ppenumAdvise) PURE;
};

struct IDropSource : IUnknown {
    // S_OK: go on; DRAGDROP_S_DROP: drop now; DRAGDROP_S_CANCEL: end without a drop.
    STDMETHOD(QueryContinueDrag)(BOOL fEscapePressed, DWORD grfKeyState) PURE;
    STDMETHOD(GiveFeedback)(DWORD dwEffect) PURE;
};

struct IDropTarget : IUnknown {
    STDMETHOD(DragEnter)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) PURE;
    STDMETHOD(DragOver)(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) PURE;
    STDMETHOD(DragLeave)() PURE;
    STDMETHOD(Drop)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) PURE;
};

#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4

#define DRAGDROP_S_DROP ((HRESULT)0x00040100L)
#define DRAGDROP_S_CANCEL ((HRESULT)0x00040101L)
#define DRAGDROP_S_USEDEFAULTCURSORS ((HRESULT)0x00040102L)
#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100L)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101L)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102L)
#define DV_E_FORMATETC ((HRESULT)0x80040064L)

WIN32_API HRESULT WINAPI OleInitialize(void* pvReserved);
WIN32_API void WINAPI OleUninitialize(void);
// The window takes drops of drags of this process through pDropTarget (held until revoked).
WIN32_API HRESULT WINAPI RegisterDragDrop(HWND hwnd, IDropTarget* pDropTarget);
WIN32_API HRESULT WINAPI RevokeDragDrop(HWND hwnd);
// Runs the drag until the source drops or cancels it: the mouse moves over windows (each asked
// WM_NCHITTEST), their registered targets hear of it, and a drop of CF_HDROP data on a window
// that accepts files (DragAcceptFiles) reaches it as WM_DROPFILES.
WIN32_API HRESULT WINAPI DoDragDrop(IDataObject* pDataObj, IDropSource* pDropSource, DWORD dwOKEffects,
                                    DWORD* pdwEffect);
WIN32_API void WINAPI ReleaseStgMedium(STGMEDIUM* pmedium);
// Puts what the data object offers in the clipboard's formats (CF_TEXT, CF_DIB, CF_HDROP) on
// the clipboard, as global memory of the clipboard's own.
WIN32_API HRESULT WINAPI OleSetClipboard(IDataObject* pDataObj);
