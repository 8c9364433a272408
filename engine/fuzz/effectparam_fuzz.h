// The effectparam fuzz target: one input is the stored form of an effect instance, as project
// files and the default transition file hold it, loaded through the archive.
#pragma once

#include <cstddef>
#include <cstdint>

namespace effectparamfuzz {

// Loads one input; a load that succeeds is stored and loaded again, and must come back the same.
void RunOne(const uint8_t* data, size_t size);

}  // namespace effectparamfuzz
