// VOLX as the play module loads it ("<folder>\VP\VOLX.DLL"), and the device object it makes.
#pragma once

#include <IHal.h>

#include <testroot.h>
#include <win32x/paths.h>

#include <windows.h>

#include <string>

namespace haltest {

inline HMODULE LoadVolx()
{
    const std::string path = win32::detail::ToWindowsPath(win32test::TestProgramFolder()) + "\\VP\\VOLX.DLL";
    return LoadLibraryA(path.c_str());
}

// Null when the library lacks the factory.
inline IHal* CreateDevice(HMODULE volx)
{
    auto create = reinterpret_cast<CREATEDEVICEOBJECTPROC>(GetProcAddress(volx, "CreateDeviceObject"));
    return create ? create(nullptr) : nullptr;
}

}  // namespace haltest
