#include "splash.h"

#include "resource.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace boardset {

namespace {


class CSplashWnd : public CDialog {
public:
    CSplashWnd() : CDialog(IDD_SPLASH) { }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The window just holds its picture (the control took the bitmap's size), top-most in
        // the middle of the desktop, without taking the activation from the program.
        HWND picture = ::GetDlgItem(m_hWnd, IDC_SPLASH_PICTURE);
        RECT r{};
        if (picture) {
            ::GetWindowRect(picture, &r);
            ::SetWindowPos(picture, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        RECT frame{0, 0, r.right - r.left, r.bottom - r.top};
        ::AdjustWindowRectEx(&frame, DWORD(::GetWindowLongA(m_hWnd, GWL_STYLE)), FALSE,
                             DWORD(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)));
        const int width = frame.right - frame.left, height = frame.bottom - frame.top;
        const int x = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        const int y = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE);
        return FALSE;  // no focus: the splash is not to be activated
    }
};

// The splashes up, in creation order, found by their window handle. The list is no static
// object: the library's detach at process exit (after the static objects created since the
// library was loaded are gone) still takes down the splashes it holds, and then frees the list.
std::vector<CSplashWnd*>*& SplashList()
{
    static std::vector<CSplashWnd*>* list = nullptr;
    return list;
}

std::vector<CSplashWnd*>& Splashes()
{
    std::vector<CSplashWnd*>*& list = SplashList();
    if (list == nullptr)
        list = new std::vector<CSplashWnd*>;
    return *list;
}

}  // namespace

HWND CreateSplash()
{
    auto splash = std::make_unique<CSplashWnd>();
    if (!splash->Create(IDD_SPLASH, nullptr))
        return nullptr;
    HWND window = splash->m_hWnd;
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    ::UpdateWindow(window);
    Splashes().push_back(splash.release());
    return window;
}

BOOL DestroySplash(HWND window)
{
    auto& splashes = Splashes();
    auto it = std::find_if(splashes.begin(), splashes.end(),
                           [window](const CSplashWnd* s) { return window && s->m_hWnd == window; });
    if (it == splashes.end())
        return FALSE;
    CSplashWnd* splash = *it;
    splashes.erase(it);
    splash->DestroyWindow();
    delete splash;
    return TRUE;
}

void DestroyAllSplashes()
{
    std::vector<CSplashWnd*>*& list = SplashList();
    if (list == nullptr)
        return;
    // Each one off the list first: a splash whose window is already gone goes as well.
    while (!list->empty()) {
        CSplashWnd* splash = list->back();
        list->pop_back();
        if (splash->m_hWnd)
            splash->DestroyWindow();
        delete splash;
    }
    delete list;
    list = nullptr;
}

}  // namespace boardset
