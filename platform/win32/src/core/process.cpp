// Processes: starting programs the Windows way, their objects and exit codes, the command line,
// the environment and the exit hooks.
#include "core.h"

#include <win32/handleapi.h>
#include <win32/processthreadsapi.h>
#include <win32/synchapi.h>
#include <win32x/handles.h>
#include <win32x/machine.h>
#include <win32x/paths.h>
#include <win32x/process.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace win32::core {
namespace {

// What a parent hands its child through the environment; read and removed before anything else
// runs, so that programs the child starts by other means do not see them.
constexpr const char* kCommandLineVar = "TAVIK_COMMAND_LINE";
constexpr const char* kProcessSlotVar = "TAVIK_PROCESS_SLOT";

struct StartInfo {
    bool haveCommandLine = false;
    std::string commandLine;
    // Slots the parent made for this process and its first thread.
    int processSlot = -1;
    uint32_t processGen = 0;
    int threadSlot = -1;
    uint32_t threadGen = 0;
};

StartInfo& startInfo()
{
    static StartInfo* s = new StartInfo;
    return *s;
}

__attribute__((constructor(101))) void ReadStartInfo()
{
    StartInfo& s = startInfo();
    if (const char* cl = std::getenv(kCommandLineVar)) {
        s.haveCommandLine = true;
        s.commandLine = cl;
        ::unsetenv(kCommandLineVar);
    }
    if (const char* slot = std::getenv(kProcessSlotVar)) {
        unsigned p, pg, t, tg;
        if (std::sscanf(slot, "%u:%u:%u:%u", &p, &pg, &t, &tg) == 4) {
            s.processSlot = static_cast<int>(p);
            s.processGen = pg;
            s.threadSlot = static_cast<int>(t);
            s.threadGen = tg;
        }
        ::unsetenv(kProcessSlotVar);
    }
}

// The environment is shared by all threads: every access of the layer goes through this lock.
std::mutex& envLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

struct ExitHooks {
    std::mutex lock;
    std::vector<std::function<void()>> hooks;
    std::atomic<bool> ran{false};
    bool registered = false;
};

ExitHooks& exitHooks()
{
    static ExitHooks* h = new ExitHooks;
    return *h;
}

void RunExitHooks()
{
    ExitHooks& h = exitHooks();
    if (h.ran.exchange(true))
        return;
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard<std::mutex> g(h.lock);
        hooks = h.hooks;
    }
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        (*it)();
}

void RunExitHooksAtExit()
{
    RunExitHooks();
}

std::shared_ptr<ProcessObject> ProcessOf(HANDLE handle)
{
    auto obj = detail::LookupHandleAs<ProcessObject>(handle);
    if (!obj)
        SetLastError(ERROR_INVALID_HANDLE);
    return obj;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool EndsWithNoCase(const std::string& s, const char* suffix)
{
    size_t n = std::strlen(suffix);
    return s.size() >= n && strncasecmp(s.c_str() + s.size() - n, suffix, n) == 0;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Records this process's exit code in its object, for GetExitCodeProcess of the other processes
// (the Linux exit status keeps only 8 bits).
void RecordOwnExitCode(UINT code)
{
    auto self = CurrentProcessObject();
    if (!self)
        return;
    SlotRef& ref = self->impl().ref;
    TableGuard guard(ref.table());
    ref.slot().exitCode = code;
    ref.slot().flags |= kExitCodeSet;
}

[[noreturn]] void EndNow(UINT code)
{
    std::fflush(nullptr);
    ::_exit(static_cast<int>(code & 0xFF));
}

struct SelfObject {
    std::mutex lock;
    std::shared_ptr<ProcessObject> object;
    bool usedStartSlot = false;
};

SelfObject& selfObject()
{
    static SelfObject* s = new SelfObject;
    return *s;
}

// Waits for a child and reports its end: the child's own code when it recorded one, else its
// exit status, or 128 + the signal that killed it.
void Reap(std::shared_ptr<ObjectTable> table, uint32_t pid, uint64_t startTime)
{
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(static_cast<pid_t>(pid), &status, 0)) < 0 && errno == EINTR) {
    }
    if (r < 0)
        status = -1;  // reaped elsewhere: the waiters' liveness checks report it
    ChildEnded(table, pid, startTime, status);
}

}  // namespace

void ChildEnded(const std::shared_ptr<ObjectTable>& table, uint32_t pid, uint64_t startTime, int status)
{
    TableGuard guard(*table);
    if (status != -1) {
        uint32_t code = WIFEXITED(status) ? uint32_t(WEXITSTATUS(status)) : WIFSIGNALED(status) ? 128u + uint32_t(WTERMSIG(status)) : 1u;
        for (uint32_t i = 0; i < table->extent(); ++i) {
            Slot& s = table->slot(i);
            if ((s.type == uint32_t(SlotType::Process) || s.type == uint32_t(SlotType::Thread)) && s.pid == pid &&
                s.startTime == startTime && !(s.flags & kExitCodeSet)) {
                s.exitCode = code;
                s.flags |= kExitCodeSet;
            }
        }
    }
    table->processEnded(guard, pid, startTime, true);
}

std::shared_ptr<ProcessObject> CurrentProcessObject()
{
    SelfObject& self = selfObject();
    std::lock_guard<std::mutex> g(self.lock);
    auto table = ObjectTable::Current();
    if (!table)
        return nullptr;
    if (self.object && self.object->impl().ref.tablePtr() == table)
        return self.object;
    TableGuard guard(*table);
    // A child uses the object its parent made for it, so both see the same exit code.
    StartInfo& si = startInfo();
    int index = -1;
    if (!self.usedStartSlot && si.processSlot >= 0 && uint32_t(si.processSlot) < kMaxSlots) {
        self.usedStartSlot = true;
        Slot& s = table->slot(si.processSlot);
        if (s.type == uint32_t(SlotType::Process) && s.gen == si.processGen && (s.pid == 0 || s.pid == table->pid())) {
            index = si.processSlot;
            s.pid = table->pid();
            s.startTime = table->startTime();
        }
    }
    if (index < 0) {
        index = table->allocSlot(guard, SlotType::Process, nullptr);
        if (index < 0)
            return nullptr;
        Slot& s = table->slot(index);
        s.pid = table->pid();
        s.startTime = table->startTime();
        s.parentPid = static_cast<uint32_t>(::getppid());
    }
    self.object = std::make_shared<ProcessObject>(table, index);
    return self.object;
}

}  // namespace win32::core

namespace win32::detail {

using namespace win32::core;

void OnProcessExit(std::function<void()> hook)
{
    ExitHooks& h = exitHooks();
    std::lock_guard<std::mutex> g(h.lock);
    h.hooks.push_back(std::move(hook));
    if (!h.registered) {
        h.registered = true;
        std::atexit(RunExitHooksAtExit);
    }
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> args;
    size_t i = 0, n = commandLine.size();
    // The program name: quoted, or up to the first blank; backslashes are plain characters.
    std::string program;
    if (i < n && commandLine[i] == '"') {
        ++i;
        while (i < n && commandLine[i] != '"')
            program += commandLine[i++];
        if (i < n)
            ++i;
    } else {
        while (i < n && !IsBlank(commandLine[i]))
            program += commandLine[i++];
    }
    args.push_back(program);
    for (;;) {
        while (i < n && IsBlank(commandLine[i]))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || !IsBlank(commandLine[i]))) {
            char c = commandLine[i];
            if (c == '\\') {
                size_t slashes = 0;
                while (i < n && commandLine[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && commandLine[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (c == '"') {
                if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += c;
                ++i;
            }
        }
        args.push_back(arg);
    }
    return args;
}

std::string QuoteArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"') {
            out.append(slashes * 2 + 1, '\\');
        } else {
            out.append(slashes, '\\');
        }
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    out += '"';
    return out;
}

uint64_t ProcessStartTime(uint32_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%u/stat", pid);
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buf[1024];
    ssize_t len = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (len <= 0)
        return 0;
    buf[len] = 0;
    // The name in parentheses may hold blanks and parentheses: fields count from the last ')'.
    char* p = std::strrchr(buf, ')');
    if (!p)
        return 0;
    char state = p[2];
    if (state == 'Z' || state == 'X' || state == 'x')
        return 0;
    // Fields after the name: 3 state ... 22 starttime.
    int field = 2;
    for (char* q = p + 1; *q; ++q) {
        if (*q == ' ') {
            ++field;
            if (field == 22)
                return std::strtoull(q + 1, nullptr, 10) + 1;  // + 1: never 0 for a live process
        }
    }
    return 0;
}

bool IsProcessAlive(uint32_t pid, uint64_t startTime)
{
    if (!pid)
        return false;
    uint64_t now = ProcessStartTime(pid);
    return now && now == startTime;
}

bool FindProgram(const std::string& windowsName, std::string& linuxPath, DWORD& error)
{
    std::string name = windowsName;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    error = ERROR_FILE_NOT_FOUND;
    if (name.empty())
        return false;
    std::string standIn;
    if (RedirectedProgram(name, standIn)) {
        if (!IsExecutableFile(standIn))
            return false;
        linuxPath = standIn;
        return true;
    }
    // "name.exe" is the program file "name"; a file really named so comes second.
    std::vector<std::string> candidates;
    if (EndsWithNoCase(name, ".exe"))
        candidates.push_back(name.substr(0, name.size() - 4));
    candidates.push_back(name);
    bool bare = name.find_first_of("\\/") == std::string::npos && !(name.size() >= 2 && name[1] == ':');
    std::vector<std::string> folders;
    if (bare) {
        folders.push_back(ToWindowsPath(ProgramFolder()) + "\\");
        folders.push_back("C:\\Windows\\System32\\");
    } else {
        folders.push_back("");
    }
    DWORD firstError = 0;
    for (const std::string& folder : folders) {
        for (const std::string& c : candidates) {
            std::string path;
            DWORD e = 0;
            if (!ToLinuxPath(folder + c, path, e)) {
                if (!firstError)
                    firstError = e;
                continue;
            }
            if (IsExecutableFile(path)) {
                linuxPath = path;
                return true;
            }
            struct stat st{};
            std::string parent = path.substr(0, path.find_last_of('/') + 1);
            if (!firstError)
                firstError = (parent.empty() || ::stat(parent.c_str(), &st) == 0) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        }
    }
    error = firstError ? firstError : ERROR_FILE_NOT_FOUND;
    return false;
}

bool FindProgramOfCommandLine(const std::string& commandLine, std::string& linuxPath, DWORD& error)
{
    size_t i = 0;
    while (i < commandLine.size() && IsBlank(commandLine[i]))
        ++i;
    error = ERROR_FILE_NOT_FOUND;
    if (i >= commandLine.size())
        return false;
    if (commandLine[i] == '"') {
        size_t close = commandLine.find('"', i + 1);
        std::string name = commandLine.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
        return FindProgram(name, linuxPath, error);
    }
    // Unquoted: "C:\Program Files\x.exe a" tries "C:\Program", then "C:\Program Files\x.exe", ...
    DWORD firstError = 0;
    size_t end = i;
    for (;;) {
        while (end < commandLine.size() && !IsBlank(commandLine[end]))
            ++end;
        DWORD e = 0;
        if (FindProgram(commandLine.substr(i, end - i), linuxPath, e))
            return true;
        if (!firstError)
            firstError = e;
        if (end >= commandLine.size())
            break;
        while (end < commandLine.size() && IsBlank(commandLine[end]))
            ++end;
        if (end >= commandLine.size())
            break;
    }
    error = firstError;
    return false;
}

bool StartProgram(const std::string& linuxPath, const std::string& windowsCommandLine, const StartOptions& options,
                  StartedProgram& started, DWORD& error)
{
    auto table = ObjectTable::Current();
    if (!table) {
        error = ERROR_GEN_FAILURE;
        return false;
    }
    std::string cwd;
    if (!options.currentDirectory.empty()) {
        if (!ToLinuxPath(options.currentDirectory, cwd, error))
            return false;
        struct stat st{};
        if (::stat(cwd.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = ERROR_DIRECTORY;
            return false;
        }
    }
    if (!IsExecutableFile(linuxPath)) {
        error = ::access(linuxPath.c_str(), F_OK) == 0 ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        return false;
    }

    // The child's objects exist before it runs, so that a wait on them cannot miss its end.
    std::shared_ptr<ProcessObject> process;
    std::shared_ptr<ThreadObject> thread;
    {
        TableGuard guard(*table);
        int p = table->allocSlot(guard, SlotType::Process, nullptr);
        if (p >= 0)
            process = std::make_shared<ProcessObject>(table, p);
        int t = p >= 0 ? table->allocSlot(guard, SlotType::Thread, nullptr) : -1;
        if (t >= 0) {
            thread = std::make_shared<ThreadObject>(table, t);
            for (int i : {p, t}) {
                table->slot(i).flags = kReaped;
                table->slot(i).parentPid = table->pid();
            }
            thread->remote = true;
            thread->alive = false;
        }
    }
    if (!thread) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return false;  // the process object goes here, outside the table lock
    }

    std::vector<std::string> env;
    {
        std::lock_guard<std::mutex> g(envLock());
        const std::vector<std::string>* from = options.environment.empty() ? nullptr : &options.environment;
        std::vector<std::string> own;
        if (!from) {
            for (char** e = environ; e && *e; ++e)
                own.emplace_back(*e);
            from = &own;
        }
        for (const std::string& e : *from) {
            if (e.rfind("TAVIK_ROOT=", 0) == 0 || e.rfind(std::string(kCommandLineVar) + "=", 0) == 0 ||
                e.rfind(std::string(kProcessSlotVar) + "=", 0) == 0)
                continue;
            env.push_back(e);
        }
    }
    env.push_back("TAVIK_ROOT=" + MachineRoot());
    env.push_back(std::string(kCommandLineVar) + "=" + windowsCommandLine);
    env.push_back(std::string(kProcessSlotVar) + "=" + std::to_string(process->impl().ref.index()) + ":" +
                  std::to_string(process->impl().ref.gen()) + ":" + std::to_string(thread->impl().ref.index()) + ":" +
                  std::to_string(thread->impl().ref.gen()));

    std::vector<std::string> args = SplitCommandLine(windowsCommandLine);
    args[0] = linuxPath;
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGRTMIN + 7);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, linuxPath.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        error = rc == ENOENT ? ERROR_FILE_NOT_FOUND : rc == EACCES ? ERROR_ACCESS_DENIED : rc == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ERROR_GEN_FAILURE;
        return false;
    }
    uint64_t startTime = ProcessStartTime(static_cast<uint32_t>(pid));
    {
        TableGuard guard(*table);
        for (Slot* s : {&process->impl().ref.slot(), &thread->impl().ref.slot()}) {
            s->pid = static_cast<uint32_t>(pid);
            s->tid = static_cast<uint32_t>(pid);
            s->startTime = startTime;
        }
    }
    thread->tid = static_cast<uint32_t>(pid);
    std::thread(Reap, table, static_cast<uint32_t>(pid), startTime).detach();

    started.process = AllocHandle(process, options.inheritHandles);
    started.thread = AllocHandle(thread, options.inheritHandles);
    started.processId = static_cast<DWORD>(pid);
    started.threadId = static_cast<DWORD>(pid);
    return true;
}

}  // namespace win32::detail

using namespace win32::core;

WIN32_API HANDLE WINAPI GetCurrentProcess(void)
{
    return reinterpret_cast<HANDLE>(LONG_PTR(-1));
}

WIN32_API DWORD WINAPI GetCurrentProcessId(void)
{
    return static_cast<DWORD>(::getpid());
}

WIN32_API BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                     LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                                     LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                                     LPPROCESS_INFORMATION lpProcessInformation)
{
    using namespace win32::detail;
    bool haveApp = lpApplicationName && *lpApplicationName;
    bool haveCmd = lpCommandLine && *lpCommandLine;
    if (!haveApp && !haveCmd) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string program;
    DWORD error = 0;
    bool found = haveApp ? FindProgram(lpApplicationName, program, error) : FindProgramOfCommandLine(lpCommandLine, program, error);
    std::string commandLine = haveCmd ? std::string(lpCommandLine) : QuoteArgument(lpApplicationName);
    std::string named = haveApp ? std::string(lpApplicationName) : ProgramOfCommandLine(commandLine);
    if (!found) {
        NoteProgramStart(named, commandLine, "", false);
        SetLastError(error);
        return FALSE;
    }
    StartOptions options;
    if (lpCurrentDirectory)
        options.currentDirectory = lpCurrentDirectory;
    options.inheritHandles = bInheritHandles != FALSE;
    if (lpEnvironment) {
        // An environment block: "name=value" strings one after another, ended by an empty one.
        for (const char* e = static_cast<const char*>(lpEnvironment); *e; e += std::strlen(e) + 1)
            options.environment.emplace_back(e);
        if (options.environment.empty())
            options.environment.emplace_back("TAVIK_EMPTY_ENVIRONMENT=1");
    }
    StartedProgram started;
    bool ok = StartProgram(program, commandLine, options, started, error);
    NoteProgramStart(named, commandLine, program, ok);
    if (!ok) {
        SetLastError(error);
        return FALSE;
    }
    if (lpProcessInformation) {
        lpProcessInformation->hProcess = started.process;
        lpProcessInformation->hThread = started.thread;
        lpProcessInformation->dwProcessId = started.processId;
        lpProcessInformation->dwThreadId = started.threadId;
    } else {
        CloseHandle(started.process);
        CloseHandle(started.thread);
    }
    return TRUE;
}

WIN32_API UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT uCmdShow)
{
    using namespace win32::detail;
    if (!lpCmdLine || !*lpCmdLine)
        return ERROR_FILE_NOT_FOUND;
    std::string program;
    DWORD error = 0;
    StartedProgram started;
    bool found = FindProgramOfCommandLine(lpCmdLine, program, error);
    bool ok = found && StartProgram(program, lpCmdLine, StartOptions{}, started, error);
    NoteProgramStart(ProgramOfCommandLine(lpCmdLine), lpCmdLine, found ? program : "", ok);
    if (!ok) {
        SetLastError(error);
        return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_BAD_FORMAT) ? error : 0;
    }
    CloseHandle(started.process);
    CloseHandle(started.thread);
    return 33;
}

WIN32_API BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
    auto obj = ProcessOf(hProcess);
    if (!obj)
        return FALSE;
    SlotRef& ref = obj->impl().ref;
    uint32_t pid, self;
    uint64_t start;
    bool watch;
    {
        TableGuard guard(ref.table());
        const Slot& s = ref.slot();
        if (s.flags & kExited) {
            if (lpExitCode)
                *lpExitCode = s.exitCode;
            return TRUE;
        }
        pid = s.pid;
        start = s.startTime;
        self = ref.table().pid();
        watch = pid && pid != self && !((s.flags & kReaped) && s.parentPid == self);
    }
    // A process that is not this one's child may have been killed without anyone noticing yet.
    if (watch && !win32::detail::IsProcessAlive(pid, start)) {
        TableGuard guard(ref.table());
        ref.table().processEnded(guard, pid, start, true);
        if (lpExitCode)
            *lpExitCode = ref.slot().exitCode;
        return TRUE;
    }
    if (lpExitCode)
        *lpExitCode = STILL_ACTIVE;
    return TRUE;
}

namespace {

// Seconds since the epoch at which the machine booted: process start times count from there.
uint64_t BootTime()
{
    static const uint64_t boot = [] {
        std::ifstream in("/proc/stat");
        std::string key;
        uint64_t value = 0;
        while (in >> key) {
            if (key == "btime" && (in >> value))
                return value;
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        }
        return uint64_t(0);
    }();
    return boot;
}

void SetFileTime(LPFILETIME out, uint64_t hundredNs)
{
    if (!out)
        return;
    out->dwLowDateTime = DWORD(hundredNs);
    out->dwHighDateTime = DWORD(hundredNs >> 32);
}

// The processor time of a running process in 100 ns units (user, kernel) from /proc.
bool ProcessorTimes(uint32_t pid, uint64_t& user, uint64_t& kernel)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return false;
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // After the name: 3 state ... 14 utime, 15 stime.
    for (int i = 3; i < 14 && (fields >> field); ++i) {
    }
    uint64_t utime = 0, stime = 0;
    if (!(fields >> utime >> stime))
        return false;
    const uint64_t tick = 10000000ull / uint64_t(::sysconf(_SC_CLK_TCK));
    user = utime * tick;
    kernel = stime * tick;
    return true;
}

}  // namespace

WIN32_API HANDLE WINAPI OpenProcess(DWORD, BOOL bInheritHandle, DWORD dwProcessId)
{
    const uint32_t pid = dwProcessId;
    if (pid == static_cast<uint32_t>(::getpid())) {
        auto self = CurrentProcessObject();
        if (!self) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        return win32::detail::AllocHandle(self, bInheritHandle != FALSE);
    }
    const uint64_t start = pid ? win32::detail::ProcessStartTime(pid) : 0;
    auto table = ObjectTable::Current();
    if (!start || !table) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // An object of its own for the process, bound to it by its start time: GetExitCodeProcess
    // and waits see its end as they see a process that is not this one's child.
    std::shared_ptr<ProcessObject> process;
    {
        TableGuard guard(*table);
        int index = table->allocSlot(guard, SlotType::Process, nullptr);
        if (index >= 0) {
            process = std::make_shared<ProcessObject>(table, index);
            Slot& slot = table->slot(index);
            slot.pid = pid;
            slot.startTime = start;
        }
    }
    if (!process) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return win32::detail::AllocHandle(process, bInheritHandle != FALSE);
}

WIN32_API BOOL WINAPI GetProcessTimes(HANDLE hProcess, LPFILETIME lpCreationTime, LPFILETIME lpExitTime,
                                      LPFILETIME lpKernelTime, LPFILETIME lpUserTime)
{
    auto obj = ProcessOf(hProcess);
    if (!obj)
        return FALSE;
    uint32_t pid;
    uint64_t start;
    {
        SlotRef& ref = obj->impl().ref;
        TableGuard guard(ref.table());
        pid = ref.slot().pid;
        start = ref.slot().startTime;
    }
    if (!start) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Start times are clock ticks since boot, plus one.
    const uint64_t ticksPerSecond = uint64_t(::sysconf(_SC_CLK_TCK));
    const uint64_t ticks = start - 1;
    const uint64_t creation = (BootTime() + 11644473600ull + ticks / ticksPerSecond) * 10000000ull +
                              (ticks % ticksPerSecond) * (10000000ull / ticksPerSecond);
    SetFileTime(lpCreationTime, creation);
    SetFileTime(lpExitTime, 0);
    uint64_t user = 0, kernel = 0;
    if (!win32::detail::IsProcessAlive(pid, start) || !ProcessorTimes(pid, user, kernel))
        user = kernel = 0;
    SetFileTime(lpKernelTime, kernel);
    SetFileTime(lpUserTime, user);
    return TRUE;
}

WIN32_API BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode)
{
    auto obj = ProcessOf(hProcess);
    if (!obj)
        return FALSE;
    SlotRef& ref = obj->impl().ref;
    uint32_t pid;
    uint64_t start;
    {
        TableGuard guard(ref.table());
        Slot& s = ref.slot();
        if (s.flags & kExited) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        pid = s.pid;
        start = s.startTime;
        s.exitCode = uExitCode;
        s.flags |= kExitCodeSet;
    }
    if (pid == static_cast<uint32_t>(::getpid()))
        EndNow(uExitCode);  // no exit hooks: as on Windows, the libraries are not told
    if (!win32::detail::IsProcessAlive(pid, start) || ::kill(static_cast<pid_t>(pid), SIGKILL) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

WIN32_API void WINAPI ExitProcess(UINT uExitCode)
{
    RunExitHooks();
    RecordOwnExitCode(uExitCode);
    AbandonOwnedMutexes();
    EndNow(uExitCode);
}

WIN32_API LPSTR WINAPI GetCommandLineA(void)
{
    static std::string* line = [] {
        StartInfo& si = startInfo();
        if (si.haveCommandLine)
            return new std::string(si.commandLine);
        // Not started by a program of the layer: the command line is made from argv.
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), {});
        std::string out;
        size_t pos = 0;
        while (pos < all.size()) {
            size_t end = all.find('\0', pos);
            if (end == std::string::npos)
                end = all.size();
            if (!out.empty())
                out += ' ';
            out += win32::detail::QuoteArgument(all.substr(pos, end - pos));
            pos = end + 1;
        }
        return new std::string(out);
    }();
    return line->data();
}

namespace {

// The real name of a variable that matches name case-insensitively (exact match first).
const char* FindVariable(const char* name, std::string& realName)
{
    size_t len = std::strlen(name);
    const char* found = nullptr;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq || size_t(eq - *e) != len)
            continue;
        if (std::strncmp(*e, name, len) == 0) {
            realName.assign(*e, len);
            return eq + 1;
        }
        if (!found && strncasecmp(*e, name, len) == 0) {
            realName.assign(*e, len);
            found = eq + 1;
        }
    }
    return found;
}

}  // namespace

WIN32_API DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize)
{
    if (!lpName || !*lpName) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    std::lock_guard<std::mutex> g(envLock());
    std::string realName;
    const char* value = FindVariable(lpName, realName);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    DWORD len = static_cast<DWORD>(std::strlen(value));
    if (!lpBuffer || nSize <= len)
        return len + 1;  // the size needed, with the terminating zero
    std::memcpy(lpBuffer, value, len + 1);
    SetLastError(ERROR_SUCCESS);
    return len;
}

WIN32_API BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue)
{
    if (!lpName || !*lpName || std::strchr(lpName, '=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(envLock());
    std::string realName;
    if (!FindVariable(lpName, realName))
        realName = lpName;
    if (!lpValue) {
        ::unsetenv(realName.c_str());
        return TRUE;
    }
    if (::setenv(realName.c_str(), lpValue, 1) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

WIN32_API DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize)
{
    if (!lpSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string out;
    {
        std::lock_guard<std::mutex> g(envLock());
        const char* p = lpSrc;
        while (*p) {
            const char* close = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
            if (close && close > p + 1) {
                std::string name(p + 1, close);
                std::string realName;
                if (const char* value = FindVariable(name.c_str(), realName)) {
                    out += value;
                    p = close + 1;
                    continue;
                }
                // An unknown name stays as written, and its closing '%' may open the next one.
                out.append(p, close);
                p = close;
                continue;
            }
            out += *p++;
        }
    }
    DWORD needed = static_cast<DWORD>(out.size() + 1);
    if (lpDst && nSize >= needed)
        std::memcpy(lpDst, out.c_str(), needed);
    return needed;
}
