// Fuzz target "avi": DV AVI files as the media thread opens and reads them.
#include "avi_fuzz_targets.h"
#include "fuzz_entry.h"

FUZZ_ENTRY(FuzzAviInput)
