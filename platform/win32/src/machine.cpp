#include <win32x/machine.h>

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
    "Version=5.0\n"
    "Build=2195\n"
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

void MakeRoot(const std::string& root)
{
    std::error_code ec;
    fs::create_directories(root + "/drive_c/Windows/Temp", ec);
    fs::create_directories(root + "/drive_c/Windows/System32", ec);
    std::string ini = root + "/machine.ini";
    // O_EXCL: two processes starting together write the default once.
    int fd = ::open(ini.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
        ssize_t n = ::write(fd, kDefaultMachineIni, sizeof kDefaultMachineIni - 1);
        (void)n;
        ::close(fd);
    }
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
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
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream in(MachineIniPath());
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';')
            continue;
        if (t[0] == '[') {
            size_t close = t.find(']');
            inSection = EqualNoCase(Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)), section);
            continue;
        }
        if (!inSection)
            continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos)
            continue;
        std::string value = Trim(t.substr(eq + 1));
        if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') || (value.front() == '\'' && value.back() == '\'')))
            value = value.substr(1, value.size() - 2);
        out.emplace_back(Trim(t.substr(0, eq)), value);
    }
    return out;
}

std::string MachineSetting(const std::string& section, const std::string& key, const std::string& def)
{
    for (auto& [k, v] : MachineSection(section))
        if (EqualNoCase(k, key))
            return v;
    return def;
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
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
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
