// The module declaration and export table of kvtx32.
#include "board.h"

#include <win32x/exports.h>

// Declares the module with DllMain and lists the exports for board access, memory, callback
// window, registers and configuration. The overlay and playback calls are not in this table: the
// sources that define them export them at their own end, so a new entry point belongs in one place
// or the other.
TAVIK_MODULE("kvtx32.dll", DllMain);

TAVIK_EXPORT(GetHostMachine);
TAVIK_EXPORT(GetBaseAddress);
TAVIK_EXPORT(GetRpsAddress);
TAVIK_EXPORT(GetDvmillAddress);
TAVIK_EXPORT(GetDmaAddress);
TAVIK_EXPORT(GetBasePhysical);
TAVIK_EXPORT(GetRpsPhysical);
TAVIK_EXPORT(GetDmaPhysical);
TAVIK_EXPORT(GetDmaLength);
TAVIK_EXPORT(KvtGetInterruptCounter);
TAVIK_EXPORT(KvtGetCommonMem);
TAVIK_EXPORT(KvtAllocMem);
TAVIK_EXPORT(KvtFreeMem);
TAVIK_EXPORT(KvtSetCommonMem);
TAVIK_EXPORT(SetCallbackWindowHandle);
TAVIK_EXPORT(GetCallbackWindowHandle);
TAVIK_EXPORT(DisableCallbackWindowHandle);
TAVIK_EXPORT(EnableCallbackWindowHandle);
TAVIK_EXPORT(kvtx_ThunkData32);

TAVIK_EXPORT(VPOpen);
TAVIK_EXPORT(VPClose);
TAVIK_EXPORT(KvtInitialize);
TAVIK_EXPORT(KvtTerminate);
TAVIK_EXPORT(KvtGetVersion);

TAVIK_EXPORT(VPReadReg);
TAVIK_EXPORT(VPWriteReg);
TAVIK_EXPORT(VPWriteI2C);
TAVIK_EXPORT(VPReadI2C);
TAVIK_EXPORT(VPDebiWriteIO);
TAVIK_EXPORT(VPDebiReadIO);
TAVIK_EXPORT(KvtGpioIn);
TAVIK_EXPORT(KvtGpioOut);

TAVIK_EXPORT(KvtLoadConfiguration);
TAVIK_EXPORT(KvtSaveConfiguration);
// Only the low 16 bits of the route count, so 0x10011 selects route 17.
TAVIK_EXPORT(KvtSetInputChannel);
