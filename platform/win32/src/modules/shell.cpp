// ShellExecute: a program is started as CreateProcess starts it; a document is opened with the
// command that HKEY_CLASSES_ROOT registers for its extension (.ext -> class -> shell\<verb>\command).
#include <win32/handleapi.h>
#include <win32/shellapi.h>
#include <win32/winerror.h>
#include <win32/winreg.h>
#include <win32x/files.h>
#include <win32x/paths.h>
#include <win32x/process.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <strings.h>
#include <sys/stat.h>

namespace {

using namespace win32::detail;

HINSTANCE Result(INT_PTR code)
{
    return reinterpret_cast<HINSTANCE>(code);
}

// The codes ShellExecute gives for a failed start.
INT_PTR ShellError(DWORD error)
{
    switch (error) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_BAD_FORMAT:
        return error;
    case ERROR_BAD_EXE_FORMAT:
        return ERROR_BAD_FORMAT;
    default:
        return SE_ERR_FNF;
    }
}

bool IsProgramName(const std::string& file)
{
    size_t slash = file.find_last_of("\\/");
    size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return true;  // no extension: a program, as the name alone says nothing else
    return strcasecmp(file.c_str() + dot, ".exe") == 0;
}

bool HasFolder(const std::string& file)
{
    return file.find_first_of("\\/:") != std::string::npos;
}

// A relative name with a folder is taken in the given working directory.
std::string InDirectory(const std::string& file, const char* directory)
{
    bool absolute = (file.size() >= 2 && file[1] == ':') || (!file.empty() && (file[0] == '\\' || file[0] == '/'));
    if (absolute || !directory || !*directory)
        return file;
    std::string dir = directory;
    if (dir.back() != '\\' && dir.back() != '/')
        dir += '\\';
    return dir + file;
}

// The default value of a key of HKEY_CLASSES_ROOT, empty when there is none.
std::string ClassesRootValue(const std::string& subKey)
{
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        LONG size = static_cast<LONG>(buffer.size());
        LONG status = RegQueryValueA(HKEY_CLASSES_ROOT, subKey.c_str(), buffer.data(), &size);
        if (status == ERROR_MORE_DATA && static_cast<size_t>(size) > buffer.size()) {
            buffer.resize(static_cast<size_t>(size));
            continue;
        }
        if (status != ERROR_SUCCESS || size <= 0)
            return "";
        return std::string(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(size)));
    }
}

// The registered command with %1 (and %L) the document and %* the parameters.
std::string ExpandCommand(const std::string& command, const std::string& document, const char* parameters)
{
    std::string out;
    for (size_t i = 0; i < command.size(); ++i) {
        if (command[i] != '%' || i + 1 == command.size()) {
            out += command[i];
            continue;
        }
        char c = command[++i];
        if (c == '1' || c == 'L' || c == 'l')
            out += document;
        else if (c == '*')
            out += parameters ? parameters : "";
        else if (c == '%')
            out += '%';
        // other numbered arguments have nothing to stand for
    }
    return out;
}

INT_PTR Start(const std::string& linuxPath, const std::string& commandLine, const char* directory)
{
    StartOptions options;
    if (directory)
        options.currentDirectory = directory;
    StartedProgram started;
    DWORD error = 0;
    bool ok = StartProgram(linuxPath, commandLine, options, started, error);
    NoteProgramStart(ProgramOfCommandLine(commandLine), commandLine, linuxPath, ok);
    if (!ok)
        return ShellError(error);
    CloseHandle(started.thread);
    CloseHandle(started.process);
    return 42;
}

}  // namespace

WIN32_API HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                                         LPCSTR lpDirectory, INT nShowCmd)
{
    if (!lpFile || !*lpFile)
        return Result(SE_ERR_FNF);
    std::string verb = lpOperation && *lpOperation ? lpOperation : "open";
    std::string file = lpFile;

    if (IsProgramName(file)) {
        std::string program = HasFolder(file) ? InDirectory(file, lpDirectory) : file;
        std::string linuxPath;
        DWORD error = 0;
        std::string commandLine = QuoteArgument(program);
        if (lpParameters && *lpParameters)
            commandLine += std::string(" ") + lpParameters;
        if (!FindProgram(program, linuxPath, error)) {
            NoteProgramStart(program, commandLine, "", false);
            return Result(ShellError(error));
        }
        return Result(Start(linuxPath, commandLine, lpDirectory));
    }

    std::string document;
    std::string linuxDocument;
    DWORD error = 0;
    if (!FullWindowsPath(InDirectory(file, lpDirectory), document, error) ||
        !ToLinuxPath(document, linuxDocument, error))
        return Result(ShellError(error));
    struct stat st{};
    if (::stat(linuxDocument.c_str(), &st) != 0)
        return Result(ShellError(WindowsErrorForPath(errno, linuxDocument)));

    size_t dot = document.find_last_of('.');
    std::string progId = ClassesRootValue(document.substr(dot));
    std::string command = progId.empty() ? "" : ClassesRootValue(progId + "\\shell\\" + verb + "\\command");
    if (command.empty())
        return Result(SE_ERR_NOASSOC);
    std::string commandLine = ExpandCommand(command, document, lpParameters);
    std::string linuxPath;
    if (!FindProgramOfCommandLine(commandLine, linuxPath, error))
        return Result(ShellError(error));
    return Result(Start(linuxPath, commandLine, lpDirectory));
}
