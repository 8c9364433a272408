// What the library's parts share inside the library: its strings, its message boxes and its
// profile.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

namespace boardset {

// The library's profile: section "Boardset" of its own INI file in the Windows folder.
constexpr const char* kProfileFile = "boardset.ini";
constexpr const char* kProfileSection = "Boardset";

// A message box with one of the library's strings, under the library's name.
int LibraryMessageBox(UINT stringId, UINT style);
// The message of a number field whose text is outside its range.
void ShowRangeMessage(int low, int high);

// The loaded values of adjustments 16-18 and their defaults arrive as their low 16 bits.
inline int SignedAdjustment(DWORD value)
{
    return static_cast<int16_t>(value & 0xFFFF);
}

// An entry point that GetProcAddress found, as the function type the caller knows it by (null
// stays null).
template <class F>
F EntryPoint(FARPROC address)
{
    static_assert(sizeof(F) == sizeof(FARPROC));
    F entry;
    std::memcpy(&entry, &address, sizeof entry);
    return entry;
}

}  // namespace boardset
