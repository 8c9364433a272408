// The retained client surfaces of top-level windows, one per window, each under its own lock,
// in the pixel format of the display model.
#include "gdi.h"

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

// Keeps a client image for each top-level window of this process and lends its pixels to callers
// through a callback. The table lock guards only the map and is released before a surface's own
// lock is taken, so drawing in one window doesn't hold up another. Shared ownership lets a surface
// outlive its map entry while a caller still draws in it.
struct Surface {
    std::mutex lock;
    QImage image;  // the client area, white where nothing was drawn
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

// Needs the surface's lock, or a surface no other thread can reach yet. Negative sizes count as 0.
void Reshape(Surface& s, int width, int height) {
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    const QImage::Format format = gdi::StorageFormat(gdi::DisplayModel().bpp);
    // A null image has no usable format, so an empty surface that stays empty matches whatever the
    // display depth.
    if (width == s.image.width() && height == s.image.height() && (s.image.isNull() || s.image.format() == format))
        return;
    if (!width || !height) {
        s.image = QImage();  // an empty client: a view of size 0 without bits
        return;
    }
    QImage image(width, height, format);
    image.fill(Qt::white);
    // Keeps the top left overlap: going from 100x50 to 80x60 copies 80x50 and leaves the 10 new
    // rows white.
    if (!s.image.isNull()) {
        const int w = std::min(width, s.image.width()), h = std::min(height, s.image.height());
        const QImage old = s.image.format() == format ? s.image : s.image.convertToFormat(format);
        const int bytes = image.depth() / 8;
        // Copied row by row, as the two images can differ in stride.
        for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), old.constScanLine(y), size_t(w) * size_t(bytes));
    }
    s.image = image;
}

std::shared_ptr<Surface> Find(HWND hwnd, bool create) {
    std::lock_guard<std::mutex> g(g_tableLock);
    auto it = g_surfaces.find(hwnd);
    if (it != g_surfaces.end()) return it->second;
    if (!create) return nullptr;
    auto s = std::make_shared<Surface>();
    RECT rc{};
    GetClientRect(hwnd, &rc);
    // No surface lock is needed, since the map doesn't hold it yet.
    Reshape(*s, rc.right - rc.left, rc.bottom - rc.top);
    g_surfaces.emplace(hwnd, s);
    return s;
}

}  // namespace

// The callback runs under the surface's lock, so it must not call back in for the same window. The
// bits are good only until it returns.
bool WithSurface(HWND topLevel, const std::function<void(SurfaceView&)>& fn) {
    if (!IsOwnTopLevel(topLevel)) return false;
    auto s = Find(topLevel, true);
    std::lock_guard<std::mutex> g(s->lock);
    SurfaceView view;
    view.bits = s->image.isNull() ? nullptr : s->image.bits();
    view.width = s->image.width();
    view.height = s->image.height();
    view.stride = int(s->image.bytesPerLine());
    view.qtFormat = int(gdi::StorageFormat(gdi::DisplayModel().bpp));
    fn(view);
    return true;
}

void ResizeSurface(HWND topLevel, int width, int height) {
    if (!IsOwnTopLevel(topLevel)) return;
    auto s = Find(topLevel, true);
    std::lock_guard<std::mutex> g(s->lock);
    Reshape(*s, width, height);
}

// Skips the window check, so it also works once the handle is dead.
void DropSurface(HWND topLevel) {
    std::lock_guard<std::mutex> g(g_tableLock);
    g_surfaces.erase(topLevel);
}

void MarkSurfaceDirty(HWND topLevel, const RECT& dirty) {
    // Loaded once, so the hook tested is the hook called.
    if (auto hook = g_dirtyHook.load()) hook(topLevel, dirty);
}

void SetSurfaceDirtyHook(SurfaceDirtyHook hook) { g_dirtyHook.store(hook); }

}  // namespace win32::detail
