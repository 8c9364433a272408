// CMenu and its handle maps.
#include <afxwin.h>
#include <afxx/menu.h>

#include <mutex>
#include <unordered_map>

// Ties menu handles to CMenu objects through two maps: one for the process, under a lock, holding
// the objects that were attached, and one for each thread, holding objects made on demand.
// Creating and loading end in Attach, and destroying goes through Detach, so the map follows what
// an object holds. FromHandle looks in the shared map first and makes a temporary object when that
// has none; such a pointer is good until its thread calls DeleteTempMap or ends.
IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {

// Menus attached to objects (process-wide) and the temporary objects of handles without one (per
// thread, until DeleteTempMap).
struct Permanent {
    std::mutex lock;
    std::unordered_map<HMENU, CMenu*> map;
};

Permanent& permanent()
{
    // Allocated once and not freed, so that a CMenu with static storage can still leave the map
    // while the program exits.
    static auto* p = new Permanent;
    return *p;
}

struct Temps {
    std::unordered_map<HMENU, CMenu*> map;
    ~Temps() { clear(); }
    void clear()
    {
        for (auto& [h, m] : map) {
            m->m_hMenu = nullptr;  // a temporary object never destroys the menu
            delete m;
        }
        map.clear();
    }
};

Temps& temps()
{
    static thread_local Temps t;
    return t;
}

}  // namespace

CMenu::CMenu() : m_hMenu(nullptr) {}

CMenu::~CMenu()
{
    DestroyMenu();
}

HMENU CMenu::GetSafeHmenu() const
{
    const CMenu* self = this;
    asm("" : "+r"(self));  // callers may hold a null object pointer
    return self ? self->m_hMenu : nullptr;
}

CMenu* PASCAL CMenu::FromHandlePermanent(HMENU hMenu)
{
    std::lock_guard<std::mutex> g(permanent().lock);
    auto it = permanent().map.find(hMenu);
    return it == permanent().map.end() ? nullptr : it->second;
}

CMenu* PASCAL CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu)
        return nullptr;
    if (CMenu* m = FromHandlePermanent(hMenu))
        return m;
    auto& t = temps().map;
    auto it = t.find(hMenu);
    if (it != t.end())
        return it->second;
    auto* m = new CMenu;
    m->m_hMenu = hMenu;
    t.emplace(hMenu, m);
    return m;
}

void PASCAL CMenu::DeleteTempMap()
{
    temps().clear();
}

BOOL CMenu::Attach(HMENU hMenu)
{
    // The null handle of a failed create or load is refused here, which is how CreateMenu,
    // CreatePopupMenu and LoadMenu come to return FALSE.
    if (!hMenu || m_hMenu)
        return FALSE;
    m_hMenu = hMenu;
    std::lock_guard<std::mutex> g(permanent().lock);
    permanent().map[hMenu] = this;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    if (h) {
        std::lock_guard<std::mutex> g(permanent().lock);
        auto it = permanent().map.find(h);
        // An object attached later to the same handle has replaced this entry, and its entry must
        // stay.
        if (it != permanent().map.end() && it->second == this)
            permanent().map.erase(it);
    }
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::CreateMenu()
{
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu()
{
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName)
{
    return Attach(::LoadMenuA(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // Detach runs first, so the handle has left the map before the system can give its value to a
    // new menu.
    return ::DestroyMenu(Detach());
}

CMenu* CMenu::GetSubMenu(int nPos) const
{
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    // The first call has no buffer and asks for the length; a text of 5 characters then gets room
    // for 6, with its null.
    int n = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
    if (n <= 0) {
        rString.Empty();
        return 0;
    }
    n = ::GetMenuStringA(m_hMenu, nIDItem, rString.GetBuffer(n + 1), n + 1, nFlags);
    rString.ReleaseBuffer(n);
    return n;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, lpRect);
}
