// Property sheets: the header and page records a program fills (through the class library's
// m_psh and m_psp), their flags, and the ids of the sheet's own buttons.
#pragma once

#include <windows.h>

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_HASHELP 0x00000020

#define IDHELP 9

struct _PSP;
typedef struct _PSP* HPROPSHEETPAGE;

typedef struct _PROPSHEETPAGEA {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;     // the module whose resources hold the template and the icon
    LPCSTR pszTemplate;      // a name or MAKEINTRESOURCE(id)
    HICON hIcon;             // PSP_USEHICON
    LPCSTR pszIcon;          // PSP_USEICONID
    LPCSTR pszTitle;         // PSP_USETITLE: in place of the template's caption
    DLGPROC pfnDlgProc;
    LPARAM lParam;
} PROPSHEETPAGEA, *LPPROPSHEETPAGEA;
typedef PROPSHEETPAGEA PROPSHEETPAGE;
typedef const PROPSHEETPAGEA* LPCPROPSHEETPAGEA;

typedef struct _PROPSHEETHEADERA {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    HICON hIcon;
    LPCSTR pszIcon;
    LPCSTR pszCaption;       // PSH_PROPTITLE: "<caption> Properties"
    UINT nPages;
    UINT nStartPage;
    LPCPROPSHEETPAGEA ppsp;
} PROPSHEETHEADERA, *LPPROPSHEETHEADERA;
typedef PROPSHEETHEADERA PROPSHEETHEADER;
