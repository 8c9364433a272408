// Fuzz target "refavi": reference AVIs with their records, source lists and spill files.
#include "avi_fuzz_targets.h"
#include "fuzz_entry.h"

FUZZ_ENTRY(FuzzRefAviInput)
