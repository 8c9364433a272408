// FormatMessage: the system's message texts and the insert language of message strings.
#include <win32/errmsg.h>
#include <win32/memoryapi.h>
#include <win32/sysinfoapi.h>
#include <win32/winerror.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The system's texts, as Windows gives them in English (each ends with CR LF when formatted).
const std::map<DWORD, const char*>& SystemTexts()
{
    static const std::map<DWORD, const char*> texts = {
        {ERROR_SUCCESS, "The operation completed successfully."},
        {ERROR_INVALID_FUNCTION, "Incorrect function."},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
        {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
        {ERROR_ACCESS_DENIED, "Access is denied."},
        {ERROR_INVALID_HANDLE, "The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
        {ERROR_INVALID_BLOCK, "The storage control block address is invalid."},
        {ERROR_BAD_ENVIRONMENT, "The environment is incorrect."},
        {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
        {ERROR_INVALID_ACCESS, "The access code is invalid."},
        {ERROR_INVALID_DATA, "The data is invalid."},
        {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
        {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
        {ERROR_CURRENT_DIRECTORY, "The directory cannot be removed."},
        {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
        {ERROR_NO_MORE_FILES, "There are no more files."},
        {ERROR_WRITE_PROTECT, "The media is write protected."},
        {ERROR_NOT_READY, "The device is not ready."},
        {ERROR_CRC, "Data error (cyclic redundancy check)."},
        {ERROR_SEEK, "The drive cannot locate a specific area or track on the disk."},
        {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
        {ERROR_READ_FAULT, "The system cannot read from the specified device."},
        {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
        {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
        {ERROR_LOCK_VIOLATION,
         "The process cannot access the file because another process has locked a portion of the file."},
        {ERROR_HANDLE_EOF, "Reached the end of the file."},
        {ERROR_HANDLE_DISK_FULL, "The disk is full."},
        {ERROR_NOT_SUPPORTED, "The request is not supported."},
        {ERROR_BAD_NETPATH, "The network path was not found."},
        {ERROR_DEV_NOT_EXIST, "The specified network resource or device is no longer available."},
        {ERROR_FILE_EXISTS, "The file exists."},
        {ERROR_CANNOT_MAKE, "The directory or file cannot be created."},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
        {ERROR_BROKEN_PIPE, "The pipe has been ended."},
        {ERROR_OPEN_FAILED, "The system cannot open the device or file specified."},
        {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
        {ERROR_DISK_FULL, "There is not enough space on the disk."},
        {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
        {ERROR_SEM_TIMEOUT, "The semaphore timeout period has expired."},
        {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
        {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
        {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
        {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
        {ERROR_WAIT_NO_CHILDREN, "There are no child processes to wait for."},
        {ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file."},
        {ERROR_SEEK_ON_DEVICE, "The file pointer cannot be set on the specified device or file."},
        {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
        {ERROR_BAD_ARGUMENTS, "One or more arguments are not correct."},
        {ERROR_BAD_PATHNAME, "The specified path is invalid."},
        {ERROR_BUSY, "The requested resource is in use."},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
        {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application."},
        {ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered."},
        {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
        {ERROR_MORE_DATA, "More data is available."},
        {WAIT_TIMEOUT, "The wait operation timed out."},
        {ERROR_NO_MORE_ITEMS, "No more data is available."},
        {ERROR_DIRECTORY, "The directory name is invalid."},
        {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
        {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore."},
        {ERROR_PARTIAL_COPY, "Only part of a ReadProcessMemory or WriteProcessMemory request was completed."},
        {ERROR_MR_MID_NOT_FOUND, "The system cannot find message text for message number 0x%1 in the message file for %2."},
        {ERROR_INVALID_ADDRESS, "Attempt to access invalid address."},
        {ERROR_OPERATION_ABORTED, "The I/O operation has been aborted because of either a thread exit or an application request."},
        {ERROR_IO_INCOMPLETE, "Overlapped I/O event is not in a signaled state."},
        {ERROR_IO_PENDING, "Overlapped I/O operation is in progress."},
        {ERROR_NOACCESS, "Invalid access to memory location."},
        {ERROR_INVALID_FLAGS, "Invalid flags."},
        {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
        {ERROR_CANTREAD, "The configuration registry key could not be read."},
        {ERROR_CANTWRITE, "The configuration registry key could not be written."},
        {ERROR_REGISTRY_CORRUPT,
         "The registry is corrupted. The structure of one of the files containing registry data is corrupted, or the "
         "system's memory image of the file is corrupted, or the file could not be recovered because the alternate copy "
         "or log was absent or corrupted."},
        {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
        {ERROR_CHILD_MUST_BE_VOLATILE, "Cannot create a stable subkey under a volatile parent key."},
        {ERROR_SERVICE_DOES_NOT_EXIST, "The specified service does not exist as an installed service."},
        {ERROR_DLL_INIT_FAILED, "A dynamic link library (DLL) initialization routine failed."},
        {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
        {ERROR_INVALID_MENU_HANDLE, "Invalid menu handle."},
        {ERROR_WINDOW_OF_OTHER_THREAD, "Invalid window; it belongs to other thread."},
        {ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
        {ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist."},
        {ERROR_INVALID_THREAD_ID, "Invalid thread identifier."},
        {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
        {ERROR_RESOURCE_DATA_NOT_FOUND, "The specified image file did not contain a resource section."},
        {ERROR_RESOURCE_TYPE_NOT_FOUND, "The specified resource type cannot be found in the image file."},
        {ERROR_RESOURCE_NAME_NOT_FOUND, "The specified resource name cannot be found in the image file."},
        {ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command."},
        {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
        {ERROR_SHUTDOWN_IN_PROGRESS, "A system shutdown is in progress."},
        {ERROR_NOT_ALL_ASSIGNED, "Not all privileges or groups referenced are assigned to the caller."},
        {ERROR_NO_SUCH_PRIVILEGE, "A specified privilege does not exist."},
        {ERROR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the client."},
    };
    return texts;
}

// The Japanese system's texts of the errors a user of the suite may be shown.
const std::map<DWORD, const char*>& JapaneseTexts()
{
    static const std::map<DWORD, const char*> texts = {
        {ERROR_SUCCESS, "この操作を正しく終了しました。"},
        {ERROR_FILE_NOT_FOUND, "指定されたファイルが見つかりません。"},
        {ERROR_PATH_NOT_FOUND, "指定されたパスが見つかりません。"},
        {ERROR_ACCESS_DENIED, "アクセスが拒否されました。"},
        {ERROR_INVALID_HANDLE, "ハンドルが無効です。"},
        {ERROR_NOT_ENOUGH_MEMORY, "このコマンドを実行するのに十分な記憶域がありません。"},
        {ERROR_WRITE_PROTECT, "メディアは書き込み禁止になっています。"},
        {ERROR_WRITE_FAULT, "システムは指定されたデバイスに書き込みできません。"},
        {ERROR_READ_FAULT, "システムは指定されたデバイスから読み取ることができません。"},
        {ERROR_SHARING_VIOLATION, "プロセスはファイルにアクセスできません。別のプロセスが使用中です。"},
        {ERROR_HANDLE_DISK_FULL, "ディスクがいっぱいです。"},
        {ERROR_DISK_FULL, "ディスクに十分な空き領域がありません。"},
        {ERROR_INVALID_PARAMETER, "パラメーターが間違っています。"},
        {ERROR_CALL_NOT_IMPLEMENTED, "この関数はこのシステムではサポートされていません。"},
        {ERROR_CANTOPEN, "構成レジストリ キーを開けませんでした。"},
        {ERROR_CANTREAD, "構成レジストリ キーを読み取れませんでした。"},
        {ERROR_CANTWRITE, "構成レジストリ キーに書き込めませんでした。"},
        {ERROR_SHUTDOWN_IN_PROGRESS, "システム シャットダウンは既に実行中です。"},
        {ERROR_NOT_ALL_ASSIGNED, "参照されたすべての特権またはグループが呼び出し側に割り当てられているわけではありません。"},
        {ERROR_NO_SUCH_PRIVILEGE, "指定された特権は存在しません。"},
        {ERROR_PRIVILEGE_NOT_HELD, "クライアントは要求された特権を保有していません。"},
    };
    return texts;
}

const char* SystemText(DWORD id, DWORD languageId)
{
    LANGID language = LANGID(languageId);
    if (language == 0 || language == MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT))
        language = GetUserDefaultLangID();
    else if (language == MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT))
        language = GetSystemDefaultLangID();
    if (PRIMARYLANGID(language) == LANG_JAPANESE) {
        auto it = JapaneseTexts().find(id);
        if (it != JapaneseTexts().end())
            return it->second;
    }
    auto it = SystemTexts().find(id);
    return it == SystemTexts().end() ? nullptr : it->second;
}

// One insert's value, fetched once per number in the order of the numbers.
struct Insert {
    std::string format = "s";  // the printf conversion between the '!' marks
    bool used = false;
    unsigned long long integer = 0;
    const void* pointer = nullptr;
    double real = 0;
};

char ConversionOf(const std::string& format)
{
    return format.empty() ? 's' : format.back();
}

bool IsWide64(const std::string& format)
{
    return format.find("I64") != std::string::npos || format.find("ll") != std::string::npos;
}

// The printf form of a message-string format ("I64d" is "lld").
std::string PrintfFormat(std::string format)
{
    size_t i = format.find("I64");
    if (i != std::string::npos)
        format.replace(i, 3, "ll");
    return "%" + format;
}

bool ParseInsert(const std::string& t, size_t& i, unsigned& number, std::string& format)
{
    // At t[i] == '%' followed by a digit: %1 .. %99, optionally !format!.
    size_t j = i + 1;
    number = 0;
    while (j < t.size() && j < i + 3 && t[j] >= '0' && t[j] <= '9')
        number = number * 10 + (t[j++] - '0');
    format.clear();
    if (j < t.size() && t[j] == '!') {
        size_t end = t.find('!', j + 1);
        if (end == std::string::npos)
            return false;
        format = t.substr(j + 1, end - j - 1);
        j = end + 1;
    }
    i = j;
    return true;
}

bool FetchInserts(const std::string& t, DWORD flags, va_list* args, std::vector<Insert>& inserts)
{
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '%' || i + 1 >= t.size())
            continue;
        if (t[i + 1] < '1' || t[i + 1] > '9') {
            ++i;  // an escape such as %% or %n
            continue;
        }
        unsigned n;
        std::string format;
        size_t at = i;
        if (!ParseInsert(t, at, n, format))
            return false;
        if (inserts.size() < n)
            inserts.resize(n);
        if (!inserts[n - 1].used && !format.empty())
            inserts[n - 1].format = format;
        inserts[n - 1].used = true;
        i = at - 1;
    }
    if (inserts.empty())
        return true;
    if (!args)
        return false;  // inserts and nothing to put in them: fail rather than read garbage
    for (size_t k = 0; k < inserts.size(); ++k) {
        Insert& in = inserts[k];
        char c = ConversionOf(in.format);
        if (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
            DWORD_PTR v = reinterpret_cast<const DWORD_PTR*>(args)[k];
            in.integer = v;
            in.pointer = reinterpret_cast<const void*>(v);
        } else if (c == 's' || c == 'p' || !in.used) {
            in.pointer = va_arg(*args, const void*);
            in.integer = reinterpret_cast<uintptr_t>(in.pointer);
        } else if (c == 'f' || c == 'e' || c == 'g') {
            in.real = va_arg(*args, double);
        } else if (IsWide64(in.format)) {
            in.integer = va_arg(*args, unsigned long long);
        } else {
            in.integer = va_arg(*args, unsigned int);
        }
    }
    return true;
}

std::string FormatInsert(const Insert& in)
{
    std::string f = PrintfFormat(in.format);
    char c = ConversionOf(in.format);
    char buf[512];
    if (c == 's') {
        const char* s = static_cast<const char*>(in.pointer);
        std::string out(s ? s : "(null)");
        int n = std::snprintf(buf, sizeof buf, f.c_str(), out.c_str());
        return n >= 0 && static_cast<size_t>(n) < sizeof buf ? std::string(buf) : out;
    }
    if (c == 'p')
        std::snprintf(buf, sizeof buf, f.c_str(), in.pointer);
    else if (c == 'f' || c == 'e' || c == 'g')
        std::snprintf(buf, sizeof buf, f.c_str(), in.real);
    else if (IsWide64(in.format))
        std::snprintf(buf, sizeof buf, f.c_str(), in.integer);
    else
        std::snprintf(buf, sizeof buf, f.c_str(), static_cast<unsigned int>(in.integer));
    return buf;
}

bool Expand(const std::string& t, DWORD flags, va_list* args, std::string& out)
{
    const bool ignoreInserts = flags & FORMAT_MESSAGE_IGNORE_INSERTS;
    const bool oneLine = (flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == FORMAT_MESSAGE_MAX_WIDTH_MASK;
    std::vector<Insert> inserts;
    if (!ignoreInserts && !FetchInserts(t, flags, args, inserts))
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
                ++i;
            // Line breaks of the text stay, unless the caller asked for one line.
            out += oneLine ? " " : "\r\n";
            continue;
        }
        if (c != '%' || i + 1 >= t.size()) {
            out += c;
            continue;
        }
        char e = t[i + 1];
        if (e >= '1' && e <= '9') {
            size_t at = i;
            unsigned n;
            std::string format;
            ParseInsert(t, at, n, format);
            out += ignoreInserts ? t.substr(i, at - i) : FormatInsert(inserts[n - 1]);
            i = at - 1;
            continue;
        }
        ++i;
        switch (e) {
        case '0': return true;  // ends the message, without a final line break
        case 'n': out += "\r\n"; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: out += e; break;  // %% %. %! and "% " give the character itself
        }
    }
    return true;
}

}  // namespace

WIN32_API DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                      LPSTR lpBuffer, DWORD nSize, va_list* Arguments)
{
    std::string text;
    if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
        if (!lpSource) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        text = static_cast<const char*>(lpSource);
    } else if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
        const char* found = SystemText(dwMessageId, dwLanguageId);
        if (!found) {
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return 0;
        }
        text = std::string(found) + "\r\n";
    } else {
        // Message tables of modules are not used by the suite.
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    std::string out;
    if (!Expand(text, dwFlags, Arguments, out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        size_t bytes = std::max<size_t>(out.size() + 1, nSize);
        // Local memory, so that the caller frees it with LocalFree.
        char* p = static_cast<char*>(LocalAlloc(LMEM_FIXED, bytes));
        if (!p) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(p, out.c_str(), out.size() + 1);
        *reinterpret_cast<char**>(lpBuffer) = p;
    } else {
        if (out.size() + 1 > nSize) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(lpBuffer, out.c_str(), out.size() + 1);
    }
    return static_cast<DWORD>(out.size());
}
