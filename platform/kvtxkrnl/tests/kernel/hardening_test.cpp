// The daemon against other users of the machine, settings that would hold it up, exhausted
// resources and files put in its way: what it refuses, what it says and where.
#include "daemontest.h"

#include "kernel/protocol.h"

#include <win32x/machine.h>

#include <gtest/gtest.h>
#include <testroot.h>
#include <win32test/machine.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono;
using kerneltest::DaemonTest;
using kerneltest::Device;
namespace wire = kvtxkrnl::wire;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string ReadPath(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Sets an environment variable for the daemons that this test's opens start.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnvironment() { ::unsetenv(name_); }

private:
    const char* name_;
};

// A machine root whose socket path does not fit under it (a root of 93 characters or more).
std::string LongRoot(const std::string& under) { return under + "/" + std::string(100, 'r'); }

class DaemonHardening : public DaemonTest
{
protected:
    // Makes machine the root of the test (a folder under the test's root), with the test's
    // board.ini.
    void UseRoot(const std::string& machine)
    {
        win32test::SetMachineRoot(machine);
        std::ofstream(machine + "/board.ini") << ReadFile("board.ini");
        machine_ = machine;
    }

    ~DaemonHardening() override
    {
        EXPECT_TRUE(kvtxkrnl::KillDaemon());
        // A killed daemon leaves its folder; one outside the root is not the root's to remove.
        std::error_code ec;
        if (!machine_.empty() && wire::SocketFolder(machine_).rfind(machine_, 0) != 0)
            fs::remove_all(wire::SocketFolder(machine_), ec);
    }

    std::string Machine() const { return machine_.empty() ? root.path() : machine_; }
    std::string Log() const { return ReadPath(wire::LogPath(Machine())); }
    std::string DebugLog() const { return ReadPath(Machine() + "/debug.log"); }

    // Waits (boundedly) until the daemon's log holds text.
    std::string LogWith(const std::string& text) const
    {
        std::string log;
        for (int i = 0; i < 2000 && (log = Log()).find(text) == std::string::npos; ++i)
            std::this_thread::sleep_for(milliseconds(5));
        return log;
    }

    std::string machine_;
};

// What a process of user nobody met when it tried the daemon's socket: the errno of its connect
// to the socket's path, that of its connect to the name in the abstract namespace that daemons
// of long roots had before, and whether either one greeted it with the board.
struct Attempt
{
    int pathError = 0;
    int abstractError = 0;
    bool welcomed = false;
};

sockaddr_un PathAddress(const std::string& path, socklen_t& length)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    length = socklen_t(offsetof(sockaddr_un, sun_path) + std::strlen(a.sun_path) + 1);
    return a;
}

sockaddr_un AbstractAddress(const std::string& root, socklen_t& length)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : root)
        h = (h ^ c) * 1099511628211ull;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    int n = std::snprintf(a.sun_path + 1, sizeof a.sun_path - 1, "tavik-kvtxkrnld-%016llx",
                          static_cast<unsigned long long>(h));
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(n));
    return a;
}

// Forks a child that drops to user and group nobody and tries both addresses.
Attempt TryAsNobody(const std::string& root)
{
    socklen_t pathLength, abstractLength;
    const sockaddr_un path = PathAddress(wire::SocketPath(root), pathLength);
    const sockaddr_un abstract = AbstractAddress(root, abstractLength);
    int pipe[2];
    if (::pipe(pipe) < 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here on: the parent has threads.
        Attempt a;
        if (::setgroups(0, nullptr) < 0 || ::setresgid(kNobody, kNobody, kNobody) < 0 ||
            ::setresuid(kNobody, kNobody, kNobody) < 0)
            ::_exit(2);
        auto attempt = [&](const sockaddr_un& address, socklen_t length) {
            int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) < 0) {
                int e = errno;
                ::close(fd);
                return e;
            }
            wire::Request hello{uint32_t(wire::Op::Hello), uint32_t(wire::Peer::Device), wire::kVersion};
            wire::Welcome welcome{};
            pollfd p{fd, POLLIN, 0};
            if (::send(fd, &hello, sizeof hello, MSG_NOSIGNAL) == ssize_t(sizeof hello) && ::poll(&p, 1, 5000) == 1 &&
                ::recv(fd, &welcome, sizeof welcome, 0) == ssize_t(sizeof welcome))
                a.welcomed = true;
            ::close(fd);
            return 0;
        };
        a.pathError = attempt(path, pathLength);
        a.abstractError = attempt(abstract, abstractLength);
        ::_exit(::write(pipe[1], &a, sizeof a) == ssize_t(sizeof a) ? 0 : 3);
    }
    ::close(pipe[1]);
    Attempt a;
    const bool got = ::read(pipe[0], &a, sizeof a) == ssize_t(sizeof a);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(got && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not become nobody";
    return a;
}

// Another user can no longer reach the board, for a root short enough to hold the socket and for
// one whose socket lives elsewhere (before, that one was in the abstract namespace, which has no
// permission check). The root's folders are open for it to pass: the daemon's own folder stops it.
TEST_F(DaemonHardening, AnotherUserCannotReachTheDaemon)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    for (const bool longRoot : {false, true}) {
        SCOPED_TRACE(longRoot ? "long root" : "short root");
        const std::string machine = longRoot ? LongRoot(root.path()) : root.path() + "/short";
        UseRoot(machine);
        for (const std::string& folder : {root.path(), machine})
            ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
        ASSERT_EQ(wire::SocketFolder(machine).rfind(machine, 0) == 0, !longRoot);

        Device device;
        ASSERT_TRUE(device.Open());
        struct stat st;
        ASSERT_EQ(::lstat(wire::SocketFolder(machine).c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());

        const Attempt a = TryAsNobody(machine);
        EXPECT_EQ(a.pathError, EACCES) << std::strerror(a.pathError);
        EXPECT_EQ(a.abstractError, ECONNREFUSED) << "something listens in the abstract namespace";
        EXPECT_FALSE(a.welcomed) << "user nobody got the board";

        uint8_t* window = device.Map(KVTX_IOCTL_MAP_BASE);
        ASSERT_TRUE(window);
        KvtxRegisterStore(window, boardsim::saa7146::kRpsThresh0, 9);
        EXPECT_EQ(kerneltest::Load(window, boardsim::saa7146::kRpsThresh0), 9u) << "the owner lost the board";
        device.Close();
        ASSERT_TRUE(kvtxkrnl::KillDaemon());
    }
}

// The daemon checks every peer's user: told by the test's setting to serve another user, it
// refuses the test's own process, says so in its log, and the client fails at once with why.
TEST_F(DaemonHardening, ThePeerOfAnotherUserIsRefusedAndLogged)
{
    ScopedEnvironment admitted("TAVIK_TEST_KVTXKRNLD_USER", std::to_string(::geteuid() + 4321));
    Device device;
    EXPECT_FALSE(device.Open());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    const std::string log = LogWith("refused process");
    EXPECT_NE(log.find("refused process " + std::to_string(::getpid()) + " of user " + std::to_string(::geteuid()) +
                       ": the board serves user " + std::to_string(::geteuid() + 4321) + " only"),
              std::string::npos)
        << log;
    EXPECT_EQ(Count(log, " starts for "), 1u) << "the refused client started daemons again";
    EXPECT_EQ(Count(DebugLog(), "KvtxKrnl: kvtxkrnld serves only the user it runs as"), 1u) << DebugLog();

    const win32test::ProgramRun status = win32test::RunTestProgram("kvtxboard status");
    EXPECT_EQ(status.code, 1);
    EXPECT_NE(status.output.find("serves only the user it runs as"), std::string::npos) << status.output;
}

// A socket folder that somebody else made first, or that is not private, is refused on the
// first open with its reason, without starting a daemon and without trying again.
TEST_F(DaemonHardening, ASquattedSocketFolderIsRefusedAtOnce)
{
    struct Case
    {
        const char* name;
        bool longRoot;
        bool needsRoot;
        const char* reason;
        void (*squat)(const std::string& folder, const std::string& elsewhere);
    } cases[] = {
        {"another user's", true, true, "belongs to user 65534",
         [](const std::string& f, const std::string&) {
             ASSERT_EQ(::mkdir(f.c_str(), 0700), 0);
             ASSERT_EQ(::chown(f.c_str(), kNobody, kNobody), 0);
         }},
        {"open to all", false, false, "is open to other users (mode 0777)",
         [](const std::string& f, const std::string&) {
             ASSERT_EQ(::mkdir(f.c_str(), 0700), 0);
             ASSERT_EQ(::chmod(f.c_str(), 0777), 0);
         }},
        {"a link to a private folder", true, false, "is a symbolic link",
         [](const std::string& f, const std::string& elsewhere) {
             ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
             ASSERT_EQ(::symlink(elsewhere.c_str(), f.c_str()), 0);
         }},
        {"a file", false, false, "is not a folder",
         [](const std::string& f, const std::string&) { std::ofstream(f) << "x"; }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        const std::string under = root.path() + "/case" + std::to_string(n++);
        ASSERT_EQ(::mkdir(under.c_str(), 0700), 0);
        const std::string machine = c.longRoot ? LongRoot(under) : under + "/root";
        UseRoot(machine);
        const std::string folder = wire::SocketFolder(machine);
        c.squat(folder, under + "/elsewhere");

        Device device;
        EXPECT_FALSE(device.Open());
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        const std::string debug = DebugLog();
        EXPECT_EQ(Count(debug, "KvtxKrnl: the socket folder " + folder + " " + c.reason + "; not used"), 1u) << debug;
        EXPECT_FALSE(fs::exists(wire::LogPath(machine))) << "a daemon was started";
        EXPECT_EQ(win32test::RunTestProgram("kvtxboard status").code, 1);
        std::error_code ec;
        fs::remove(folder, ec);
    }
}

// A connection that never says who it is is closed after a while and does not keep a thread or
// the daemon.
TEST_F(DaemonHardening, AConnectionThatDoesNotGreetIsClosed)
{
    Device device;
    ASSERT_TRUE(device.Open());
    const int silent = wire::Connect(root.path());
    ASSERT_GE(silent, 0);
    char buffer[64];
    EXPECT_EQ(wire::Receive(silent, buffer, sizeof buffer, 30000), 0) << "the daemon kept the connection";
    ::close(silent);
    EXPECT_NE(LogWith("did not say who it is").find("did not say who it is within 5 s"), std::string::npos) << Log();
}

// User plus system time of a process, in clock ticks.
uint64_t CpuTicks(pid_t pid)
{
    const std::string text = ReadPath("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i)
        fields >> skip;
    uint64_t utime = 0, stime = 0;
    fields >> utime >> stime;
    return utime + stime;
}

// The descriptor a process would get next: the lowest number it has not open.
rlim_t LowestFreeDescriptor(pid_t pid)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd/";
    rlim_t fd = 0;
    while (fs::is_symlink(folder + std::to_string(fd)))
        ++fd;
    return fd;
}

// At its limit of open files the daemon refuses a new connection with its reason instead of
// leaving it in the queue (which made it spin), and serves again once descriptors are free.
TEST_F(DaemonHardening, AtTheDescriptorLimitConnectionsAreRefusedWithoutSpinning)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own checks in the daemon need descriptors (a pipe to probe memory) and fail at "
                    "its limit";
#endif
    Device device;
    ASSERT_TRUE(device.Open());
    const pid_t daemon = pid_t(DaemonPid());
    rlimit before{};
    ASSERT_EQ(::prlimit(daemon, RLIMIT_NOFILE, nullptr, &before), 0);
    rlimit tight = before;
    tight.rlim_cur = LowestFreeDescriptor(daemon);
    ASSERT_EQ(::prlimit(daemon, RLIMIT_NOFILE, &tight, nullptr), 0);

    const int fd = wire::Connect(root.path());
    ASSERT_GE(fd, 0);
    wire::Reply reply{1, 0};
    const wire::Request hello{uint32_t(wire::Op::Hello), uint32_t(wire::Peer::Control), wire::kVersion};
    EXPECT_TRUE(wire::Call(fd, hello, reply, 10000)) << "no answer at the limit";
    EXPECT_EQ(reply.ok, 0u);
    EXPECT_EQ(reply.value, uint32_t(wire::Refusal::Busy));
    ::close(fd);
    const std::string limit = "at the limit of open files (" + std::to_string(tight.rlim_cur) + ")";
    EXPECT_NE(LogWith("at the limit of open files").find(limit), std::string::npos) << Log();

    // Idle at the limit, the daemon sleeps: a spinning one used all of the time.
    const uint64_t cpu = CpuTicks(daemon);
    const auto start = steady_clock::now();
    std::this_thread::sleep_for(milliseconds(1000));
    const double seconds = duration<double>(steady_clock::now() - start).count();
    const double used = double(CpuTicks(daemon) - cpu) / double(::sysconf(_SC_CLK_TCK));
    EXPECT_LT(used, seconds / 2) << "the daemon spins at its limit";

    ASSERT_EQ(::prlimit(daemon, RLIMIT_NOFILE, &before, nullptr), 0);
    Device next;
    EXPECT_TRUE(next.Open()) << "the daemon does not serve again below its limit";
    EXPECT_EQ(pid_t(DaemonPid()), daemon);
    EXPECT_NE(LogWith("connections were refused").find("below the limit of open files again"), std::string::npos)
        << Log();
}

// Settings that would keep the daemon busy for ever are refused by the tool and, written into
// board.ini by hand, by the daemon, which says so and runs with the default.
TEST_F(DaemonHardening, AnInterruptRateThatWouldSpinIsRefused)
{
    const win32test::ProgramRun set =
        win32test::RunTestProgram("kvtxboard set Faults.InterruptRateNumerator=4294967295");
    EXPECT_EQ(set.code, 1);
    EXPECT_NE(set.output.find("Faults.InterruptRateNumerator takes a number from 0 to 100"), std::string::npos)
        << set.output;
    EXPECT_EQ(ReadFile("board.ini").find("InterruptRateNumerator"), std::string::npos);

    WriteBoardIni("[Daemon]\nLinger=0.3\n[Clock]\nSpeed=4\n[Faults]\nInterruptRateNumerator=4294967295\n");
    Device device;
    kerneltest::Areas areas = kerneltest::MapAreas(device);
    ASSERT_TRUE(areas.Mapped());
    EXPECT_NE(Log().find("board.ini: Faults.InterruptRateNumerator: \"4294967295\" is not a number from 0 to 100"),
              std::string::npos)
        << Log();
    kerneltest::StartFrameInterrupts(device, areas);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(device.Wait(), ERROR_SUCCESS);
    const uint32_t counted = kerneltest::Load(areas.common, KVTX_INTERRUPT_COUNTER_OFFSET);
    EXPECT_LE(counted, 10u) << "interrupts at the refused rate";
    const win32test::ProgramRun stop = win32test::RunTestProgram("kvtxboard stop");
    EXPECT_EQ(stop.code, 0) << stop.output;
}

// A tape that is not a regular file (a named pipe, a folder) is refused by the tool; given in
// board.ini, the daemon starts without waiting on it and says why the deck has no tape.
TEST_F(DaemonHardening, ATapeThatIsNoRegularFileIsRefusedWithoutBlocking)
{
    ASSERT_EQ(::mkfifo((root.path() + "/pipe.dv").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((root.path() + "/folder.dv").c_str(), 0700), 0);
    for (const char* tape : {"pipe.dv", "folder.dv"}) {
        SCOPED_TRACE(tape);
        WriteBoardIni("[Daemon]\nLinger=0.3\n");
        const std::string path = root.path() + "/" + tape;
        const win32test::ProgramRun set = win32test::RunTestProgram(std::string("kvtxboard set DV1.Tape=") + tape);
        EXPECT_EQ(set.code, 1);
        EXPECT_NE(set.output.find("DV1.Tape: " + path + " is not a regular file"), std::string::npos) << set.output;
        EXPECT_EQ(ReadFile("board.ini").find(tape), std::string::npos);

        WriteBoardIni("[Daemon]\nLinger=0.3\n[DV1]\nDevice=deck\nTape=" + std::string(tape) + "\n");
        Device device;
        ASSERT_TRUE(device.Open());
        const std::string said = "world: DV1: " + path + " is not a regular file; the deck stands without a tape";
        EXPECT_NE(LogWith("world: DV1:").find(said), std::string::npos) << Log();
        device.Close();
        ASSERT_TRUE(kvtxkrnl::KillDaemon());
        std::error_code ec;
        fs::remove(wire::LogPath(root.path()), ec);
    }
}

// A daemon that cannot start says why in its log, and the client that started it fails at once
// with the same reason, starting no second daemon.
TEST_F(DaemonHardening, ADaemonThatCannotStartSaysWhy)
{
    // A folder where the socket would be bound.
    const std::string socket = wire::SocketPath(root.path());
    ASSERT_EQ(::mkdir(wire::SocketFolder(root.path()).c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(socket.c_str(), 0700), 0);
    Device device;
    EXPECT_FALSE(device.Open());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
    const std::string why = "cannot listen on " + socket + ": Address already in use";
    const std::string log = Log();
    EXPECT_NE(log.find("cannot start: " + why), std::string::npos) << log;
    EXPECT_EQ(Count(log, " starts for "), 1u) << log;
    EXPECT_EQ(Count(DebugLog(), "KvtxKrnl: kvtxkrnld cannot start: " + why), 1u) << DebugLog();
}

// The daemon writes into its log and the monitor's files, under the root: a link put in their
// place is refused (its target keeps what it had) and the refusal is logged.
TEST_F(DaemonHardening, LinksInPlaceOfTheDaemonsFilesAreNotFollowed)
{
    struct Case
    {
        const char* file;
        const char* logged;  // where the refusal is said
        std::string what;
    } cases[] = {
        {"monitor.log", "kvtxkrnld.log", "world: Monitor: %s is a symbolic link; the monitor keeps no log"},
        {"monitor.dv", "kvtxkrnld.log", "world: Monitor: %s is a symbolic link; the monitor keeps no frames file"},
        {"kvtxkrnld.log", "debug.log", "%s is a symbolic link; the daemon keeps no log"},
    };
    const std::string target = root.path() + "/precious.txt";
    for (Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(target) << "keep me";
        const std::string link = root.path() + "/" + c.file;
        ::unlink(link.c_str());  // what an earlier daemon made
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        {
            Device device;
            ASSERT_TRUE(device.Open());
            const std::string what = c.what.replace(c.what.find("%s"), 2, link);
            const std::string logged = ReadFile(c.logged);
            EXPECT_NE(logged.find(what), std::string::npos) << logged;
        }
        ASSERT_TRUE(kvtxkrnl::KillDaemon());
        EXPECT_EQ(ReadPath(target), "keep me") << "the daemon wrote through the link";
        ::unlink(link.c_str());
    }
}

// Values go into the log with their control bytes shown and cut at a few kilobytes, whole UTF-8
// characters kept.
TEST_F(DaemonHardening, LogLinesEscapeControlBytesAndAreCut)
{
    std::string hostile = "\x1b[2Jred\x01";
    hostile += '\0';
    hostile += "end";
    std::string wide;
    for (int i = 0; i < 300000; ++i)
        wide += "\xE3\x81\x82";  // a hiragana, 3 bytes
    WriteBoardIni("[Daemon]\nLinger=0.3\n[Clock]\nSpeed=" + hostile + "\n[Board]\nStandard=" + wide + "\n");
    Device device;
    ASSERT_TRUE(device.Open());
    const std::string log = Log();
    EXPECT_NE(log.find("Clock.Speed: \"\\x1B[2Jred\\x01\\x00end\""), std::string::npos) << log.substr(0, 2000);
    std::istringstream lines(log);
    size_t longest = 0;
    for (std::string line; std::getline(lines, line);) {
        longest = std::max(longest, line.size());
        for (unsigned char ch : line)
            ASSERT_FALSE(ch < 0x20 || ch == 0x7F) << "a raw control byte in: " << line.substr(0, 200);
        const size_t cut = line.find(" more bytes cut]");
        if (cut != std::string::npos) {
            const size_t open = line.rfind(" [", cut);
            ASSERT_NE(open, std::string::npos);
            // The text before the mark ends on a whole character.
            EXPECT_EQ(line.substr(open - 3, 3), "\xE3\x81\x82");
        }
    }
    EXPECT_LT(longest, 4096u + 200u);
    EXPECT_NE(log.find(" more bytes cut]"), std::string::npos);
}

}  // namespace
