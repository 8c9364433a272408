// The installable compressor host of Video for Windows: finding a codec by its four-character
// code, opening instances of its driver and sending them the compressor messages.
//
// Drivers are registered as "vidc.XXXX" naming the driver file: under HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Drivers32" on NT and in the [drivers32] section
// of "system.ini" on 9x. ICInstall with ICINSTALL_FUNCTION registers a driver procedure of the
// calling process instead. The host loads a driver file at its first open in a process and
// frees it after the last close; every call is safe from any thread.
#pragma once

#include <win32/types.h>
#include <win32/wingdi.h>

#define VFWAPI
#define VFWAPIV

// HIC is an opened compressor instance, HDRVR the driver as its own procedure sees it; the two
// types do not convert into each other.
DECLARE_HANDLE(HIC);
DECLARE_HANDLE(HDRVR);

// dwDriverId is the value the procedure itself returned from DRV_OPEN, so a driver can return the
// address of its instance data there and find it again in later messages. Returning 0 from
// DRV_OPEN refuses the open.
typedef LRESULT(CALLBACK* DRIVERPROC)(DWORD_PTR dwDriverId, HDRVR hDriver, UINT uMsg, LPARAM lParam1, LPARAM lParam2);

// Driver messages.
#define DRV_LOAD 0x0001
#define DRV_ENABLE 0x0002
#define DRV_OPEN 0x0003
#define DRV_CLOSE 0x0004
#define DRV_DISABLE 0x0005
#define DRV_FREE 0x0006
#define DRV_CONFIGURE 0x0007
#define DRV_QUERYCONFIGURE 0x0008
#define DRV_INSTALL 0x0009
#define DRV_REMOVE 0x000A
// Messages from here up are for the kind of driver; the compressor messages below are built on it.
#define DRV_USER 0x4000
#define DRVCNF_CANCEL 0x0000
#define DRVCNF_OK 0x0001
#define DRVCNF_RESTART 0x0002

// A four-character code keeps its first character in the lowest byte, so 'vidc' is 0x63646976 and
// reads in order in memory on a little-endian machine.
#define ICTYPE_VIDEO mmioFOURCC('v', 'i', 'd', 'c')
#define ICTYPE_AUDIO mmioFOURCC('a', 'u', 'd', 'c')

// Compressor messages.
#define ICM_USER (DRV_USER + 0x0000)
#define ICM_RESERVED_LOW (DRV_USER + 0x1000)
#define ICM_RESERVED ICM_RESERVED_LOW
// The state, information and dialog messages count from 0x5000 (DRV_USER + 0x1000), apart from the
// compression messages, which count from 0x4000: ICM_ABOUT is 0x500B, ICM_COMPRESS 0x4008.
#define ICM_GETSTATE (ICM_RESERVED + 0)
#define ICM_SETSTATE (ICM_RESERVED + 1)
#define ICM_GETINFO (ICM_RESERVED + 2)
#define ICM_CONFIGURE (ICM_RESERVED + 10)
#define ICM_ABOUT (ICM_RESERVED + 11)
#define ICM_GETDEFAULTQUALITY (ICM_RESERVED + 30)
#define ICM_GETQUALITY (ICM_RESERVED + 31)
#define ICM_SETQUALITY (ICM_RESERVED + 32)

#define ICM_COMPRESS_GET_FORMAT (ICM_USER + 4)
#define ICM_COMPRESS_GET_SIZE (ICM_USER + 5)
#define ICM_COMPRESS_QUERY (ICM_USER + 6)
// A sequence of frames is framed by messages: BEGIN with the formats, one ICM_COMPRESS for each
// frame, then END. The decompress, extended decompress and draw families follow the same pattern.
#define ICM_COMPRESS_BEGIN (ICM_USER + 7)
#define ICM_COMPRESS (ICM_USER + 8)
#define ICM_COMPRESS_END (ICM_USER + 9)
#define ICM_DECOMPRESS_GET_FORMAT (ICM_USER + 10)
#define ICM_DECOMPRESS_QUERY (ICM_USER + 11)
#define ICM_DECOMPRESS_BEGIN (ICM_USER + 12)
#define ICM_DECOMPRESS (ICM_USER + 13)
#define ICM_DECOMPRESS_END (ICM_USER + 14)
#define ICM_DRAW_BEGIN (ICM_USER + 15)
#define ICM_DRAW_START (ICM_USER + 18)
#define ICM_DRAW_STOP (ICM_USER + 19)
#define ICM_DRAW_END (ICM_USER + 21)
#define ICM_DECOMPRESS_GET_PALETTE (ICM_USER + 30)
#define ICM_DRAW_QUERY (ICM_USER + 31)
#define ICM_DRAW (ICM_USER + 33)
#define ICM_DRAW_WINDOW (ICM_USER + 34)
#define ICM_GETDEFAULTKEYFRAMERATE (ICM_USER + 42)
#define ICM_DECOMPRESSEX_BEGIN (ICM_USER + 60)
#define ICM_DECOMPRESSEX_QUERY (ICM_USER + 61)
#define ICM_DECOMPRESSEX (ICM_USER + 62)
#define ICM_DECOMPRESSEX_END (ICM_USER + 63)
#define ICM_SET_STATUS_PROC (ICM_USER + 72)

// Results of compressor messages.
#define ICERR_OK 0L
// The positive results are outcomes, not failures: the call worked and the caller has something to
// take note of. Test for an error with less than zero, not with unequal to ICERR_OK.
#define ICERR_DONTDRAW 1L
#define ICERR_NEWPALETTE 2L
#define ICERR_GOTOKEYFRAME 3L
#define ICERR_STOPDRAWING 4L
#define ICERR_UNSUPPORTED -1L
#define ICERR_BADFORMAT -2L
#define ICERR_MEMORY -3L
#define ICERR_INTERNAL -4L
#define ICERR_BADFLAGS -5L
#define ICERR_BADPARAM -6L
#define ICERR_BADSIZE -7L
#define ICERR_BADHANDLE -8L
#define ICERR_CANTUPDATE -9L
#define ICERR_ABORT -10L
#define ICERR_ERROR -100L
#define ICERR_BADBITDEPTH -200L
#define ICERR_BADIMAGESIZE -201L

// Open modes (ICOpen's wMode, the dwFlags of the open record).
#define ICMODE_COMPRESS 1
// The modes are numbers to choose from, not bits: ICMODE_FASTDECOMPRESS is 3, which is also
// ICMODE_COMPRESS | ICMODE_DECOMPRESS.
#define ICMODE_DECOMPRESS 2
#define ICMODE_FASTDECOMPRESS 3
#define ICMODE_QUERY 4
#define ICMODE_FASTCOMPRESS 5
#define ICMODE_DRAW 8

// ICINFO flags.
#define VIDCF_QUALITY 0x0001
#define VIDCF_CRUNCH 0x0002
// The codec can code a frame as changes from the one before, so such frames must be decompressed
// in order from a key frame.
#define VIDCF_TEMPORAL 0x0004
#define VIDCF_COMPRESSFRAMES 0x0008
#define VIDCF_DRAW 0x0010
// The two fast flags tell that the codec keeps the previous frame itself, for compressing (C) and
// decompressing (D), so the caller need not supply it.
#define VIDCF_FASTTEMPORALC 0x0020
#define VIDCF_FASTTEMPORALD 0x0080

#define ICCOMPRESS_KEYFRAME 0x00000001L
// Hints for a single frame, in the top bits of dwFlags. ICDRAW_HURRYUP has the same value for the
// draw messages.
#define ICDECOMPRESS_HURRYUP 0x80000000L
#define ICDECOMPRESS_UPDATE 0x40000000L
#define ICDECOMPRESS_PREROLL 0x20000000L
#define ICDECOMPRESS_NULLFRAME 0x10000000L
#define ICDECOMPRESS_NOTKEYFRAME 0x08000000L
#define ICDRAW_QUERY 0x00000001L
#define ICDRAW_FULLSCREEN 0x00000002L
#define ICDRAW_HDC 0x00000004L
#define ICDRAW_HURRYUP 0x80000000L
#define ICSTATUS_START 0
#define ICSTATUS_STATUS 1
#define ICSTATUS_END 2

// Flags of ICInstall.
#define ICINSTALL_FUNCTION 0x0001
#define ICINSTALL_DRIVER 0x0002
#define ICINSTALL_HDRV 0x0004

// The index entry flag of a key frame, as compressors report it.
#define AVIIF_KEYFRAME 0x00000010L

// The texts are UTF-16, whatever the rest of the program uses, and need WideCharToMultiByte before
// they can be used as char strings.
typedef struct {
  DWORD dwSize;
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwVersion;
  DWORD dwVersionICM;
  WCHAR szName[16];
  WCHAR szDescription[128];
  WCHAR szDriver[128];
} ICINFO;
// Six DWORDs take 24 bytes, 16 characters of two bytes 32 (to 56), and 128 characters 256 each (to
// 312 and 568). The checks fail if WCHAR stops being two bytes wide.
static_assert(sizeof(ICINFO) == 568);
static_assert(offsetof(ICINFO, szName) == 24);
static_assert(offsetof(ICINFO, szDescription) == 56);
static_assert(offsetof(ICINFO, szDriver) == 312);

// The open record of DRV_OPEN (second parameter): pointer fields are pointer-sized.
typedef struct {
  DWORD dwSize;
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwVersion;
  DWORD dwFlags;
  // Set by the driver to give the reason when it refuses the open. With 64-bit pointers it lies at
  // offset 24: the five DWORDs before it take 20 bytes and four more are padding.
  LRESULT dwError;
  LPVOID pV1Reserved;
  LPVOID pV2Reserved;
  DWORD dnDevNode;
} ICOPEN;

// The output pair stands before the input pair here, the reverse of ICDECOMPRESS; since both pairs
// have the same types, the compiler does not notice a swap.
typedef struct {
  DWORD dwFlags;
  LPBITMAPINFOHEADER lpbiOutput;
  LPVOID lpOutput;
  LPBITMAPINFOHEADER lpbiInput;
  LPVOID lpInput;
  LPDWORD lpckid;
  // The codec writes through this pointer; AVIIF_KEYFRAME there says that the frame came out as a
  // key frame.
  LPDWORD lpdwFlags;
  LONG lFrameNum;
  // The size wanted for the compressed frame in bytes, 0 for no limit.
  DWORD dwFrameSize;
  DWORD dwQuality;
  // The previous frame's format, with its pixels in lpPrev, for codecs that code changes between
  // frames; both are null for a key frame.
  LPBITMAPINFOHEADER lpbiPrev;
  LPVOID lpPrev;
} ICCOMPRESS;

typedef struct {
  DWORD dwFlags;
  LPBITMAPINFOHEADER lpbiInput;
  LPVOID lpInput;
  LPBITMAPINFOHEADER lpbiOutput;
  LPVOID lpOutput;
  // Held by value, unlike the pointer lpckid of ICCOMPRESS, because the decompressor only reads
  // it.
  DWORD ckid;
} ICDECOMPRESS;

// The destination rectangle stands before the source rectangle although the source buffers come
// first, so an initialiser by position has to follow this order.
typedef struct {
  DWORD dwFlags;
  LPBITMAPINFOHEADER lpbiSrc;
  LPVOID lpSrc;
  LPBITMAPINFOHEADER lpbiDst;
  LPVOID lpDst;
  int xDst;
  int yDst;
  int dxDst;
  int dyDst;
  int xSrc;
  int ySrc;
  int dxSrc;
  int dySrc;
} ICDECOMPRESSEX;

typedef struct {
  DWORD dwFlags;
  LPVOID lpFormat;
  LPVOID lpData;
  DWORD cbData;
  LONG lTime;
} ICDRAW;

typedef struct {
  DWORD dwFlags;
  HPALETTE hpal;
  HWND hwnd;
  HDC hdc;
  int xDst;
  int yDst;
  int dxDst;
  int dyDst;
  LPBITMAPINFOHEADER lpbi;
  int xSrc;
  int ySrc;
  int dxSrc;
  int dySrc;
  // Frames per second are dwRate divided by dwScale: 30000 and 1001 give about 29.97. Keeping two
  // integers avoids rounding such rates.
  DWORD dwRate;
  DWORD dwScale;
} ICDRAWBEGIN;
// Holds with 8-byte pointers: dwFlags and its padding take 8, three handles 24, and four ints 16,
// which puts lpbi at 48; four more ints put dwRate at 72.
static_assert(sizeof(ICDRAWBEGIN) == 80 && offsetof(ICDRAWBEGIN, lpbi) == 48 && offsetof(ICDRAWBEGIN, dwRate) == 72);

typedef struct {
  DWORD dwFlags;
  LPARAM lParam;
  // The driver calls this during long work. message is one of the ICSTATUS_ values and lParam is
  // the value stored beside it, which lets the caller find its own data.
  LONG(CALLBACK* Status)(LPARAM lParam, UINT message, LONG l);
} ICSETSTATUSPROC;

// Returns null when no codec could be opened. Each handle obtained must be given back with
// ICClose, or the driver file stays loaded.
WIN32_API HIC VFWAPI ICOpen(DWORD fccType, DWORD fccHandler, UINT wMode);
WIN32_API LRESULT VFWAPI ICClose(HIC hic);
// dw1 and dw2 carry numbers or addresses cast to integers, as each message defines them, so the
// compiler cannot check them. The helpers below pass addresses of local structures, which a driver
// must not keep after it has answered.
WIN32_API LRESULT VFWAPI ICSendMessage(HIC hic, UINT msg, DWORD_PTR dw1, DWORD_PTR dw2);
// The fccHandler'th codec of the type when fccHandler is below 256, else the codec of that code.
WIN32_API BOOL VFWAPI ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* lpicinfo);
WIN32_API LRESULT VFWAPI ICGetInfo(HIC hic, ICINFO* picinfo, DWORD cb);
// The search ends in an open instance, not just a name: the caller owns the handle and closes it
// with ICClose. wFlags takes an ICMODE_ value.
WIN32_API HIC VFWAPI ICLocate(DWORD fccType, DWORD fccHandler, LPBITMAPINFOHEADER lpbiIn, LPBITMAPINFOHEADER lpbiOut,
                             WORD wFlags);
// wFlags decides what lParam is: the address of a driver procedure with ICINSTALL_FUNCTION, a
// string naming the driver with ICINSTALL_DRIVER.
WIN32_API BOOL VFWAPI ICInstall(DWORD fccType, DWORD fccHandler, LPARAM lParam, LPSTR szDesc, UINT wFlags);
WIN32_API BOOL VFWAPI ICRemove(DWORD fccType, DWORD fccHandler, UINT wFlags);
// A driver procedure hands on the messages it does not handle itself, so that they get the
// standard answer.
WIN32_API LRESULT WINAPI DefDriverProc(DWORD_PTR dwDriverIdentifier, HDRVR hdrvr, UINT uMsg, LPARAM lParam1,
                                       LPARAM lParam2);

// The parameters follow the field order of ICCOMPRESS, output first. The result is a DWORD, so
// ICERR_MEMORY (-3) arrives as 4294967293, which does not equal the 64-bit long -3; cast it to
// LONG before comparing or testing for less than zero.
WIN32_API DWORD VFWAPIV ICCompress(HIC hic, DWORD dwFlags, LPBITMAPINFOHEADER lpbiOutput, LPVOID lpData,
                                   LPBITMAPINFOHEADER lpbiInput, LPVOID lpBits, LPDWORD lpckid, LPDWORD lpdwFlags,
                                   LONG lFrameNum, DWORD dwFrameSize, DWORD dwQuality, LPBITMAPINFOHEADER lpbiPrev,
                                   LPVOID lpPrev);
// Here the compressed input comes first and the output second, the reverse of ICCompress.
WIN32_API DWORD VFWAPIV ICDecompress(HIC hic, DWORD dwFlags, LPBITMAPINFOHEADER lpbiFormat, LPVOID lpData,
                                     LPBITMAPINFOHEADER lpbi, LPVOID lpBits);
WIN32_API DWORD VFWAPIV ICDrawBegin(HIC hic, DWORD dwFlags, HPALETTE hpal, HWND hwnd, HDC hdc, int xDst, int yDst,
                                    int dxDst, int dyDst, LPBITMAPINFOHEADER lpbi, int xSrc, int ySrc, int dxSrc,
                                    int dySrc, DWORD dwRate, DWORD dwScale);
WIN32_API DWORD VFWAPIV ICDraw(HIC hic, DWORD dwFlags, LPVOID lpFormat, LPVOID lpData, DWORD cbData, LONG lTime);

// Takes each buffer together with its rectangle, source before destination, and gathers them in a
// structure that orders them differently.
inline LRESULT ICDecompressEx(HIC hic, DWORD dwFlags, LPBITMAPINFOHEADER lpbiSrc, LPVOID lpSrc, int xSrc, int ySrc,
                              int dxSrc, int dySrc, LPBITMAPINFOHEADER lpbiDst, LPVOID lpDst, int xDst, int yDst,
                              int dxDst, int dyDst)
{
  // Filled by position, so the order must match ICDECOMPRESSEX: both buffers, then the destination
  // rectangle, then the source one. All eight coordinates are ints, and a mix-up would compile.
  ICDECOMPRESSEX ic = {dwFlags, lpbiSrc, lpSrc, lpbiDst, lpDst, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc};
  return ICSendMessage(hic, ICM_DECOMPRESSEX, (DWORD_PTR)&ic, sizeof ic);
}
// Asks whether the codec can do this conversion; ICERR_OK means yes. It takes the same arguments
// as the later calls, so a caller can ask before it begins.
inline LRESULT ICDecompressExQuery(HIC hic, DWORD dwFlags, LPBITMAPINFOHEADER lpbiSrc, LPVOID lpSrc, int xSrc,
                                   int ySrc, int dxSrc, int dySrc, LPBITMAPINFOHEADER lpbiDst, LPVOID lpDst, int xDst,
                                   int yDst, int dxDst, int dyDst)
{
  ICDECOMPRESSEX ic = {dwFlags, lpbiSrc, lpSrc, lpbiDst, lpDst, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc};
  return ICSendMessage(hic, ICM_DECOMPRESSEX_QUERY, (DWORD_PTR)&ic, sizeof ic);
}
// Prepares the codec for the formats and rectangles given; call it before the first
// ICDecompressEx, and finish with ICDecompressExEnd.
inline LRESULT ICDecompressExBegin(HIC hic, DWORD dwFlags, LPBITMAPINFOHEADER lpbiSrc, LPVOID lpSrc, int xSrc,
                                   int ySrc, int dxSrc, int dySrc, LPBITMAPINFOHEADER lpbiDst, LPVOID lpDst, int xDst,
                                   int yDst, int dxDst, int dyDst)
{
  ICDECOMPRESSEX ic = {dwFlags, lpbiSrc, lpSrc, lpbiDst, lpDst, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc};
  return ICSendMessage(hic, ICM_DECOMPRESSEX_BEGIN, (DWORD_PTR)&ic, sizeof ic);
}
inline LRESULT ICSetStatusProc(HIC hic, DWORD dwFlags, LPARAM lParam, LONG(CALLBACK* fpfnStatus)(LPARAM, UINT, LONG))
{
  // The structure lives only for this call, but the procedure and lParam in it are used later, so
  // what lParam points to must outlast the work being reported.
  ICSETSTATUSPROC ic = {dwFlags, lParam, fpfnStatus};
  return ICSendMessage(hic, ICM_SET_STATUS_PROC, (DWORD_PTR)&ic, sizeof ic);
}

// A window of -1 asks whether there is a dialog without showing it; ICQueryConfigure does the same
// for the settings dialog.
#define ICQueryAbout(hic) (ICSendMessage(hic, ICM_ABOUT, (DWORD_PTR)-1, 0) == ICERR_OK)
#define ICAbout(hic, hwnd) ICSendMessage(hic, ICM_ABOUT, (DWORD_PTR)(UINT_PTR)(hwnd), 0)
#define ICQueryConfigure(hic) (ICSendMessage(hic, ICM_CONFIGURE, (DWORD_PTR)-1, 0) == ICERR_OK)
#define ICConfigure(hic, hwnd) ICSendMessage(hic, ICM_CONFIGURE, (DWORD_PTR)(UINT_PTR)(hwnd), 0)
#define ICGetState(hic, pv, cb) ICSendMessage(hic, ICM_GETSTATE, (DWORD_PTR)(LPVOID)(pv), (DWORD_PTR)(cb))
#define ICSetState(hic, pv, cb) ICSendMessage(hic, ICM_SETSTATE, (DWORD_PTR)(LPVOID)(pv), (DWORD_PTR)(cb))
// A null buffer of size 0 asks how many bytes the state needs; allocate that many, then call
// ICGetState.
#define ICGetStateSize(hic) (DWORD) ICGetState(hic, NULL, 0)
#define ICGetDefaultQuality(hic) ICSendMessage(hic, ICM_GETDEFAULTQUALITY, 0, 0)
#define ICGetDefaultKeyFrameRate(hic) ICSendMessage(hic, ICM_GETDEFAULTKEYFRAMERATE, 0, 0)
#define ICCompressBegin(hic, in, out) ICSendMessage(hic, ICM_COMPRESS_BEGIN, (DWORD_PTR)(in), (DWORD_PTR)(out))
#define ICCompressQuery(hic, in, out) ICSendMessage(hic, ICM_COMPRESS_QUERY, (DWORD_PTR)(in), (DWORD_PTR)(out))
#define ICCompressGetFormat(hic, in, out) \
  ICSendMessage(hic, ICM_COMPRESS_GET_FORMAT, (DWORD_PTR)(in), (DWORD_PTR)(out))
// With a null output the codec returns the size of the format instead of writing it. Ask for this
// first, because a format can be longer than a plain BITMAPINFOHEADER.
#define ICCompressGetFormatSize(hic, in) ICCompressGetFormat(hic, in, NULL)
// The largest size a compressed frame can have for these formats, to be used for the output buffer
// of ICCompress.
#define ICCompressGetSize(hic, in, out) ICSendMessage(hic, ICM_COMPRESS_GET_SIZE, (DWORD_PTR)(in), (DWORD_PTR)(out))
#define ICCompressEnd(hic) ICSendMessage(hic, ICM_COMPRESS_END, 0, 0)
#define ICDecompressBegin(hic, in, out) ICSendMessage(hic, ICM_DECOMPRESS_BEGIN, (DWORD_PTR)(in), (DWORD_PTR)(out))
#define ICDecompressQuery(hic, in, out) ICSendMessage(hic, ICM_DECOMPRESS_QUERY, (DWORD_PTR)(in), (DWORD_PTR)(out))
// The cast to LONG keeps error codes negative, so check the sign before using the result of
// ICDecompressGetFormatSize as an allocation size.
#define ICDecompressGetFormat(hic, in, out) \
  ((LONG)ICSendMessage(hic, ICM_DECOMPRESS_GET_FORMAT, (DWORD_PTR)(in), (DWORD_PTR)(out)))
#define ICDecompressGetFormatSize(hic, in) ICDecompressGetFormat(hic, in, NULL)
#define ICDecompressEnd(hic) ICSendMessage(hic, ICM_DECOMPRESS_END, 0, 0)
#define ICDecompressExEnd(hic) ICSendMessage(hic, ICM_DECOMPRESSEX_END, 0, 0)
#define ICDrawQuery(hic, lpbiInput) ICSendMessage(hic, ICM_DRAW_QUERY, (DWORD_PTR)(lpbiInput), 0)
// prc must point to a RECT, since the size sent along is always sizeof(RECT); the cast through
// LPVOID lets any pointer type compile.
#define ICDrawWindow(hic, prc) ICSendMessage(hic, ICM_DRAW_WINDOW, (DWORD_PTR)(LPVOID)(prc), sizeof(RECT))
#define ICDrawStart(hic) ICSendMessage(hic, ICM_DRAW_START, 0, 0)
#define ICDrawStop(hic) ICSendMessage(hic, ICM_DRAW_STOP, 0, 0)
#define ICDrawEnd(hic) ICSendMessage(hic, ICM_DRAW_END, 0, 0)
