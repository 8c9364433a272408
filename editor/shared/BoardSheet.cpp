/*
 * Loads boardset.dll for one call and runs its sheet through three ordinals: 1 makes it and
 * returns a key, 3 runs it and 2 destroys it, so nothing of it remains when the library is freed.
 */
#include "BoardSheet.h"

#include <cstring>

void RunBoardSheet(HWND hParent)
{
    using Construct = DWORD(WINAPI*)(LPCSTR, HWND);
    using Call = DWORD(WINAPI*)(DWORD);
    HMODULE hSheet = ::LoadLibrary("boardset.dll");
    if (hSheet == NULL)
        return;
    Construct construct = NULL;
    Call doModal = NULL, destruct = NULL;
    FARPROC p1 = ::GetProcAddress(hSheet, MAKEINTRESOURCE(1)), p3 = ::GetProcAddress(hSheet, MAKEINTRESOURCE(3)),
            p2 = ::GetProcAddress(hSheet, MAKEINTRESOURCE(2));
    // Copying the bytes avoids casting between function pointer types.
    std::memcpy(&construct, &p1, sizeof construct);
    std::memcpy(&doModal, &p3, sizeof doModal);
    std::memcpy(&destruct, &p2, sizeof destruct);
    if (construct != NULL && doModal != NULL && destruct != NULL) {
        const DWORD key = construct(NULL, hParent);
        doModal(key);
        destruct(key);
    }
    ::FreeLibrary(hSheet);
}
