// Small services of the engine that the editor and the programs use as well.
#pragma once

#include <windows.h>

class CString;

// Shows the system's text for the calling thread's last error in an information box.
void ShowLastError();

// Scales the source rectangle of src into the destination rectangle of dst, bilinear in 16.16
// fixed point, each byte of a pixel on its own. Rectangles are in pixels, right and bottom
// exclusive. Source rows are the source rectangle's width in pixels, padded to 4 bytes;
// destination rows are dstStride bytes apart, so the source rectangle starts at its rows' first
// pixel (left 0). Bytes per pixel 1 to 4. Other arguments write nothing.
// Always 1.
BOOL ResizeBilinear(BYTE* dst, const BYTE* src, const RECT& dstRect, const RECT& srcRect, LONG dstStride, int nBytesPerPixel);

// Free bytes of the drive that root names ("C:\"), 0 when they cannot be learned.
ULONGLONG GetDiskFreeBytes(LPCTSTR lpszRoot);

// Advances the number at the end of a path's base name by one, in place: the decimal digits
// that end the base name (at most the last 8; with none, "0" is appended first) count up,
// 100000000 wrapping to 0, left-padded with zeros to the width they had (a longer number
// widens the name: Clip9 becomes Clip10). Drive, folder and extension stay; an empty path
// stays empty. Every numbered file name of the suite is made with it.
void MakeNewFileName(CString& strPath);
// A numbered free name: MakeNewFileName at least once, then while the file exists, at most
// 100000000 times. FALSE when none is free.
BOOL FindFreeFileName(CString& strPath);
