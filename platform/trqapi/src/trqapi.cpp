// The board API library: which boards the machine has, the installation folder and the version.
//
// The boards come from machine.ini [Boards] (the values in file order) when that section exists;
// otherwise the machine has the one board "Tavik" when the board's kernel device opens.
// [TRQAPI] Version gives another version (an older library); [TRQAPI] Folder another
// installation folder than the program folder, NoFolder=1 none at all; [TRQAPI] Answer another
// answer text (a library of another generation); Refuse=1 refuses every open.
#include <trqapi.h>

#include <kvtxkrnl/kvtxkrnl.h>

#include <windows.h>
#include <win32x/exports.h>
#include <win32x/machine.h>
#include <win32x/paths.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_lock;
int g_opens = 0;               // TRQOpen calls not yet closed
bool g_enumerating = false;
size_t g_nextBoard = 0;
std::vector<std::string> g_boards;  // as of the enumeration's begin

std::vector<std::string> InstalledBoards()
{
    std::vector<std::string> boards;
    const auto section = win32::detail::MachineSection("Boards");
    if (!section.empty()) {
        for (const auto& [key, value] : section)
            if (!value.empty())
                boards.push_back(value);
        return boards;
    }
    HANDLE device = CreateFileA(KVTX_DEVICE_NAME, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device != INVALID_HANDLE_VALUE) {
        CloseHandle(device);
        boards.push_back("Tavik");
    }
    return boards;
}

std::string InstallFolder()
{
    std::string folder = win32::detail::MachineSetting("TRQAPI", "Folder");
    if (folder.empty())
        folder = win32::detail::ToWindowsPath(win32::detail::ProgramFolder());
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

void CopyName(char* out, size_t size, const std::string& name)
{
    const size_t n = std::min(size - 1, name.size());
    std::memcpy(out, name.data(), n);
    out[n] = 0;
}

}  // namespace

extern "C" {

DWORD WINAPI TRQOpen(const char* request, const char** answer, DWORD)
{
    if (!request || !answer || std::strcmp(request, TRQ_REQUEST_TEXT) != 0)
        return TRQ_FAILED;
    if (win32::detail::MachineSetting("TRQAPI", "Refuse") == "1")
        return TRQ_NOT_AVAILABLE;
    static std::string other;
    std::lock_guard lock(g_lock);
    other = win32::detail::MachineSetting("TRQAPI", "Answer");
    ++g_opens;
    *answer = other.empty() ? TRQ_ANSWER_TEXT : other.c_str();
    return TRQ_SUCCESS;
}

DWORD WINAPI TRQGetVersion(DWORD* version, DWORD* revision)
{
    std::string text = win32::detail::MachineSetting("TRQAPI", "Version");
    DWORD v = TRQ_VERSION;
    if (!text.empty())
        v = DWORD(std::strtoul(text.c_str(), nullptr, 0));
    if (version)
        *version = v;
    if (revision)
        *revision = 0;
    return TRQ_SUCCESS;
}

DWORD WINAPI TRQGetInformation(DWORD item, void* buffer, DWORD* size)
{
    if (item != TRQ_INFO_INSTALL_FOLDER || !size || win32::detail::MachineSetting("TRQAPI", "NoFolder") == "1")
        return TRQ_FAILED;
    const std::string folder = InstallFolder();
    const DWORD needed = DWORD(folder.size() + 1);
    if (!buffer) {
        *size = needed;
        return TRQ_SUCCESS;
    }
    if (*size < needed)
        return TRQ_FAILED;
    std::memcpy(buffer, folder.c_str(), needed);
    return TRQ_SUCCESS;
}

DWORD WINAPI TRQEnumBoard(DWORD mode, TRQBOARDINFO* info)
{
    std::lock_guard lock(g_lock);
    if (g_opens == 0)
        return TRQ_FAILED;
    switch (mode) {
    case TRQ_ENUM_BEGIN:
        g_boards = InstalledBoards();
        g_nextBoard = 0;
        g_enumerating = true;
        return TRQ_SUCCESS;
    case TRQ_ENUM_NEXT:
        if (!g_enumerating || !info || info->dwSize < sizeof(TRQBOARDINFO))
            return TRQ_FAILED;
        if (g_nextBoard >= g_boards.size())
            return TRQ_NO_MORE_BOARDS;
        info->dwIndex = DWORD(g_nextBoard);
        CopyName(info->szName, sizeof info->szName, g_boards[g_nextBoard]);
        ++g_nextBoard;
        return TRQ_SUCCESS;
    case TRQ_ENUM_END:
        if (!g_enumerating)
            return TRQ_FAILED;
        g_enumerating = false;
        return TRQ_SUCCESS;
    default:
        return TRQ_FAILED;
    }
}

DWORD WINAPI TRQGetBoardInformation(DWORD index, DWORD item, void* buffer, DWORD size)
{
    if (item != TRQ_BOARD_NAME || !buffer || size == 0)
        return TRQ_FAILED;
    const std::vector<std::string> boards = InstalledBoards();
    if (index >= boards.size())
        return TRQ_FAILED;
    CopyName(static_cast<char*>(buffer), size, boards[index]);
    return TRQ_SUCCESS;
}

DWORD WINAPI TRQClose(DWORD)
{
    std::lock_guard lock(g_lock);
    if (g_opens == 0)
        return TRQ_FAILED;
    if (--g_opens == 0)
        g_enumerating = false;
    return TRQ_SUCCESS;
}

}  // extern "C"

TAVIK_MODULE("TRQAPI.DLL");
TAVIK_EXPORT(TRQOpen);
TAVIK_EXPORT(TRQGetVersion);
TAVIK_EXPORT(TRQGetInformation);
TAVIK_EXPORT(TRQEnumBoard);
TAVIK_EXPORT(TRQGetBoardInformation);
TAVIK_EXPORT(TRQClose);
