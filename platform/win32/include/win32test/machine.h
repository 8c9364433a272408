// Test hooks of the machine root. Not for product code.
#pragma once

#include <win32/types.h>

#include <string>

namespace win32test {

// Points the layer at another machine root (a Linux folder, created when missing) and forgets
// everything the layer cached about the previous one. An empty path re-reads $TAVIK_ROOT.
WIN32_CXXAPI void SetMachineRoot(const std::string& linuxPath);

// The Linux path of the current machine root.
WIN32_CXXAPI std::string MachineRoot();

}  // namespace win32test
