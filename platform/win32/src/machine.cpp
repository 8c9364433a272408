#include <win32x/machine.h>

#include <win32x/inifile.h>

#include <win32/debugapi.h>
#include <win32test/machine.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <cstdlib>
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

std::vector<std::pair<std::string, std::string>> MachineSection(const std::string& section)
{
    std::string text;
    DWORD error = 0;
    if (!ReadWholeFile(MachineIniPath(), text, error))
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
    std::string path = MachineRoot() + "/debug.log";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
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
