// Layer-internal, shared by GDI and the widget layer: the retained client surface of each
// top-level window. GDI draws into it from any thread (children draw into their top-level
// window's surface through their origin and clip); the widget layer shows it on screen.
#pragma once

#include <win32/types.h>

#include <functional>

namespace win32::detail {

// A locked view of one surface. The pixel layout is a QImage format (qtFormat is the value of a
// QImage::Format), so the widget layer wraps the bits without a copy; GDI picks the format that
// matches the display model.
struct SurfaceView {
    unsigned char* bits = nullptr;
    int width = 0;   // the client size in pixels
    int height = 0;
    int stride = 0;  // bytes a row
    int qtFormat = 0;
};

// Runs fn with the surface of a top-level window locked (made at the window's client size when
// it has none yet). False, and fn not called, when hwnd is not a top-level window of this process.
WIN32_CXXAPI bool WithSurface(HWND topLevel, const std::function<void(SurfaceView&)>& fn);

// The client area of a top-level window changed size: the surface keeps the pixels that still
// fit and fills the rest with white.
WIN32_CXXAPI void ResizeSurface(HWND topLevel, int width, int height);
// The window is gone: its surface is freed.
WIN32_CXXAPI void DropSurface(HWND topLevel);

// Drawing changed the pixels of a rectangle (client coordinates of the top-level window). Called
// after the surface lock is released; it calls the dirty hook.
WIN32_CXXAPI void MarkSurfaceDirty(HWND topLevel, const RECT& dirty);
// The widget layer's hook: told of every dirty rectangle, on the drawing thread, so it can queue
// one coalesced flush per form. Null removes it.
using SurfaceDirtyHook = void (*)(HWND topLevel, const RECT& dirty);
WIN32_CXXAPI void SetSurfaceDirtyHook(SurfaceDirtyHook hook);

// The menu bar of a top-level window as the layer drew it (the strip above its client area):
// fn gets its pixels (QImage::Format_RGB32), locked. False when the window shows no bar.
WIN32_CXXAPI bool WithMenuBarImage(HWND topLevel, const std::function<void(SurfaceView&)>& fn);

}  // namespace win32::detail
