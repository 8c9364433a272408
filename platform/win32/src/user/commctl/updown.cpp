// The up-down control: two arrow buttons that step a position within a range, optionally kept in
// a buddy window's text. Each step asks the parent first (UDN_DELTAPOS, which may refuse or
// change the step), then moves the position, clamped at the ends (wrapping with UDS_WRAP) and
// tells the parent with WM_VSCROLL (WM_HSCROLL with UDS_HORZ) SB_THUMBPOSITION; the release
// sends SB_ENDSCROLL. Held, the arrow repeats and its step grows by the acceleration table,
// which counts the time held on the layer clock.
#include "common.h"

#include "user/user.h"

#include <win32x/clock.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace win32::commctl {

namespace {

// Each SetTimer call uses this one id, so setting it again replaces the running timer, and one
// KillTimer ends the repeat.
constexpr UINT_PTR kRepeatTimer = 1;
// A mouse press steps at once, then again after 500 ms, then every 100 ms. WM_TIMER makes the
// change of pace.
constexpr UINT kFirstRepeatMs = 500;
constexpr UINT kRepeatMs = 100;

struct UpDown : State {
    // The ends may stand in either order, and with these defaults the up arrow lowers the number:
    // from 50 it goes to 49. Code that needs the smaller or larger end goes through Low and High.
    int lower = 100, upper = 0;  // the ends towards which the down and up arrows go
    int pos = 0;
    int base = 10;
    HWND buddy = nullptr;
    // Pairs of seconds held and step size: 1 at first, 5 from two seconds on, 20 from five.
    std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
    // A held arrow (1 up, -1 down, 0 none), from the mouse or the arrow keys, since when.
    int held = 0;
    // Keeps its value after a release, so it says something about a current hold only together
    // with a non-zero held. It keeps the timer and the mouse messages from ending a key's hold,
    // and a key's release from ending the mouse's.
    bool byMouse = false;
    uint64_t heldSince = 0;
};

// Buddies whose arrow keys the up-down takes (UDS_ARROWKEYS): their procedure before.
struct BuddyHook {
    HWND updown;
    WNDPROC previous;
};
// Guards Buddies(). The mutex is not recursive, so BuddyProc copies its entry and lets go of the
// lock before it forwards a message, which may come back into this code.
std::mutex g_buddyLock;
std::unordered_map<HWND, BuddyHook>& Buddies()
{
    // Allocated once and not freed, so the map still exists if a buddy gets a message while static
    // objects are being destroyed at exit.
    static auto* m = new std::unordered_map<HWND, BuddyHook>;
    return *m;
}

bool Horizontal(HWND hwnd)
{
    return (StyleOf(hwnd) & UDS_HORZ) != 0;
}

int Low(const UpDown& u)
{
    // std::clamp needs its lower bound first, which lower and upper do not promise.
    return std::min(u.lower, u.upper);
}
int High(const UpDown& u)
{
    return std::max(u.lower, u.upper);
}

// Hexadecimal shows the low 16 bits as four digits at least: 255 becomes 0x00FF and -1 becomes
// 0xFFFF. Decimal text gets thousands separators unless the style forbids them.
std::string FormatPos(const UpDown& u, DWORD style)
{
    char buf[32];
    if (u.base == 16) {
        std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(u.pos) & 0xFFFFu);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%d", u.pos);
    std::string digits = buf;
    if (style & UDS_NOTHOUSANDS)
        return digits;
    // The sign is set aside before grouping, or -123 would come out as "-,123".
    bool negative = digits[0] == '-';
    std::string body = negative ? digits.substr(1) : digits;
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        // A comma goes where the digits still to come are a multiple of three. For 1234567 that is
        // at i = 1 (six left) and i = 4 (three left), giving 1,234,567. Testing i first prevents a
        // leading comma on 123.
        if (i && (body.size() - i) % 3 == 0)
            out += ',';
        out += body[i];
    }
    return negative ? "-" + out : out;
}

// The buddy's text as a position; false when it is not a number.
bool ParseBuddy(const UpDown& u, HWND buddy, int& value)
{
    char text[64] = {};
    GetWindowTextA(buddy, text, sizeof text);
    // Commas and spaces are dropped so that the grouped text FormatPos writes can be read back:
    // "1,234" becomes "1234".
    std::string s;
    for (char* c = text; *c; ++c)
        if (*c != ',' && *c != ' ')
            s += *c;
    // Without this test an empty text would pass as 0, since strtol would leave end on the
    // terminating zero.
    if (s.empty())
        return false;
    char* end = nullptr;
    // With base 16 strtol also accepts the "0x" prefix that FormatPos writes.
    long v = u.base == 16 ? std::strtol(s.c_str(), &end, 16) : std::strtol(s.c_str(), &end, 10);
    // Text left over after the number refuses the whole, so "12a" is an error and not 12.
    if (!end || *end)
        return false;
    value = static_cast<int>(v);
    return true;
}

// The buddy can be destroyed while the control still holds its handle, hence the IsWindow test
// before the text is read or written.
bool IntBuddy(HWND hwnd, const UpDown& u)
{
    return (StyleOf(hwnd) & UDS_SETBUDDYINT) && u.buddy && IsWindow(u.buddy);
}

void WriteBuddy(HWND hwnd, const UpDown& u)
{
    if (IntBuddy(hwnd, u))
        SetWindowTextA(u.buddy, FormatPos(u, StyleOf(hwnd)).c_str());
}

// The position, first taken from the buddy's text when it keeps it; error when that is no number
// (the position stays).
int ReadPos(HWND hwnd, UpDown& u, bool* error = nullptr)
{
    bool bad = false;
    if (IntBuddy(hwnd, u)) {
        int v;
        // A number outside the range is pulled to the nearest end: "250" in a range of 0 to 100
        // reads as 100. The buddy's text is left as typed until the next WriteBuddy.
        if (ParseBuddy(u, u.buddy, v))
            u.pos = std::clamp(v, Low(u), High(u));
        else
            bad = true;
    }
    if (error)
        *error = bad;
    return u.pos;
}

void Paint(HWND hwnd, HDC hdc)
{
    auto u = StateOf<UpDown>(hwnd);
    if (!u)
        return;
    RECT c;
    GetClientRect(hwnd, &c);
    FillRect(hdc, &c, BackgroundBrush(hwnd, hdc));
    bool horz = Horizontal(hwnd);
    RECT first = c, second = c;
    if (horz) {
        // The button-down handler splits the client area with the same midpoint. Change both
        // together, or the arrow that reacts will differ from the one drawn under the pointer.
        first.right = second.left = (c.left + c.right) / 2;
    } else {
        first.bottom = second.top = (c.top + c.bottom) / 2;
    }
    bool disabled = !IsWindowEnabled(hwnd);
    detail::ControlPaint a;
    a.part = detail::ControlPart::ScrollArrow;
    a.disabled = disabled;
    a.horizontal = horz;
    // Vertical: up on top; horizontal: the left button goes down, the right one up.
    a.rect = first;
    a.arrow = horz ? 0 : 1;
    // An arrow looks pressed only for a mouse hold; a step from the keyboard leaves both drawn
    // raised.
    a.pressed = u->byMouse && u->held == (horz ? -1 : 1);
    DrawPart(hdc, a);
    a.rect = second;
    a.arrow = horz ? 2 : 3;
    a.pressed = u->byMouse && u->held == (horz ? 1 : -1);
    DrawPart(hdc, a);
}

// The last entry whose time has been reached wins, so the table has to be in rising order of nSec.
// With the default table, 3000 ms passes the entries for 0 and 2 seconds and gives 5. Before the
// first entry's time its increment is used all the same, and an empty table gives 1.
UINT Increment(const UpDown& u, uint64_t heldMs)
{
    UINT inc = u.accel.empty() ? 1 : u.accel[0].nInc;
    for (const UDACCEL& a : u.accel)
        if (heldMs >= uint64_t(a.nSec) * 1000)
            inc = a.nInc;
    return inc;
}

// The position travels in the high word and is cut to 16 bits: 70000 arrives as 4464. A parent
// with a wider range has to ask with UDM_GETPOS32.
void Scroll(HWND hwnd, const UpDown& u, int code)
{
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageA(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL,
                     MAKEWPARAM(code, static_cast<WORD>(u.pos)), reinterpret_cast<LPARAM>(hwnd));
}

// One step in the held direction.
void Step(HWND hwnd, const std::shared_ptr<UpDown>& u)
{
    if (!u->held)
        return;
    // The buddy's text is read first, so a number the user has typed is where the step starts.
    int before = ReadPos(hwnd, *u);
    int inc = static_cast<int>(Increment(*u, detail::ClockNowMs() - u->heldSince));
    // Turns "up" into a sign for the number. With lower 100 and upper 0 it is -1, so the up arrow
    // with an increment of 5 asks for a delta of -5.
    int towardsUpper = u->upper >= u->lower ? 1 : -1;
    NMUPDOWN nm{};
    nm.iPos = before;
    nm.iDelta = u->held * towardsUpper * inc;
    // The parent gets a pointer to nm, so a changed iDelta is picked up below when the next
    // position is computed.
    if (SendNotify(hwnd, UDN_DELTAPOS, &nm.hdr))
        return;  // refused: the position stays
    // The parent may have destroyed the control while handling the notification. The shared
    // pointer keeps the state valid, but the window must not be used any more.
    if (!IsWindow(hwnd))
        return;
    // Added in 64 bits, since a position near the limits of int plus a large delta would overflow
    // before it could be clamped.
    int64_t next = int64_t(before) + nm.iDelta;
    int lo = Low(*u), hi = High(*u);
    if (StyleOf(hwnd) & UDS_WRAP) {
        // Wrapping lands on the opposite end and drops the excess: in 0 to 100, 98 plus 5 gives 0,
        // not 2.
        if (next > hi)
            next = lo;
        else if (next < lo)
            next = hi;
    } else {
        next = std::clamp<int64_t>(next, lo, hi);
    }
    // Position and buddy text are brought up to date before the parent is told, so a handler that
    // queries either one sees the new value.
    u->pos = static_cast<int>(next);
    WriteBuddy(hwnd, *u);
    Scroll(hwnd, *u, SB_THUMBPOSITION);
}

void Press(HWND hwnd, const std::shared_ptr<UpDown>& u, int direction, bool byMouse)
{
    // The hold is recorded before Step, which does nothing while held is 0 and measures the
    // acceleration from heldSince. The first step thus counts close to zero time held.
    u->held = direction;
    u->byMouse = byMouse;
    u->heldSince = detail::ClockNowMs();
    PaintNow(hwnd, Paint);
    Step(hwnd, u);
}

void Release(HWND hwnd, const std::shared_ptr<UpDown>& u)
{
    if (!u->held)
        return;
    // Cleared before anything is sent, so a second call for the same hold returns above and the
    // parent gets one SB_ENDSCROLL. A key hold has no timer of its own, and KillTimer then finds
    // nothing to stop.
    u->held = 0;
    KillTimer(hwnd, kRepeatTimer);
    PaintNow(hwnd, Paint);
    Scroll(hwnd, *u, SB_ENDSCROLL);
}

// The direction of an arrow key (0: not one of the control's keys).
int KeyDirection(WPARAM vk)
{
    if (vk == VK_UP)
        return 1;
    if (vk == VK_DOWN)
        return -1;
    return 0;
}

// Returns true when the key was used up, which tells BuddyProc and UpDownProc not to pass it on.
// Keys are paced by the keyboard's own repeat, not by the timer.
bool HandleKey(HWND hwnd, const std::shared_ptr<UpDown>& u, UINT msg, WPARAM wp, LPARAM lp)
{
    int dir = KeyDirection(wp);
    if (!dir)
        return false;
    if (msg == WM_KEYDOWN) {
        // Bit 30 of a key message says the key was already down. Such a repeat steps without
        // touching heldSince, so the acceleration goes on growing, while a fresh press or a change
        // of direction restarts it.
        bool repeat = (lp & (1 << 30)) != 0;
        if (u->held == dir && !u->byMouse && repeat) {
            Step(hwnd, u);
        } else {
            Press(hwnd, u, dir, false);
        }
        return true;
    }
    // Letting go of an arrow other than the held one does not end the hold.
    if (msg == WM_KEYUP && u->held == dir && !u->byMouse) {
        Release(hwnd, u);
        return true;
    }
    return false;
}

LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    BuddyHook hook{};
    {
        std::lock_guard<std::mutex> guard(g_buddyLock);
        auto it = Buddies().find(hwnd);
        if (it == Buddies().end())
            return DefWindowProcA(hwnd, msg, wp, lp);
        hook = it->second;
        // This is the last message a window gets, so the entry goes now and a later window with
        // the same handle value is not taken for this one. The copy in hook still serves to
        // forward the message.
        if (msg == WM_NCDESTROY)
            Buddies().erase(it);
    }
    // While the up-down is disabled the arrow keys go to the buddy's own procedure.
    if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && IsWindow(hook.updown) && IsWindowEnabled(hook.updown)) {
        if (auto u = StateOf<UpDown>(hook.updown))
            if (HandleKey(hook.updown, u, msg, wp, lp))
                return 0;
    }
    return CallWindowProcA(hook.previous, hwnd, msg, wp, lp);
}

// Does nothing unless the entry belongs to this up-down, so a control that did not get the hook
// cannot remove another's.
void Unhook(HWND buddy, HWND updown)
{
    std::lock_guard<std::mutex> guard(g_buddyLock);
    auto it = Buddies().find(buddy);
    if (it == Buddies().end() || it->second.updown != updown)
        return;
    if (IsWindow(buddy) && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(buddy, GWLP_WNDPROC)) == BuddyProc)
        SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
    Buddies().erase(it);
}

void Hook(HWND buddy, HWND updown)
{
    std::lock_guard<std::mutex> guard(g_buddyLock);
    // A buddy is hooked once, and the first up-down keeps it. Hooking again would record BuddyProc
    // as its own previous procedure, and forwarding would then call itself without end.
    if (Buddies().count(buddy))
        return;
    auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc)));
    Buddies()[buddy] = BuddyHook{updown, previous};
}

// Places the control against its buddy's side (UDS_ALIGNRIGHT or UDS_ALIGNLEFT), the buddy giving
// up the width.
void Align(HWND hwnd, HWND buddy)
{
    DWORD style = StyleOf(hwnd);
    // Both windows are moved in the coordinates of one parent, so they have to be siblings.
    if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || !buddy || GetParent(buddy) != GetParent(hwnd))
        return;
    RECT b, me;
    GetWindowRect(buddy, &b);
    GetWindowRect(hwnd, &me);
    HWND parent = GetParent(hwnd);
    // Only the buddy's rectangle is mapped from screen to parent coordinates; of the control's own
    // just the width is used, which mapping would not change.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
    int w = me.right - me.left;
    if (w <= 0)
        w = GetSystemMetrics(SM_CXVSCROLL);
    if (style & UDS_ALIGNRIGHT) {
        // For a buddy from 10 to 110 and a width of 17, the buddy shrinks to 10..93 and the
        // control takes 93..110. The max keeps a buddy narrower than the control from getting a
        // negative width.
        MoveWindow(buddy, b.left, b.top, std::max<int>(0, b.right - b.left - w), b.bottom - b.top, TRUE);
        MoveWindow(hwnd, b.right - w, b.top, w, b.bottom - b.top, TRUE);
    } else {
        MoveWindow(buddy, b.left + w, b.top, std::max<int>(0, b.right - b.left - w), b.bottom - b.top, TRUE);
        MoveWindow(hwnd, b.left, b.top, w, b.bottom - b.top, TRUE);
    }
}

// Returns the former buddy for UDM_SETBUDDY. The old hook is taken off first, so setting the same
// buddy again hooks it afresh. A null or dead handle leaves the control without a buddy.
HWND SetBuddy(HWND hwnd, UpDown& u, HWND buddy)
{
    HWND before = u.buddy;
    if (before)
        Unhook(before, hwnd);
    u.buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
    if (u.buddy) {
        if (StyleOf(hwnd) & UDS_ARROWKEYS)
            Hook(u.buddy, hwnd);
        Align(hwnd, u.buddy);
        WriteBuddy(hwnd, u);
    }
    return before;
}

// The sibling made just before the control: the buddy of UDS_AUTOBUDDY.
HWND PreviousSibling(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return nullptr;
    uint32_t me = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
    HWND previous = nullptr;
    for (auto& w : user::ChildrenOf(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parent)))) {
        // If the control is the first child, previous is still null and there is no buddy.
        if (w->handle == me)
            return previous;
        previous = reinterpret_cast<HWND>(static_cast<uintptr_t>(w->handle));
    }
    return nullptr;
}

}  // namespace

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE)
        AttachState(hwnd, std::make_shared<UpDown>());
    // A counted reference for the whole call: notifications below may destroy the window and drop
    // its state while this procedure is still running.
    auto u = StateOf<UpDown>(hwnd);
    // WM_NCDESTROY is dealt with here because the buddy must be unhooked while the state that
    // names it still exists.
    if (!u || msg == WM_NCDESTROY) {
        if (msg == WM_NCDESTROY) {
            if (u && u->buddy)
                Unhook(u->buddy, hwnd);
            DropState(hwnd);
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    switch (msg) {
    case WM_CREATE:
        if (StyleOf(hwnd) & UDS_AUTOBUDDY)
            SetBuddy(hwnd, *u, PreviousSibling(hwnd));
        return 0;
    case WM_PAINT:
        PaintMessage(hwnd, Paint);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_ENABLE:
    case WM_SIZE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE:
        // Without this a dialog would use the arrow keys to move between controls.
        return DLGC_WANTARROWS;

    case UDM_SETRANGE:
        // The low word is the upper end and the high word the lower. The SHORT casts keep negative
        // ends: 0xFFFF becomes -1.
        u->upper = static_cast<SHORT>(LOWORD(lp));
        u->lower = static_cast<SHORT>(HIWORD(lp));
        u->pos = std::clamp(u->pos, Low(*u), High(*u));
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(static_cast<WORD>(u->upper), static_cast<WORD>(u->lower));
    case UDM_SETRANGE32:
        u->lower = static_cast<int>(wp);
        u->upper = static_cast<int>(lp);
        u->pos = std::clamp(u->pos, Low(*u), High(*u));
        return 0;
    case UDM_GETRANGE32:
        if (wp)
            *reinterpret_cast<int*>(wp) = u->lower;
        if (lp)
            *reinterpret_cast<int*>(lp) = u->upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int before = u->pos;
        // UDM_SETPOS carries a signed 16-bit value and the other message a full int, so the word
        // has to be sign-extended for a negative position.
        int v = msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lp)) : static_cast<int>(lp);
        u->pos = std::clamp(v, Low(*u), High(*u));
        WriteBuddy(hwnd, *u);
        return msg == UDM_SETPOS ? static_cast<WORD>(before) : before;
    }
    case UDM_GETPOS: {
        bool error;
        int p = ReadPos(hwnd, *u, &error);
        // The high word is 1 when the buddy's text was no number; the low word then holds the
        // position from before.
        return MAKELONG(static_cast<WORD>(p), error ? 1 : 0);
    }
    case UDM_GETPOS32: {
        bool error;
        int p = ReadPos(hwnd, *u, &error);
        if (lp)
            *reinterpret_cast<BOOL*>(lp) = error;
        return p;
    }
    case UDM_SETBUDDY:
        return reinterpret_cast<LRESULT>(SetBuddy(hwnd, *u, reinterpret_cast<HWND>(wp)));
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETACCEL: {
        // A count of zero is refused, so a message cannot leave the table empty. The entries are
        // copied, and the caller's array need not outlive the call.
        if (!wp || !lp)
            return FALSE;
        auto* a = reinterpret_cast<const UDACCEL*>(lp);
        u->accel.assign(a, a + wp);
        return TRUE;
    }
    case UDM_GETACCEL: {
        if (lp) {
            auto* a = reinterpret_cast<UDACCEL*>(lp);
            // Copies no more than the caller has room for but returns the full count, so a first
            // call without a buffer tells how much to allocate.
            size_t n = std::min<size_t>(wp, u->accel.size());
            std::copy(u->accel.begin(), u->accel.begin() + n, a);
        }
        return static_cast<LRESULT>(u->accel.size());
    }
    case UDM_SETBASE: {
        // Zero reports a refused base; on success the former base, 10 or 16, is returned.
        if (wp != 10 && wp != 16)
            return 0;
        int before = u->base;
        u->base = static_cast<int>(wp);
        WriteBuddy(hwnd, *u);
        return before;
    }
    case UDM_GETBASE:
        return u->base;

    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        RECT c;
        GetClientRect(hwnd, &c);
        int dir;
        if (Horizontal(hwnd))
            dir = GET_X_LPARAM(lp) >= (c.left + c.right) / 2 ? 1 : -1;
        else
            dir = GET_Y_LPARAM(lp) < (c.top + c.bottom) / 2 ? 1 : -1;
        // With the capture held, the button's release reaches the control even when the pointer
        // has left it.
        SetCapture(hwnd);
        if (u->buddy && IsWindow(u->buddy) && GetFocus() != u->buddy)
            SetFocus(u->buddy);
        // Started before Press, whose first step calls out to the parent: if the hold ends during
        // that call, Release finds the timer and stops it.
        SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
        Press(hwnd, u, dir, true);
        return 0;
    }
    case WM_TIMER:
        if (wp == kRepeatTimer) {
            // The timer belongs to a mouse hold. A tick that arrives after the hold has ended, or
            // once a key has taken over, just stops it.
            if (!u->held || !u->byMouse) {
                KillTimer(hwnd, kRepeatTimer);
                return 0;
            }
            SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
            Step(hwnd, u);
        }
        return 0;
    case WM_LBUTTONUP:
        if (u->byMouse) {
            // Giving up the capture can bring WM_CAPTURECHANGED and end the hold there; the
            // Release that follows then has nothing left to do.
            if (GetCapture() == hwnd)
                ReleaseCapture();
            Release(hwnd, u);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // lp is the window gaining the capture. Losing it to another window ends the hold, as the
        // button's release may no longer arrive here.
        if (u->byMouse && reinterpret_cast<HWND>(lp) != hwnd)
            Release(hwnd, u);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if ((StyleOf(hwnd) & UDS_ARROWKEYS) && HandleKey(hwnd, u, msg, wp, lp))
            return 0;
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace win32::commctl
