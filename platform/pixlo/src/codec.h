// Still image files: the formats the library knows, reading a file into 32-bit pixels and writing
// 24-bit pixels to a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pixlo {

enum class Format { None, Bmp, Jpeg, Png, Tiff, Gif, Targa, Photoshop, Pnm };

// The format that a file name's extension names (case ignored), or None.
Format FormatOfName(const std::string& fileName);

// A decoded picture: top-down rows of blue, green, red, alpha, width x 4 bytes each.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Sets the most pixels a picture may have; applies to every later read.
void SetPixelLimit(uint64_t pixels);
uint64_t PixelLimit();

// Reads the file (a path of the Win32 layer). False for a file that cannot be read, is no image
// of a known format, is damaged or gives a size of 0 or past the pixel limit.
bool ReadPicture(const std::string& fileName, Picture& picture);

// Writes top-down rows of blue, green, red (width x 3 bytes each) in the format of the name.
bool WritePicture(const std::string& fileName, const std::vector<uint8_t>& bgr, int width, int height);

}  // namespace pixlo
