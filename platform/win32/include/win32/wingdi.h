// Drawing: device contexts, pens, brushes, fonts, palettes, bitmaps and device-independent
// bitmaps, blits and mapping modes. Structure layouts are exact and little-endian.
#pragma once

#include <win32/types.h>

// Compression codes of a BITMAPINFOHEADER; a four-character code names any other format.
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
// With a 40-byte header, three DWORD masks (red, green, blue) follow it, so anything after the
// header starts 12 bytes later than it does for BI_RGB.
#define BI_BITFIELDS 3L

// The BYTE cast comes first so that a negative char cannot sign-extend over the other characters.
// The first character takes the lowest byte, which is how the code reads from a little-endian
// file: R, I, F, F gives 0x46464952.
#define MAKEFOURCC(ch0, ch1, ch2, ch3)                                                   \
    ((DWORD)(BYTE)(ch0) | ((DWORD)(BYTE)(ch1) << 8) | ((DWORD)(BYTE)(ch2) << 16) |       \
     ((DWORD)(BYTE)(ch3) << 24))
#define mmioFOURCC(ch0, ch1, ch2, ch3) MAKEFOURCC(ch0, ch1, ch2, ch3)

// Blue comes first, the reverse of COLORREF and PALETTEENTRY. Pure red is the bytes 00 00 FF 00,
// or 0x00FF0000 read as a DWORD, while the COLORREF for red is 0x000000FF; a plain copy between
// them swaps red and blue.
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;
typedef RGBQUAD* LPRGBQUAD;

// A positive biHeight stores the rows bottom-up, a negative one top-down.
typedef struct tagBITMAPINFOHEADER {
  // Both DIB headers begin with their own size, so a reader checks this DWORD first: 40 means this
  // layout, 12 means BITMAPCOREHEADER.
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  // Rows in a DIB are padded to 32 bits: the stride is ((biWidth * biBitCount + 31) / 32) * 4.
  // Five pixels at 24 bits are 120 bits, so 151 / 32 gives 4 and the row takes 16 bytes, not 15.
  WORD biBitCount;
  DWORD biCompression;
  // May be 0 for BI_RGB, where the size follows from the stride times the absolute height.
  // Run-length data has no such formula and needs the real byte count.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // Zero stands for the full table at 8 bits or fewer, so an 8-bit image with 0 here has 256
  // entries, not none.
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER;
typedef BITMAPINFOHEADER* PBITMAPINFOHEADER;
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // The first element of a table whose length varies. Allocate for the real count: 256 colours
  // need 40 + 256 * 4 = 1064 bytes, while sizeof(BITMAPINFO) has room for one entry.
  RGBQUAD bmiColors[1];
} BITMAPINFO;
typedef BITMAPINFO* PBITMAPINFO;
typedef BITMAPINFO* LPBITMAPINFO;

// These checks tie the structures to the byte layout of stored images. They also depend on LONG
// being 32 bits: an 8-byte LONG would move biWidth from offset 4 to 8 and stop the build here.
static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biWidth) == 4);
static_assert(offsetof(BITMAPINFOHEADER, biHeight) == 8);
static_assert(offsetof(BITMAPINFOHEADER, biPlanes) == 12);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == 16);
static_assert(offsetof(BITMAPINFOHEADER, biSizeImage) == 20);
static_assert(offsetof(BITMAPINFOHEADER, biXPelsPerMeter) == 24);
static_assert(offsetof(BITMAPINFOHEADER, biYPelsPerMeter) == 28);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);
static_assert(offsetof(BITMAPINFOHEADER, biClrImportant) == 36);
static_assert(sizeof(BITMAPINFO) == 44);

typedef struct tagRGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
} RGBTRIPLE;

// The older header of a packed bitmap: 12 bytes, colour entries of 3 bytes.
typedef struct tagBITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  // Unsigned, so unlike biHeight it cannot mark rows as top-down; such bitmaps are stored
  // bottom-up.
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
} BITMAPCOREHEADER;
typedef BITMAPCOREHEADER* LPBITMAPCOREHEADER;
typedef BITMAPCOREHEADER* PBITMAPCOREHEADER;

typedef struct tagBITMAPCOREINFO {
  BITMAPCOREHEADER bmciHeader;
  // The header has no colour count, so the table length comes from bcBitCount: 8 bits means 256
  // entries of 3 bytes, or 768 bytes after the 12-byte header.
  RGBTRIPLE bmciColors[1];
} BITMAPCOREINFO;
typedef BITMAPCOREINFO* LPBITMAPCOREINFO;

#pragma pack(push, 2)
// The 2-byte packing is what makes this 14 bytes. With natural alignment bfSize would move from
// offset 2 to 4 and the structure would grow to 16, so every later field would be read from the
// wrong place.
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  // Counted from the start of this header, not from the one after it. For an 8-bit image with a
  // full table directly followed by its pixels it is 14 + 40 + 1024 = 1078.
  DWORD bfOffBits;
} BITMAPFILEHEADER;
#pragma pack(pop)
typedef BITMAPFILEHEADER* LPBITMAPFILEHEADER;

static_assert(sizeof(RGBTRIPLE) == 3);
static_assert(sizeof(BITMAPCOREHEADER) == 12);
static_assert(sizeof(BITMAPFILEHEADER) == 14);

// A device-dependent bitmap as GetObject describes it. Rows are padded to 16 bits.
typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // The 16-bit padding differs from that of a DIB: a row of five 8-bit pixels takes 6 bytes here
  // and 8 in a DIB, so rows cannot be copied across with one stride.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  // The pointer makes the size depend on the process: 24 bytes with 4-byte pointers, 32 with
  // 8-byte ones. Use sizeof, never a fixed number.
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagDIBSECTION {
  // Comes first so that a caller who knows only BITMAP can read the start of the record.
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION;

typedef struct tagLOGPEN {
  UINT lopnStyle;
  // Only x carries the pen width; y is ignored.
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  // What this holds depends on lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for
  // BS_PATTERN. It is pointer-sized so that the handle fits.
  ULONG_PTR lbHatch;
} LOGBRUSH, *LPLOGBRUSH;

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // Sized by palNumEntries, like the colour table of BITMAPINFO: 256 entries need 4 + 256 * 4 =
  // 1028 bytes.
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *LPLOGPALETTE;

// Counts the terminating null, so a face name has at most 31 characters.
#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

typedef struct tagLOGFONTA {
  // The sign selects the meaning: negative asks for a character height, positive for a cell height
  // that includes internal leading, 0 for a default. Twelve points at 96 dots per inch is -(12 *
  // 96 / 72) = -16.
  LONG lfHeight;
  LONG lfWidth;
  // In tenths of a degree, counterclockwise: 900 is a quarter turn.
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
typedef LOGFONTA LOGFONT;
typedef LPLOGFONTA LPLOGFONT;

typedef struct tagTEXTMETRICA {
  // The sum of tmAscent and tmDescent. Internal leading is already inside it, external leading is
  // not, so the distance between lines is tmHeight + tmExternalLeading.
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *LPTEXTMETRICA;
typedef TEXTMETRICA TEXTMETRIC;
typedef LPTEXTMETRICA LPTEXTMETRIC;

// Repeats the fields of TEXTMETRICA in the same order, so a pointer to one can be read as the
// other; change both together. Those fields end at byte 53, and alignment puts ntmFlags at 56.
typedef struct tagNEWTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
} NEWTEXTMETRICA;
typedef NEWTEXTMETRICA NEWTEXTMETRIC;

typedef struct tagENUMLOGFONTEXA {
  // Must stay first: an enumeration callback receives a LOGFONTA pointer and casts it to this
  // larger record to reach the full name, style and script.
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  BYTE elfStyle[LF_FACESIZE];
  BYTE elfScript[LF_FACESIZE];
} ENUMLOGFONTEXA, *LPENUMLOGFONTEXA;
typedef ENUMLOGFONTEXA ENUMLOGFONTEX;

// The DWORD holds the RASTER_, DEVICE_ and TRUETYPE_FONTTYPE bits, and the LPARAM is the caller's
// own value. Returning 0 ends the enumeration; any other value continues it.
typedef int(CALLBACK* FONTENUMPROCA)(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM);
typedef FONTENUMPROCA FONTENUMPROC;

// GetObjectType
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
// A memory device context reports this value rather than OBJ_DC, so a test for any device context
// has to accept both.
#define OBJ_MEMDC 10

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// Pen styles.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_STYLE_MASK 0x0000000F

// Brush styles and hatches.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Binary raster operations (SetROP2).
#define R2_BLACK 1
// Each code less one is a truth table indexed by pen bit * 2 + destination bit. R2_COPYPEN is 13,
// and 12 is binary 1100: the result is 1 exactly where the pen bit is 1. R2_XORPEN gives 6, binary
// 0110.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Ternary raster operations (blits).
#define SRCCOPY (DWORD)0x00CC0020
// The third byte is a truth table indexed by pattern * 4 + source * 2 + destination. Source alone
// is CC and destination alone is AA, so SRCPAINT is CC | AA = EE and SRCAND is CC & AA = 88.
#define SRCPAINT (DWORD)0x00EE0086
#define SRCAND (DWORD)0x008800C6
#define SRCINVERT (DWORD)0x00660046
#define SRCERASE (DWORD)0x00440328
#define NOTSRCCOPY (DWORD)0x00330008
#define NOTSRCERASE (DWORD)0x001100A6
#define MERGECOPY (DWORD)0x00C000CA
#define MERGEPAINT (DWORD)0x00BB0226
#define PATCOPY (DWORD)0x00F00021
// Reads the source as well, despite its name: FB is pattern F0 | inverted source 33 | destination
// AA. It therefore does not suit PatBlt, which has no source.
#define PATPAINT (DWORD)0x00FB0A09
#define PATINVERT (DWORD)0x005A0049
#define DSTINVERT (DWORD)0x00550009
#define BLACKNESS (DWORD)0x00000042
#define WHITENESS (DWORD)0x00FF0062

// Stretch modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
// Averages source pixels. After choosing this mode, call SetBrushOrgEx, or brush patterns may be
// misaligned.
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Mapping modes.
#define MM_TEXT 1
// From here to MM_TWIPS the units are physical and y grows upward, so drawing down from the origin
// takes negative y values. MM_TEXT uses pixels with y growing downward.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
// Only this mode and MM_ANISOTROPIC let the caller set extents. This one adjusts them to keep both
// axes at the same scale, so set the window extent before the viewport extent.
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// GetDeviceCaps indices.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
// Meaningful only when RASTERCAPS includes RC_PALETTE.
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define DT_RASDISPLAY 1
// RASTERCAPS bits.
#define RC_BITBLT 1
#define RC_BANDING 2
#define RC_SCALING 4
#define RC_BITMAP64 8
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000

// DIB colour usage.
#define DIB_RGB_COLORS 0
// The colour table then holds 16-bit indexes into the selected palette instead of RGBQUADs: 256
// entries take 512 bytes, not 1024.
#define DIB_PAL_COLORS 1
// Without this flag CreateDIBitmap does not use pjBits, and the new bitmap's contents are not
// initialised.
#define CBM_INIT 0x04L

// Palette entry flags.
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

// Font values.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255
#define JOHAB_CHARSET 130
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
// Family sits in the high four bits and pitch in the low two, so they combine with OR: FIXED_PITCH
// | FF_MODERN is 0x31.
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)
// The sense is reversed: in tmPitchAndFamily this bit is set for a variable-pitch font and clear
// for a fixed one.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

// Text alignment.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the TA_RIGHT bit, as TA_BASELINE contains TA_BOTTOM, so a single-bit test confuses
// them. Mask with TA_CENTER or TA_BASELINE and compare the whole result; the zero values can be
// recognised only that way.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

// ExtTextOut options.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// Region results and combine modes.
#define ERROR 0
// Failure, as distinct from NULLREGION, which is a successful result that happens to be empty.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
// The one mode here where the order of two sources matters: it keeps the part of the first that is
// outside the second.
#define RGN_DIFF 4
#define RGN_COPY 5

#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
// The high byte marks the value as an index rather than a colour. The WORD cast drops higher bits:
// 5 gives 0x01000005, but 65536 wraps to index 0.
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))

// Device contexts.
WIN32_API HDC WINAPI CreateCompatibleDC(HDC hdc);
WIN32_API BOOL WINAPI DeleteDC(HDC hdc);
WIN32_API int WINAPI SaveDC(HDC hdc);
// A positive nSavedDC is a level returned by SaveDC; a negative one counts back from the latest,
// so -1 undoes the last save. States saved after the restored one are discarded.
WIN32_API BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
WIN32_API int WINAPI GetDeviceCaps(HDC hdc, int index);
WIN32_API HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);

// Objects.
WIN32_API HGDIOBJ WINAPI GetStockObject(int i);
// Returns the object it replaces. Keep it and select it back before deleting your own object,
// which must not be deleted while selected.
WIN32_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
WIN32_API BOOL WINAPI DeleteObject(HGDIOBJ ho);
WIN32_API int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);
WIN32_API DWORD WINAPI GetObjectType(HGDIOBJ h);
WIN32_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
WIN32_API HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen);
WIN32_API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
WIN32_API HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
WIN32_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush);
WIN32_API HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
WIN32_API BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WIN32_API BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt);

// Palettes.
WIN32_API HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal);
WIN32_API HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
// Acts on the palette last chosen with SelectPalette, so the selection has to come first.
WIN32_API UINT WINAPI RealizePalette(HDC hdc);
WIN32_API UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
WIN32_API UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries);
WIN32_API UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
WIN32_API UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color);
WIN32_API COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color);

// Attributes.
WIN32_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
WIN32_API COLORREF WINAPI GetTextColor(HDC hdc);
WIN32_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
WIN32_API COLORREF WINAPI GetBkColor(HDC hdc);
WIN32_API int WINAPI SetBkMode(HDC hdc, int mode);
WIN32_API int WINAPI GetBkMode(HDC hdc);
WIN32_API int WINAPI SetROP2(HDC hdc, int rop2);
WIN32_API int WINAPI GetROP2(HDC hdc);
WIN32_API int WINAPI SetStretchBltMode(HDC hdc, int mode);
WIN32_API int WINAPI GetStretchBltMode(HDC hdc);
WIN32_API UINT WINAPI SetTextAlign(HDC hdc, UINT align);
WIN32_API UINT WINAPI GetTextAlign(HDC hdc);

// Mapping.
WIN32_API int WINAPI SetMapMode(HDC hdc, int iMode);
WIN32_API int WINAPI GetMapMode(HDC hdc);
WIN32_API BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WIN32_API BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
// Works together with the window origin: in MM_TEXT, device = logical - window origin + viewport
// origin. With origins 10 and 100, logical 15 lands on 105.
WIN32_API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WIN32_API BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
WIN32_API BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WIN32_API BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WIN32_API BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
WIN32_API BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize);
WIN32_API BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
WIN32_API BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize);
WIN32_API BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c);
WIN32_API BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c);

// Clipping and regions.
WIN32_API int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
WIN32_API int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
WIN32_API int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
WIN32_API int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
WIN32_API BOOL WINAPI PtVisible(HDC hdc, int x, int y);
WIN32_API HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
WIN32_API HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect);
// hrgnDst must already be a valid region, since its contents are replaced and no region is
// created. It may also be one of the sources.
WIN32_API int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
WIN32_API int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
WIN32_API BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
WIN32_API int WINAPI OffsetRgn(HRGN hrgn, int x, int y);

// Lines and shapes.
WIN32_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
// Starts at the current position, leaves out the end pixel and moves the position there, so
// chained calls do not draw a joint twice.
WIN32_API BOOL WINAPI LineTo(HDC hdc, int x, int y);
WIN32_API BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
WIN32_API BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
WIN32_API BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);
WIN32_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
WIN32_API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
WIN32_API COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
WIN32_API BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color);
WIN32_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
WIN32_API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);

// Bitmaps.
WIN32_API HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
WIN32_API HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* pbm);
// Takes its format from what hdc holds. A fresh memory context holds a monochrome bitmap, so pass
// the window or screen context to get colour.
WIN32_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
WIN32_API HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                                       const BITMAPINFO* pbmi, UINT iUsage);
// Without a section handle, the memory returned through ppvBits belongs to the bitmap and goes
// away when it is deleted; do not free it separately.
WIN32_API HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                                         HANDLE hSection, DWORD offset);
WIN32_API LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits);
WIN32_API LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits);
// With a null lpvBits it only fills in the header, which lets a caller size the buffer before a
// second call. The bitmap must not be selected into a device context.
WIN32_API int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                               UINT usage);
WIN32_API int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits,
                               const BITMAPINFO* lpbmi, UINT ColorUse);
WIN32_API BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
WIN32_API BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                 int ySrc, int wSrc, int hSrc, DWORD rop);
WIN32_API int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                                   int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi,
                                   UINT iUsage, DWORD rop);
WIN32_API int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                       UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                                       UINT ColorUse);

// Fonts and text.
WIN32_API HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                   DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                   DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                                   DWORD iPitchAndFamily, LPCSTR pszFaceName);
WIN32_API HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf);
WIN32_API BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
// c is a character count, so the string needs no terminator. lpDx, when given, supplies the
// advance for each character in place of the font's own widths.
WIN32_API BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString,
                                  UINT c, const INT* lpDx);
WIN32_API BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
WIN32_API BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
WIN32_API int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName);
WIN32_API int WINAPI EnumFontFamiliesExA(HDC hdc, LPLOGFONTA lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam,
                                         DWORD dwFlags);

// Plain text replacement: any other identifier named GetObject, a C++ method included, is renamed
// too wherever this header is in effect, so its declaration and its callers must both see the
// macro.
#define GetObject GetObjectA
#define CreateFont CreateFontA
#define CreateFontIndirect CreateFontIndirectA
#define TextOut TextOutA
#define ExtTextOut ExtTextOutA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextMetrics GetTextMetricsA
#define GetTextFace GetTextFaceA
#define EnumFontFamiliesEx EnumFontFamiliesExA
