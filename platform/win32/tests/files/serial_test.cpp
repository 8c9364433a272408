// Serial ports: "COM1" .. "COM7" open as devices whose line is the machine root's own socket; a
// test stands at the other end of the line as a device would. Reads follow the port's time-outs,
// PurgeComm drops what was not read, and one handle at a time has a port.
#include "filetest.h"

#include <win32x/devices.h>

#include <cstring>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using filetest::FilesTest;
using filetest::Handle;

namespace {

// The device end of a port's line: it takes one connection and talks over it.
class LineEnd {
public:
    explicit LineEnd(const std::string& path) : path_(path)
    {
        ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
        listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size());
        EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
        EXPECT_EQ(::listen(listen_, 4), 0);
    }
    ~LineEnd()
    {
        if (peer_ >= 0)
            ::close(peer_);
        ::close(listen_);
        ::unlink(path_.c_str());
    }
    // The port's connection, once it came.
    bool Accept()
    {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1)
            return false;
        peer_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        return peer_ >= 0;
    }
    void Send(const std::string& bytes) { ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    std::string Receive(size_t n)
    {
        std::string out(n, '\0');
        const ssize_t got = ::recv(peer_, out.data(), n, MSG_WAITALL);
        out.resize(got > 0 ? size_t(got) : 0);
        return out;
    }

private:
    std::string path_;
    int listen_ = -1;
    int peer_ = -1;
};

HANDLE OpenPort(const char* name)
{
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

std::string Read(HANDLE port, DWORD n)
{
    std::string out(n, '\0');
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(port, out.data(), n, &got, nullptr)) << GetLastError();
    out.resize(got);
    return out;
}

// The time-outs that make a read return at once with what has arrived.
COMMTIMEOUTS AtOnce()
{
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;
    return t;
}

class SerialPorts : public FilesTest {};

TEST_F(SerialPorts, PortsAreTheLinesOfTheMachineRoot)
{
    const std::string path = win32::detail::SerialLinePath(root.path(), "COM3");
    ASSERT_EQ(path, root.path() + "/serial/COM3");
    EXPECT_EQ(win32::detail::SerialLinePath(root.path(), "com7"), root.path() + "/serial/COM7");
    for (const char* none : {"COM0", "COM8", "LPT1", "COM10"})
        EXPECT_EQ(win32::detail::SerialLinePath(root.path(), none), "") << none;

    LineEnd device(path);
    // Every form of the name opens the same port, which then has its line.
    for (const char* name : {"COM3", "com3:", "\\\\.\\COM3"}) {
        SCOPED_TRACE(name);
        Handle port(OpenPort(name));
        ASSERT_TRUE(port.valid()) << GetLastError();
        if (std::string(name) == "COM3") {
            ASSERT_TRUE(device.Accept());
        }
    }
    struct stat st{};
    ASSERT_EQ(::stat((root.path() + "/serial").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "the lines' folder is the root owner's alone";

    SetLastError(0);
    EXPECT_EQ(OpenPort("COM8"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(SerialPorts, BytesGoBothWaysAndReadsKeepTheirTimeouts)
{
    LineEnd device(win32::detail::SerialLinePath(root.path(), "COM1"));
    Handle port(OpenPort("COM1"));
    ASSERT_TRUE(port.valid());
    ASSERT_TRUE(device.Accept());

    DWORD written = 0;
    ASSERT_TRUE(WriteFile(port, "ping", 4, &written, nullptr));
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(device.Receive(4), "ping");

    // No time-outs: a read waits for all its bytes, which come in pieces.
    std::thread later([&] {
        device.Send("ab");
        device.Send("cdef");
    });
    EXPECT_EQ(Read(port, 6), "abcdef");
    later.join();

    // A total time-out: the read succeeds with what came in time.
    COMMTIMEOUTS t{};
    t.ReadTotalTimeoutConstant = 30;
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    COMMTIMEOUTS back{};
    ASSERT_TRUE(GetCommTimeouts(port, &back));
    EXPECT_EQ(back.ReadTotalTimeoutConstant, 30u);
    device.Send("xyz");
    std::string got;
    while (got.size() < 3) {
        const std::string part = Read(port, 8);
        ASSERT_LE(part.size(), 3u);
        got += part;
    }
    EXPECT_EQ(got, "xyz");
    EXPECT_EQ(Read(port, 8), "") << "nothing more came";

    // What arrived and was not read goes with PurgeComm; then reads take only what comes after.
    t = AtOnce();
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    device.Send("stale");
    ASSERT_TRUE(WriteFile(port, "?", 1, &written, nullptr));
    ASSERT_EQ(device.Receive(1), "?") << "the stale bytes are on their way by now";
    ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR));
    EXPECT_EQ(Read(port, 8), "");
    device.Send("new");
    t.ReadIntervalTimeout = 0;
    t.ReadTotalTimeoutConstant = 10000;
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    EXPECT_EQ(Read(port, 3), "new");
    EXPECT_FALSE(PurgeComm(port, 0x100));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(SerialPorts, LineSettingsAreKeptAndCheckedAndOneHandleHasThePort)
{
    Handle port(OpenPort("COM2"));
    ASSERT_TRUE(port.valid()) << "a port is there with nothing on its line";
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
    EXPECT_EQ(dcb.BaudRate, DWORD(CBR_9600));
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    dcb.BaudRate = CBR_38400;
    dcb.Parity = ODDPARITY;
    dcb.fParity = 1;
    ASSERT_TRUE(SetCommState(port, &dcb));
    DCB back{};
    ASSERT_TRUE(GetCommState(port, &back));
    EXPECT_EQ(back.BaudRate, DWORD(CBR_38400));
    EXPECT_EQ(back.Parity, ODDPARITY);
    EXPECT_EQ(back.fParity, 1u);
    for (auto bad : {+[](DCB& d) { d.ByteSize = 9; }, +[](DCB& d) { d.Parity = 7; }, +[](DCB& d) { d.StopBits = 3; },
                     +[](DCB& d) { d.BaudRate = 0; }}) {
        DCB d = back;
        bad(d);
        EXPECT_FALSE(SetCommState(port, &d));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    ASSERT_TRUE(GetCommState(port, &dcb));
    EXPECT_EQ(dcb.BaudRate, DWORD(CBR_38400)) << "a refused setting changes nothing";

    // Nothing on the line: what is written is lost, reads time out empty.
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(port, "lost", 4, &written, nullptr));
    EXPECT_EQ(written, 4u);
    COMMTIMEOUTS t{};
    t.ReadTotalTimeoutConstant = 5;
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    EXPECT_EQ(Read(port, 4), "");

    SetLastError(0);
    EXPECT_EQ(OpenPort("COM2"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    port.reset();
    Handle again(OpenPort("COM2"));
    EXPECT_TRUE(again.valid()) << "the port is free once its handle is closed";

    // Files take no comm requests.
    Handle file(CreateFileA("C:\\Data\\plain.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file.valid());
    EXPECT_FALSE(GetCommState(file, &dcb));
}

}  // namespace
