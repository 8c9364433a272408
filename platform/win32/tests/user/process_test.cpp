// Windows and messages between processes of one machine root, with a helper process.
#include "spawn.h"
#include "usertest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <win32x/process.h>

#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace usertest;

namespace {

class Processes : public UserTest {};

// Posts a marker behind what was posted before and waits until the helper has posted it back:
// then the helper has handled everything posted before it.
void WaitForHelperQueue(HWND helper, HWND mine, Recorder& r)
{
    size_t before = r.of(WM_APP).size();
    ASSERT_TRUE(PostMessageA(helper, WM_APP + 3, reinterpret_cast<WPARAM>(mine), 0x7FFF));
    ASSERT_TRUE(PumpUntil([&] { return r.of(WM_APP).size() > before; }));
    EXPECT_EQ(r.of(WM_APP).back().wParam, 0x7FFFu);
}

TEST_F(Processes, PostsArriveInOrderAndSendMessageTimeoutAnswers)
{
    Helper helper({"serve", "HelperWindow", "Zun Video"});
    Recorder r;
    HWND mine = MakeWindow(r, "mine");
    constexpr int kCount = 2000;
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(PostMessageA(helper.hwnd, WM_APP, i, 0));
    WaitForHelperQueue(helper.hwnd, mine, r);  // the helper posts back to a window of this process
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutA(helper.hwnd, WM_APP + 1, 0, 0, SMTO_NORMAL, 10000, &result));
    EXPECT_EQ(result, (DWORD_PTR)kCount);
    ASSERT_TRUE(SendMessageTimeoutA(helper.hwnd, WM_APP + 2, 0, 0, SMTO_ABORTIFHUNG, 10000, &result));
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(SendMessageA(helper.hwnd, WM_APP + 1, 0, 0), kCount);
}

TEST_F(Processes, SentMessagesOvertakePostedOnes)
{
    Helper helper({"serve", "HelperWindow", "order"});
    Recorder r;
    HWND mine = MakeWindow(r, "mine");
    for (int i = 0; i < 200; ++i)
        PostMessageA(helper.hwnd, WM_APP, i, 0);
    // The helper sends back from inside this send; this thread answers while it waits.
    r.handler = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_COPYDATA)
            return 5;
        return std::nullopt;
    };
    COPYDATASTRUCT cds{2, 1, const_cast<char*>("x")};
    EXPECT_EQ(SendMessageA(helper.hwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(mine), reinterpret_cast<LPARAM>(&cds)), 5);
    WaitForHelperQueue(helper.hwnd, mine, r);
    EXPECT_EQ(SendMessageA(helper.hwnd, WM_APP + 2, 0, 0), 1);
}

TEST_F(Processes, FindWindowSeesTheWindowOfAnotherProcess)
{
    Helper helper({"serve", "HelperWindow", "Zun Video"});
    EXPECT_EQ(FindWindowA("helperwindow", "ZUN VIDEO"), helper.hwnd);
    EXPECT_TRUE(IsWindow(helper.hwnd));
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(helper.hwnd, &pid), 0u);
    EXPECT_EQ(pid, helper.processId);
    char text[64];
    EXPECT_EQ(GetWindowTextA(helper.hwnd, text, sizeof text), 9);
    EXPECT_STREQ(text, "Zun Video");
    EXPECT_EQ(GetClassNameA(helper.hwnd, text, sizeof text), 12);
    EXPECT_STREQ(text, "HelperWindow");
    EXPECT_EQ(GetWindowLongA(helper.hwnd, GWL_STYLE) & WS_CAPTION, (LONG)WS_CAPTION);
    EXPECT_EQ(GetWindowLongPtrA(helper.hwnd, GWLP_WNDPROC), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

// A window tells the program of the process that owns it: this one's for its own windows, the
// helper's for the helper's, nothing once the helper has ended.
TEST_F(Processes, AWindowNamesTheProgramOfItsOwnerProcess)
{
    char own[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, own, sizeof own), 0u);
    const std::string folder(own, std::strrchr(own, '\\') - own);
    Recorder r;
    HWND mine = MakeWindow(r, "mine");
    char text[MAX_PATH];
    EXPECT_EQ(GetWindowModuleFileNameA(mine, text, sizeof text), UINT(std::strlen(own)));
    EXPECT_STREQ(text, own);

    std::string helperProgram;
    {
        Helper helper({"serve", "HelperWindow", "program"});
        const UINT n = GetWindowModuleFileNameA(helper.hwnd, text, sizeof text);
        helperProgram = text;
        EXPECT_EQ(n, helperProgram.size());
        EXPECT_EQ(helperProgram, folder + "\\win32_user_helper.exe");
        // A short buffer gets the start and its terminator.
        char shortText[8];
        SetLastError(0);
        EXPECT_EQ(GetWindowModuleFileNameA(helper.hwnd, shortText, sizeof shortText), 7u);
        EXPECT_EQ(std::string(shortText), helperProgram.substr(0, 7));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
        PostMessageA(helper.hwnd, WM_APP + 5, 0, 0);  // it quits
        helper.wait();
        SetLastError(0);
        EXPECT_EQ(GetWindowModuleFileNameA(helper.hwnd, text, sizeof text), 0u) << "the helper has ended";
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    }
    DestroyWindow(mine);
    EXPECT_EQ(GetWindowModuleFileNameA(mine, text, sizeof text), 0u);
    EXPECT_EQ(GetWindowModuleFileNameA(nullptr, text, sizeof text), 0u);
}

TEST_F(Processes, CopyDataCarriesItsBytesBothWays)
{
    Helper helper({"serve", "HelperWindow", "copy"});
    std::string back;
    Recorder r;
    r.handler = [&](HWND, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (msg != WM_COPYDATA)
            return std::nullopt;
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
        back.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        return 77;
    };
    HWND mine = MakeWindow(r, "mine");
    std::string text = "clip0001.avi";
    COPYDATASTRUCT cds{1, static_cast<DWORD>(text.size()), text.data()};
    LRESULT sum = 1;
    for (unsigned char c : text)
        sum += c;
    EXPECT_EQ(SendMessageA(helper.hwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(mine), reinterpret_cast<LPARAM>(&cds)),
              sum);
    // The helper answers by sending to this thread while it waits for the answer.
    cds.dwData = 2;
    EXPECT_EQ(SendMessageA(helper.hwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(mine), reinterpret_cast<LPARAM>(&cds)),
              77);
    EXPECT_EQ(back, "iva.1000pilc");
}

TEST_F(Processes, PostToAWindowOfAProcessThatEndedFails)
{
    for (const char* mode : {"exit", "kill"}) {
        Helper helper({mode, "HelperWindow", "gone"});
        helper.wait();
        SetLastError(0);
        EXPECT_FALSE(PostMessageA(helper.hwnd, WM_APP, 0, 0)) << mode;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE) << mode;
        EXPECT_FALSE(IsWindow(helper.hwnd)) << mode;
        EXPECT_EQ(FindWindowA("HelperWindow", "gone"), nullptr) << mode;
    }
}

TEST_F(Processes, SendToAProcessThatEndsWhileItWaitsFails)
{
    Helper helper({"serve", "HelperWindow", "dies"});
    DWORD_PTR result = 0;
    EXPECT_EQ(SendMessageTimeoutA(helper.hwnd, WM_APP + 4, 0, 0, SMTO_NORMAL, 60000, &result), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    helper.wait();
    EXPECT_FALSE(IsWindow(helper.hwnd));
}

// Another user finds the receiver's socket (every socket is listed in /proc/net/unix) and tries
// to post a well-formed frame to one of our windows: the socket lies in a folder only we may
// enter, so the stranger does not even get a connection; had it one, it would be closed unread.
TEST_F(Processes, AnotherUsersProcessCannotPostToOurWindows)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to post as another user";
    Recorder r;
    HWND mine = MakeWindow(r, "mine");
    Helper helper({"serve", "HelperWindow", "stranger"});
    WaitForHelperQueue(helper.hwnd, mine, r);  // our receiver runs: the helper's post came in through it
    constexpr UINT kPlanted = WM_APP + 9;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) < 0 || ::setresgid(65534, 65534, 65534) < 0 || ::setresuid(65534, 65534, 65534) < 0)
            ::_exit(100);
        // The stranger's way in: the socket of our pid, as /proc/net/unix lists it.
        std::ifstream list("/proc/net/unix");
        const std::string ours = "/" + std::to_string(::getppid()) + "-";
        std::string name;
        for (std::string line; std::getline(list, line);) {
            const size_t at = line.find(" /");
            if (at != std::string::npos && line.find(ours, at) != std::string::npos)
                name = line.substr(at + 1);
        }
        if (name.empty() || name.size() >= sizeof(sockaddr_un::sun_path))
            ::_exit(1);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.data(), name.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(errno == EACCES ? 3 : 4);
        // A post frame: size, kind 1, window, message, wParam, lParam, time, point, reserved.
        uint8_t frame[48] = {};
        const uint32_t head[4] = {48, 1, uint32_t(reinterpret_cast<uintptr_t>(mine)), kPlanted};
        std::memcpy(frame, head, sizeof head);
        if (::send(fd, frame, sizeof frame, MSG_NOSIGNAL) != ssize_t(sizeof frame))
            ::_exit(3);  // already closed
        // Closed with our frame unread: an end of stream, or a reset for the bytes left unread.
        pollfd p{fd, POLLIN, 0};
        char byte;
        if (::poll(&p, 1, 10000) != 1)
            ::_exit(2);
        const ssize_t n = ::recv(fd, &byte, 1, 0);
        ::_exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 3 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3)
        << "1: no socket found, 2: the connection stayed open, 4: the connection failed otherwise, 100: not nobody";
    WaitForHelperQueue(helper.hwnd, mine, r);
    EXPECT_TRUE(r.of(kPlanted).empty());
}

// A connection that announces a frame larger than any message carries is dropped at once, before
// its data piles up in the receiver; a copy of the largest size still goes through whole.
TEST_F(Processes, AFrameLargerThanAnyMessageEndsItsConnection)
{
    Helper helper({"serve", "HelperWindow", "frames"});
    Recorder r;
    HWND mine = MakeWindow(r, "mine");
    WaitForHelperQueue(helper.hwnd, mine, r);
    DWORD pid = 0;
    GetWindowThreadProcessId(helper.hwnd, &pid);
    const std::string path = root.path() + "/.windows/" + std::to_string(pid) + "-" +
                             std::to_string(win32::detail::ProcessStartTime(pid));
    ASSERT_LT(path.size(), sizeof(sockaddr_un::sun_path));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    // The start of a send frame of 8 MiB, its header and some of its data: the receiver does not
    // wait for the rest.
    std::vector<uint32_t> start(1 << 14, 0x78787878);
    start[0] = 8u << 20;
    start[1] = 2;
    ASSERT_EQ(::send(fd, start.data(), start.size() * 4, MSG_NOSIGNAL), ssize_t(start.size() * 4));
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 20000), 1) << "the connection of an 8 MiB frame stays open";
    ::close(fd);

    std::string big(1u << 20, 'b');
    COPYDATASTRUCT cds{1, DWORD(big.size()), big.data()};
    EXPECT_EQ(SendMessageA(helper.hwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(mine), reinterpret_cast<LPARAM>(&cds)),
              LRESULT(1 + 'b' * big.size()));
    big.push_back('b');
    cds.cbData = DWORD(big.size());
    cds.lpData = big.data();
    SetLastError(0);
    EXPECT_EQ(SendMessageA(helper.hwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(mine), reinterpret_cast<LPARAM>(&cds)), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    WaitForHelperQueue(helper.hwnd, mine, r);
}

TEST_F(Processes, RegisteredMessageHasTheSameNumberInBothProcesses)
{
    UINT here = RegisterWindowMessageA("tavik.clip.returned");
    Helper helper({"serve", "HelperWindow", "atoms", "TAVIK.Clip.Returned"});
    EXPECT_EQ(helper.atom, here);
    Helper other({"serve", "HelperWindow", "atoms2", "tavik.other"});
    EXPECT_NE(other.atom, here);
    EXPECT_EQ(RegisterWindowMessageA("Tavik.Other"), other.atom);
}

TEST_F(Processes, BroadcastReachesTopLevelWindowsOfEveryProcess)
{
    Helper helper({"serve", "HelperWindow", "broadcast"});
    Recorder r;
    HWND mine = MakeWindow(r, "mine");
    HWND child = MakeWindow(r, "child", WS_CHILD, mine, 1);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(PostMessageA(HWND_BROADCAST, WM_APP, 0, 0));
    PumpPending();
    WaitForHelperQueue(helper.hwnd, mine, r);
    EXPECT_EQ(SendMessageA(helper.hwnd, WM_APP + 1, 0, 0), 1);
    auto seen = r.of(WM_APP);
    ASSERT_EQ(seen.size(), 2u);  // the broadcast and the helper's answer, none for the child
    EXPECT_EQ(seen[0].hwnd, mine);
    EXPECT_EQ(seen[0].wParam, 0u);
}

}  // namespace
