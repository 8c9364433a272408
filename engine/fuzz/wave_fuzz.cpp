// Fuzz target "wave": WAVE files as the WAVE media thread opens and plays them.
#include "avi_fuzz_targets.h"
#include "fuzz_entry.h"

FUZZ_ENTRY(FuzzWaveInput)
