// The retained client surfaces of top-level windows, one per window, each under its own lock.
#include <win32x/surface.h>

#include <win32/processthreadsapi.h>
#include <win32/winuser.h>
#include <win32x/windows.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace win32::detail {
namespace {

// QImage::Format_RGB32: 32 bits a pixel, 0xffRRGGBB.
constexpr int kFormatRGB32 = 4;

struct Surface {
    std::mutex lock;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

std::mutex g_tableLock;
std::map<HWND, std::shared_ptr<Surface>> g_surfaces;
std::atomic<SurfaceDirtyHook> g_dirtyHook{nullptr};

bool IsOwnTopLevel(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd)) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != GetCurrentProcessId()) return false;
    return (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) == 0;
}

void Reshape(Surface& s, int width, int height) {
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    if (width == s.width && height == s.height) return;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFFFFFFFFu);
    const int w = width < s.width ? width : s.width;
    const int h = height < s.height ? height : s.height;
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels[size_t(y) * width], &s.pixels[size_t(y) * s.width], size_t(w) * 4);
    s.pixels.swap(pixels);
    s.width = width;
    s.height = height;
}

std::shared_ptr<Surface> Find(HWND hwnd, bool create) {
    std::lock_guard<std::mutex> g(g_tableLock);
    auto it = g_surfaces.find(hwnd);
    if (it != g_surfaces.end()) return it->second;
    if (!create) return nullptr;
    auto s = std::make_shared<Surface>();
    // Until the window has a non-client area of its own, its client is its whole rectangle.
    RECT rc{};
    GetWindowRectState(hwnd, rc);
    Reshape(*s, rc.right - rc.left, rc.bottom - rc.top);
    g_surfaces.emplace(hwnd, s);
    return s;
}

}  // namespace

bool WithSurface(HWND topLevel, const std::function<void(SurfaceView&)>& fn) {
    if (!IsOwnTopLevel(topLevel)) return false;
    auto s = Find(topLevel, true);
    std::lock_guard<std::mutex> g(s->lock);
    SurfaceView view;
    view.bits = reinterpret_cast<unsigned char*>(s->pixels.data());
    view.width = s->width;
    view.height = s->height;
    view.stride = s->width * 4;
    view.qtFormat = kFormatRGB32;
    fn(view);
    return true;
}

void ResizeSurface(HWND topLevel, int width, int height) {
    if (!IsOwnTopLevel(topLevel)) return;
    auto s = Find(topLevel, true);
    std::lock_guard<std::mutex> g(s->lock);
    Reshape(*s, width, height);
}

void DropSurface(HWND topLevel) {
    std::lock_guard<std::mutex> g(g_tableLock);
    g_surfaces.erase(topLevel);
}

void MarkSurfaceDirty(HWND topLevel, const RECT& dirty) {
    if (auto hook = g_dirtyHook.load()) hook(topLevel, dirty);
}

void SetSurfaceDirtyHook(SurfaceDirtyHook hook) { g_dirtyHook.store(hook); }

}  // namespace win32::detail
