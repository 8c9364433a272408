// Menu objects: creation from nothing and from a module's compiled MENU resource, the editing
// and query calls, and the menu of a window.
#include "menu.h"
#include "user.h"

#include <win32/libloaderapi.h>
#include <win32/resapi.h>
#include <win32x/windows.h>

#include <cctype>
#include <cstring>
#include <map>
#include <memory>

namespace win32::user {
namespace {

// One menu: an ordered list of items whose index is the position that MF_BYPOSITION calls use. A
// submenu is not stored inside its parent; the parent's item holds its handle, and a lookup goes
// back through the handle table.
struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

// The table from handle value to menu. The lock is a plain std::mutex, so a thread that holds it
// must not call NewMenu, MakeItem, WithItem or an exported call that locks again; the helpers
// ending in Locked expect it to be held.
struct Menus {
    std::mutex lock;
    std::map<uintptr_t, std::shared_ptr<Menu>> byHandle;
    uintptr_t next = 0;
};

// Allocated on first use and not deleted, so the table and its mutex stay usable for code that
// runs while static objects are destroyed at exit.
Menus& M()
{
    static Menus* m = new Menus;
    return *m;
}

constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
// Bits outside these two masks are dropped when an item is stored. MF_BYPOSITION is one of them,
// since it tells how to find an item and is no property of it.
constexpr UINT kTypeBits = MF_POPUP | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP | MFT_RADIOCHECK;

// Under M().lock.
Menu* FindLocked(HMENU h)
{
    // Null needs no test of its own: NewMenu hands out no value below 0x00200000, so null is
    // simply not found.
    auto it = M().byHandle.find(reinterpret_cast<uintptr_t>(h));
    return it == M().byHandle.end() ? nullptr : it->second.get();
}

// Registers an empty menu. The counter is advanced first, so the first handle is 0x00200000 + 4 *
// 1 = 0x00200004; the largest remainder gives 0xFFDFFFFC.
HMENU NewMenu(bool popup)
{
    std::lock_guard<std::mutex> guard(M().lock);
    // Handles stay within 32 bits, as a window's id or a stored DWORD may hold them.
    uintptr_t h = 0x00200000 + 4 * (++M().next % 0x3FF00000);
    auto menu = std::make_shared<Menu>();
    menu->popup = popup;
    M().byHandle[h] = menu;
    return reinterpret_cast<HMENU>(h);
}

// The item by command (submenus searched depth first) or position; under the lock.
bool LocateLocked(Menu* menu, UINT item, UINT flags, Menu*& holder, int& pos, HMENU* holderHandle, HMENU self,
                  int depth = 0)
{
    // A submenu handle can lead back to a menu above it, so the depth limit ends the recursion. A
    // null menu comes from an item whose submenu has been destroyed, and the search goes on after
    // it.
    if (!menu || depth > 32)
        return false;
    // A position counts in this menu alone and does not reach into submenus. The outputs are
    // written only when the item is found.
    if (flags & MF_BYPOSITION) {
        if (item >= menu->items.size())
            return false;
        holder = menu;
        pos = static_cast<int>(item);
        if (holderHandle)
            *holderHandle = self;
        return true;
    }
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& it = menu->items[i];
        if (it.flags & MF_POPUP) {
            // An item that opens a submenu is not compared by id. Its contents are searched before
            // the siblings after it, so of duplicate ids the first in this order wins.
            if (LocateLocked(FindLocked(it.sub), item, flags, holder, pos, holderHandle, it.sub, depth + 1))
                return true;
        } else if (it.id == item && !(it.flags & MF_SEPARATOR)) {
            holder = menu;
            pos = static_cast<int>(i);
            if (holderHandle)
                *holderHandle = self;
            return true;
        }
    }
    return false;
}

void DestroyLocked(uintptr_t h, int depth = 0)
{
    auto it = M().byHandle.find(h);
    if (it == M().byHandle.end() || depth > 32)
        return;
    // This copy of the shared_ptr keeps the items alive once the table entry is erased. Erasing
    // before the recursion also makes a handle that leads back here stop at the lookup.
    auto menu = it->second;
    M().byHandle.erase(it);
    for (auto& item : menu->items)
        if (item.flags & MF_POPUP)
            DestroyLocked(reinterpret_cast<uintptr_t>(item.sub), depth + 1);
}

// The item an insert or modify call describes.
bool MakeItem(UINT flags, UINT_PTR idOrMenu, LPCSTR text, MenuItem& out)
{
    out = MenuItem{};
    out.flags = flags & (kStateBits | kTypeBits);
    // MF_HILITE has the same value, 0x80, as MF_END, which ParseLevel lets through with the state
    // bits. Without this the last item of a resource level would be stored as highlighted.
    out.flags &= ~MF_HILITE;
    if (flags & MF_POPUP) {
        // The lock is taken and released in here, so callers build the item before they lock. A
        // popup item needs a submenu that exists at this moment.
        std::lock_guard<std::mutex> guard(M().lock);
        if (!FindLocked(reinterpret_cast<HMENU>(idOrMenu)))
            return false;
        out.sub = reinterpret_cast<HMENU>(idOrMenu);
    } else {
        // A command id keeps its low 16 bits, the width of the id in WM_COMMAND: 0x12345 is stored
        // as 0x2345.
        out.id = static_cast<UINT>(idOrMenu & 0xFFFF);
    }
    // For a bitmap or owner-drawn item the pointer need not lead to a string, so it is not read.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text)
        out.text = text;
    if (!(flags & MF_POPUP) && !(flags & MF_SEPARATOR) && out.text.empty() && !text)
        out.flags |= MF_SEPARATOR;  // a string item without a string is a separator, as a script's
    return true;
}

// Parses one level of a MENU resource; false when the bytes end early.
bool ParseLevel(const uint8_t*& p, const uint8_t* end, HMENU into, int depth)
{
    if (depth > 32)
        return false;
    // An item is a little-endian flag word, an id word unless it is a popup, and a zero-terminated
    // 8-bit text; the items of a popup follow directly. Reads are checked against end, and p is
    // shared with the recursion, so the parent goes on where the child stopped.
    for (;;) {
        if (end - p < 2)
            return false;
        WORD flags = static_cast<WORD>(p[0] | (p[1] << 8));
        p += 2;
        WORD id = 0;
        if (!(flags & MF_POPUP)) {
            if (end - p < 2)
                return false;
            id = static_cast<WORD>(p[0] | (p[1] << 8));
            p += 2;
        }
        const uint8_t* z = static_cast<const uint8_t*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
        if (!z)
            return false;
        std::string text(reinterpret_cast<const char*>(p), static_cast<size_t>(z - p));
        p = z + 1;
        UINT itemFlags = flags & (kStateBits | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP);
        if (flags & MF_POPUP) {
            // NewMenu, AppendMenuA and DestroyMenu each take the lock, so parsing runs without it.
            // Until AppendMenuA links sub to its parent nothing else refers to it, so a failure
            // has to destroy it here.
            HMENU sub = NewMenu(true);
            if (!ParseLevel(p, end, sub, depth + 1)) {
                DestroyMenu(sub);
                return false;
            }
            AppendMenuA(into, itemFlags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str());
        } else if (!id && text.empty()) {
            AppendMenuA(into, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuA(into, itemFlags, id, text.c_str());
        }
        // MF_END closes the level this item is in. The flags are a local copy, so the end mark of
        // a submenu read in between does not end the parent.
        if (flags & MF_END)
            return true;
    }
}

}  // namespace

// The copy is made under the lock, so drawing and tracking can work on it while the menu is being
// edited. On failure out is left as it was.
bool MenuItems(HMENU h, std::vector<MenuItem>& out)
{
    std::lock_guard<std::mutex> guard(M().lock);
    Menu* menu = FindLocked(h);
    if (!menu)
        return false;
    out = menu->items;
    return true;
}

// holder receives the menu that directly contains the item, which may be a submenu of h when the
// search is by command. Neither output is touched when nothing is found.
bool LocateMenuItem(HMENU h, UINT item, UINT flags, HMENU& holder, int& pos)
{
    std::lock_guard<std::mutex> guard(M().lock);
    Menu* found = nullptr;
    return LocateLocked(FindLocked(h), item, flags, found, pos, &holder, h);
}

// "&&" stands for a literal ampersand and is skipped as a pair, so "R&&D &Plan" gives 'p'. The
// bound is written i + 1 < size() because size() - 1 would wrap on an empty text; it also keeps a
// '&' at the very end from counting.
unsigned MenuMnemonic(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(text[i + 1]);
        return c < 0x80 ? static_cast<unsigned>(std::tolower(c)) : c;
    }
    return 0;
}

}  // namespace win32::user

using namespace win32::user;

namespace {

// Runs fn on the item; false (last error set) when the menu or item is missing.
template <class Fn>
bool WithItem(HMENU h, UINT item, UINT flags, Fn fn)
{
    std::lock_guard<std::mutex> guard(M().lock);
    Menu* menu = FindLocked(h);
    if (!menu) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    Menu* holder = nullptr;
    int pos = 0;
    if (!LocateLocked(menu, item, flags, holder, pos, nullptr, h))
        return false;
    // fn runs with the lock held and must not call a menu function that locks. The reference it
    // gets is good only during the call, so callers copy out what they need later.
    fn(holder->items[static_cast<size_t>(pos)]);
    return true;
}

// The windows whose bar shows the menu are redrawn by DrawMenuBar, as on Windows; a change
// to an open menu shows the next time it opens.

}  // namespace

WIN32_API HMENU WINAPI CreateMenu(void)
{
    return NewMenu(false);
}

WIN32_API HMENU WINAPI CreatePopupMenu(void)
{
    return NewMenu(true);
}

WIN32_API BOOL WINAPI DestroyMenu(HMENU hMenu)
{
    std::lock_guard<std::mutex> guard(M().lock);
    if (!FindLocked(hMenu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // DestroyLocked walks the whole tree under this one lock; calling DestroyMenu for each submenu
    // would lock the same mutex twice.
    DestroyLocked(reinterpret_cast<uintptr_t>(hMenu));
    return TRUE;
}

WIN32_API BOOL WINAPI IsMenu(HMENU hMenu)
{
    std::lock_guard<std::mutex> guard(M().lock);
    return FindLocked(hMenu) != nullptr;
}

WIN32_API HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName)
{
    HRSRC res = FindResourceA(hInstance, lpMenuName, RT_MENU);
    if (!res)
        return nullptr;
    HGLOBAL data = LoadResource(hInstance, res);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(data));
    DWORD size = SizeofResource(hInstance, res);
    if (!bytes || size < 4) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // The size check above makes this step valid. When nothing follows the header, ParseLevel
    // fails at its first read.
    const uint8_t* p = bytes + 4;  // version and header size
    HMENU menu = CreateMenu();
    if (!ParseLevel(p, bytes + size, menu, 0)) {
        // Destroying the root also destroys the submenus already linked to it, so a resource that
        // ends early leaves no menus behind.
        DestroyMenu(menu);
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return menu;
}

WIN32_API HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos)
{
    std::lock_guard<std::mutex> guard(M().lock);
    Menu* menu = FindLocked(hMenu);
    if (!menu || nPos < 0 || static_cast<size_t>(nPos) >= menu->items.size())
        return nullptr;
    const MenuItem& it = menu->items[static_cast<size_t>(nPos)];
    return (it.flags & MF_POPUP) ? it.sub : nullptr;
}

WIN32_API int WINAPI GetMenuItemCount(HMENU hMenu)
{
    std::lock_guard<std::mutex> guard(M().lock);
    Menu* menu = FindLocked(hMenu);
    if (!menu) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(menu->items.size());
}

// -1 stands both for a bad position and for an item that opens a submenu; a separator returns its
// stored id.
WIN32_API UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos)
{
    std::lock_guard<std::mutex> guard(M().lock);
    Menu* menu = FindLocked(hMenu);
    if (!menu || nPos < 0 || static_cast<size_t>(nPos) >= menu->items.size())
        return static_cast<UINT>(-1);
    const MenuItem& it = menu->items[static_cast<size_t>(nPos)];
    if (it.flags & MF_POPUP)
        return static_cast<UINT>(-1);
    return it.id;
}

// A command item yields the low 16 bits of its flags. An item with a submenu yields flags in the
// low byte and the submenu's item count in the next: a plain one with 3 entries gives 0x0310. A
// missing item leaves -1.
WIN32_API UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags)
{
    UINT state = static_cast<UINT>(-1);
    HMENU sub = nullptr;
    WithItem(hMenu, uId, uFlags, [&](MenuItem& it) {
        state = it.flags & ~MF_POPUP & 0xFFFF;
        if (it.flags & MF_POPUP) {
            sub = it.sub;
            state = (it.flags & 0xFF) | MF_POPUP;
        }
    });
    if (sub) {
        // WithItem has released the lock by now, so it can be taken again for the count. A submenu
        // destroyed in between counts as 0.
        std::lock_guard<std::mutex> guard(M().lock);
        Menu* s = FindLocked(sub);
        state = (state & 0xFF) | (static_cast<UINT>(s ? s->items.size() : 0) << 8);
    }
    return state;
}

WIN32_API int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags)
{
    std::string text;
    if (!WithItem(hMenu, uIDItem, flags, [&](MenuItem& it) { text = it.text; }))
        return 0;
    // Without a buffer the full length in bytes is returned. With one, cchMax includes the
    // terminating zero: "Open" into 4 bytes gives "Ope" and returns 3.
    if (!lpString || cchMax <= 0)
        return static_cast<int>(text.size());
    size_t n = std::min<size_t>(text.size(), static_cast<size_t>(cchMax - 1));
    std::memcpy(lpString, text.data(), n);
    lpString[n] = 0;
    return static_cast<int>(n);
}

// uEnable carries both the way to find the item and its new state. Both bits are cleared first, so
// MF_ENABLED, which is 0, enables the item. A missing item returns -1, because 0 means that it was
// enabled before.
WIN32_API BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable)
{
    UINT before = 0;
    if (!WithItem(hMenu, uIDEnableItem, uEnable, [&](MenuItem& it) {
            before = it.flags & (MF_GRAYED | MF_DISABLED);
            it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
        }))
        return -1;
    return static_cast<BOOL>(before);
}

WIN32_API DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck)
{
    UINT before = 0;
    if (!WithItem(hMenu, uIDCheckItem, uCheck, [&](MenuItem& it) {
            before = it.flags & MF_CHECKED;
            // The radio mark goes together with the check, so an item checked here is painted with
            // a tick and not a dot.
            it.flags = (it.flags & ~(MF_CHECKED | MFT_RADIOCHECK)) | (uCheck & MF_CHECKED);
        }))
        return static_cast<DWORD>(-1);
    return before;
}

WIN32_API BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags)
{
    bool found = false;
    for (UINT i = first; i <= last; ++i) {
        bool on = i == check;
        // WithItem stands before && on, so the marks are cleared on each item of the range, while
        // found becomes true only if the item to check exists.
        found |= WithItem(hmenu, i, flags, [&](MenuItem& it) {
            it.flags &= ~(MF_CHECKED | MFT_RADIOCHECK);
            if (on)
                it.flags |= MF_CHECKED | MFT_RADIOCHECK;
        }) && on;
        // With last at 0xFFFFFFFF the loop condition cannot fail; the counter would wrap to 0 and
        // start over.
        if (i == 0xFFFFFFFFu)
            break;
    }
    return found;
}

WIN32_API BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
{
    MenuItem item;
    if (!MakeItem(uFlags, uIDNewItem, lpNewItem, item)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    HMENU replacedSub = nullptr;
    // The old submenu is only noted here and is destroyed after WithItem returns, as DestroyMenu
    // locks again. It stays alive when the new item carries the same submenu.
    bool ok = WithItem(hMnu, uPosition, uFlags, [&](MenuItem& it) {
        if ((it.flags & MF_POPUP) && it.sub != item.sub)
            replacedSub = it.sub;  // a submenu replaced by another item is destroyed
        it = item;
    });
    if (replacedSub)
        DestroyMenu(replacedSub);
    return ok;
}

WIN32_API BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
{
    MenuItem item;
    if (!MakeItem(uFlags, uIDNewItem, lpNewItem, item)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(M().lock);
    Menu* menu = FindLocked(hMenu);
    if (!menu) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    Menu* holder = menu;
    int pos = static_cast<int>(menu->items.size());
    // -1 appends to hMenu itself. Otherwise the new item goes in front of the one found, which by
    // command may lie in a submenu. Position 7 in a menu of 3 items appends at index 3.
    if (uPosition != static_cast<UINT>(-1)) {
        if (!LocateLocked(menu, uPosition, uFlags, holder, pos, nullptr, hMenu)) {
            // By position past the end appends; by a command not there, fails.
            if (!(uFlags & MF_BYPOSITION))
                return FALSE;
            holder = menu;
            pos = static_cast<int>(menu->items.size());
        }
    }
    holder->items.insert(holder->items.begin() + pos, item);
    return TRUE;
}

WIN32_API BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
{
    return InsertMenuA(hMenu, static_cast<UINT>(-1), (uFlags & ~MF_BYPOSITION) | MF_BYPOSITION, uIDNewItem,
                       lpNewItem);
}

namespace {

BOOL Remove(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroySub)
{
    HMENU sub = nullptr;
    {
        std::lock_guard<std::mutex> guard(M().lock);
        Menu* menu = FindLocked(hMenu);
        if (!menu) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        Menu* holder = nullptr;
        int pos = 0;
        if (!LocateLocked(menu, uPosition, uFlags, holder, pos, nullptr, hMenu))
            return FALSE;
        const MenuItem& it = holder->items[static_cast<size_t>(pos)];
        // The handle is copied before the erase, since it refers into the vector. The block then
        // ends, and with it the lock, before DestroyMenu locks again; RemoveMenu keeps the submenu
        // alive for further use.
        if (it.flags & MF_POPUP)
            sub = it.sub;
        holder->items.erase(holder->items.begin() + pos);
    }
    if (sub && destroySub)
        DestroyMenu(sub);
    return TRUE;
}

}  // namespace

WIN32_API BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    return Remove(hMenu, uPosition, uFlags, true);
}

WIN32_API BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    return Remove(hMenu, uPosition, uFlags, false);
}

WIN32_API BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu)
{
    auto w = FindLocal(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Null is accepted and takes the menu away; any other handle has to name an existing menu.
    if (hMenu && !IsMenu(hMenu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // The menu is stored first, so that the frame change and the redraw below work with the new
    // one.
    if (!win32::detail::SetWindowMenuState(hWnd, hMenu)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The bar takes its strip from the client area; the window keeps its rectangle.
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    MenuBarChanged(hWnd);
    return TRUE;
}

WIN32_API HMENU WINAPI GetMenu(HWND hWnd)
{
    return win32::detail::GetWindowMenuState(hWnd);
}

// For use after a window's menu was edited: the editing calls change the menu object only and
// leave the drawn bar as it is.
WIN32_API BOOL WINAPI DrawMenuBar(HWND hWnd)
{
    if (!FindLocal(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MenuBarChanged(hWnd);
    return TRUE;
}
