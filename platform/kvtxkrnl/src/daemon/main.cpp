// kvtxkrnld: the one owner of the simulated board of a machine root. It holds the register window
// and the common buffer in shared memory that every client maps, runs the board's video clock,
// counts the board's interrupts for the clients' waits, and carries out their register stores.
// A client that opens the device starts it when none runs; it ends some seconds after its last
// client has gone, and the next one starts with a fresh board, as after a restart of the driver.
// Around the board it builds the world that board.ini describes (the DV devices, the analog
// source, the RS-422 deck, the monitor) and plugs in again what changes when the file is read
// again.
//
// Its socket is in a folder only its user may enter (see protocol.h), and it serves a connection
// only of a process of its own user; TAVIK_TEST_KVTXKRNLD_USER, a test's setting, names another
// user id to serve instead.
#include "settings.h"

#include "../kernel/protocol.h"

#include <boardsim/clock.h>
#include <dvworld/files.h>
#include <dvworld/world.h>

#include <kvtxkrnl/kvtxkrnl.h>

#include <win32/winerror.h>
#include <win32/winreg.h>
#include <win32x/machine.h>
#include <win32x/process.h>


#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvtxkrnl {
namespace {

using namespace std::chrono;
using boardsim::LogLevel;

constexpr const char* kParametersKey = "SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters";
// Fake but stable physical addresses of the two areas, as the board's BIOS would assign them.
constexpr uint32_t kWindowPhysical = 0xE0000000;
constexpr uint32_t kCommonPhysical = 0x10000000;
constexpr size_t kPage = 4096;
// Programs, control area, status mirror and common memory come before the frame ring; a smaller
// buffer would leave the library's control words outside it.
constexpr size_t kFixedAreas = 0xF000;
// The fixed areas, 32 PAL frames and 8 PAL thumbnails.
constexpr size_t kDefaultCommonSize = (kFixedAreas + 32 * 144000 + 8 * 23040 + kPage - 1) / kPage * kPage;
// The common buffer must not reach the register window's physical address.
constexpr size_t kMaxCommonSize = kWindowPhysical - kCommonPhysical;
// How long a daemon waits for its first client, whatever the linger.
constexpr double kStartGraceSeconds = 2.0;
// A connection that has not said who it is by then is closed: a client greets at once.
constexpr int kGreetingTimeoutMs = 5000;
// How long the listening socket rests when the daemon cannot take even one more descriptor.
constexpr auto kLimitRest = milliseconds(100);
// The longest line of the log; what a line holds beyond it is cut.
constexpr size_t kMaxLogLine = 4096;

// A line of the log as it is written: control bytes (a value of board.ini may hold any) shown as
// \xNN, and the text cut at kMaxLogLine bytes, never inside a UTF-8 sequence.
std::string LogText(std::string_view text)
{
    std::string out;
    out.reserve(std::min(text.size(), kMaxLogLine) + 32);
    size_t i = 0;
    for (; i < text.size() && out.size() < kMaxLogLine; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(c));
            out += escaped;
        } else {
            out += char(c);
        }
    }
    if (i < text.size()) {
        // Continuation bytes are never escaped, so each one backed over is one byte of out.
        while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
            out.pop_back();
            --i;
        }
        out += " [" + std::to_string(text.size() - i) + " more bytes cut]";
    }
    return out;
}

class LogFile
{
public:
    // Never through a link (the daemon would write wherever it points) nor into a named pipe.
    // The reason goes to the machine's debug log when it cannot be opened.
    void Open(const std::string& path, LogLevel level)
    {
        std::string why;
        fd_ = dvworld::OpenRegularFile(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, &why);
        if (fd_ < 0)
            win32::detail::DebugLog("kvtxkrnld " + std::to_string(::getpid()) + ": " + LogText(why) +
                                    "; the daemon keeps no log");
        level_ = level;
    }
    ~LogFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    void SetLevel(LogLevel level) { level_ = level; }

    void Write(LogLevel level, std::string_view text)
    {
        if (fd_ < 0 || level > level_.load())
            return;
        auto now = system_clock::now();
        std::time_t t = system_clock::to_time_t(now);
        std::tm tm;
        ::localtime_r(&t, &tm);
        char stamp[64];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
        char head[96];
        std::snprintf(head, sizeof head, "%s.%03d %-7s ", stamp,
                      int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000), LevelName(level));
        std::string line = head;
        line += LogText(text);
        line += '\n';
        std::lock_guard guard(lock_);
        [[maybe_unused]] ssize_t n = ::write(fd_, line.data(), line.size());
    }

private:
    std::mutex lock_;
    int fd_ = -1;
    std::atomic<LogLevel> level_{LogLevel::Info};
};

// A shared-memory area that the daemon passes to its clients as a descriptor.
struct SharedArea
{
    int fd = -1;
    uint8_t* data = nullptr;
    size_t size = 0;

    bool Make(const char* name, size_t bytes)
    {
        fd = ::memfd_create(name, MFD_CLOEXEC);
        if (fd < 0 || ::ftruncate(fd, off_t(bytes)) < 0)
            return false;
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED)
            return false;
        data = static_cast<uint8_t*>(p);
        size = bytes;
        return true;
    }
    ~SharedArea()
    {
        if (data)
            ::munmap(data, size);
        if (fd >= 0)
            ::close(fd);
    }
};

uint32_t Word(const uint8_t* buffer, uint32_t offset)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(buffer) + offset))
        .load(std::memory_order_relaxed);
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

class Daemon
{
public:
    int Run();

private:
    struct Connection
    {
        int fd = -1;
        pid_t peer = 0;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    bool Setup();
    size_t CommonSize();
    void WriteStatusBits(uint32_t bits);
    bool Fail(const std::string& why);
    void Serve();
    void Accept();
    void AtDescriptorLimit();
    void Talk(Connection& connection);
    void Apply(const DaemonSettings& settings, const dvworld::WorldSettings& world);
    void BuildWorld(const dvworld::WorldSettings& settings);
    std::string Reload();
    std::string StatusReport();
    void Wake();
    void Uncount(const std::string& who, bool device);
    void Log(LogLevel level, const std::string& text) { log_.Write(level, text); }

    std::string root_;
    LogFile log_;
    // Why the daemon could not start, for the client that started it.
    std::string failure_;
    // The user whose processes it serves.
    uid_t admitted_ = ::geteuid();
    std::mutex settingsLock_;
    DaemonSettings settings_;
    SharedArea window_, common_, control_;
    std::unique_ptr<boardsim::Board> board_;
    // Held while the world is built, plugged in again or read, and over a whole reading of
    // board.ini, so that two readings do not interleave.
    std::mutex worldLock_;
    std::unique_ptr<dvworld::World> world_;
    std::unique_ptr<InterruptCounter> counter_;
    std::unique_ptr<boardsim::RealTimeClock> clock_;
    int listen_ = -1;
    int wake_ = -1;
    // Given up at the descriptor limit to take a connection off the queue and refuse it.
    int spare_ = -1;
    steady_clock::time_point restUntil_;
    unsigned limitRefused_ = 0;
    std::mutex clientsLock_;
    std::list<Connection> connections_;  // touched by the serving thread only
    // Connections that are or may become device clients: counted from their accept, so that the
    // daemon never ends under a client that is still saying hello.
    unsigned clients_ = 0;
    steady_clock::time_point idleSince_;
    bool hadClient_ = false;
    std::atomic<bool> stop_{false};
};

size_t Daemon::CommonSize()
{
    HKEY key;
    DWORD value = 0, type = 0, size = sizeof value;
    bool present = false;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParametersKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        present = RegQueryValueExA(key, "Allocate", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                      ERROR_SUCCESS &&
                  type == REG_DWORD && size == sizeof value;
        RegCloseKey(key);
    }
    if (!present)
        return kDefaultCommonSize;
    size_t bytes = (size_t(value) + kPage - 1) / kPage * kPage;
    if (bytes < kFixedAreas || bytes > kMaxCommonSize) {
        size_t fixed = std::clamp(bytes, kFixedAreas, kMaxCommonSize);
        Log(LogLevel::Warning, "Allocate " + std::to_string(value) + " leaves no room for the fixed areas or " +
                                   "runs into the register window; " + std::to_string(fixed) + " bytes instead");
        bytes = fixed;
    }
    // The driver library needs the fixed areas, 8 thumbnails and 32 frames of its standard.
    for (auto [name, frame, thumbnail] : {std::tuple{"PAL", 144000, 23040}, std::tuple{"NTSC", 120000, 19200}}) {
        const size_t needed = kFixedAreas + 8 * size_t(thumbnail) + 32 * size_t(frame);
        if (bytes < needed) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "Allocate 0x%X gives a common buffer of %zu bytes, too small for 32 %s frames (%zu bytes): "
                          "the driver library finds no buffer in %s",
                          unsigned(value), bytes, name, needed, name);
            Log(LogLevel::Warning, text);
        }
    }
    return bytes;
}

void Daemon::WriteStatusBits(uint32_t bits)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kParametersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        Log(LogLevel::Error, "cannot write the Status value");
        return;
    }
    RegSetValueExA(key, "Status", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&bits), sizeof bits);
    RegCloseKey(key);
    Log(LogLevel::Info, "Status " + Hex(bits) + " written");
}

bool Daemon::Fail(const std::string& why)
{
    failure_ = why;
    Log(LogLevel::Error, "cannot start: " + why);
    return false;
}

bool Daemon::Setup()
{
    std::vector<std::string> errors;
    const win32::detail::IniFile ini = ReadBoardIni(root_, &errors);
    settings_ = ReadSettings(ini, &errors);
    const dvworld::WorldSettings world = dvworld::ReadWorldSettings(ini, &errors);
    log_.Open(wire::LogPath(root_), settings_.logLevel);
    Log(LogLevel::Info, "kvtxkrnld " + std::to_string(::getpid()) + " starts for " + root_);
    for (const std::string& e : errors)
        Log(LogLevel::Warning, "board.ini: " + e);
    if (const char* user = std::getenv("TAVIK_TEST_KVTXKRNLD_USER"); user && *user) {
        admitted_ = uid_t(std::strtoul(user, nullptr, 10));
        Log(LogLevel::Info, "serves user " + std::to_string(admitted_) + " (a test's setting)");
    }

    size_t size = CommonSize();
    if (!window_.Make("kvtx-register-window", 0x1000) || !common_.Make("kvtx-common-buffer", size) ||
        !control_.Make("kvtx-control", wire::kControlPageSize)) {
        return Fail(std::string("cannot make the shared memory: ") + std::strerror(errno));
    }
    boardsim::BoardSettings bs;
    bs.standard = settings_.standard;
    bs.revision = settings_.revision;
    bs.registerPhysical = kWindowPhysical;
    bs.commonBufferPhysical = kCommonPhysical;
    bs.commonBufferSize = size;
    bs.faults = settings_.faults;
    try {
        board_ = std::make_unique<boardsim::Board>(
            bs, boardsim::BoardMemory{{window_.data, window_.size}, {common_.data, common_.size}});
    } catch (const std::exception& e) {
        return Fail(std::string("cannot make the board: ") + e.what());
    }
    board_->SetLogSink([this](LogLevel level, std::string_view text) { log_.Write(level, text); }, settings_.logLevel);
    auto* page = reinterpret_cast<wire::ControlPage*>(control_.data);
    counter_ = std::make_unique<InterruptCounter>(page->interrupts, common_.data);
    board_->SetInterruptObserver([this] { counter_->Count(); });
    if (settings_.statusBits)
        WriteStatusBits(*settings_.statusBits);
    // The world is on the connectors before the board's time runs and before any client comes.
    {
        std::lock_guard guard(worldLock_);
        try {
            BuildWorld(world);
        } catch (const std::exception& e) {
            return Fail(std::string("cannot build the world: ") + e.what());
        }
    }
    clock_ = std::make_unique<boardsim::RealTimeClock>(*board_, settings_.speed);

    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0)
        return Fail(std::string("cannot make an event: ") + std::strerror(errno));
    std::string why;
    listen_ = wire::Listen(root_, why);
    if (listen_ < 0)
        return Fail(why);
    spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    Log(LogLevel::Info, "register window at " + Hex(kWindowPhysical) + ", common buffer of " + std::to_string(size) +
                            " bytes at " + Hex(kCommonPhysical) + "; " +
                            (settings_.standard == boardsim::VideoStandard::Pal ? "PAL" : "NTSC") + ", speed " +
                            Number(settings_.speed));
    return true;
}

void Daemon::Wake()
{
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
}

void Daemon::Serve()
{
    idleSince_ = steady_clock::now();
    while (!stop_) {
        int timeout = -1;
        {
            std::lock_guard guard(clientsLock_);
            if (clients_ == 0) {
                double linger;
                {
                    std::lock_guard s(settingsLock_);
                    linger = settings_.lingerSeconds;
                }
                // The client that started the daemon gets the time to connect, however short the
                // linger.
                if (!hadClient_)
                    linger = std::max(linger, kStartGraceSeconds);
                auto end = idleSince_ + duration_cast<steady_clock::duration>(duration<double>(linger));
                auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
                if (left <= 0) {
                    Log(LogLevel::Info, "no client for " + Number(linger) + " s");
                    break;
                }
                timeout = int(std::min<long long>(left + 1, 1000));
            }
        }
        // At the descriptor limit the listening socket rests a moment: its queue stays readable.
        const auto now = steady_clock::now();
        const bool resting = now < restUntil_;
        if (resting) {
            int left = int(duration_cast<milliseconds>(restUntil_ - now).count()) + 1;
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        pollfd fds[2] = {{resting ? -1 : listen_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            uint64_t n;
            [[maybe_unused]] ssize_t r = ::read(wake_, &n, sizeof n);
        }
        if (fds[0].revents & POLLIN)
            Accept();
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (it->done) {
                it->thread.join();
                ::close(it->fd);
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
        if (spare_ < 0)
            spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
}

// What the daemon sends instead of its greeting to a connection it does not serve.
void Refuse(int fd, wire::Refusal why)
{
    wire::Reply no{0, uint32_t(why)};
    [[maybe_unused]] ssize_t n = ::send(fd, &no, sizeof no, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

void Daemon::Accept()
{
    int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            AtDescriptorLimit();
        return;
    }
    if (limitRefused_) {
        Log(LogLevel::Info, "below the limit of open files again; " + std::to_string(limitRefused_) +
                                " connections were refused");
        limitRefused_ = 0;
    }
    // The board's memory and registers are its user's: a process of anybody else is told no.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) < 0 || peer.uid != admitted_) {
        Log(LogLevel::Warning, "refused process " + std::to_string(peer.pid) + " of user " + std::to_string(peer.uid) +
                                   ": the board serves user " + std::to_string(admitted_) + " only");
        Refuse(fd, wire::Refusal::OtherUser);
        return;
    }
    {
        std::lock_guard guard(clientsLock_);
        ++clients_;
    }
    Connection& c = connections_.emplace_back();
    c.fd = fd;
    c.peer = peer.pid;
    try {
        c.thread = std::thread([this, &c] { Talk(c); });
    } catch (const std::system_error& e) {
        connections_.pop_back();
        Uncount("process " + std::to_string(peer.pid), false);
        Log(LogLevel::Warning, std::string("cannot serve a connection: ") + e.what());
        Refuse(fd, wire::Refusal::Busy);
    }
}

// At the descriptor limit accept takes nothing off the queue and poll reports the same
// connection again at once. The spare descriptor is given up for a moment to take it and tell
// its client; when even that fails, the listening socket rests a moment.
void Daemon::AtDescriptorLimit()
{
    if (limitRefused_ == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        Log(LogLevel::Warning, "at the limit of open files (" + std::to_string(limit.rlim_cur) +
                                   "): new connections are refused");
    }
    bool refused = false;
    if (spare_ >= 0) {
        ::close(spare_);
        int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            Refuse(fd, wire::Refusal::Busy);
            refused = true;
        }
        spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    ++limitRefused_;
    if (!refused || spare_ < 0)
        restUntil_ = steady_clock::now() + kLimitRest;
}

void Daemon::Talk(Connection& c)
{
    std::string who = "process " + std::to_string(c.peer);

    wire::Request request{};
    bool device = false, counted = true;
    long greeting = wire::Receive(c.fd, &request, sizeof request, kGreetingTimeoutMs);
    if (greeting < 0 && errno == ETIMEDOUT)
        Log(LogLevel::Warning, who + " did not say who it is within " + std::to_string(kGreetingTimeoutMs / 1000) +
                                   " s; its connection is closed");
    if (greeting == long(sizeof request) && request.op == uint32_t(wire::Op::Hello) && request.b == wire::kVersion) {
        device = request.a == uint32_t(wire::Peer::Device);
        bool greeted = true;
        if (device) {
            wire::Welcome welcome{wire::kVersion, kWindowPhysical, kCommonPhysical, uint32_t(common_.size)};
            int fds[wire::kWelcomeFds] = {window_.fd, common_.fd, control_.fd};
            greeted = wire::Send(c.fd, &welcome, sizeof welcome, fds, wire::kWelcomeFds);
            if (greeted) {
                std::lock_guard guard(clientsLock_);
                hadClient_ = true;
                Log(LogLevel::Info, who + " opened the board (" + std::to_string(clients_) + " clients)");
            }
        } else {
            Uncount(who, false);
            counted = false;
            wire::Reply ok{1, 0};
            greeted = wire::Send(c.fd, &ok, sizeof ok);
        }
        // A device's stores come in bursts: the next one is looked for a moment before sleeping.
        unsigned spin = device ? wire::kStoreSpinUs : 0;
        while (greeted && wire::ReceiveSoon(c.fd, &request, sizeof request, spin) == long(sizeof request)) {
            wire::Reply reply{1, 0};
            auto op = wire::Op(request.op);
            if (device && op == wire::Op::Store) {
                board_->WriteRegister(request.a, request.b);
            } else if (!device && op == wire::Op::Status) {
                std::string text = StatusReport();
                if (!wire::Send(c.fd, text.data(), text.size()))
                    break;
                continue;
            } else if (!device && op == wire::Op::Reload) {
                std::string text = Reload();
                if (!wire::Send(c.fd, text.data(), text.size()))
                    break;
                continue;
            } else if (!device && op == wire::Op::Stop) {
                Log(LogLevel::Info, who + " asks the daemon to end");
                stop_ = true;
                Wake();
            } else {
                Log(LogLevel::Warning, who + " sent an unknown request " + std::to_string(request.op));
                break;
            }
            if (!wire::Send(c.fd, &reply, sizeof reply))
                break;
        }
    }
    if (counted)
        Uncount(who, device);
    c.done = true;
    Wake();
}

void Daemon::Uncount(const std::string& who, bool device)
{
    std::lock_guard guard(clientsLock_);
    --clients_;
    // The linger counts from the last device client: the tool asking for the status now and then
    // does not keep the daemon.
    if (device)
        idleSince_ = steady_clock::now();
    if (device)
        Log(LogLevel::Info, who + " closed the board (" + std::to_string(clients_) + " clients)");
}

// With worldLock_ held.
void Daemon::BuildWorld(const dvworld::WorldSettings& settings)
{
    world_.reset();
    world_ = std::make_unique<dvworld::World>(*board_, root_, settings);
    for (const std::string& problem : world_->Problems())
        Log(LogLevel::Warning, "world: " + problem);
    world_->SetProblemSink([this](const std::string& problem) { Log(LogLevel::Warning, "world: " + problem); });
}

// With worldLock_ held.
void Daemon::Apply(const DaemonSettings& s, const dvworld::WorldSettings& world)
{
    DaemonSettings old;
    {
        std::lock_guard guard(settingsLock_);
        old = settings_;
        settings_ = s;
    }
    if (s.logLevel != old.logLevel) {
        log_.SetLevel(s.logLevel);
        board_->SetLogSink([this](LogLevel level, std::string_view text) { log_.Write(level, text); }, s.logLevel);
    }
    if (s.faults != old.faults)
        board_->SetFaults(s.faults);
    if (s.standard != old.standard) {
        // The set-up standard holds until the driver programs the board; the world follows the
        // standard the board then runs.
        board_->SetStandard(s.standard);
        Log(LogLevel::Info, std::string("set-up standard ") + (s.standard == boardsim::VideoStandard::Pal ? "PAL" : "NTSC"));
    }
    if (world_) {
        try {
            world_->Apply(world);
        } catch (const std::exception& e) {
            Log(LogLevel::Error, std::string("cannot plug in the world's changes: ") + e.what());
        }
    }
    if (s.speed != old.speed) {
        clock_->SetSpeed(s.speed);
        Log(LogLevel::Info, "clock speed " + Number(s.speed));
    }
    if (s.revision != old.revision)
        Log(LogLevel::Info, "Board.Revision takes effect when the daemon starts again");
    if (s.statusBits != old.statusBits)
        Log(LogLevel::Info, "Faults.StatusBits takes effect when the daemon starts again");
}

std::string Daemon::Reload()
{
    std::lock_guard guard(worldLock_);
    std::vector<std::string> errors;
    const win32::detail::IniFile ini = ReadBoardIni(root_, &errors);
    DaemonSettings s = ReadSettings(ini, &errors);
    const dvworld::WorldSettings world = dvworld::ReadWorldSettings(ini, &errors);
    Log(LogLevel::Info, "board.ini read again");
    std::string text;
    for (const std::string& e : errors) {
        Log(LogLevel::Warning, "board.ini: " + e);
        text += e + "\n";
    }
    Apply(s, world);
    return text;
}

std::string Daemon::StatusReport()
{
    std::ostringstream out;
    unsigned clients;
    {
        std::lock_guard guard(clientsLock_);
        clients = clients_;
    }
    const auto* page = reinterpret_cast<const wire::ControlPage*>(control_.data);
    out << "kvtxkrnld: " << ::getpid() << "\n";
    out << "clients: " << clients << "\n";
    out << "interrupts: " << page->interrupts.load() << "\n";
    out << "clock speed: " << clock_->Speed() << "\n";
    out << "missed fields: " << clock_->MissedFields() << "\n";
    for (uint32_t offset : {0xC020u, 0xC030u, 0xC040u, uint32_t(KVTX_INTERRUPT_COUNTER_OFFSET)}) {
        char name[16];
        std::snprintf(name, sizeof name, "0x%04X", offset);
        out << name << ": " << Hex(Word(common_.data, offset)) << "\n";
    }
    out << board_->StatusText();
    std::lock_guard guard(worldLock_);
    if (world_)
        out << world_->StatusText();
    return out.str();
}

int Daemon::Run()
{
    root_ = win32::detail::MachineRoot();
    // One daemon per root: the pid file's lock. A daemon that is still ending holds it a moment.
    wire::FileLock pidLock(wire::PidPath(root_), 5000);
    if (!pidLock.Locked()) {
        // Not held by another daemon: the file cannot be had (a link in its place, say).
        if (pidLock.Fd() < 0)
            win32::detail::DebugLog("kvtxkrnld " + std::to_string(::getpid()) + ": cannot open " +
                                    wire::PidPath(root_) + ": " + std::strerror(errno));
        return 3;
    }
    uint32_t pid = uint32_t(::getpid());
    std::string id = std::to_string(pid) + " " + std::to_string(win32::detail::ProcessStartTime(pid)) + "\n";
    if (::ftruncate(pidLock.Fd(), 0) < 0 || ::pwrite(pidLock.Fd(), id.data(), id.size(), 0) != ssize_t(id.size()))
        return 3;

    int code = 0;
    if (Setup()) {
        Serve();
    } else {
        code = 4;
        // The client that started the daemon looks here when it sees it end.
        std::string text = id + "failed: " + LogText(failure_) + "\n";
        [[maybe_unused]] ssize_t n = ::pwrite(pidLock.Fd(), text.data(), text.size(), 0);
    }

    // No new client from here on; then the ones connected see the board go.
    if (listen_ >= 0) {
        ::close(listen_);
        ::unlink(wire::SocketPath(root_).c_str());
        ::rmdir(wire::SocketFolder(root_).c_str());
    }
    if (spare_ >= 0)
        ::close(spare_);
    for (Connection& c : connections_)
        ::shutdown(c.fd, SHUT_RDWR);
    for (Connection& c : connections_) {
        c.thread.join();
        ::close(c.fd);
    }
    clock_.reset();
    world_.reset();  // it holds on to the board
    board_.reset();
    if (wake_ >= 0)
        ::close(wake_);
    Log(LogLevel::Info, "kvtxkrnld " + std::to_string(pid) + " ends");
    // A failure stays in the pid file for the client that started the daemon.
    if (code == 0) {
        [[maybe_unused]] int r = ::ftruncate(pidLock.Fd(), 0);
    }
    return code;
}

// A daemon keeps no terminal and no pipe of the program that started it (a test runner waits for
// its pipes to close), and a signal to that program's group does not reach it. What would still
// go to standard error (a crash report) goes to the log.
void Detach(const std::string& root)
{
    int null = ::open("/dev/null", O_RDWR);
    int log = dvworld::OpenRegularFile(wire::LogPath(root), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(log >= 0 ? log : null, 2);
    }
    for (int fd : {null, log})
        if (fd > 2)
            ::close(fd);
    ::setsid();
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace
}  // namespace kvtxkrnl

int main()
{
    kvtxkrnl::Detach(win32::detail::MachineRoot());
    kvtxkrnl::Daemon daemon;
    return daemon.Run();
}
