// Layer-internal, shared with the other platform layers: the shared data section of a library.
//
// A library keeps a block of its data in one piece of memory that every process of the machine
// root which loads the library shares. The first process makes it from the block's initial image;
// the others attach to the same memory. The section is dropped when the last process detaches,
// and also when every process holding it died without detaching: the next attach then makes it
// fresh from the image again.
#pragma once

#include <win32/types.h>

#include <cstddef>

namespace win32::detail {

// Attaches the calling process to the section of libraryName (compared case-insensitively) and
// returns its address in this process; *created (when not null) tells whether this call made it
// from initialImage (size bytes; null gives zeroes). Returns null when the section cannot be had,
// also when a live section of another size exists (a different build of the library).
// Attaching twice in one process gives the same address and counts twice.
WIN32_CXXAPI void* AttachSharedSection(const char* libraryName, const void* initialImage, size_t size, bool* created);

// Detaches what AttachSharedSection returned.
WIN32_CXXAPI void DetachSharedSection(const char* libraryName, void* section);

}  // namespace win32::detail
