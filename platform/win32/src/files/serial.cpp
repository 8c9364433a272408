// The serial ports COM1 to COM7: devices of the registry whose line is a stream socket under the
// machine root (SerialLinePath), and the comm functions, which reach a port by its requests.
//
// A port is there whether or not anything is on its line: it connects when it is opened and
// again before each write or read while nothing listened; bytes written while nothing listens
// are lost, as on a line without a device, and a read ends at once with nothing, as its time-out
// would. One handle at a time has a port, across the
// processes of the machine (a lock beside the line).
#include "files/fileimpl.h"

#include <win32/commapi.h>
#include <win32/fileapi.h>
#include <win32/ioapi.h>
#include <win32/winerror.h>
#include <win32x/devices.h>
#include <win32x/machine.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace win32::detail {
namespace {

constexpr int kPorts = 7;

// The port's number from "COM1" .. "COM4" (any case), else 0.
int PortNumber(const std::string& name)
{
    if (name.size() != 4 || strncasecmp(name.c_str(), "COM", 3) != 0 || name[3] < '1' || name[3] > '0' + kPorts)
        return 0;
    return name[3] - '0';
}

std::string LineFolder(const std::string& root)
{
    return root + "/serial";
}

DCB DefaultState()
{
    DCB d{};
    d.DCBlength = sizeof d;
    d.BaudRate = CBR_9600;
    d.fBinary = 1;
    d.ByteSize = 8;
    d.Parity = NOPARITY;
    d.StopBits = ONESTOPBIT;
    return d;
}

bool ValidState(const DCB& d)
{
    return d.BaudRate >= 110 && d.BaudRate <= 256000 && d.ByteSize >= 5 && d.ByteSize <= 8 && d.Parity <= SPACEPARITY &&
           d.StopBits <= TWOSTOPBITS;
}

class SerialPort : public DeviceObject {
public:
    SerialPort(std::string path, int lock) : path_(std::move(path)), lock_(lock) { Connect(); }
    ~SerialPort() override
    {
        if (fd_ >= 0)
            ::close(fd_);
        ::close(lock_);  // the port is free again
    }

    DWORD ioctl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& returned) override
    {
        std::lock_guard<std::mutex> guard(lock);
        returned = 0;
        switch (code) {
        case kSerialGetState:
            if (!out || outSize < sizeof(DCB))
                return ERROR_INSUFFICIENT_BUFFER;
            std::memcpy(out, &state_, sizeof state_);
            returned = sizeof state_;
            return ERROR_SUCCESS;
        case kSerialSetState: {
            if (!in || inSize < sizeof(DCB))
                return ERROR_INVALID_PARAMETER;
            DCB d;
            std::memcpy(&d, in, sizeof d);
            if (!ValidState(d))
                return ERROR_INVALID_PARAMETER;
            d.DCBlength = sizeof d;
            state_ = d;
            return ERROR_SUCCESS;
        }
        case kSerialGetTimeouts:
            if (!out || outSize < sizeof(COMMTIMEOUTS))
                return ERROR_INSUFFICIENT_BUFFER;
            std::memcpy(out, &timeouts_, sizeof timeouts_);
            returned = sizeof timeouts_;
            return ERROR_SUCCESS;
        case kSerialSetTimeouts:
            if (!in || inSize < sizeof(COMMTIMEOUTS))
                return ERROR_INVALID_PARAMETER;
            std::memcpy(&timeouts_, in, sizeof timeouts_);
            return ERROR_SUCCESS;
        case kSerialPurge: {
            if (!in || inSize < sizeof(DWORD))
                return ERROR_INVALID_PARAMETER;
            DWORD flags;
            std::memcpy(&flags, in, sizeof flags);
            if (flags & ~DWORD(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
                return ERROR_INVALID_PARAMETER;
            if (flags & PURGE_RXCLEAR)
                DrainInput();
            return ERROR_SUCCESS;
        }
        default:
            return ERROR_INVALID_FUNCTION;
        }
    }

    DWORD write(const void* buffer, DWORD size, DWORD& done) override
    {
        std::lock_guard<std::mutex> guard(lock);
        done = size;  // what nothing listens to is lost on the line
        if (fd_ < 0)
            Connect();
        const char* p = static_cast<const char*>(buffer);
        for (DWORD sent = 0; fd_ >= 0 && sent < size;) {
            ssize_t n = ::send(fd_, p + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                Disconnect();
                break;
            }
            sent += DWORD(n);
        }
        return ERROR_SUCCESS;
    }

    DWORD read(void* buffer, DWORD size, DWORD& done) override
    {
        std::lock_guard<std::mutex> guard(lock);
        done = 0;
        char* out = static_cast<char*>(buffer);
        const COMMTIMEOUTS& t = timeouts_;
        const bool atOnce = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                            t.ReadTotalTimeoutConstant == 0;
        const bool total = t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0;
        const auto start = std::chrono::steady_clock::now();
        const auto deadline =
            start + std::chrono::milliseconds(uint64_t(t.ReadTotalTimeoutMultiplier) * size + t.ReadTotalTimeoutConstant);
        const bool interval = t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD;
        auto lastByte = start;
        while (done < size) {
            if (TakeBuffered(out, size, done))
                continue;
            if (atOnce)
                break;
            // How long this wait may last: to the total deadline, and after a first byte no
            // longer than the interval.
            int wait = -1;
            const auto now = std::chrono::steady_clock::now();
            if (total) {
                if (now >= deadline)
                    break;
                wait = int(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
            }
            if (interval && done > 0) {
                const auto gapEnd = lastByte + std::chrono::milliseconds(t.ReadIntervalTimeout);
                if (now >= gapEnd)
                    break;
                const int gap = int(std::chrono::ceil<std::chrono::milliseconds>(gapEnd - now).count());
                wait = wait < 0 ? gap : std::min(wait, gap);
            }
            if (fd_ < 0) {
                // Nothing on the line: no byte can come, so the read ends with what it has as
                // its time-out would.
                Connect();
                if (fd_ < 0)
                    break;
            }
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, wait);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                continue;  // the deadlines are looked at again
            char chunk[256];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                input_.insert(input_.end(), chunk, chunk + n);
                lastByte = std::chrono::steady_clock::now();
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                Disconnect();
            }
        }
        return ERROR_SUCCESS;
    }

    std::mutex lock;

private:
    void Connect()
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path_.c_str(), path_.size());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return;
        }
        fd_ = fd;
    }

    void Disconnect()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    bool TakeBuffered(char* out, DWORD size, DWORD& done)
    {
        if (input_.empty())
            return false;
        const size_t n = std::min<size_t>(input_.size(), size - done);
        std::copy_n(input_.begin(), n, out + done);
        input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(n));
        done += DWORD(n);
        return true;
    }

    // What arrived and was not read: what is buffered and what waits on the line.
    void DrainInput()
    {
        input_.clear();
        if (fd_ < 0)
            return;
        char chunk[256];
        for (;;) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                Disconnect();
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
    }

    std::string path_;
    int lock_;
    int fd_ = -1;
    DCB state_ = DefaultState();
    COMMTIMEOUTS timeouts_{};
    std::deque<char> input_;
};

std::shared_ptr<DeviceObject> OpenPort(const std::string& name, DWORD& error)
{
    const std::string root = MachineRoot();
    const std::string path = SerialLinePath(root, name);
    if (path.empty()) {
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    ::mkdir(LineFolder(root).c_str(), 0700);
    const int lock = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        error = ERROR_ACCESS_DENIED;  // another handle has the port
        return nullptr;
    }
    return std::make_shared<SerialPort>(path, lock);
}

[[gnu::constructor]] void RegisterPorts()
{
    for (int i = 1; i <= kPorts; ++i) {
        const std::string name = "COM" + std::to_string(i);
        RegisterDeviceDriver(name, [name](DWORD, DWORD, DWORD, DWORD& error) { return OpenPort(name, error); });
    }
}

// The comm functions: one request of the port's device each, with the one record it takes or
// fills.
BOOL PortRequest(HANDLE port, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize)
{
    if (!in && !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD returned = 0;
    return DeviceIoControl(port, code, const_cast<void*>(in), inSize, out, outSize, &returned, nullptr);
}

}  // namespace

std::string SerialLinePath(const std::string& root, const std::string& port)
{
    const int n = PortNumber(port);
    if (!n)
        return {};
    std::string path = LineFolder(root) + "/COM" + std::to_string(n);
    if (path.size() >= sizeof(sockaddr_un{}.sun_path))
        return {};
    return path;
}

bool IsSerialPortName(const char* name)
{
    std::string s(name);
    if (!s.empty() && s.back() == ':')
        s.pop_back();
    return PortNumber(s) != 0;
}

}  // namespace win32::detail

using namespace win32::detail;

WIN32_API BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB)
{
    return PortRequest(hFile, kSerialGetState, nullptr, 0, lpDCB, sizeof(DCB));
}

WIN32_API BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB)
{
    return PortRequest(hFile, kSerialSetState, lpDCB, sizeof(DCB), nullptr, 0);
}

WIN32_API BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts)
{
    return PortRequest(hFile, kSerialGetTimeouts, nullptr, 0, lpCommTimeouts, sizeof(COMMTIMEOUTS));
}

WIN32_API BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts)
{
    return PortRequest(hFile, kSerialSetTimeouts, lpCommTimeouts, sizeof(COMMTIMEOUTS), nullptr, 0);
}

WIN32_API BOOL WINAPI PurgeComm(HANDLE hFile, DWORD dwFlags)
{
    return PortRequest(hFile, kSerialPurge, &dwFlags, sizeof dwFlags, nullptr, 0);
}
