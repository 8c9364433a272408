// A program that loads the overlay library by name and lets it go: nothing of the library stays
// behind in the layer, so that a later change of machine root or a later repaint does not call
// into code that is no longer mapped.
#include <kvtxdd.h>

#include <testroot.h>

#include <win32/libloaderapi.h>
#include <win32x/windows.h>

#include <gtest/gtest.h>

namespace {

template <class F>
F Entry(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(GetProcAddress(module, name));
}

TEST(OverlayLibraryUnload, LeavesNoCallbackBehind)
{
    auto root = std::make_unique<win32test::ScopedMachineRoot>();
    ASSERT_EQ(GetModuleHandleA("kvtxdd.dll"), nullptr) << "this test must not link the library";
    HMODULE dd = LoadLibraryA("kvtxdd.dll");
    ASSERT_NE(dd, nullptr);
    auto open = Entry<BOOL(WINAPI*)(DWORD)>(dd, "DDOpen");
    auto create = Entry<BOOL(WINAPI*)(HWND, DWORD, DWORD, DWORD)>(dd, "DDCreateOverlay");
    auto can = Entry<BOOL(WINAPI*)(DWORD*, DWORD)>(dd, "DDCanOverlay");
    auto enable = Entry<BOOL(WINAPI*)(const RECT*, const RECT*, DWORD)>(dd, "DDEnableOverlay");
    ASSERT_TRUE(open && create && can && enable);
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(create(nullptr, 720, 576, 1));
    DWORD able = 0;
    ASSERT_TRUE(can(&able, 0));
    EXPECT_EQ(able, 1u);
    const RECT source{0, 0, 360, 288}, destination{0, 0, 360, 288};
    ASSERT_TRUE(enable(&source, &destination, 0));
    EXPECT_NE(win32::detail::GetOverlayComposer().compose, nullptr) << "shown: the composer is the library's";

    ASSERT_TRUE(FreeLibrary(dd));
    ASSERT_EQ(GetModuleHandleA("kvtxdd.dll"), nullptr) << "unloaded";
    EXPECT_EQ(win32::detail::GetOverlayComposer().compose, nullptr);
    EXPECT_EQ(win32::detail::GetOverlayComposer().activeFor, nullptr);
    // A new machine root tells every subscriber of the layer; none of them is the library's.
    root.reset();
    root = std::make_unique<win32test::ScopedMachineRoot>();

    // Loaded again under the new root, the library starts with that root's surface.
    dd = LoadLibraryA("kvtxdd.dll");
    ASSERT_NE(dd, nullptr);
    auto pitch = Entry<LONG(WINAPI*)(void)>(dd, "DDGetOverlayPitch");
    ASSERT_NE(pitch, nullptr);
    EXPECT_EQ(pitch(), 0);
    ASSERT_TRUE(FreeLibrary(dd));
}

}  // namespace
