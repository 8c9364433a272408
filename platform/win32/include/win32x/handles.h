// Layer-internal, shared with the other platform layers: the process-local handle table shared by every kind of kernel object of the layer.
#pragma once

#include <win32/types.h>

#include <memory>

namespace win32::detail {

// Base of everything a HANDLE can name. The object lives while a handle or a holder keeps it.
class WIN32_CXXAPI KernelObject {
public:
    virtual ~KernelObject() = default;
    // A short type word for diagnostics ("file", "event", "thread" ...).
    virtual const char* typeName() const = 0;
};

// Enters an object into the table and returns its new handle (never null, never
// INVALID_HANDLE_VALUE). inheritable is recorded for CreateProcess.
WIN32_CXXAPI HANDLE AllocHandle(std::shared_ptr<KernelObject> object, bool inheritable = false);

// The object a handle names, or null (the caller sets ERROR_INVALID_HANDLE).
WIN32_CXXAPI std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Removes a handle; returns its object (null when the handle was not in the table).
WIN32_CXXAPI std::shared_ptr<KernelObject> FreeHandle(HANDLE handle);

WIN32_CXXAPI bool IsHandleInheritable(HANDLE handle);

// Hook for pseudo handles (GetCurrentProcess, GetCurrentThread): resolves a handle value the
// table does not hold. Installed by the layer's thread code.
using PseudoHandleResolver = std::shared_ptr<KernelObject> (*)(HANDLE handle);
WIN32_CXXAPI void SetPseudoHandleResolver(PseudoHandleResolver resolver);

}  // namespace win32::detail
