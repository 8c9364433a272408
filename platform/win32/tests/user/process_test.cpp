// Windows and messages between processes of one machine root, with a helper process.
#include "spawn.h"
#include "usertest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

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

// Another user finds the receiver's socket (its abstract name is listed for everyone) and posts
// a well-formed frame to one of our windows: the connection is closed unread.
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
        const std::string ours = ":" + std::to_string(::getppid()) + ":";
        std::string name;
        for (std::string line; std::getline(list, line);) {
            const size_t at = line.find("@tavik-user:");
            if (at != std::string::npos && line.find(ours, at) != std::string::npos)
                name = line.substr(at + 1);
        }
        if (name.empty())
            ::_exit(1);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), std::min(name.size(), sizeof address.sun_path - 2));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                      socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0)
            ::_exit(1);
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
    EXPECT_EQ(WEXITSTATUS(status), 3) << "1: no socket found, 2: the connection stayed open, 100: not nobody";
    WaitForHelperQueue(helper.hwnd, mine, r);
    EXPECT_TRUE(r.of(kPlanted).empty());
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
