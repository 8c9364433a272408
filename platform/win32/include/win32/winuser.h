// Windows and messages: window classes and handles, per-thread message queues (also across
// processes of the machine), timers, message boxes, the active window and the keyboard state.
// A window handle is a system-wide 32-bit value: the same number names the same window in every
// process of the machine root.
#pragma once

#include <win32/types.h>
#include <win32/winerror.h>

// Declares the window side of the Win32 API: classes, windows, message queues, timers, dialogs,
// painting, menus, the clipboard and accelerators, with the constants and structures they
// exchange. A program registers a class with its window procedure, creates windows of it, then
// loops on fetching, translating and dispatching messages, which brings them to that procedure;
// painting and control notifications arrive the same way. Many constants are meaningful just for
// one call or message, and equal numbers recur in different groups. The resource declarations are
// included midway, ahead of the dialog and icon parts, and the control declarations come last,
// after the types declared here.
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_MESSAGE_SYNC_ONLY 1159L
#define ERROR_NO_SYSTEM_RESOURCES 1450L

// A pointer to a pointer-sized integer, needed by SendMessageTimeout, whose answer may itself be
// an address and would not fit a DWORD on 64 bits.
typedef DWORD_PTR* PDWORD_PTR;

// The type of a window procedure. CALLBACK fixes the calling convention, so a function has to be
// declared with it to match; wParam, lParam and the result are pointer-sized and may carry
// addresses.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef VOID(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// The message that ends a loop: GetMessage returns 0 when it retrieves this one. It belongs to the
// thread's queue rather than to a window, so it does not reach a window procedure through
// DispatchMessage.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_CONTEXTMENU 0x007B
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
// A range marker, not a message of its own: together with WM_KEYLAST it serves as the filter pair
// of GetMessage and PeekMessage. It equals WM_KEYDOWN, so the two cannot be separate cases of one
// switch.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_IME_STARTCOMPOSITION 0x010D
#define WM_IME_ENDCOMPOSITION 0x010E
#define WM_IME_COMPOSITION 0x010F
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
// The upper end of the mouse range includes the wheel. A test from WM_MOUSEFIRST to this value
// covers 0x0200 to 0x020A; the non-client mouse messages at 0x00A0 lie outside it.
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_DROPFILES 0x0233
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTECHANGED 0x0311
#define WM_HOTKEY 0x0312
// The start of the numbers a window class may define for itself. Their meaning depends on the
// receiving window: the dialog messages below begin at this same value, so a private message sent
// to a dialog needs a higher offset.
#define WM_USER 0x0400
// Messages private to a program start here, above the class range of 0x0400 to 0x7FFF, so they do
// not clash with messages that a control class defines from WM_USER.
#define WM_APP 0x8000

#define WHEEL_DELTA 120
// The cast to short restores the sign that HIWORD drops. A high word of 0xFF88 reads as 65416
// unsigned and becomes -120, one WHEEL_DELTA step backwards; without the cast, every backward turn
// would look like a large forward one.
#define GET_WHEEL_DELTA_WPARAM(wParam) ((short)HIWORD(wParam))

// WM_ACTIVATE
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER | WS_DLGFRAME. A window with just a border also gives a nonzero result under
// this mask, so a caption test has to be (style & WS_CAPTION) == WS_CAPTION.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. The reading depends on the
// window: the box styles apply to a window with a caption, the other two to controls in a dialog.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
// Adds up to 0x00CF0000: 0xC00000 for the caption, then 0x80000, 0x40000, 0x20000 and 0x10000.
// WS_VISIBLE is not among them, so a window made with this style alone has to be shown afterwards.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_MDICHILD 0x00000040L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
#define WS_EX_LEFT 0x00000000L
#define WS_EX_RTLREADING 0x00002000L
#define WS_EX_LTRREADING 0x00000000L
#define WS_EX_LEFTSCROLLBAR 0x00004000L
#define WS_EX_RIGHTSCROLLBAR 0x00000000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
#define WS_EX_PALETTEWINDOW (WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST)
#define WS_EX_NOACTIVATE 0x08000000L

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

// The lowest int, -2147483648, chosen so that ordinary coordinates, negative ones included, remain
// usable. Arithmetic on it before the call destroys the marker and may overflow.
#define CW_USEDEFAULT ((int)0x80000000)

// The number 0 also means HWND_TOP. The pseudo handles here are told apart by the parameter they
// are passed in, so a parent and an insert-after position must not be mixed up.
#define HWND_DESKTOP ((HWND)0)
#define HWND_BROADCAST ((HWND)(ULONG_PTR)0xffff)
// Widened through LONG_PTR, so the negative number fills the whole pointer: 0xFFFFFFFFFFFFFFFD on
// 64 bits. A value cut to 32 bits and zero-extended no longer equals it.
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
// The same value as SW_SHOWNORMAL. These commands are plain codes, not bits, so they must not be
// combined with |; SW_SHOWNORMAL | SW_SHOWMINIMIZED would be 3, which is SW_SHOWMAXIMIZED.
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// GetWindowLong indices. On this 64-bit layer the pointer-sized values (window procedure,
// instance, parent) are read and written only through the Ptr forms, as on 64-bit Windows.
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)

// PeekMessage options.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// SendMessageTimeout options.
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008

// Queue status bits (GetQueueStatus, MsgWaitForMultipleObjects).
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
// Either kind of mouse input: 0x0002 | 0x0004 is 0x0006. A nonzero result under the mask is enough
// here, since these bits report what is waiting and need not be set together.
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
// Comes to 0x04FF and differs from QS_ALLEVENTS, 0x04BF, by QS_SENDMESSAGE. A thread that waits
// with the smaller mask is not woken by messages sent from other threads, and their senders may
// stay blocked meanwhile.
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

#define USER_TIMER_MINIMUM 0x0000000A
// The largest signed 32-bit number. As SetTimer counts in milliseconds, it is a little under 25
// days.
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

// Message box styles and answers.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
// 0x30 is also 0x10 | 0x20, so the icon is a number in a field and not a bit: testing for
// MB_ICONHAND with & alone would match a warning too.
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
// The masks split uType into fields that are compared as whole values. For MB_YESNO |
// MB_ICONWARNING | MB_DEFBUTTON2, which is 0x134, MB_TYPEMASK gives 4, MB_ICONMASK 0x30 and
// MB_DEFMASK 0x100.
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#define MB_MODEMASK 0x00003000L

// The answers start at 1, which leaves 0 free for a message box that could not be shown. The same
// numbers serve as control ids of the standard buttons in dialogs.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Virtual keys. Digits and letters are their ASCII codes ('0'..'9', 'A'..'Z').
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
// The shift key without regard to side; the left and right keys have their own codes from 0xA0.
// The same holds for VK_CONTROL and VK_MENU, the latter being the Alt key.
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_KANA 0x15
#define VK_KANJI 0x19
#define VK_ESCAPE 0x1B
#define VK_CONVERT 0x1C
#define VK_NONCONVERT 0x1D
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
// The keypad digits run on from here, so the digit is the code less 0x60: 0x67 is 7. They differ
// from the digits of the main row, which use '0' to '9'.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
// The function keys are consecutive: key n has the code 0x70 + n - 1, which makes F12 0x7B.
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
// The OEM codes name key positions whose characters depend on the keyboard layout. To learn what
// was typed use WM_CHAR rather than mapping these codes to characters.
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// Puts a 16-bit number where a string pointer is expected. The WORD cast keeps the upper bits
// zero, and that is how a receiver knows it from a real address; such a value must not be read as
// a string. It lets the atom returned by RegisterClass stand in for a class name.
#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))

// One entry of a message queue. The same structure has to go unchanged from GetMessage through
// TranslateMessage to DispatchMessage. hwnd is null for a message posted to a thread, which
// DispatchMessage cannot bring to any window, so the loop itself must handle it.
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

// Describes a class for RegisterClass. Clear the structure before filling it, since leftover bytes
// would be taken for handles and extra sizes. lpszClassName may hold an atom made with MAKEINTATOM
// in place of a string.
typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA, *PWNDCLASSA, *LPWNDCLASSA;
typedef WNDCLASSA WNDCLASS;
typedef LPWNDCLASSA LPWNDCLASS;

typedef struct tagWNDCLASSEXA {
    // Must be set to sizeof(WNDCLASSEX) before the call, as it identifies the layout being passed.
    // With 64-bit pointers that is 80 bytes, against 72 for WNDCLASS, which lacks this field and
    // the small icon.
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXA, *PWNDCLASSEXA, *LPWNDCLASSEXA;
typedef WNDCLASSEXA WNDCLASSEX;
typedef LPWNDCLASSEXA LPWNDCLASSEX;

// What WM_NCCREATE and WM_CREATE find at lParam: the arguments of CreateWindowEx. The sizes and
// positions stand in the reverse order of the call, cy before cx and y before x, so use the field
// names and not positions when filling or reading it.
typedef struct tagCREATESTRUCTA {
    // The lpParam of CreateWindowEx, unchanged. It is the usual way to give a window procedure its
    // object: read it in WM_NCCREATE and store it with SetWindowLongPtr under GWLP_USERDATA.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;
typedef CREATESTRUCTA CREATESTRUCT;
typedef LPCREATESTRUCTA LPCREATESTRUCT;

// WM_COPYDATA: lParam points at this; the bytes travel to the receiving process.
// The header of a WM_NOTIFY notification; lParam points at it.
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    // Says which notification this is and so which larger structure, if any, begins with this
    // header. Look at code before casting lParam to that structure, as codes of different controls
    // can overlap.
    UINT code;
} NMHDR, *LPNMHDR;

// dwData is a plain number for the receiver, while lpData is an address with cbData bytes behind
// it. Pointers inside those bytes mean nothing in another process. The sender must use
// SendMessage, not PostMessage, so that the buffer still exists while it is read.
typedef struct tagCOPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

// Classes.
WIN32_API ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass);
WIN32_API ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpWndClass);
WIN32_API BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
WIN32_API int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount);

// Windows.
WIN32_API HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                                      int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                      HINSTANCE hInstance, LPVOID lpParam);
// Supplies an extended style of 0 to the one real creation function. Being a macro, it has no
// address and cannot be exported or passed as a pointer.
#define CreateWindowA(className, windowName, style, x, y, width, height, parent, menu, instance, param) \
    CreateWindowExA(0L, className, windowName, style, x, y, width, height, parent, menu, instance, param)
WIN32_API BOOL WINAPI DestroyWindow(HWND hWnd);
WIN32_API BOOL WINAPI IsWindow(HWND hWnd);
// Two results: the thread id is the return value and the process id goes through the pointer.
// Posting to the thread needs the former, opening the process the latter.
WIN32_API DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
// The program file of the process that owns the window, also of another process's window.
WIN32_API UINT WINAPI GetWindowModuleFileNameA(HWND hwnd, LPSTR pszFileName, UINT cchFileNameMax);
WIN32_API HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
// Passing the last window found as hWndChildAfter continues the search behind it, so a loop that
// starts with null visits the matches one after another.
WIN32_API HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow);
WIN32_API HWND WINAPI GetParent(HWND hWnd);
// Another parent for a child window of this process; the old parent, null on failure.
WIN32_API HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent);
WIN32_API int WINAPI GetDlgCtrlID(HWND hWnd);
WIN32_API HWND WINAPI GetDesktopWindow(void);

// nMaxCount includes the terminating zero, so a buffer of 10 holds at most 9 characters of text. A
// result of 0 means either an empty title or a failure; the last error tells them apart.
WIN32_API int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
WIN32_API int WINAPI GetWindowTextLengthA(HWND hWnd);
WIN32_API BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString);

WIN32_API LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex);
WIN32_API LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);
WIN32_API LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex);
// Returns the previous value, which is needed when replacing a window procedure: keep it and hand
// on unhandled messages to it with CallWindowProc. As 0 may be a valid old value, clear the last
// error before the call to recognise a failure.
WIN32_API LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

WIN32_API LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Use this rather than calling a stored procedure pointer directly, since the value read with
// GetWindowLongPtr is meant for this call and need not be a plain function address.
WIN32_API LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Returns whether the window was visible before, not whether the call succeeded. Showing a hidden
// window therefore gives FALSE on success.
WIN32_API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
WIN32_API BOOL WINAPI IsWindowVisible(HWND hWnd);
WIN32_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
WIN32_API BOOL WINAPI IsWindowEnabled(HWND hWnd);

// Messages.
WIN32_API BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
WIN32_API BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
// Returns once the window procedure has answered. Within one thread this is a nested call of the
// procedure; towards another thread the caller waits, so two threads that send to each other need
// care about what they hold meanwhile.
WIN32_API LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The return value says whether an answer came in time, and the answer itself goes to lpdwResult.
// A window that answered 0 and one that timed out can be told apart only this way.
WIN32_API LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                             UINT uTimeout, PDWORD_PTR lpdwResult);
WIN32_API BOOL WINAPI SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Gives the sender its answer early, while the handler is still running. It matters before a
// handler starts something slow or shows a box; a value returned later by the handler no longer
// reaches the sender.
WIN32_API BOOL WINAPI ReplyMessage(LRESULT lResult);
WIN32_API BOOL WINAPI InSendMessage(void);
// Despite the BOOL type there are three results: positive for a message, 0 for WM_QUIT and -1 for
// an error. A loop should test for > 0, since -1 counts as true and would dispatch a structure
// that was never filled. With both filter limits 0 there is no filtering.
WIN32_API BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
WIN32_API BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
WIN32_API BOOL WINAPI WaitMessage(void);
// A result of WAIT_OBJECT_0 + nCount stands for the queue and not for a handle: with two handles,
// 2 means that messages have arrived. Empty the queue before waiting again, as input already seen
// by a peek may not wake the thread a second time.
WIN32_API DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                                 DWORD dwMilliseconds, DWORD dwWakeMask);
// Turns key-down messages into WM_CHAR by posting the character to the queue; the message passed
// in is not altered. It has to come before DispatchMessage, and without it edit controls get no
// text.
WIN32_API BOOL WINAPI TranslateMessage(const MSG* lpMsg);
WIN32_API LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
// Just requests the end; it returns at once and the current handler continues. nExitCode comes
// back as the wParam of WM_QUIT, from where the program normally returns it.
WIN32_API void WINAPI PostQuitMessage(int nExitCode);
WIN32_API DWORD WINAPI GetQueueStatus(UINT flags);
WIN32_API LONG WINAPI GetMessageTime(void);
// Packs x and y as two 16-bit halves. Take them apart with GET_X_LPARAM and GET_Y_LPARAM, which
// keep the sign of positions left of or above the origin.
WIN32_API DWORD WINAPI GetMessagePos(void);
// The same string gives the same number in different programs, which is how they agree on a
// message. The number is known only at run time, so compare it with if; it cannot be a case label.
WIN32_API UINT WINAPI RegisterWindowMessageA(LPCSTR lpString);

// Timers.
WIN32_API UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
WIN32_API BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// Message boxes.
WIN32_API int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
WIN32_API int WINAPI MessageBoxExA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType, WORD wLanguageId);
WIN32_API BOOL WINAPI MessageBeep(UINT uType);

// Activation, focus and the keyboard.
WIN32_API HWND WINAPI GetActiveWindow(void);
WIN32_API HWND WINAPI SetActiveWindow(HWND hWnd);
WIN32_API HWND WINAPI GetForegroundWindow(void);
WIN32_API BOOL WINAPI SetForegroundWindow(HWND hWnd);
WIN32_API HWND WINAPI GetFocus(void);
WIN32_API HWND WINAPI SetFocus(HWND hWnd);
// The key is down when the top bit is set, which for a SHORT means a result below zero. It reads
// the state at the time of the call, whereas GetKeyState follows the messages the thread has taken
// from its queue.
WIN32_API SHORT WINAPI GetAsyncKeyState(int vKey);
WIN32_API SHORT WINAPI GetKeyState(int nVirtKey);

// From here on the plain names are macros and replace any identifier spelled the same. A member
// function called GetMessage becomes GetMessageA wherever this header is included, so sources that
// disagree on including it may fail to link.
#define RegisterClass RegisterClassA
#define RegisterClassEx RegisterClassExA
#define UnregisterClass UnregisterClassA
#define GetClassName GetClassNameA
#define CreateWindowEx CreateWindowExA
#define CreateWindow CreateWindowA
#define FindWindow FindWindowA
#define FindWindowEx FindWindowExA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA
#define SetWindowText SetWindowTextA
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA
#define DefWindowProc DefWindowProcA
#define CallWindowProc CallWindowProcA
#define PostMessage PostMessageA
#define PostThreadMessage PostThreadMessageA
#define SendMessage SendMessageA
#define SendMessageTimeout SendMessageTimeoutA
#define SendNotifyMessage SendNotifyMessageA
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define DispatchMessage DispatchMessageA
#define RegisterWindowMessage RegisterWindowMessageA
#define MessageBox MessageBoxA
#define MessageBoxEx MessageBoxExA
#include <win32/resapi.h>

// ---- Dialogs: templates made into windows, the dialog manager's keyboard, control helpers ----

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// The window extra bytes of a dialog: a class of its own for dialogs (CLASS in the template)
// asks for DLGWINDOWEXTRA and calls DefDlgProc.
#define DLGWINDOWEXTRA 30
#define DWLP_MSGRESULT 0
// Offsets computed from the type sizes, so they follow the pointer width: 8 here and 16 for
// DWLP_USER on 64 bits. Code with the 32-bit numbers 4 and 8 written out would hit the wrong
// slots.
#define DWLP_DLGPROC (DWLP_MSGRESULT + (int)sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + (int)sizeof(DLGPROC))

// The class of the dialogs that name none.
#define WC_DIALOG "#32770"

// Dialog messages.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
// Marks a valid answer to DM_GETDEFID: it is in the high word, the id in the low word. With IDOK
// as default button the answer is 0x534B0001. Check the high word first, as an answer of 0 means
// there is none.
#define DC_HASDEFID 0x534B

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
// The same bit as DLGC_WANTALLKEYS. A control can set it after looking at the message at lParam of
// WM_GETDLGCODE, and so claim a single key such as Return without taking the others from the
// dialog.
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Button messages and states.
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
// Unchecked, checked and indeterminate are the numbers 0, 1 and 2 in the two lowest bits; pushed
// and focus are separate bits above. From a BM_GETSTATE answer take the check with & 3: 0x0009 is
// checked with focus.
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

// Image kinds of BM_SETIMAGE and STM_SETIMAGE.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

// Static messages.
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173

// Edit messages.
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_REPLACESEL 0x00C2
// The message has no parameter for the buffer size, so the size goes into the first WORD of the
// buffer before sending. The copied line has no terminating zero; the returned count says where to
// put one.
#define EM_GETLINE 0x00C4
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5

// List box messages and answers.
#define LB_OKAY 0
// Index 0 is a valid answer, so failure is negative. Compare as a signed number; < 0 catches
// LB_ERRSPACE as well.
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
// wParam holds the index and lParam the buffer, which leaves no place for a size. Ask with
// LB_GETTEXTLEN first and allocate one byte more for the zero.
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_FINDSTRINGEXACT 0x01A2

// Combo box messages and answers.
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
// As with list boxes, the buffer size cannot be passed: use CB_GETLBTEXTLEN plus one. Check
// CB_GETCURSEL for CB_ERR before using it as the index.
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158

// Scroll bar control messages.
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_SETRANGEREDRAW 0x00E6

// Icons of LoadIcon(NULL, ...).
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// Dialogs from a template resource of hInstance's module (null: the program). The dialog's
// procedure gets WM_INITDIALOG with lParam = dwInitParam; TRUE from it puts the focus on the
// control of wParam (the first tab stop).
WIN32_API HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                         DLGPROC lpDialogFunc, LPARAM dwInitParam);
// The form without an init parameter: WM_INITDIALOG gets an lParam of 0. A dialog made this way is
// modeless, so the program's own message loop must offer messages to IsDialogMessage for Tab and
// the arrow keys to work.
#define CreateDialogA(hInstance, lpName, hWndParent, lpDialogFunc) \
    CreateDialogParamA(hInstance, lpName, hWndParent, lpDialogFunc, 0L)
// A modal dialog on the layer's modal loop: the owner is disabled until the dialog ends. Answers
// the value given to EndDialog, -1 when the dialog could not be made.
WIN32_API INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                         DLGPROC lpDialogFunc, LPARAM dwInitParam);
#define DialogBoxA(hInstance, lpTemplate, hWndParent, lpDialogFunc) \
    DialogBoxParamA(hInstance, lpTemplate, hWndParent, lpDialogFunc, 0L)
// Ends a modal dialog with nResult once the message being handled returns: the owner is enabled
// and the dialog hidden at once, the window destroyed after the handler returns.
WIN32_API BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
WIN32_API LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
// The dialog manager's keyboard for hDlg: TRUE when the message was for the dialog (and was
// handled or dispatched).
WIN32_API BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg);
WIN32_API UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
WIN32_API BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
// 0 is both a valid number and the result of unreadable text; lpTranslated tells which. With
// bSigned the UINT holds a negative number in two's complement: -5 comes back as 0xFFFFFFFB and
// has to be cast to int.
WIN32_API UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
WIN32_API BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
WIN32_API BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
WIN32_API UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
// Works on the id range from first to last, clearing all but the chosen one. The buttons of a
// group therefore need consecutive ids, and no other button may have an id in between.
WIN32_API BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
WIN32_API LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
WIN32_API HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
WIN32_API HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
// Converts dialog units in place, using the font of hDlg: four units across make one average
// character width and eight units down one height. With a width of 8 pixels, 40 units become 40 *
// 8 / 4 = 80 pixels.
WIN32_API BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
// The base units of the system font: the average character width in the low word, the height
// in the high word.
WIN32_API LONG WINAPI GetDialogBaseUnits(void);

// Pictures of a module's resources (null instance: the layer's standard icons and cursors).
// LoadBitmap answers a bitmap in the display's format; an icon is such a bitmap too, its
// transparent pixels in the button face colour.
WIN32_API HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
WIN32_API HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
WIN32_API BOOL WINAPI DestroyIcon(HICON hIcon);
WIN32_API BOOL WINAPI DestroyCursor(HCURSOR hCursor);

#define CreateDialogParam CreateDialogParamA
#define CreateDialog CreateDialogA
#define DialogBoxParam DialogBoxParamA
#define DialogBox DialogBoxA
#define DefDlgProc DefDlgProcA
#define IsDialogMessage IsDialogMessageA
#define GetDlgItemText GetDlgItemTextA
#define SetDlgItemText SetDlgItemTextA
#define SendDlgItemMessage SendDlgItemMessageA
#define LoadBitmap LoadBitmapA
#define LoadIcon LoadIconA

// ---- Painting, drawing helpers, system colours and metrics, window geometry ----

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

// RedrawWindow flags.
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// DrawText formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Takes effect together with DT_SINGLELINE, as does DT_BOTTOM. Text centred both ways needs
// DT_CENTER | DT_VCENTER | DT_SINGLELINE, which is 0x25.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures and draws nothing: the size is written into the rectangle. Call once with it and again
// without it, keeping the other format flags equal so that the lines break at the same places.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000

// DrawEdge edges and borders.
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
// An edge is an outer line plus an inner line. Raised is 1 | 4 = 5 and sunken 2 | 8 = 10; etched
// mixes them as 2 | 4 = 6, and bump is the reverse, 1 | 8 = 9.
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
// Makes DrawEdge shrink the rectangle it was given to the area inside the edge, ready for filling.
// Pass a copy if the outer rectangle is still needed.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

// System colours.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHIGHLIGHT 20
#define COLOR_3DHILIGHT 20
#define COLOR_BTNHILIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28

// GetSystemMetrics indices.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_CMONITORS 80

WIN32_API HDC WINAPI GetDC(HWND hWnd);
WIN32_API HDC WINAPI GetWindowDC(HWND hWnd);
// Gives back what GetDC or GetWindowDC returned, with the same window. A DC from BeginPaint goes
// to EndPaint instead.
WIN32_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
WIN32_API HWND WINAPI WindowFromDC(HDC hDC);
// Besides returning a DC it marks the update region as valid. A WM_PAINT handler that leaves out
// this pair, and does not validate otherwise, is sent WM_PAINT again and again.
WIN32_API HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
WIN32_API BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
WIN32_API BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
WIN32_API BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
WIN32_API BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
WIN32_API BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
WIN32_API BOOL WINAPI UpdateWindow(HWND hWnd);
WIN32_API BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);

// Leaves out the right and bottom edges: a rectangle from 0 to 10 fills the pixels 0 to 9, so
// neighbours that share a coordinate do not overlap.
WIN32_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
WIN32_API int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
WIN32_API BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc);
// Drawn by inverting pixels, so a second call with the same rectangle removes it. Each showing
// must be matched by exactly one removal with unchanged coordinates.
WIN32_API BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc);
WIN32_API BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);
WIN32_API BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
WIN32_API int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);

WIN32_API DWORD WINAPI GetSysColor(int nIndex);
// The brush belongs to the system and is not to be deleted by the caller, unlike one made with
// CreateSolidBrush.
WIN32_API HBRUSH WINAPI GetSysColorBrush(int nIndex);
WIN32_API BOOL WINAPI SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues);
WIN32_API int WINAPI GetSystemMetrics(int nIndex);

WIN32_API BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
WIN32_API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
WIN32_API BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
// Goes from a wanted client rectangle to the window rectangle around it, so left and top usually
// become negative when starting from 0. Size the window with right - left and bottom - top, not
// with right and bottom.
WIN32_API BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
WIN32_API BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
WIN32_API BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// Converts cPoints points in place; a null window stands for the screen. A RECT can be passed as
// two points, since it is laid out as left, top, right, bottom.
WIN32_API int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);

WIN32_API BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
WIN32_API BOOL WINAPI SetRectEmpty(LPRECT lprc);
WIN32_API BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
WIN32_API BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);
// Moves each side by the amount, so dx = 2 makes the rectangle 4 wider; negative values shrink it.
WIN32_API BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy);
WIN32_API BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
WIN32_API BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
WIN32_API BOOL WINAPI IsRectEmpty(const RECT* lprc);
// Left and top count as inside, right and bottom do not: in a rectangle from 0,0 to 10,10 the
// point 9,9 is inside and 10,5 is outside.
WIN32_API BOOL WINAPI PtInRect(const RECT* lprc, POINT pt);
WIN32_API BOOL WINAPI EqualRect(const RECT* lprc1, const RECT* lprc2);

#define DrawText DrawTextA

// ---- Windows on screen: placement, non-client area, mouse, cursors, capture, clipboard ----

// SetWindowPos flags.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400

// WM_SIZE
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// WM_NCHITTEST answers.
#define HTERROR (-2)
// Negative, so hit-test answers must be kept in a signed type. It passes the search on to windows
// of the same thread lying beneath.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
// The sizing borders run without a gap from here to HTBOTTOMRIGHT, 10 to 17, which allows a range
// test for them.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20

// WM_MOUSEACTIVATE answers.
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// WM_SYSCOMMAND commands.
#define SC_SIZE 0xF000
// The four lowest bits of wParam are used by the system, so mask before comparing: 0xF012 & 0xFFF0
// is 0xF010, this command. A direct comparison would miss it.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_SCREENSAVE 0xF140

// Mouse message key flags.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// WM_ENDSESSION
#define ENDSESSION_LOGOFF 0x80000000

// Signed coordinates of a mouse message.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// Cursors of LoadCursor(NULL, ...).
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

// Clipboard formats.
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_DIB 8
#define CF_UNICODETEXT 13
#define CF_HDROP 15

// Mirrors the arguments of SetWindowPos. A handler of WM_WINDOWPOSCHANGING may change the fields
// to alter the move; with WM_WINDOWPOSCHANGED it is too late for that.
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

typedef struct tagNCCALCSIZE_PARAMS {
    // The first rectangle goes both ways in WM_NCCALCSIZE: the new window rectangle on entry, the
    // client rectangle on return. When wParam is FALSE, lParam points at a single RECT and the
    // other fields must not be touched.
    RECT rgrc[3];
    PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

// Arrives filled with defaults in WM_GETMINMAXINFO; a handler overwrites just the limits it cares
// about. The message can come before WM_NCCREATE, so the handler must cope with object data not
// yet attached to the window.
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002

typedef struct tagWINDOWPLACEMENT {
    // Set to sizeof(WINDOWPLACEMENT) before both the get and the set call.
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
} WINDOWPLACEMENT, *PWINDOWPLACEMENT, *LPWINDOWPLACEMENT;

WIN32_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
WIN32_API BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
WIN32_API BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
WIN32_API BOOL WINAPI SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl);
WIN32_API BOOL WINAPI IsIconic(HWND hWnd);
WIN32_API BOOL WINAPI IsZoomed(HWND hWnd);
WIN32_API BOOL WINAPI UpdateWindow(HWND hWnd);
WIN32_API HWND WINAPI WindowFromPoint(POINT Point);
WIN32_API BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
WIN32_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);

// Returns the window that had the capture before. Pair it with ReleaseCapture, and treat
// WM_CAPTURECHANGED as the end of a drag, since another window may take the capture at any time.
WIN32_API HWND WINAPI SetCapture(HWND hWnd);
WIN32_API BOOL WINAPI ReleaseCapture(void);
WIN32_API HWND WINAPI GetCapture(void);
WIN32_API HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
WIN32_API HCURSOR WINAPI SetCursor(HCURSOR hCursor);
WIN32_API HCURSOR WINAPI GetCursor(void);
WIN32_API BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
WIN32_API BOOL WINAPI SetCursorPos(int X, int Y);

// The clipboard is shared, so this fails while another window has it open. To write, open, empty,
// set and close in that order; keep the time short and close on each way out.
WIN32_API BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
WIN32_API BOOL WINAPI CloseClipboard(void);
WIN32_API BOOL WINAPI EmptyClipboard(void);
// On success the memory belongs to the clipboard and the caller must neither free nor change it;
// on failure it is still the caller's to free.
WIN32_API HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
// The handle stays the clipboard's: copy the contents before CloseClipboard and do not free it.
WIN32_API HANDLE WINAPI GetClipboardData(UINT uFormat);
WIN32_API BOOL WINAPI IsClipboardFormatAvailable(UINT format);

// ---- menus ----
#define MF_INSERT 0x00000000L
// The values in this group overlap: 0x80 is also MF_HILITE and MF_END, and MF_APPEND, 0x100, is
// also MF_OWNERDRAW. Which one is meant depends on the call or template the flags are used in.
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
// Zero and so the default: without MF_BYPOSITION an item number is taken as a command id.
// Forgetting the flag makes position 2 a search for the command 2.
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_HELP 0x00004000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_MOUSESELECT 0x00008000L
#define MF_END 0x00000080L
#define MFT_RADIOCHECK 0x00000200L

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
// Changes the meaning of TrackPopupMenu's BOOL result to the id of the chosen command, 0 if none.
// Keep it as a number and do not compare it with TRUE.
#define TPM_RETURNCMD 0x0100L

WIN32_API HMENU WINAPI CreateMenu(void);
WIN32_API HMENU WINAPI CreatePopupMenu(void);
WIN32_API BOOL WINAPI DestroyMenu(HMENU hMenu);
WIN32_API BOOL WINAPI IsMenu(HMENU hMenu);
WIN32_API HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);
WIN32_API HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
WIN32_API int WINAPI GetMenuItemCount(HMENU hMenu);
WIN32_API UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
// A missing item is reported as 0xFFFFFFFF, which has every flag set. Check for it before testing
// bits, or the item seems both checked and grayed.
WIN32_API UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
WIN32_API int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);
WIN32_API BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
WIN32_API DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
WIN32_API BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags);
WIN32_API BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
WIN32_API BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
// uIDNewItem is pointer-sized because with MF_POPUP it carries the HMENU of the submenu. The
// submenu then belongs to this menu and is destroyed along with it.
WIN32_API BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
WIN32_API BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
// Takes the item out but leaves its submenu alive, so the caller must reuse or destroy that menu;
// DeleteMenu destroys it too.
WIN32_API BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
// Replaces the menu bar without destroying the old menu. Fetch that with GetMenu first if it is no
// longer needed, as just the attached menu goes away with the window.
WIN32_API BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu);
WIN32_API HMENU WINAPI GetMenu(HWND hWnd);
WIN32_API BOOL WINAPI DrawMenuBar(HWND hWnd);
WIN32_API BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                                     const RECT* prcRect);
WIN32_API BOOL WINAPI EndMenu(void);
// Screen rectangle of an item of hWnd's menu bar, or of a popup menu while it is shown.
WIN32_API BOOL WINAPI GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem);

#define LoadMenu LoadMenuA
#define GetMenuString GetMenuStringA
#define ModifyMenu ModifyMenuA
#define InsertMenu InsertMenuA
#define AppendMenu AppendMenuA

// ---- accelerators ----
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

// The one-byte flags are followed by a padding byte that aligns key, so an entry takes 6 bytes in
// memory. Accelerator tables in resources are laid out differently and cannot be read as an array
// of this type.
typedef struct tagACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
} ACCEL, *LPACCEL;

WIN32_API HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName);
WIN32_API HACCEL WINAPI CreateAcceleratorTableA(LPACCEL paccel, int cAccel);
WIN32_API BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel);
// With a null destination it returns the number of entries, which gives the size of the array for
// the second call.
WIN32_API int WINAPI CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
// Sends the WM_COMMAND itself and returns nonzero when a key matched. The loop must then skip
// TranslateMessage and DispatchMessage, or the key would also arrive as input.
WIN32_API int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);

#define LoadAccelerators LoadAcceleratorsA
#define CreateAcceleratorTable CreateAcceleratorTableA
#define CopyAcceleratorTable CopyAcceleratorTableA
#define TranslateAccelerator TranslateAcceleratorA

#define LoadCursor LoadCursorA
#include <win32/winctl.h>
