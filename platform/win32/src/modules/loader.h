// The loader's operations shared by the sources of this folder. The loader lock is held
// around every call of Acquire and Release.
#pragma once

#include "modules/images.h"

namespace win32::detail::modules {

// Takes a load count of an image; the first one holds the images it links and attaches it,
// after them. False when an attach failed; then nothing is held.
bool Acquire(Image& image);

// Drops a load count; the last one detaches the image, unloads it and releases what it held.
void Release(Image& image);

// The Linux file of a module name: "TRQAPI.DLL", "trqapi", "trqapi.so" in the program folder,
// then in C:\Windows\System32; a name with a folder ("C:\x\VP\VOLX.DLL", "Effect\fx.dll") there
// only. False with the Windows error when there is none.
bool ResolveModuleFile(const std::string& name, std::string& linuxPath, DWORD& error);

// Calls the process attach (a refusal is followed by the detach, as on Windows) or detach of an
// image and records its state. lpvReserved is non-null for the libraries of the program's start
// and for detaches at exit.
bool Attach(Image& image, LPVOID reserved);
void Detach(Image& image, LPVOID reserved);
inline const LPVOID kStaticOrExit = reinterpret_cast<LPVOID>(1);

// Arranges, once, that ExitProcess (which ends without exit()) detaches every attached library.
void EnsureProcessExitHook();

// From now on the process is ending: libraries freed from a detach keep their files.
void SetExiting();

// The image of a handle (null: the program), or null. The pointer holds while the loader lock
// is held; without it, use WithImage.
Image* LookupModule(HMODULE module);

// Runs f on the image of a handle (null: the program) with the table locked; false when there
// is none.
template <class F>
bool WithImage(HMODULE module, F&& f)
{
    Image& program = ProgramImage();  // made before the lock is taken
    std::lock_guard<std::mutex> guard(TableLock());
    Image* image = module ? FindImage(reinterpret_cast<uintptr_t>(module)) : &program;
    if (!image)
        return false;
    f(*image);
    return true;
}

// The bases of the attached images, in the order they were attached.
std::vector<uintptr_t> AttachedImages();

}  // namespace win32::detail::modules

namespace win32::detail {

// GetModuleFileName's answer: the Windows path of the module's folder and its Windows name.
std::string ModuleWindowsPath(HMODULE module);
// The same for the program of another running process (empty when there is none, or the process
// that runs now under the id started at another time than `startTime`).
std::string ProgramWindowsPath(uint32_t pid, uint64_t startTime);

}  // namespace win32::detail
