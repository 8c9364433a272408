// The reader's fuzz targets. Each writes its input to a file under the machine root and opens
// it as a media thread does; the caller owns the machine root.
#pragma once

#include <cstddef>
#include <cstdint>

// A DV AVI: open it, read its first and last frames (whole and in part).
int FuzzAviInput(const uint8_t* data, size_t size);
// A reference AVI beside two sources (an AVI and a spill file): open it, read its frames and
// ask for the source of the first ones.
int FuzzRefAviInput(const uint8_t* data, size_t size);
// A WAVE file: open it, compose the audio of its first and last frames.
int FuzzWaveInput(const uint8_t* data, size_t size);
