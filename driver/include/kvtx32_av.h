// The settings, video path, capture and playback of kvtx32: declared in kvtx32.h.
#pragma once
#include "kvtx32.h"
