// Writes to a file for a test in another process: "win32_fault_writer <path> <bytes>" makes the
// file, writes that many bytes in one WriteFile and prints "wrote <n> error <code>".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    HANDLE h = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::printf("open error %u\n", GetLastError());
        return 1;
    }
    std::string data(std::strtoul(argv[2], nullptr, 10), 'w');
    DWORD n = 0;
    DWORD error = WriteFile(h, data.data(), DWORD(data.size()), &n, nullptr) ? 0 : GetLastError();
    CloseHandle(h);
    std::printf("wrote %u error %u\n", n, error);
    return 0;
}
