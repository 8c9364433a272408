/*
 * Builds synthetic pictures, reshapes their bytes, runs shell commands and scores how close two
 * byte buffers are. Pictures travel as plain byte vectors with no size attached, so the caller
 * passes the same width, height and channel count to each step. The functions share no state.
 */
#include "tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace pixlo::test {

bool RunTool(const std::string& command, std::vector<uint8_t>* output)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    // The pipe is drained first, so the child can finish writing; pclose then waits for it and
    // yields its status.
    const int status = pclose(pipe);
    // Output is replaced even when the command fails, but left untouched if popen fails.
    if (output)
        *output = std::move(bytes);
    return status == 0;
}

std::vector<uint8_t> ReadLinuxFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives an empty vector, just like an empty file.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteLinuxFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // ASSERT_TRUE returns only from this function, so the caller runs on after a failure.
    ASSERT_TRUE(out.good()) << path;
}

std::vector<uint8_t> Pattern(int width, int height, int channels)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // max keeps a one-pixel width from dividing by zero; width 5 gives 0, 63, 127, 191,
            // 255.
            out.push_back(uint8_t(x * 255 / std::max(1, width - 1)));
            out.push_back(uint8_t(y * 255 / std::max(1, height - 1)));
            out.push_back(uint8_t((x * 7 + y * 13) & 255));
            if (channels == 4)
                out.push_back(uint8_t((x * 31 + y * 5 + 1) & 255));
        }
    return out;
}

std::vector<uint8_t> BottomUpPadded(const std::vector<uint8_t>& bgr, int width, int height)
{
    // Rounds up to a multiple of 4: width 5 has 15 bytes, giving 16.
    const int row = (width * 3 + 3) & ~3;
    std::vector<uint8_t> out(size_t(row) * height, 0xCD);  // padding that must not be read as pixels
    for (int y = 0; y < height; ++y)
        std::copy_n(bgr.begin() + size_t(y) * width * 3, width * 3, out.begin() + size_t(height - 1 - y) * row);
    return out;
}

std::vector<uint8_t> SwapRedBlue(std::vector<uint8_t> pixels, int channels)
{
    for (size_t i = 0; i + 2 < pixels.size(); i += channels)
        std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    // Identical buffers would divide by zero below, so they score a fixed 99.
    if (sum == 0)
        return 99.0;
    // A difference of 1 in every byte gives a mean square of 1, about 48.13 dB.
    return 10.0 * std::log10(255.0 * 255.0 / (sum / a.size()));
}

}  // namespace pixlo::test
