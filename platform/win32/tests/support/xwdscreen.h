// The X server's screen as a program's screen test sees it: the server's image of the root
// window, dumped by the tree's xrootshot beside the test binaries, read back pixel by pixel.
// (xwd's own dump of the root shows what lies over a program's window black.)
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace win32test {

// The command that dumps the root of the display (the current one when empty) into the file.
inline std::string RootShotCommand(const std::string& file, const std::string& display = std::string())
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, size_t(n)) : std::string();
    dir = dir.substr(0, dir.find_last_of('/') + 1);
    std::string cmd = "'" + dir + "xrootshot' '" + file + "'";
    if (!display.empty())
        cmd += " '" + display + "'";
    return cmd;
}

struct XwdScreen {
    std::vector<unsigned char> bytes;
    uint32_t width = 0, height = 0, bitsPerPixel = 0, bytesPerLine = 0, dataAt = 0;
    bool lsbFirst = true;

    // Dumps the root window into the file and reads it; false when there is no picture. The
    // command's status is not looked at (a GUI library may reap children itself): the dump tells
    // whether it is whole.
    bool take(const std::string& file, const std::string& display = std::string())
    {
        std::remove(file.c_str());
        (void)std::system(RootShotCommand(file, display).c_str());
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
