// Test hooks of the keyboard state that GetAsyncKeyState and GetKeyState read. Not for product code.
#pragma once

#include <win32/types.h>

namespace win32test {

WIN32_CXXAPI void SetKeyDown(int vk, bool down);
WIN32_CXXAPI void ResetKeyboard();

// Holds a key down for its lifetime.
class ScopedKeyDown {
public:
    explicit ScopedKeyDown(int vk) : vk_(vk) { SetKeyDown(vk_, true); }
    ~ScopedKeyDown() { SetKeyDown(vk_, false); }
    ScopedKeyDown(const ScopedKeyDown&) = delete;
    ScopedKeyDown& operator=(const ScopedKeyDown&) = delete;

private:
    int vk_;
};

}  // namespace win32test
