// TRQAPI: the board API library of the maker's boards. It tells which boards are installed, the
// installation folder of the suite and the library's version. Programs bind it by name
// ("TRQAPI.DLL") and open it with a fixed request text; the library answers with a fixed answer
// text, so that a caller knows it speaks to a library of its own generation.
//
// Every call answers TRQ_SUCCESS or an error status.
#pragma once

#include <windef.h>

// Status words.
#define TRQ_SUCCESS 0x53555345u        // done
#define TRQ_NOT_AVAILABLE 0x73757366u  // the library or one of its entries is missing
#define TRQ_NO_MORE_BOARDS 0x73757367u // the enumeration has no further board
#define TRQ_FAILED 0x73757368u         // refused: wrong argument, not open, small buffer

// The handshake of TRQOpen.
#define TRQ_REQUEST_TEXT "Sarvico board API request 1.0"
#define TRQ_ANSWER_TEXT "Sarvico board API answer 1.0"

// The version this library reports (TRQGetVersion's first output).
#define TRQ_VERSION 0x1000Bu

// Information items of TRQGetInformation.
#define TRQ_INFO_INSTALL_FOLDER 3

// Modes of TRQEnumBoard.
#define TRQ_ENUM_BEGIN 1
#define TRQ_ENUM_END 2
#define TRQ_ENUM_NEXT 4

// One installed board as the enumeration reports it.
typedef struct tagTRQBOARDINFO {
    DWORD dwSize;    // sizeof(TRQBOARDINFO), set by the caller
    DWORD dwIndex;   // 0-based number of the board in the enumeration
    char szName[64]; // the board's name, e.g. "Tavik"
} TRQBOARDINFO;
#ifdef __cplusplus
static_assert(sizeof(TRQBOARDINFO) == 72);
#endif

// Items of TRQGetBoardInformation.
#define TRQ_BOARD_NAME 1  // the name, as in TRQBOARDINFO

#define TRQAPI_FN extern "C" __attribute__((visibility("default")))

// Opens the library: `request` must be TRQ_REQUEST_TEXT; *answer receives TRQ_ANSWER_TEXT.
TRQAPI_FN DWORD WINAPI TRQOpen(const char* request, const char** answer, DWORD reserved);
// The library's version and revision; either output may be null.
TRQAPI_FN DWORD WINAPI TRQGetVersion(DWORD* version, DWORD* revision);
// Item 3: the installation folder's Windows path with its terminator. With no buffer *size
// receives the bytes needed; with a buffer of *size bytes the path is written.
TRQAPI_FN DWORD WINAPI TRQGetInformation(DWORD item, void* buffer, DWORD* size);
// Mode 1 begins the enumeration, mode 4 fills *info with the next board (TRQ_NO_MORE_BOARDS
// after the last), mode 2 ends it.
TRQAPI_FN DWORD WINAPI TRQEnumBoard(DWORD mode, TRQBOARDINFO* info);
// An item of board `index` (of the boards the enumeration reports) into buffer of size bytes.
TRQAPI_FN DWORD WINAPI TRQGetBoardInformation(DWORD index, DWORD item, void* buffer, DWORD size);
// Closes what TRQOpen opened.
TRQAPI_FN DWORD WINAPI TRQClose(DWORD reserved);

typedef DWORD(WINAPI* TRQOPENPROC)(const char*, const char**, DWORD);
typedef DWORD(WINAPI* TRQGETVERSIONPROC)(DWORD*, DWORD*);
typedef DWORD(WINAPI* TRQGETINFORMATIONPROC)(DWORD, void*, DWORD*);
typedef DWORD(WINAPI* TRQENUMBOARDPROC)(DWORD, TRQBOARDINFO*);
typedef DWORD(WINAPI* TRQGETBOARDINFORMATIONPROC)(DWORD, DWORD, void*, DWORD);
typedef DWORD(WINAPI* TRQCLOSEPROC)(DWORD);
