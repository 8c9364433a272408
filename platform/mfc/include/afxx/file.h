// Class-library internal: how CFile opens files through the layer.
#pragma once

#include <afx.h>

namespace afx::detail {

// The CreateFile access, share mode and creation words for CFile open flags.
void OpenFlagsToCreateFile(UINT nOpenFlags, DWORD& dwAccess, DWORD& dwShareMode, DWORD& dwCreation);

}  // namespace afx::detail
