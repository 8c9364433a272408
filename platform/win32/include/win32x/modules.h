// Layer-internal, shared with the other platform layers: the loader's hooks for thread start
// and end, the program start-up, and module queries.
#pragma once

#include <win32/types.h>

#include <functional>
#include <string>

namespace win32::detail {

// Entry-point calls for a thread that the layer started: attach runs on the new thread before
// its start routine, detach on it after the routine returned (or ExitThread). Every attached
// library that did not call DisableThreadLibraryCalls gets them; the first thread of the
// process gets none (its process attach stands for it).
WIN32_CXXAPI void NotifyThreadAttach();
WIN32_CXXAPI void NotifyThreadDetach();

// Program start-up: attaches the libraries that the program links at build time, each after
// the libraries it needs, and arranges their detach at exit in the reverse order. When an
// attach fails the program ends here: a message naming the library and a non-zero exit code.
// The program entry runs it before the program's own statics are made; a console program or
// test that links libraries at build time runs it through the win32_startup object library.
WIN32_CXXAPI void RunProgramStartup();

// The part of RunProgramStartup that can fail: false, and the Windows name of the library
// whose attach failed (the libraries attached before it are detached again).
WIN32_CXXAPI bool AttachLinkedModules(std::string& failedModule);

// The exit code of a program that ends because a library it links failed to initialise.
constexpr int kExitLibraryInitFailed = 0x42;  // low byte of the NT status "DLL init failed"

// The part of a command line after the program name, as a program's WinMain gets it: a quoted
// name ends at its closing quote, an unquoted one at the first blank; the blanks after it go.
WIN32_CXXAPI const char* SkipProgramName(const char* commandLine);

// The module that holds an address (a function or object of a library or program), or null.
WIN32_CXXAPI HMODULE ModuleFromAddress(const void* address);

// The Linux path of a module's file ("" for an unknown handle; null is the program).
WIN32_CXXAPI std::string ModuleLinuxPath(HMODULE module);

// Runs work (which may load and free libraries) under the loader lock when the lock is free or
// already this thread's, and returns true; returns false at once, without running it, while
// another thread loads, frees or detaches a library. For threads that a detaching library waits
// for: they must never block on the lock its detach holds.
WIN32_CXXAPI bool TryWithLoaderLock(const std::function<void()>& work);

}  // namespace win32::detail
