// Layer-internal, shared with the other platform layers: the facts of the emulated machine that
// <root>/machine.ini [System] sets (read at each call, so a test that changes the file is seen).
//
//   Platform=NT | 9x        default NT
//   Version=5.0             major.minor, default 5.0 on NT and 4.10 on 9x
//   Build=2195              default 2195 on NT and 2222 on 9x
//   CSDVersion=             the service pack text, default empty
//   Language=1041           system default language id (decimal or 0x hexadecimal)
//   Processors=2            default: the processors this process may run on
//   ComputerName=NAME       default: the host name in capitals; at most 15 characters
#pragma once

#include <win32/types.h>

#include <string>

namespace win32::detail {

struct MachineVersion {
    bool nt = true;
    DWORD major = 5;
    DWORD minor = 0;
    DWORD build = 2195;
    std::string csdVersion;
};

WIN32_CXXAPI MachineVersion MachineVersionInfo();

// True on the NT platform, false on 9x.
WIN32_CXXAPI bool MachineIsNT();

// The system default language id (1041 unless the machine says otherwise).
WIN32_CXXAPI LANGID MachineLanguage();

// The processor count the machine reports (1 to 32).
WIN32_CXXAPI DWORD MachineProcessors();

// The computer name (at most 15 bytes).
WIN32_CXXAPI std::string MachineComputerName();

}  // namespace win32::detail
