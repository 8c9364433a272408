// The keyboard state of an X display, asked of the server itself: a program busy on its GUI
// thread (a render polling Shift+Esc without pumping) still sees the keys the user holds. Keys
// go by their place on a US keyboard (the server's key codes of the evdev driver), so the answer
// does not depend on the keyboard layout. Wayland has no such query: there the state is what the
// GUI thread last took from its events.
#include "forms.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <atomic>
#include <cstdlib>

namespace winqt {
namespace {

std::atomic<xcb_connection_t*> g_connection{nullptr};

// The key codes of a virtual key (two for the keys that exist twice; 0: none).
struct Codes {
    int a = 0, b = 0;
};

Codes KeyCodes(int vk)
{
    static const int letters[26] = {38, 56, 54, 40, 26, 41, 42, 43, 31, 44, 45, 46, 58,
                                    57, 32, 33, 24, 27, 39, 28, 30, 55, 25, 53, 29, 52};
    if (vk >= 'A' && vk <= 'Z')
        return {letters[vk - 'A']};
    if (vk >= '1' && vk <= '9')
        return {10 + (vk - '1')};
    if (vk >= VK_F1 && vk <= VK_F10)
        return {67 + (vk - VK_F1)};
    switch (vk) {
    case '0': return {19};
    case VK_ESCAPE: return {9};
    case VK_RETURN: return {36, 104};
    case VK_SPACE: return {65};
    case VK_TAB: return {23};
    case VK_BACK: return {22};
    case VK_SHIFT: return {50, 62};
    case VK_LSHIFT: return {50};
    case VK_RSHIFT: return {62};
    case VK_CONTROL: return {37, 105};
    case VK_LCONTROL: return {37};
    case VK_RCONTROL: return {105};
    case VK_MENU: return {64, 108};
    case VK_LMENU: return {64};
    case VK_RMENU: return {108};
    case VK_F11: return {95};
    case VK_F12: return {96};
    case VK_LEFT: return {113};
    case VK_RIGHT: return {114};
    case VK_UP: return {111};
    case VK_DOWN: return {116};
    case VK_HOME: return {110};
    case VK_END: return {115};
    case VK_PRIOR: return {112};
    case VK_NEXT: return {117};
    case VK_INSERT: return {118};
    case VK_DELETE: return {119};
    default: return {};
    }
}

}  // namespace

void AttachDisplayKeys()
{
    if (QGuiApplication::platformName() != "xcb")
        return;
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        g_connection.store(x11->connection());
}

bool QueryDisplayKey(int vk, bool& down)
{
    xcb_connection_t* c = g_connection.load();
    if (!c)
        return false;
    Codes codes = KeyCodes(vk);
    if (!codes.a)
        return false;
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (!reply)
        return false;
    down = false;
    for (int code : {codes.a, codes.b})
        if (code && (reply->keys[code / 8] & (1 << (code % 8))))
            down = true;
    free(reply);
    return true;
}

}  // namespace winqt
