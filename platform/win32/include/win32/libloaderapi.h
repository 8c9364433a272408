// Loadable modules: LoadLibrary, GetProcAddress, GetModuleHandle, GetModuleFileName, FreeLibrary.
// A module is a shared library of the program folder (or of C:\Windows\System32) whose Windows
// name ("kvtx32.dll", "TRQAPI.DLL") maps to <name>.so; its exports are the table it declares
// with win32x/exports.h.
#pragma once

#include <win32/types.h>

// Reasons of a library's entry point.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// LoadLibraryEx flags. Dependencies always resolve beside the library that needs them, so the
// altered search path is what every load does anyway.
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

WIN32_API HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
WIN32_API HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
WIN32_API BOOL WINAPI FreeLibrary(HMODULE hLibModule);
WIN32_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
WIN32_API HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
WIN32_API DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
WIN32_API BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);

#define LoadLibrary LoadLibraryA
#define LoadLibraryEx LoadLibraryExA
#define GetModuleHandle GetModuleHandleA
#define GetModuleFileName GetModuleFileNameA

// Resources of a module (its compiled scripts, win32x/resources.h). A type or name is a text
// (compared without case; "#123" stands for the number) or a number made with MAKEINTRESOURCE.
// FindResource looks in the machine's language order (win32x/resources.h); FindResourceEx with
// a language takes that language, then its primary language, then the neutral one, and with
// language 0 the machine's order. A null module is the program. The data of a found resource
// stays where it is for as long as the module is loaded: LoadResource and LockResource give its
// address (read-only), and FreeResource has nothing to do.

WIN32_API HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
WIN32_API HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage);
WIN32_API HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
WIN32_API LPVOID WINAPI LockResource(HGLOBAL hResData);
WIN32_API DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
WIN32_API BOOL WINAPI FreeResource(HGLOBAL hResData);

#define FindResource FindResourceA
#define FindResourceEx FindResourceExA

// The entry of a program written for Windows, called by the layer's program entry (win32_main)
// after the libraries the program links are attached.
extern "C" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
