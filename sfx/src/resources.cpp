// The library's string table and set-up dialogs. The library carries neither yet: the
// descriptions load as empty texts and a set-up dialog cannot be made, so command 21 answers
// 0 and leaves the record as it was.
#include "effects.h"

namespace sfx {

void LoadDescription(HINSTANCE module, int id, char* buffer, size_t size)
{
    if (size)
        buffer[0] = '\0';
}

int RunSetupDialog(int templateId, uint32_t ownerWindow, void* record)
{
    return -1;
}

}  // namespace sfx
