// Registry values set from outside the programs: tests, and the tools that stand in for parts of
// the system the programs do not own (the board's kernel driver keeps its "Status" value under
// HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\Services\KvtxKrnl\Parameters"). The key is made
// when missing; the value is seen at once by every process of the machine root.
#pragma once

#include <win32/types.h>

#include <string>

namespace win32test {

// root is HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER or HKEY_CLASSES_ROOT; keyPath is relative to it.
WIN32_CXXAPI bool SetRegistryValue(HKEY root, const std::string& keyPath, const std::string& valueName, DWORD type,
                                   const void* data, size_t size);
WIN32_CXXAPI bool SetRegistryDword(HKEY root, const std::string& keyPath, const std::string& valueName, DWORD value);
WIN32_CXXAPI bool SetRegistryString(HKEY root, const std::string& keyPath, const std::string& valueName,
                                    const std::string& text);

// Makes opening and creating the key fail with error (ERROR_ACCESS_DENIED, ...) in this process,
// whatever the store holds, until ClearRegistryFailures.
WIN32_CXXAPI bool FailRegistryKey(HKEY root, const std::string& keyPath, LONG error);
WIN32_CXXAPI void ClearRegistryFailures();

}  // namespace win32test
