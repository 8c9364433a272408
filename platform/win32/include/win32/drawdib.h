// Drawing device-independent bitmaps to a device context, stretched, for video previews.
#pragma once

#include <win32/types.h>
#include <win32/wingdi.h>

typedef HANDLE HDRAWDIB;

#define DDF_UPDATE 0x0002
#define DDF_SAME_HDC 0x0004
#define DDF_SAME_DRAW 0x0008
#define DDF_DONTDRAW 0x0010
#define DDF_ANIMATE 0x0020
#define DDF_BUFFER 0x0040
#define DDF_JUSTDRAWIT 0x0080
#define DDF_FULLSCREEN 0x0100
#define DDF_BACKGROUNDPAL 0x0200
#define DDF_NOTKEYFRAME 0x0400
#define DDF_HURRYUP 0x0800
#define DDF_HALFTONE 0x1000

WIN32_API HDRAWDIB WINAPI DrawDibOpen(void);
WIN32_API BOOL WINAPI DrawDibClose(HDRAWDIB hdd);
// Draws the picture (lpbi, bits) or part xSrc, ySrc, dxSrc, dySrc of it into the rectangle of hdc;
// a destination size of -1 draws at the picture's size. DDF_HALFTONE averages when it shrinks.
WIN32_API BOOL WINAPI DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst,
                                  LPBITMAPINFOHEADER lpbi, LPVOID lpBits, int xSrc, int ySrc, int dxSrc,
                                  int dySrc, UINT wFlags);
