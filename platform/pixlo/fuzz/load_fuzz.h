// One input of the load fuzz target: the bytes are written as a file under the machine root and
// read back with IMG_Load and IMG_Load_DIB, once under a Targa name and once under a name
// without a known extension. Returns how many of the four loads succeeded.
#pragma once

#include <cstddef>
#include <cstdint>

int PixloLoadOne(const uint8_t* data, size_t size);
