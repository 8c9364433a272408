// The standard controls: the messages, notifications and structures of the
// button, static, edit, list box, combo box and scroll bar classes, and the
// scroll bar functions.
//
// Included by winuser.h. Every value is defined only where no other header of
// the layer defined it before, so the same standard value may also come from
// elsewhere.
#pragma once

#include <win32/types.h>

// ---- WM_GETDLGCODE answers ----
#ifndef DLGC_WANTARROWS
#  define DLGC_WANTARROWS 0x0001
#endif
#ifndef DLGC_WANTTAB
#  define DLGC_WANTTAB 0x0002
#endif
#ifndef DLGC_WANTALLKEYS
#  define DLGC_WANTALLKEYS 0x0004
#endif
#ifndef DLGC_WANTMESSAGE
#  define DLGC_WANTMESSAGE 0x0004
#endif
#ifndef DLGC_HASSETSEL
#  define DLGC_HASSETSEL 0x0008
#endif
#ifndef DLGC_DEFPUSHBUTTON
#  define DLGC_DEFPUSHBUTTON 0x0010
#endif
#ifndef DLGC_UNDEFPUSHBUTTON
#  define DLGC_UNDEFPUSHBUTTON 0x0020
#endif
#ifndef DLGC_RADIOBUTTON
#  define DLGC_RADIOBUTTON 0x0040
#endif
#ifndef DLGC_WANTCHARS
#  define DLGC_WANTCHARS 0x0080
#endif
#ifndef DLGC_STATIC
#  define DLGC_STATIC 0x0100
#endif
#ifndef DLGC_BUTTON
#  define DLGC_BUTTON 0x2000
#endif

// ---- images ----
#ifndef IMAGE_BITMAP
#  define IMAGE_BITMAP 0
#endif
#ifndef IMAGE_ICON
#  define IMAGE_ICON 1
#endif

// ---- owner drawing ----
#ifndef ODT_MENU
#  define ODT_MENU 1
#endif
#ifndef ODT_LISTBOX
#  define ODT_LISTBOX 2
#endif
#ifndef ODT_COMBOBOX
#  define ODT_COMBOBOX 3
#endif
#ifndef ODT_BUTTON
#  define ODT_BUTTON 4
#endif
#ifndef ODT_STATIC
#  define ODT_STATIC 5
#endif
#ifndef ODA_DRAWENTIRE
#  define ODA_DRAWENTIRE 0x0001
#endif
#ifndef ODA_SELECT
#  define ODA_SELECT 0x0002
#endif
#ifndef ODA_FOCUS
#  define ODA_FOCUS 0x0004
#endif
#ifndef ODS_SELECTED
#  define ODS_SELECTED 0x0001
#endif
#ifndef ODS_GRAYED
#  define ODS_GRAYED 0x0002
#endif
#ifndef ODS_DISABLED
#  define ODS_DISABLED 0x0004
#endif
#ifndef ODS_CHECKED
#  define ODS_CHECKED 0x0008
#endif
#ifndef ODS_FOCUS
#  define ODS_FOCUS 0x0010
#endif
#ifndef ODS_DEFAULT
#  define ODS_DEFAULT 0x0020
#endif

#ifndef WIN32_HAVE_DRAWITEMSTRUCT
#  define WIN32_HAVE_DRAWITEMSTRUCT 1
typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT, *PDRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;
#endif

// ---- buttons ----
#ifndef BM_GETCHECK
#  define BM_GETCHECK 0x00F0
#endif
#ifndef BM_SETCHECK
#  define BM_SETCHECK 0x00F1
#endif
#ifndef BM_GETSTATE
#  define BM_GETSTATE 0x00F2
#endif
#ifndef BM_SETSTATE
#  define BM_SETSTATE 0x00F3
#endif
#ifndef BM_SETSTYLE
#  define BM_SETSTYLE 0x00F4
#endif
#ifndef BM_CLICK
#  define BM_CLICK 0x00F5
#endif
#ifndef BM_GETIMAGE
#  define BM_GETIMAGE 0x00F6
#endif
#ifndef BM_SETIMAGE
#  define BM_SETIMAGE 0x00F7
#endif
#ifndef BST_UNCHECKED
#  define BST_UNCHECKED 0x0000
#endif
#ifndef BST_CHECKED
#  define BST_CHECKED 0x0001
#endif
#ifndef BST_INDETERMINATE
#  define BST_INDETERMINATE 0x0002
#endif
#ifndef BST_PUSHED
#  define BST_PUSHED 0x0004
#endif
#ifndef BST_FOCUS
#  define BST_FOCUS 0x0008
#endif
#ifndef BN_CLICKED
#  define BN_CLICKED 0
#endif
#ifndef BN_PAINT
#  define BN_PAINT 1
#endif
#ifndef BN_HILITE
#  define BN_HILITE 2
#endif
#ifndef BN_UNHILITE
#  define BN_UNHILITE 3
#endif
#ifndef BN_DISABLE
#  define BN_DISABLE 4
#endif
#ifndef BN_DOUBLECLICKED
#  define BN_DOUBLECLICKED 5
#endif
#ifndef BN_SETFOCUS
#  define BN_SETFOCUS 6
#endif
#ifndef BN_KILLFOCUS
#  define BN_KILLFOCUS 7
#endif

// ---- statics ----
#ifndef SS_ENDELLIPSIS
#  define SS_ENDELLIPSIS 0x00004000L
#endif
#ifndef STM_SETICON
#  define STM_SETICON 0x0170
#endif
#ifndef STM_GETICON
#  define STM_GETICON 0x0171
#endif
#ifndef STM_SETIMAGE
#  define STM_SETIMAGE 0x0172
#endif
#ifndef STM_GETIMAGE
#  define STM_GETIMAGE 0x0173
#endif
#ifndef STN_CLICKED
#  define STN_CLICKED 0
#endif
#ifndef STN_DBLCLK
#  define STN_DBLCLK 1
#endif
#ifndef STN_ENABLE
#  define STN_ENABLE 2
#endif
#ifndef STN_DISABLE
#  define STN_DISABLE 3
#endif

// ---- edits ----
#ifndef EM_GETSEL
#  define EM_GETSEL 0x00B0
#endif
#ifndef EM_SETSEL
#  define EM_SETSEL 0x00B1
#endif
#ifndef EM_SCROLLCARET
#  define EM_SCROLLCARET 0x00B7
#endif
#ifndef EM_GETMODIFY
#  define EM_GETMODIFY 0x00B8
#endif
#ifndef EM_SETMODIFY
#  define EM_SETMODIFY 0x00B9
#endif
#ifndef EM_GETLINECOUNT
#  define EM_GETLINECOUNT 0x00BA
#endif
#ifndef EM_LINEINDEX
#  define EM_LINEINDEX 0x00BB
#endif
#ifndef EM_LINELENGTH
#  define EM_LINELENGTH 0x00C1
#endif
#ifndef EM_REPLACESEL
#  define EM_REPLACESEL 0x00C2
#endif
#ifndef EM_GETLINE
#  define EM_GETLINE 0x00C4
#endif
#ifndef EM_LIMITTEXT
#  define EM_LIMITTEXT 0x00C5
#endif
#ifndef EM_SETLIMITTEXT
#  define EM_SETLIMITTEXT EM_LIMITTEXT
#endif
#ifndef EM_CANUNDO
#  define EM_CANUNDO 0x00C6
#endif
#ifndef EM_LINEFROMCHAR
#  define EM_LINEFROMCHAR 0x00C9
#endif
#ifndef EM_SETREADONLY
#  define EM_SETREADONLY 0x00CF
#endif
#ifndef EM_GETLIMITTEXT
#  define EM_GETLIMITTEXT 0x00D5
#endif
#ifndef EN_SETFOCUS
#  define EN_SETFOCUS 0x0100
#endif
#ifndef EN_KILLFOCUS
#  define EN_KILLFOCUS 0x0200
#endif
#ifndef EN_CHANGE
#  define EN_CHANGE 0x0300
#endif
#ifndef EN_UPDATE
#  define EN_UPDATE 0x0400
#endif
#ifndef EN_ERRSPACE
#  define EN_ERRSPACE 0x0500
#endif
#ifndef EN_MAXTEXT
#  define EN_MAXTEXT 0x0501
#endif
#ifndef EN_HSCROLL
#  define EN_HSCROLL 0x0601
#endif
#ifndef EN_VSCROLL
#  define EN_VSCROLL 0x0602
#endif

// ---- list boxes ----
#ifndef LB_OKAY
#  define LB_OKAY 0
#endif
#ifndef LB_ERR
#  define LB_ERR (-1)
#endif
#ifndef LB_ERRSPACE
#  define LB_ERRSPACE (-2)
#endif
#ifndef LB_ADDSTRING
#  define LB_ADDSTRING 0x0180
#endif
#ifndef LB_INSERTSTRING
#  define LB_INSERTSTRING 0x0181
#endif
#ifndef LB_DELETESTRING
#  define LB_DELETESTRING 0x0182
#endif
#ifndef LB_RESETCONTENT
#  define LB_RESETCONTENT 0x0184
#endif
#ifndef LB_SETSEL
#  define LB_SETSEL 0x0185
#endif
#ifndef LB_SETCURSEL
#  define LB_SETCURSEL 0x0186
#endif
#ifndef LB_GETSEL
#  define LB_GETSEL 0x0187
#endif
#ifndef LB_GETCURSEL
#  define LB_GETCURSEL 0x0188
#endif
#ifndef LB_GETTEXT
#  define LB_GETTEXT 0x0189
#endif
#ifndef LB_GETTEXTLEN
#  define LB_GETTEXTLEN 0x018A
#endif
#ifndef LB_GETCOUNT
#  define LB_GETCOUNT 0x018B
#endif
#ifndef LB_SELECTSTRING
#  define LB_SELECTSTRING 0x018C
#endif
#ifndef LB_GETTOPINDEX
#  define LB_GETTOPINDEX 0x018E
#endif
#ifndef LB_FINDSTRING
#  define LB_FINDSTRING 0x018F
#endif
#ifndef LB_GETSELCOUNT
#  define LB_GETSELCOUNT 0x0190
#endif
#ifndef LB_GETSELITEMS
#  define LB_GETSELITEMS 0x0191
#endif
#ifndef LB_GETITEMRECT
#  define LB_GETITEMRECT 0x0198
#endif
#ifndef LB_GETITEMDATA
#  define LB_GETITEMDATA 0x0199
#endif
#ifndef LB_SETITEMDATA
#  define LB_SETITEMDATA 0x019A
#endif
#ifndef LB_SETTOPINDEX
#  define LB_SETTOPINDEX 0x0197
#endif
#ifndef LB_SETCARETINDEX
#  define LB_SETCARETINDEX 0x019E
#endif
#ifndef LB_GETCARETINDEX
#  define LB_GETCARETINDEX 0x019F
#endif
#ifndef LB_SETITEMHEIGHT
#  define LB_SETITEMHEIGHT 0x01A0
#endif
#ifndef LB_GETITEMHEIGHT
#  define LB_GETITEMHEIGHT 0x01A1
#endif
#ifndef LB_FINDSTRINGEXACT
#  define LB_FINDSTRINGEXACT 0x01A2
#endif
#ifndef LB_ITEMFROMPOINT
#  define LB_ITEMFROMPOINT 0x01A9
#endif
#ifndef LBN_ERRSPACE
#  define LBN_ERRSPACE (-2)
#endif
#ifndef LBN_SELCHANGE
#  define LBN_SELCHANGE 1
#endif
#ifndef LBN_DBLCLK
#  define LBN_DBLCLK 2
#endif
#ifndef LBN_SELCANCEL
#  define LBN_SELCANCEL 3
#endif
#ifndef LBN_SETFOCUS
#  define LBN_SETFOCUS 4
#endif
#ifndef LBN_KILLFOCUS
#  define LBN_KILLFOCUS 5
#endif

// ---- combo boxes ----
#ifndef CB_OKAY
#  define CB_OKAY 0
#endif
#ifndef CB_ERR
#  define CB_ERR (-1)
#endif
#ifndef CB_ERRSPACE
#  define CB_ERRSPACE (-2)
#endif
#ifndef CB_GETEDITSEL
#  define CB_GETEDITSEL 0x0140
#endif
#ifndef CB_LIMITTEXT
#  define CB_LIMITTEXT 0x0141
#endif
#ifndef CB_SETEDITSEL
#  define CB_SETEDITSEL 0x0142
#endif
#ifndef CB_ADDSTRING
#  define CB_ADDSTRING 0x0143
#endif
#ifndef CB_DELETESTRING
#  define CB_DELETESTRING 0x0144
#endif
#ifndef CB_GETCOUNT
#  define CB_GETCOUNT 0x0146
#endif
#ifndef CB_GETCURSEL
#  define CB_GETCURSEL 0x0147
#endif
#ifndef CB_GETLBTEXT
#  define CB_GETLBTEXT 0x0148
#endif
#ifndef CB_GETLBTEXTLEN
#  define CB_GETLBTEXTLEN 0x0149
#endif
#ifndef CB_INSERTSTRING
#  define CB_INSERTSTRING 0x014A
#endif
#ifndef CB_RESETCONTENT
#  define CB_RESETCONTENT 0x014B
#endif
#ifndef CB_FINDSTRING
#  define CB_FINDSTRING 0x014C
#endif
#ifndef CB_SELECTSTRING
#  define CB_SELECTSTRING 0x014D
#endif
#ifndef CB_SETCURSEL
#  define CB_SETCURSEL 0x014E
#endif
#ifndef CB_SHOWDROPDOWN
#  define CB_SHOWDROPDOWN 0x014F
#endif
#ifndef CB_GETITEMDATA
#  define CB_GETITEMDATA 0x0150
#endif
#ifndef CB_SETITEMDATA
#  define CB_SETITEMDATA 0x0151
#endif
#ifndef CB_GETDROPPEDCONTROLRECT
#  define CB_GETDROPPEDCONTROLRECT 0x0152
#endif
#ifndef CB_SETITEMHEIGHT
#  define CB_SETITEMHEIGHT 0x0153
#endif
#ifndef CB_GETITEMHEIGHT
#  define CB_GETITEMHEIGHT 0x0154
#endif
#ifndef CB_GETDROPPEDSTATE
#  define CB_GETDROPPEDSTATE 0x0157
#endif
#ifndef CB_FINDSTRINGEXACT
#  define CB_FINDSTRINGEXACT 0x0158
#endif
#ifndef CBN_ERRSPACE
#  define CBN_ERRSPACE (-1)
#endif
#ifndef CBN_SELCHANGE
#  define CBN_SELCHANGE 1
#endif
#ifndef CBN_DBLCLK
#  define CBN_DBLCLK 2
#endif
#ifndef CBN_SETFOCUS
#  define CBN_SETFOCUS 3
#endif
#ifndef CBN_KILLFOCUS
#  define CBN_KILLFOCUS 4
#endif
#ifndef CBN_EDITCHANGE
#  define CBN_EDITCHANGE 5
#endif
#ifndef CBN_EDITUPDATE
#  define CBN_EDITUPDATE 6
#endif
#ifndef CBN_DROPDOWN
#  define CBN_DROPDOWN 7
#endif
#ifndef CBN_CLOSEUP
#  define CBN_CLOSEUP 8
#endif
#ifndef CBN_SELENDOK
#  define CBN_SELENDOK 9
#endif
#ifndef CBN_SELENDCANCEL
#  define CBN_SELENDCANCEL 10
#endif

// ---- scroll bars ----
#ifndef SB_HORZ
#  define SB_HORZ 0
#endif
#ifndef SB_VERT
#  define SB_VERT 1
#endif
#ifndef SB_CTL
#  define SB_CTL 2
#endif
#ifndef SB_BOTH
#  define SB_BOTH 3
#endif
#ifndef SB_LINEUP
#  define SB_LINEUP 0
#endif
#ifndef SB_LINELEFT
#  define SB_LINELEFT 0
#endif
#ifndef SB_LINEDOWN
#  define SB_LINEDOWN 1
#endif
#ifndef SB_LINERIGHT
#  define SB_LINERIGHT 1
#endif
#ifndef SB_PAGEUP
#  define SB_PAGEUP 2
#endif
#ifndef SB_PAGELEFT
#  define SB_PAGELEFT 2
#endif
#ifndef SB_PAGEDOWN
#  define SB_PAGEDOWN 3
#endif
#ifndef SB_PAGERIGHT
#  define SB_PAGERIGHT 3
#endif
#ifndef SB_THUMBPOSITION
#  define SB_THUMBPOSITION 4
#endif
#ifndef SB_THUMBTRACK
#  define SB_THUMBTRACK 5
#endif
#ifndef SB_TOP
#  define SB_TOP 6
#endif
#ifndef SB_LEFT
#  define SB_LEFT 6
#endif
#ifndef SB_BOTTOM
#  define SB_BOTTOM 7
#endif
#ifndef SB_RIGHT
#  define SB_RIGHT 7
#endif
#ifndef SB_ENDSCROLL
#  define SB_ENDSCROLL 8
#endif
#ifndef SIF_RANGE
#  define SIF_RANGE 0x0001
#endif
#ifndef SIF_PAGE
#  define SIF_PAGE 0x0002
#endif
#ifndef SIF_POS
#  define SIF_POS 0x0004
#endif
#ifndef SIF_DISABLENOSCROLL
#  define SIF_DISABLENOSCROLL 0x0008
#endif
#ifndef SIF_TRACKPOS
#  define SIF_TRACKPOS 0x0010
#endif
#ifndef SIF_ALL
#  define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
#endif
#ifndef SBM_SETPOS
#  define SBM_SETPOS 0x00E0
#endif
#ifndef SBM_GETPOS
#  define SBM_GETPOS 0x00E1
#endif
#ifndef SBM_SETRANGE
#  define SBM_SETRANGE 0x00E2
#endif
#ifndef SBM_GETRANGE
#  define SBM_GETRANGE 0x00E3
#endif
#ifndef SBM_ENABLE_ARROWS
#  define SBM_ENABLE_ARROWS 0x00E4
#endif
#ifndef SBM_SETRANGEREDRAW
#  define SBM_SETRANGEREDRAW 0x00E6
#endif
#ifndef SBM_SETSCROLLINFO
#  define SBM_SETSCROLLINFO 0x00E9
#endif
#ifndef SBM_GETSCROLLINFO
#  define SBM_GETSCROLLINFO 0x00EA
#endif

#ifndef WIN32_HAVE_SCROLLINFO
#  define WIN32_HAVE_SCROLLINFO 1
typedef struct tagSCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

// SB_CTL reaches a scroll bar control; the scroll values of a window (SB_HORZ,
// SB_VERT) are kept, but the layer draws no scroll bars in windows' frames.
WIN32_API int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
WIN32_API BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
WIN32_API int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
WIN32_API int WINAPI GetScrollPos(HWND hWnd, int nBar);
WIN32_API BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
WIN32_API BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
#endif
