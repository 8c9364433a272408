// The rich edit control: a text field with character and paragraph formats. The text is UTF-8;
// character positions count characters, a paragraph break counts as one.
#pragma once

#include <win32/types.h>
#include <win32/wingdi.h>
#include <win32/winuser.h>

// RICHEDIT_CLASS expands to the "RichEdit20A" name; a window of the other class has to be asked
// for with RICHEDIT_CLASS10A.
#define RICHEDIT_CLASSA "RichEdit20A"
#define RICHEDIT_CLASS10A "RICHEDIT"
#define RICHEDIT_CLASS RICHEDIT_CLASSA

// The plain edit's messages and notifications, which the rich edit answers too, are winuser.h's.

#define ES_SAVESEL 0x00008000
#define ES_SUNKEN 0x00004000
#define ES_DISABLENOSCROLL 0x00002000
#define ES_SELECTIONBAR 0x01000000
#define ES_VERTICAL 0x00400000
#define ES_NOIME 0x00080000
#define ES_SELFIME 0x00040000

// Numbers from WM_USER up belong to the window class, so these mean something only to a rich edit;
// a window of another class may take the same number for a different request.
#define EM_CANPASTE (WM_USER + 50)
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXLINEFROMCHAR (WM_USER + 54)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_GETPARAFORMAT (WM_USER + 61)
#define EM_GETSELTEXT (WM_USER + 62)
#define EM_HIDESELECTION (WM_USER + 63)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_SETPARAFORMAT (WM_USER + 71)
#define EM_SETOPTIONS (WM_USER + 77)
#define EM_GETOPTIONS (WM_USER + 78)

// EM_SETEVENTMASK: which notifications go to the parent.
#define ENM_NONE 0x00000000
// The bits combine with OR. EM_SETEVENTMASK replaces the whole mask, so to add one notification,
// read the mask with EM_GETEVENTMASK first and send back the combined value.
#define ENM_CHANGE 0x00000001
#define ENM_UPDATE 0x00000002
#define ENM_SCROLL 0x00000004
#define ENM_KEYEVENTS 0x00010000
#define ENM_MOUSEEVENTS 0x00020000
#define ENM_REQUESTRESIZE 0x00040000
#define ENM_SELCHANGE 0x00080000
#define ENM_DROPFILES 0x00100000
#define ENM_PROTECTED 0x00200000

// EM_SETOPTIONS: the operation and the options.
#define ECOOP_SET 0x0001
// The operations are alternatives, not bits: ECOOP_AND is 3, which is also ECOOP_SET | ECOOP_OR.
// With options 0x0840, ECOOP_XOR and ECO_READONLY (0x0800) leave 0x0040.
#define ECOOP_OR 0x0002
#define ECOOP_AND 0x0003
#define ECOOP_XOR 0x0004
#define ECO_AUTOWORDSELECTION 0x00000001
#define ECO_AUTOVSCROLL 0x00000040
#define ECO_AUTOHSCROLL 0x00000080
#define ECO_NOHIDESEL 0x00000100
#define ECO_READONLY 0x00000800
#define ECO_WANTRETURN 0x00001000
// The last three options have the same values as ES_SAVESEL, ES_SELECTIONBAR and ES_VERTICAL.
#define ECO_SAVESEL 0x00008000
#define ECO_SELECTIONBAR 0x01000000
#define ECO_VERTICAL 0x00400000

// A range runs from cpMin up to but not including cpMax. Equal values are a caret without a
// selection; 0 and -1 select the whole text.
typedef struct _charrange {
    LONG cpMin;
    LONG cpMax;
} CHARRANGE;

typedef struct _charformat {
    // The caller sets this to the size of the structure before sending it, since the control tells
    // the structure's version by it.
    UINT cbSize;
    // CFM_ bits naming the fields that count. When setting, a field whose bit is clear is left
    // alone; when reading a selection, a clear bit means the attribute is not the same throughout
    // it.
    DWORD dwMask;
    DWORD dwEffects;
    // A twip is 1/20 of a point, so 12-point text has a height of 240.
    LONG yHeight;   // twips
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char szFaceName[LF_FACESIZE];
} CHARFORMATA, CHARFORMAT;

#define CFM_BOLD 0x00000001
#define CFM_ITALIC 0x00000002
#define CFM_UNDERLINE 0x00000004
#define CFM_STRIKEOUT 0x00000008
#define CFM_PROTECTED 0x00000010
#define CFM_LINK 0x00000020
#define CFM_SIZE 0x80000000
#define CFM_COLOR 0x40000000
#define CFM_FACE 0x20000000
#define CFM_OFFSET 0x10000000
#define CFM_CHARSET 0x08000000
// Comes to 0x4000003F. CFE_PROTECTED has the same value as CFM_PROTECTED (0x10), so the mask
// covers the protected bit as well.
#define CFM_EFFECTS (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_STRIKEOUT | CFE_PROTECTED | CFM_LINK)
#define CFM_ALL (CFM_EFFECTS | CFM_SIZE | CFM_FACE | CFM_OFFSET | CFM_CHARSET)

// An effect changes only together with its mask bit: CFM_BOLD in dwMask with CFE_BOLD in dwEffects
// turns bold on, and CFM_BOLD with CFE_BOLD clear turns it off.
#define CFE_BOLD 0x00000001
#define CFE_ITALIC 0x00000002
#define CFE_UNDERLINE 0x00000004
#define CFE_STRIKEOUT 0x00000008
#define CFE_PROTECTED 0x00000010
#define CFE_LINK 0x00000020
// Shares its bit with CFM_COLOR: when the mask has CFM_COLOR and this effect is set, the system
// text colour is used and crTextColor is ignored.
#define CFE_AUTOCOLOR 0x40000000

#define SCF_DEFAULT 0x0000
#define SCF_SELECTION 0x0001
#define SCF_WORD 0x0002
#define SCF_ALL 0x0004

#define MAX_TAB_STOPS 32

typedef struct _paraformat {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wEffects;
    LONG dxStartIndent;
    LONG dxRightIndent;
    LONG dxOffset;
    WORD wAlignment;
    // Number of entries used in rgxTabs, at most MAX_TAB_STOPS.
    SHORT cTabCount;
    LONG rgxTabs[MAX_TAB_STOPS];  // twips
} PARAFORMAT;

#define PFM_STARTINDENT 0x00000001
#define PFM_RIGHTINDENT 0x00000002
#define PFM_OFFSET 0x00000004
#define PFM_ALIGNMENT 0x00000008
#define PFM_TABSTOPS 0x00000010
#define PFM_NUMBERING 0x00000020
// Makes dxStartIndent a change relative to the present indent, where PFM_STARTINDENT takes it as
// an absolute value.
#define PFM_OFFSETINDENT 0x80000000

// Values to choose one of, not bits: PFA_LEFT | PFA_RIGHT would be PFA_CENTER.
#define PFA_LEFT 0x0001
#define PFA_RIGHT 0x0002
#define PFA_CENTER 0x0003
