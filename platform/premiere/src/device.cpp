// The host's side of a device control module.
#include "premiere/devctl.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace premiere {
namespace {

// Fills the records a device module's entry is called with, and answers the two callbacks the
// module makes in return. Execute writes the command into the session's record and sends it
// through Call. The callbacks carry no session pointer, so the abort hook and the notification
// values belong to the process, and destroying a session clears the hook.
std::mutex g_abortLock;
std::function<bool()> g_abort;
std::atomic<long> g_notifications{0};
std::atomic<int32_t> g_lastNotified{0};

}  // namespace

DeviceSession::DeviceSession(DeviceEntry entry) : entry_(entry)
{
    // The record points to the suite and the suite to the functions, all members of this session,
    // so it must stay at its address while a module uses them.
    funcs_.notify = &DeviceSession::Notify;
    suite_.deviceFuncs = &funcs_;
    record_.suite = &suite_;
    record_.abort = &DeviceSession::Abort;
}

DeviceSession::~DeviceSession() { SetAbort({}); }

DeviceEntry DeviceSession::FindEntry(HMODULE module)
{
    return module ? reinterpret_cast<DeviceEntry>(GetProcAddress(module, "xDevice")) : nullptr;
}

int32_t DeviceSession::Execute(int16_t command, int16_t mode, int32_t position, int16_t preroll)
{
    record_.command = command;
    record_.mode = mode;
    record_.position = position;
    record_.preroll = preroll;
    return Call(dsExecute);
}

void DeviceSession::SetAbort(std::function<bool()> abort)
{
    std::lock_guard<std::mutex> lock(g_abortLock);
    g_abort = std::move(abort);
}

long DeviceSession::Notifications() { return g_notifications.load(); }
int32_t DeviceSession::LastNotifiedValue() { return g_lastNotified.load(); }

int32_t WINAPI DeviceSession::Abort()
{
    std::function<bool()> abort;
    {
        std::lock_guard<std::mutex> lock(g_abortLock);
        abort = g_abort;
    }
    // The copy runs after the lock is released, so a hook may call SetAbort itself. No hook
    // answers 0.
    return abort && abort() ? 1 : 0;
}

int32_t WINAPI DeviceSession::Notify(int32_t hostValue)
{
    g_lastNotified = hostValue;
    ++g_notifications;
    return 0;
}

int32_t ParseTimecodeFrames(const char* text, bool pal, bool dropFrame)
{
    int h = 0, m = 0, s = 0, f = 0;
    char sep1 = 0, sep2 = 0, sep3 = 0;
    int used = 0;
    // %n is not counted among the seven and is set only once all matched; "01:02:03;04" leaves
    // used at 11, its end. A semicolon is accepted but does not choose drop frame; the argument
    // does.
    if (!text || std::sscanf(text, "%2d%c%2d%c%2d%c%2d%n", &h, &sep1, &m, &sep2, &s, &sep3, &f, &used) != 7 ||
        text[used] != '\0' || sep1 != ':' || sep2 != ':' || (sep3 != ':' && sep3 != ';'))
        return -1;
    return TimecodeToFrames(h, m, s, f, pal, dropFrame);
}

}  // namespace premiere
