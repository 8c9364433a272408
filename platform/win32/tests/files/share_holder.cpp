// Holds a file open for a test in another process: "win32_share_holder <path> <access> <share>"
// with access and share as letters r, w, d (or "-" for none). Prints "held" or "error <code>",
// then keeps the file open until its standard input ends.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

static DWORD Bits(const char* s, DWORD r, DWORD w, DWORD d)
{
    DWORD bits = 0;
    for (; *s; ++s)
        bits |= *s == 'r' ? r : *s == 'w' ? w : *s == 'd' ? d : 0;
    return bits;
}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    DWORD access = Bits(argv[2], GENERIC_READ, GENERIC_WRITE, DELETE);
    DWORD share = Bits(argv[3], FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE);
    HANDLE h = CreateFileA(argv[1], access, share, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        std::printf("error %u\n", GetLastError());
    else
        std::printf("held\n");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}
