// Test helpers: pictures, files under the machine root and the outside tools used as oracles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pixlo::test {

// Runs a shell command; its standard output, and whether it exited with 0.
bool RunTool(const std::string& command, std::vector<uint8_t>* output = nullptr);

std::vector<uint8_t> ReadLinuxFile(const std::string& path);
void WriteLinuxFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A test picture of packed top-down pixels of the given channel count, every pixel different.
std::vector<uint8_t> Pattern(int width, int height, int channels);

// Bottom-up rows padded to 4 bytes from packed top-down rows of blue, green, red.
std::vector<uint8_t> BottomUpPadded(const std::vector<uint8_t>& bgr, int width, int height);

// Swaps the first and third byte of each pixel (RGB <-> BGR, RGBA <-> BGRA).
std::vector<uint8_t> SwapRedBlue(std::vector<uint8_t> pixels, int channels);

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace pixlo::test
