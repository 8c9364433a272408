// Packed device-independent bitmaps: a BITMAPINFOHEADER (40 bytes) or an OS/2
// BITMAPCOREHEADER (12 bytes), its colour table and its rows, in one movable memory block.
#pragma once

#include <afxwin.h>

#include <cstddef>

// For a 40-byte header with a used-colour count that count, else 2, 16 or 256 by the depth
// (1, 4, 8 bits) and 0 for the others.
int DibColorCount(const void* pHeader);
WORD DibColorTableBytes(const void* pHeader);
const BYTE* DibBitsPointer(const void* pHeader);
LONG DibPixelWidth(const void* pHeader);
LONG DibPixelHeight(const void* pHeader);
// Whether a block of nSize bytes holds a bitmap these routines can read: a header of 12 or 40
// bytes, a width and height that are not 0, a known depth, and the colour table and every row
// inside the block. A negative height (top-down rows) counts by its size.
BOOL IsReadablePackedDib(const void* pBlock, size_t nSize);
// A logical palette of the bitmap's colour table attached to the palette object; 0 without
// colours or memory.
BOOL DibToPalette(HGLOBAL hDib, CPalette* pPalette);
// Stretches the source rectangle of the bitmap onto the destination rectangle; 0 without a
// bitmap, else the stretch's result.
int PaintDibStretched(HDC hdc, const RECT& dest, HGLOBAL hDib, const RECT& source, CPalette* pPalette);
