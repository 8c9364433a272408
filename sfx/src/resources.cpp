// The library's string table and set-up dialogs. The descriptions come from the library's own
// string table; the set-up dialogs are not part of this build, so a dialog cannot be made and
// command 21 answers 0 and leaves the record as it was.
#include "effects.h"

#include <windows.h>

namespace sfx {

void LoadDescription(HINSTANCE module, int id, char* buffer, size_t size)
{
    if (!size)
        return;
    // A missing string leaves the buffer empty, as LoadString does.
    if (LoadStringA(module, UINT(id), buffer, int(size > 0x7FFFFFFF ? 0x7FFFFFFF : size)) <= 0)
        buffer[0] = '\0';
}

int RunSetupDialog(int templateId, uint32_t ownerWindow, void* record)
{
    return -1;
}

}  // namespace sfx
