// kvtxboard: looks at and changes the simulated board of the machine root while programs run.
//   kvtxboard status               the board's state and the daemon's clients and counts
//   kvtxboard set KEY=VALUE ...    writes Section.Key=Value into board.ini, the board's keys
//                                  and the world's (DV1.Transport=stop, Analog.Signal1=0, ...);
//                                  a running daemon reads it again at once
//   kvtxboard monitor [LINES]      the last lines (50) of the monitor's log: the frames the
//                                  board played out
//   kvtxboard stop                 ends the daemon (its clients' requests fail from then on)
//   kvtxboard clear-status         clears the kernel driver's "Status" value, whose bits make
//                                  the driver library refuse the board (status shows it)
// The tool never starts a daemon.
#include "../daemon/settings.h"
#include "../kernel/protocol.h"

#include <dvworld/world.h>

#include <win32/profile.h>
#include <win32/winerror.h>
#include <win32/winreg.h>
#include <win32x/machine.h>
#include <win32x/paths.h>
#include <win32x/process.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

using namespace kvtxkrnl;

constexpr int kAnswerTimeoutMs = 5000;
constexpr const char* kParametersKey = "SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters";

// The kernel driver's "Status" value (0 when there is none).
DWORD StatusValue()
{
    HKEY key;
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParametersKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    if (RegQueryValueExA(key, "Status", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        value = 0;
    RegCloseKey(key);
    return value;
}

void PrintStatusValue()
{
    const DWORD value = StatusValue();
    std::printf("registry Status: 0x%08X%s\n", unsigned(value),
                value ? " (the driver library refuses the board; kvtxboard clear-status clears it)" : "");
}

int ClearStatus()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParametersKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return 0;  // nothing to clear
    const LONG result = RegDeleteValueA(key, "Status");
    RegCloseKey(key);
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
        std::fprintf(stderr, "kvtxboard: cannot clear the Status value\n");
        return 1;
    }
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: kvtxboard status\n"
                 "       kvtxboard set Section.Key=Value ...\n"
                 "       kvtxboard monitor [lines]\n"
                 "       kvtxboard stop\n"
                 "       kvtxboard clear-status\n");
    return 2;
}

constexpr int kNotRunning = -1, kNotAnswering = -2, kRefused = -3;

// A control connection to the running daemon, kNotRunning when none runs, kNotAnswering when one
// listens but does not answer (stopped or hung), kRefused (said on standard error) when its
// socket is not safe to use or it does not serve us.
int Open(const std::string& root)
{
    std::string why;
    int fd = wire::Connect(root, &why);
    if (fd < 0) {
        if (errno != EACCES)
            return kNotRunning;
        std::fprintf(stderr, "kvtxboard: %s\n", why.c_str());
        return kRefused;
    }
    wire::Reply reply{};
    if (!wire::Call(fd, {uint32_t(wire::Op::Hello), uint32_t(wire::Peer::Control), wire::kVersion}, reply,
                    kAnswerTimeoutMs) ||
        !reply.ok) {
        const bool silent = errno == ETIMEDOUT;
        const bool answered = !silent && reply.value != 0;
        ::close(fd);
        if (answered) {
            std::fprintf(stderr, "kvtxboard: %s\n", wire::RefusalText(reply.value).c_str());
            return kRefused;
        }
        return silent ? kNotAnswering : kNotRunning;
    }
    return fd;
}

// What the tool says when it cannot talk to a daemon.
void SayNoDaemon(int why)
{
    if (why != kRefused)
        std::printf(why == kNotAnswering ? "kvtxkrnld is not answering\n" : "kvtxkrnld is not running\n");
}

// Sends a request whose answer is a text.
bool Ask(int fd, wire::Op op, std::string& text)
{
    wire::Request request{uint32_t(op), 0, 0};
    std::vector<char> buffer(1 << 16);
    if (!wire::Send(fd, &request, sizeof request))
        return false;
    long n = wire::Receive(fd, buffer.data(), buffer.size(), kAnswerTimeoutMs);
    if (n < 0)
        return false;
    text.assign(buffer.data(), size_t(n));
    return true;
}

int Status(const std::string& root)
{
    int fd = Open(root);
    if (fd < 0) {
        SayNoDaemon(fd);
        PrintStatusValue();
        return 1;
    }
    std::string text;
    bool ok = Ask(fd, wire::Op::Status, text);
    ::close(fd);
    if (!ok) {
        std::fprintf(stderr, "kvtxboard: the daemon did not answer\n");
        return 1;
    }
    std::fputs(text.c_str(), stdout);
    PrintStatusValue();
    return 0;
}

int Set(const std::string& root, int argc, char** argv)
{
    struct Change
    {
        std::string section, key, value;
    };
    std::vector<Change> changes;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        if (eq == std::string::npos)
            return Usage();
        Change c;
        std::string error;
        const std::string name = arg.substr(0, eq);
        c.value = arg.substr(eq + 1);
        // A value is one line of the file: a line break would write keys of its own.
        if (c.value.find_first_of("\r\n") != std::string::npos) {
            std::fprintf(stderr, "kvtxboard: the value of %s is more than one line\n", name.c_str());
            return 1;
        }
        // The world's sections are checked by the world, the others by the daemon's settings.
        const bool world = dvworld::CheckWorldSetting(name, c.value, c.section, c.key, error, root);
        if (world ? !error.empty() : !CheckSetting(name, c.value, c.section, c.key, error)) {
            std::fprintf(stderr, "kvtxboard: %s\n", error.c_str());
            return 1;
        }
        changes.push_back(c);
    }
    std::string ini = win32::detail::ToWindowsPath(wire::BoardIniPath(root));
    for (const Change& c : changes) {
        if (!WritePrivateProfileStringA(c.section.c_str(), c.key.c_str(), c.value.c_str(), ini.c_str())) {
            std::fprintf(stderr, "kvtxboard: cannot write %s\n", wire::BoardIniPath(root).c_str());
            return 1;
        }
    }
    int fd = Open(root);
    if (fd < 0)
        return fd == kRefused ? 1 : 0;  // else the next daemon reads it when it starts
    std::string complaints;
    bool ok = Ask(fd, wire::Op::Reload, complaints);
    ::close(fd);
    if (!ok) {
        std::fprintf(stderr, "kvtxboard: the daemon did not answer\n");
        return 1;
    }
    if (!complaints.empty()) {
        std::fprintf(stderr, "kvtxboard: the daemon did not take:\n%s", complaints.c_str());
        return 1;
    }
    return 0;
}

int Monitor(const std::string& root, const char* count)
{
    size_t lines = 50;
    if (count) {
        const std::string_view text(count);
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), lines);
        if (ec != std::errc() || end != text.data() + text.size() || lines == 0)
            return Usage();
    }
    std::error_code error;
    if (!std::filesystem::exists(dvworld::MonitorLogPath(root), error)) {
        std::fprintf(stderr, "kvtxboard: no monitor log in %s\n", root.c_str());
        return 1;
    }
    std::fputs(dvworld::MonitorReport(root, lines).c_str(), stdout);
    return 0;
}

// Waits up to ms for the daemon to be gone.
bool Ended(const std::optional<wire::DaemonId>& id, int ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (id && win32::detail::IsProcessAlive(id->pid, id->startTime)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A daemon that does not answer (stopped, or hung) is ended by signal: asked to end first, then
// killed. It is the machine root's own (its run folder is this user's alone), and the pid is
// taken only together with its start time, so no other process is signalled.
bool EndByForce(const std::optional<wire::DaemonId>& id)
{
    if (!id || !win32::detail::IsProcessAlive(id->pid, id->startTime))
        return true;
    ::kill(pid_t(id->pid), SIGTERM);
    ::kill(pid_t(id->pid), SIGCONT);  // a stopped daemon takes its SIGTERM only when continued
    if (Ended(id, 2000))
        return true;
    if (win32::detail::IsProcessAlive(id->pid, id->startTime))
        ::kill(pid_t(id->pid), SIGKILL);
    return Ended(id, 5000);
}

int Stop(const std::string& root)
{
    std::optional<wire::DaemonId> id = wire::RunningDaemon(root);
    int fd = Open(root);
    if (fd < 0 && !(id && fd == kNotAnswering)) {
        SayNoDaemon(fd);
        return fd == kNotRunning ? 0 : 1;
    }
    bool asked = false;
    if (fd >= 0) {
        wire::Reply reply{};
        asked = wire::Call(fd, {uint32_t(wire::Op::Stop), 0, 0}, reply, kAnswerTimeoutMs);
        ::close(fd);
    }
    if (!asked) {
        std::fprintf(stderr, "kvtxboard: the daemon did not answer; it is ended by signal\n");
        if (!EndByForce(id)) {
            std::fprintf(stderr, "kvtxboard: the daemon does not end\n");
            return 1;
        }
        return 0;
    }
    // Back only when it has gone, so that the next open meets a fresh board.
    if (!Ended(id, 10000)) {
        std::fprintf(stderr, "kvtxboard: the daemon does not end\n");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string command = argv[1];
    std::string root = win32::detail::MachineRoot();
    if (command == "status" && argc == 2)
        return Status(root);
    if (command == "set" && argc > 2)
        return Set(root, argc - 2, argv + 2);
    if (command == "monitor" && (argc == 2 || argc == 3))
        return Monitor(root, argc == 3 ? argv[2] : nullptr);
    if (command == "stop" && argc == 2)
        return Stop(root);
    if (command == "clear-status" && argc == 2)
        return ClearStatus();
    return Usage();
}
