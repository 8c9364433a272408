// The driver trace remover's routines: the ".inf" files the system copied for the board and the
// registry entries of its PCI device, media class, codec and settings.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace drvpurge {

// The board's PCI hardware id: the bridge chip's vendor and device, and the board's subsystem.
extern const char kHardwareId[];

// 1 when a line of the file, read in pieces of at most 255 characters, holds text; 0 otherwise
// and when the file cannot be opened.
int FileContainsText(const char* path, const char* text);

// Deletes the ".inf" files under folder (depth first, folders beginning with "." and links
// passed over) that hold text.
void DeleteMatchingInfFiles(const char* folder, const char* text);

// 1 when the key or anything below it holds text in a name or in the first 256 bytes of data.
int KeyContainsText(HKEY parent, const char* subkey, const char* text);

// Deletes, directly under the key, the values and subkeys (with their trees) that hold text.
void PurgeRegistryKey(HKEY parent, const char* subkey, const char* text);

// The whole run: the one-instance flag (bit 0 of instanceWord), the platform check, the
// confirmation, the files, the registry rows and the restart offer. Returns 0.
int RunPurge(std::atomic<uint32_t>& instanceWord);

}  // namespace drvpurge
