// The client side of the daemon: finds the daemon of the machine root, starts one when none
// answers, maps its memory and sends the register stores.
#include "link.h"
#include "protocol.h"

#include <win32/handleapi.h>
#include <win32/winerror.h>
#include <win32x/machine.h>
#include <win32x/process.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace kvtxkrnl {
namespace {

using namespace std::chrono;

// A daemon that takes longer than this to greet a client, or to carry out a register store, is
// taken for hung: a store that gets no answer fails and leaves the board gone for its link, and
// the next open replaces the daemon.
std::atomic<int> g_answerTimeoutMs{5000};
// How long a client waits for the daemon it started to listen.
constexpr auto kStartTimeout = seconds(10);

class DaemonLink : public Link
{
public:
    DaemonLink(int socket, const wire::Welcome& welcome, const int (&fds)[wire::kWelcomeFds], wire::ControlPage* control)
        : socket_(socket), welcome_(welcome), windowFd_(fds[0]), commonFd_(fds[1]), controlFd_(fds[2]), control_(control)
    {
    }

    ~DaemonLink() override
    {
        ::close(socket_);
        ::close(windowFd_);
        ::close(commonFd_);
        ::close(controlFd_);
        ::munmap(control_, wire::kControlPageSize);
    }

    uint32_t WindowPhysical() const override { return welcome_.windowPhysical; }
    uint32_t CommonPhysical() const override { return welcome_.commonPhysical; }
    uint32_t CommonSize() const override { return welcome_.commonSize; }

    void* Map(Region region, bool low, DWORD& error) override
    {
        // The window is the read side of the registers only: a plain store into it would not
        // reach the chip, so it faults at once instead of going unnoticed.
        bool window = region == Region::Window;
        int flags = MAP_SHARED | (low ? MAP_32BIT : 0);
        void* p = ::mmap(nullptr, Size(region), window ? PROT_READ : PROT_READ | PROT_WRITE, flags,
                         window ? windowFd_ : commonFd_, 0);
        if (p == MAP_FAILED) {
            error = ERROR_NOT_ENOUGH_MEMORY;
            return nullptr;
        }
        return p;
    }

    void Unmap(Region region, void* address) override { ::munmap(address, Size(region)); }

    bool Store(uint32_t offset, uint32_t value) override
    {
        std::lock_guard guard(lock_);
        if (gone_)
            return false;
        wire::Request request{uint32_t(wire::Op::Store), offset, value};
        wire::Reply reply{};
        if (!wire::Send(socket_, &request, sizeof request) ||
            wire::ReceiveSoon(socket_, &reply, sizeof reply, wire::kStoreSpinUs, g_answerTimeoutMs.load()) !=
                long(sizeof reply)) {
            if (errno == ETIMEDOUT)
                win32::detail::DebugLog("KvtxKrnl: kvtxkrnld does not answer a register store; the board is gone");
            gone_ = true;
            return false;
        }
        return true;
    }

    const std::atomic<uint32_t>& Interrupts() const override { return control_->interrupts; }

    bool Alive() const override
    {
        // Looks without taking anything off the socket, so a store on another thread is not
        // disturbed: a daemon that ended has hung up, and one that did not answer is given up.
        if (gone_.load())
            return false;
        pollfd p{socket_, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) == 0;
    }

private:
    size_t Size(Region region) const { return region == Region::Window ? 0x1000 : welcome_.commonSize; }

    int socket_;
    wire::Welcome welcome_;
    int windowFd_, commonFd_, controlFd_;
    wire::ControlPage* control_;
    std::mutex lock_;  // one store at a time on the socket
    std::atomic<bool> gone_{false};
};

enum class Answer { Welcomed, Nobody, Silent, Refused };

// Says hello to the daemon of the root. Nobody: no daemon listens (or it went while we spoke);
// Silent: one listens but does not answer; Refused: the socket is not safe to use or the daemon
// does not serve us, with why.
Answer Greet(const std::string& root, std::shared_ptr<Link>& link, std::string& why)
{
    int fd = wire::Connect(root, &why);
    if (fd < 0)
        return errno == EACCES ? Answer::Refused : Answer::Nobody;
    wire::Request hello{uint32_t(wire::Op::Hello), uint32_t(wire::Peer::Device), wire::kVersion};
    union {
        wire::Welcome welcome;
        wire::Reply refusal;
    } answer{};
    int fds[wire::kWelcomeFds];
    // A daemon that refuses the connection says why and hangs up, perhaps before the hello is
    // sent: its answer is looked for all the same.
    wire::Send(fd, &hello, sizeof hello);
    long n = wire::Receive(fd, &answer, sizeof answer, g_answerTimeoutMs.load(), fds, wire::kWelcomeFds);
    int error = errno;
    const wire::Welcome welcome = answer.welcome;
    bool complete = n == long(sizeof welcome) && welcome.version == wire::kVersion && fds[0] >= 0 && fds[1] >= 0 && fds[2] >= 0;
    void* control = complete ? ::mmap(nullptr, wire::kControlPageSize, PROT_READ | PROT_WRITE, MAP_SHARED, fds[2], 0) : MAP_FAILED;
    if (control == MAP_FAILED) {
        ::close(fd);
        for (int f : fds)
            if (f >= 0)
                ::close(f);
        if (n == long(sizeof(wire::Reply)) && !answer.refusal.ok) {
            why = wire::RefusalText(answer.refusal.value);
            return Answer::Refused;
        }
        return n < 0 && error == ETIMEDOUT ? Answer::Silent : Answer::Nobody;
    }
    link = std::make_shared<DaemonLink>(fd, welcome, fds, static_cast<wire::ControlPage*>(control));
    return Answer::Welcomed;
}

// Ends a daemon that listens but does not answer, so that a new one can take the board.
void EndHungDaemon(const std::string& root)
{
    if (std::optional<wire::DaemonId> id = wire::RunningDaemon(root)) {
        win32::detail::DebugLog("KvtxKrnl: kvtxkrnld " + std::to_string(id->pid) + " does not answer; ending it");
        wire::EndDaemon(root);
    }
}

enum class Started { Welcomed, Failed, Final };

// Starts a daemon and greets it. Final: it cannot be had by trying again (the daemon said why it
// cannot start, or refuses us); the reason is in the debug log.
Started StartDaemon(const std::string& root, std::shared_ptr<Link>& link, DWORD& error)
{
    std::string program = win32::detail::ProgramFolder() + "/kvtxkrnld";
    win32::detail::StartedProgram started;
    if (!win32::detail::StartProgram(program, "kvtxkrnld", {}, started, error)) {
        win32::detail::DebugLog("KvtxKrnl: cannot start " + program);
        return Started::Final;
    }
    ::CloseHandle(started.thread);
    uint64_t startTime = win32::detail::ProcessStartTime(started.processId);
    auto deadline = steady_clock::now() + kStartTimeout;
    Started result = Started::Failed;
    std::string why;
    for (auto pause = microseconds(200); steady_clock::now() < deadline; pause = std::min(pause * 2, microseconds(20000))) {
        Answer answer = Greet(root, link, why);
        if (answer == Answer::Welcomed) {
            result = Started::Welcomed;
            break;
        }
        if (answer == Answer::Refused) {
            win32::detail::DebugLog("KvtxKrnl: " + why);
            error = ERROR_ACCESS_DENIED;
            result = Started::Final;
            break;
        }
        // A daemon that ended at once (it found another, or failed) is not waited for.
        if (startTime && !win32::detail::IsProcessAlive(started.processId, startTime)) {
            why = wire::StartFailure(root, started.processId);
            if (!why.empty()) {
                win32::detail::DebugLog("KvtxKrnl: kvtxkrnld cannot start: " + why);
                error = ERROR_GEN_FAILURE;
                result = Started::Final;
                break;
            }
            if (!wire::RunningDaemon(root))
                break;
        }
        std::this_thread::sleep_for(pause);
    }
    ::CloseHandle(started.process);
    if (result == Started::Failed) {
        win32::detail::DebugLog("KvtxKrnl: kvtxkrnld did not start");
        error = ERROR_GEN_FAILURE;
    }
    return result;
}

}  // namespace

void SetAnswerTimeout(int ms)
{
    g_answerTimeoutMs.store(ms);
}

std::shared_ptr<Link> OpenDaemonLink(DWORD& error)
{
    std::string root = win32::detail::MachineRoot();
    std::shared_ptr<Link> link;
    std::string why;
    auto refused = [&] {
        win32::detail::DebugLog("KvtxKrnl: " + why);
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    };
    // A daemon in the middle of ending may take a connection and then drop it: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Answer answer = Greet(root, link, why);
        if (answer == Answer::Welcomed)
            return link;
        if (answer == Answer::Refused)
            return refused();
        // One client at a time starts a daemon; the others find it running when they get the lock.
        wire::FileLock starting(wire::StartLockPath(root), -1);
        if (!starting.Locked()) {
            error = ERROR_ACCESS_DENIED;
            return nullptr;
        }
        answer = Greet(root, link, why);
        if (answer == Answer::Welcomed)
            return link;
        if (answer == Answer::Refused)
            return refused();
        if (answer == Answer::Silent)
            EndHungDaemon(root);
        Started started = StartDaemon(root, link, error);
        if (started == Started::Welcomed)
            return link;
        if (started == Started::Final)
            return nullptr;
    }
    if (error == ERROR_SUCCESS)
        error = ERROR_GEN_FAILURE;
    return nullptr;
}

}  // namespace kvtxkrnl
