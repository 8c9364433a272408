#include <win32x/machine.h>

#include <win32x/inifile.h>

#include <win32/debugapi.h>
#include <win32/winerror.h>
#include <win32test/machine.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace win32::detail {
namespace {

const char kDefaultMachineIni[] =
    "; The emulated machine. Changes take effect when a program starts.\n"
    "[System]\n"
    "; NT or 9x\n"
    "Platform=NT\n"
    "; Version=5.0 and Build=2195 (default: 5.0, build 2195, on NT; 4.10, build 2222, on 9x)\n"
    "; System default language: 1041 Japanese, 1033 English, 1028, 2052 Chinese\n"
    "Language=1041\n"
    "; Processors=2 (default: the real count)\n"
    "\n"
    "[Drives]\n"
    "; D=/some/folder\n";

struct RootState {
    std::mutex lock;
    std::string root;  // empty until first use
    std::vector<std::function<void()>> listeners;
};

RootState& state()
{
    static RootState* s = new RootState;
    return *s;
}

std::string DefaultRoot()
{
    if (const char* env = std::getenv("TAVIK_ROOT"); env && *env)
        return env;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/tavik";
}

// A folder of the machine, private to its user: made 0700, and an existing one of this user
// narrowed to 0700 (roots made by older builds were open to everyone).
void MakePrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077))
        ::chmod(path.c_str(), st.st_mode & 07700);
}

// Ends the process when the root is not this user's to use: a folder of another user (who could
// read our files and plant links among them), or one that others may write into.
void RefuseForeignRoot(const std::string& root)
{
    struct stat st;
    if (::stat(root.c_str(), &st) != 0)
        return;  // nothing there: the folders made below are this user's
    std::string why;
    if (!S_ISDIR(st.st_mode))
        why = "is not a folder";
    else if (st.st_uid != ::geteuid())
        why = "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    else if (st.st_mode & 022)
        why = "may be written by other users";
    if (why.empty())
        return;
    const std::string text = "tavik: the machine root " + root + " " + why +
                             "; nothing is read from it or written to it. Set TAVIK_ROOT to a folder of your own.\n";
    ssize_t n = ::write(2, text.data(), text.size());
    (void)n;
    ::_exit(1);
}

void MakeRoot(const std::string& root)
{
    // The folders above the root are the user's own business; the root and everything the
    // layer makes in it hold the user's data and are closed to other users.
    std::error_code ec;
    fs::create_directories(fs::path(root).parent_path(), ec);
    struct stat st;
    bool existed = ::stat(root.c_str(), &st) == 0;
    std::string ini = root + "/machine.ini";
    // A folder that is there already is narrowed only when it is a machine root (it holds
    // machine.ini): TAVIK_ROOT may name a folder that has other uses too.
    if (!existed || ::access(ini.c_str(), F_OK) == 0)
        MakePrivateFolder(root);
    RefuseForeignRoot(root);
    for (const char* sub : {"/drive_c", "/drive_c/Windows", "/drive_c/Windows/Temp", "/drive_c/Windows/System32"})
        MakePrivateFolder(root + sub);
    // O_EXCL: two processes starting together write the default once.
    int fd = ::open(ini.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ssize_t n = ::write(fd, kDefaultMachineIni, sizeof kDefaultMachineIni - 1);
        (void)n;
        ::close(fd);
    }
}

}  // namespace

std::string MachineRoot()
{
    RootState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.root.empty()) {
        s.root = DefaultRoot();
        while (s.root.size() > 1 && s.root.back() == '/')
            s.root.pop_back();
        MakeRoot(s.root);
    }
    return s.root;
}

std::string MachineIniPath()
{
    return MachineRoot() + "/machine.ini";
}

int OpenRootFile(const std::string& linuxPath, int flags, unsigned mode)
{
    int fd = ::open(linuxPath.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool ReadRootFile(const std::string& linuxPath, std::string& text, DWORD& error)
{
    // O_NONBLOCK: a FIFO in a file's place must not hold the open; it is refused as not a file.
    int fd = OpenRootFile(linuxPath, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME;
        return false;
    }
    bool ok = ReadAll(fd, text);
    if (!ok)
        error = ERROR_READ_FAULT;
    ::close(fd);
    return ok;
}

std::vector<std::pair<std::string, std::string>> MachineSection(const std::string& section)
{
    std::string text;
    DWORD error = 0;
    if (!ReadRootFile(MachineIniPath(), text, error))
        return {};
    return IniFile::Parse(text).Entries(section);
}

std::string MachineSetting(const std::string& section, const std::string& key, const std::string& def)
{
    // The last one counts: a section appended to the file overrides the defaults above it.
    std::string value = def;
    for (auto& [k, v] : MachineSection(section))
        if (EqualNoCase(k, key))
            value = v;
    return value;
}

std::string ProgramPath()
{
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string ProgramFolder()
{
    return fs::path(ProgramPath()).parent_path().string();
}

void OnMachineRootChanged(std::function<void()> callback)
{
    RootState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.listeners.push_back(std::move(callback));
}

void DebugLog(const std::string& line)
{
    std::string text = line;
    if (text.empty() || text.back() != '\n')
        text += '\n';
    int fd = OpenRootFile(MachineRoot() + "/debug.log", O_WRONLY | O_CREAT | O_APPEND);
    if (fd >= 0) {
        ssize_t n = ::write(fd, text.data(), text.size());  // one write: lines of processes do not mix
        (void)n;
        ::close(fd);
    }
    if (const char* env = std::getenv("TAVIK_DEBUG"); env && *env && *env != '0') {
        ssize_t n = ::write(2, text.data(), text.size());
        (void)n;
    }
}

}  // namespace win32::detail

namespace win32test {

void SetMachineRoot(const std::string& linuxPath)
{
    using namespace win32::detail;
    RootState& s = state();
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.root = linuxPath.empty() ? DefaultRoot() : linuxPath;
        while (s.root.size() > 1 && s.root.back() == '/')
            s.root.pop_back();
        MakeRoot(s.root);
        // Processes started from here belong to the same machine.
        ::setenv("TAVIK_ROOT", s.root.c_str(), 1);
        listeners = s.listeners;
    }
    for (auto& l : listeners)
        l();
}

std::string MachineRoot()
{
    return win32::detail::MachineRoot();
}

}  // namespace win32test

WIN32_API void WINAPI OutputDebugStringA(LPCSTR lpOutputString)
{
    if (lpOutputString)
        win32::detail::DebugLog(lpOutputString);
}
