// The X server's screen as a program's screen test sees it: the root window dumped by xwd and
// read back pixel by pixel.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace win32test {

struct XwdScreen {
    std::vector<unsigned char> bytes;
    uint32_t width = 0, height = 0, bitsPerPixel = 0, bytesPerLine = 0, dataAt = 0;
    bool lsbFirst = true;

    // Dumps the root window into the file and reads it; false when there is no picture.
    bool take(const std::string& file)
    {
        std::remove(file.c_str());
        const std::string cmd = "xwd -root -silent -out '" + file + "'";
        if (std::system(cmd.c_str()) != 0)
            return false;
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        bytes.resize(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (bytes.size() < 100)
            return false;
        const uint32_t headerSize = be32(0);
        width = be32(16);
        height = be32(20);
        lsbFirst = be32(28) == 0;
        bitsPerPixel = be32(44);
        bytesPerLine = be32(48);
        dataAt = headerSize + be32(76) * 12;
        return bitsPerPixel >= 24 && bytes.size() >= dataAt + size_t(bytesPerLine) * height;
    }
    // 0xRRGGBB; 0xFFFFFFFF outside the screen.
    uint32_t rgb(int x, int y) const
    {
        if (x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height)
            return 0xFFFFFFFF;
        const uint32_t step = bitsPerPixel / 8;
        const unsigned char* p = &bytes[dataAt + size_t(y) * bytesPerLine + size_t(x) * step];
        uint32_t v = 0;
        for (uint32_t i = 0; i < step; ++i)
            v |= uint32_t(p[i]) << (lsbFirst ? 8 * i : 8 * (step - 1 - i));
        return v & 0xFFFFFF;
    }
    // Pixels of exactly that colour in the rectangle.
    int count(uint32_t colour, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += rgb(x, y) == colour;
        return n;
    }

private:
    uint32_t be32(size_t at) const
    {
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
               bytes[at + 3];
    }
};

}  // namespace win32test
