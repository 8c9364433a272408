// The compression, audio and deck control of kvtx32: declared in kvtx32.h.
#pragma once
#include "kvtx32.h"
