// Files, folders, drives and paths. Paths are Windows paths ("C:\Windows\Temp\x.tmp"); the
// layer maps them to the machine's Linux folders.
#pragma once

#include <win32/types.h>

// ---- access, sharing, creation ----

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
// The specific rights sit in the low 16 bits and the generic ones in the top four, so both kinds
// can be combined in one dwDesiredAccess.
#define FILE_READ_DATA 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_READ_ATTRIBUTES 0x0080
#define FILE_WRITE_ATTRIBUTES 0x0100

// Sharing limits what other opens of the same file may do while this handle is open; 0 shares
// nothing.
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

// These are plain values, not bits, so exactly one is passed: CREATE_NEW | CREATE_ALWAYS would be
// 3, which is OPEN_EXISTING.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_DEVICE 0x00000040
// NORMAL means that no other attribute is set, so it has meaning only on its own.
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400

// Flags start at 0x02000000 and the attributes above end at 0x400, so one DWORD,
// dwFlagsAndAttributes, carries both without overlap.
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
// Has the same value as GENERIC_WRITE; the two belong to different parameters of CreateFileA, and
// swapping those arguments still compiles.
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// Failure is INVALID_HANDLE_VALUE, not null, so a test against null misses it.
WIN32_API HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                    LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                    DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Reading at the end of a file succeeds with a count of 0, so loops have to test the count as well
// as the result.
WIN32_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                               LPOVERLAPPED lpOverlapped);
WIN32_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// The distance is split in two signed and unsigned halves: 5 GB is high 1 and low 0x40000000. The
// low half of the new position is returned, so 0xFFFFFFFF can be a real position as well as a
// failure, and only the last error tells them apart.
WIN32_API DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
WIN32_API BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                       DWORD dwMoveMethod);
// Cuts or extends the file at the current file pointer, so the pointer has to be moved to the
// wanted size first.
WIN32_API BOOL WINAPI SetEndOfFile(HANDLE hFile);
WIN32_API DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
WIN32_API BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
WIN32_API BOOL WINAPI FlushFileBuffers(HANDLE hFile);
WIN32_API BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                  LPFILETIME lpLastWriteTime);
WIN32_API BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                                  const FILETIME* lpLastWriteTime);

// What a handle's file is: the volume serial number and the file index together name one file
// however the path that opened it was spelt (another drive letter onto the same folder, a link).
typedef struct _BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    // The high half comes first here; the size is high * 4294967296 + low, so 1 and 0 mean 4 GB.
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *PBY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;
// 4 bytes of attributes, 3 times of 8 and 6 more DWORDs make 52. This holds because FILETIME is
// aligned to 4 bytes; a 64-bit integer in its place would add padding and give 56.
static_assert(sizeof(BY_HANDLE_FILE_INFORMATION) == 52, "BY_HANDLE_FILE_INFORMATION layout");
WIN32_API BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
#define CreateFile CreateFileA

// ---- files and folders by name ----

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008

WIN32_API BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
WIN32_API BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
WIN32_API BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
// The flag works the opposite way to MOVEFILE_REPLACE_EXISTING: FALSE overwrites an existing
// target, TRUE makes the copy fail.
WIN32_API BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
WIN32_API BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
WIN32_API BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName);
// These macros replace the bare word wherever it appears after this header, including methods of
// that name in other classes.
#define DeleteFile DeleteFileA
#define MoveFile MoveFileA
#define MoveFileEx MoveFileExA
#define CopyFile CopyFileA
#define CreateDirectory CreateDirectoryA
#define RemoveDirectory RemoveDirectoryA

typedef enum _GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel } GET_FILEEX_INFO_LEVELS;

typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA, *LPWIN32_FILE_ATTRIBUTE_DATA;
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36, "WIN32_FILE_ATTRIBUTE_DATA layout");

// Failure is 0xFFFFFFFF, which has every attribute bit set, so it must be ruled out before testing
// a bit such as FILE_ATTRIBUTE_DIRECTORY.
WIN32_API DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
// The untyped pointer must refer to a WIN32_FILE_ATTRIBUTE_DATA for GetFileExInfoStandard; the
// compiler cannot check this.
WIN32_API BOOL WINAPI GetFileAttributesExA(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation);
WIN32_API BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
#define GetFileAttributes GetFileAttributesA
#define GetFileAttributesEx GetFileAttributesExA
#define SetFileAttributes SetFileAttributesA

// ---- finding files ----

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    // Holds the bare name without its folder, so callers join it to the folder they searched
    // before opening the file.
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef LPWIN32_FIND_DATAA LPWIN32_FIND_DATA;
// The fields add up to 318 bytes (44 before the names, then 260 and 14); alignment to 4 rounds
// this up to 320.
static_assert(sizeof(WIN32_FIND_DATAA) == 320, "WIN32_FIND_DATA layout");

// Already delivers the first match, so loops handle that entry before calling FindNextFileA.
// Failure is INVALID_HANDLE_VALUE, and a search handle is closed with FindClose, not CloseHandle.
WIN32_API HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
WIN32_API BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
WIN32_API BOOL WINAPI FindClose(HANDLE hFindFile);
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA

// ---- the 16-bit style existence test ----

typedef int HFILE;
#define HFILE_ERROR ((HFILE)-1)
#define OFS_MAXPATHNAME 128
#define OF_READ 0x00000000
// The share modes are values of one field, not separate flags: EXCLUSIVE | DENY_WRITE gives 0x30,
// which is DENY_READ.
#define OF_SHARE_COMPAT 0x00000000
#define OF_SHARE_EXCLUSIVE 0x00000010
#define OF_SHARE_DENY_WRITE 0x00000020
#define OF_SHARE_DENY_READ 0x00000030
#define OF_SHARE_DENY_NONE 0x00000040
#define OF_EXIST 0x00004000

typedef struct _OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    // At 128 characters this is shorter than MAX_PATH, so a longer path does not fit.
    CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT, *POFSTRUCT;
static_assert(sizeof(OFSTRUCT) == 136, "OFSTRUCT layout");

// Only the existence test (OF_EXIST, with any share bits) is supported.
WIN32_API HFILE WINAPI OpenFile(LPCSTR lpFileName, LPOFSTRUCT lpReOpenBuff, UINT uStyle);

// ---- file times and the clock ----

WIN32_API BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
WIN32_API BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
// Only splits the time into calendar fields and applies no time zone; for local fields, pass it
// through FileTimeToLocalFileTime first.
WIN32_API BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
WIN32_API BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
WIN32_API LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);
WIN32_API void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
WIN32_API void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
WIN32_API void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);

// ---- paths and drives ----

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

// Returns the length without the terminator, or the size needed with it when the buffer is too
// small: "C:\Windows" gives 10 for a buffer of 11, but 11 for a buffer of 10.
WIN32_API DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
WIN32_API BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName);
WIN32_API DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);
// Here and in GetSystemDirectoryA the buffer comes before its size, the reverse of
// GetCurrentDirectoryA and GetTempPathA.
WIN32_API UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
WIN32_API UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
WIN32_API DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// Takes no buffer size, so lpTempFileName must hold MAX_PATH characters. With uUnique 0 it also
// creates the file, which the caller then has to delete.
WIN32_API UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);
// One bit for each letter, A being bit 0: C and D together give 0x0C.
WIN32_API DWORD WINAPI GetLogicalDrives(void);
WIN32_API UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName);
// The byte count is the product of three DWORDs and needs 64-bit arithmetic: 8 sectors * 512 bytes
// * 1048576 clusters is 4 GB, which wraps to 0 in 32 bits.
WIN32_API BOOL WINAPI GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                                        LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters);
WIN32_API BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                          PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes);
#define GetCurrentDirectory GetCurrentDirectoryA
#define SetCurrentDirectory SetCurrentDirectoryA
#define GetFullPathName GetFullPathNameA
#define GetWindowsDirectory GetWindowsDirectoryA
#define GetSystemDirectory GetSystemDirectoryA
#define GetTempPath GetTempPathA
#define GetTempFileName GetTempFileNameA
#define GetDriveType GetDriveTypeA
#define GetDiskFreeSpace GetDiskFreeSpaceA
#define GetDiskFreeSpaceEx GetDiskFreeSpaceExA
