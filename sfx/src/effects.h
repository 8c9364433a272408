// The library's effects and the two places where it reaches its own resources.
#pragma once

#include <windef.h>

#include <cstddef>
#include <cstdint>

namespace sfx {

constexpr int kEffectCount = 12;

// Loads string `id` of the library's string table into buffer (size bytes, always
// terminated); an empty text when the table holds none.
void LoadDescription(HINSTANCE module, int id, char* buffer, size_t size);

// Shows set-up dialog `templateId` of the module modally over the owner window with the settings
// record as its parameter: 1 when the user confirmed and the record was written, 0 when not, -1
// when the dialog could not be made.
int RunSetupDialog(HINSTANCE module, int templateId, uint32_t ownerWindow, void* record);

}  // namespace sfx
