// Pixels of saved stills and of clip frames as the outside tools read them, for the program
// tests of both programs' still commands.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace stilltest {

// The standard output of a shell command (GraphicsMagick or FFmpeg writing raw RGB), once it
// is that many bytes: the program may still be writing the file (at most a minute).
inline std::vector<unsigned char> ToolPixels(const std::string& command, size_t bytes)
{
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 600 && pixels.size() != bytes; ++i) {
        pixels.clear();
        if (FILE* p = ::popen(command.c_str(), "r")) {
            unsigned char buffer[65536];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
                pixels.insert(pixels.end(), buffer, buffer + n);
            ::pclose(p);
        }
        if (pixels.size() != bytes)
            ::Sleep(100);
    }
    return pixels;
}

// A still file's pixels (top-down RGB).
inline std::vector<unsigned char> StillPixels(const std::string& linuxPath, int width, int height)
{
    return ToolPixels("gm convert '" + linuxPath + "' -depth 8 rgb:- 2>/dev/null", size_t(width) * height * 3);
}

// Frame n of a clip as FFmpeg decodes it (top-down RGB).
inline std::vector<unsigned char> ClipFramePixels(const std::string& linuxPath, int n, int width, int height)
{
    return ToolPixels("ffmpeg -loglevel error -i '" + linuxPath + "' -vf 'select=eq(n\\," + std::to_string(n) +
                          ")' -vframes 1 -f rawvideo -pix_fmt rgb24 -",
                      size_t(width) * height * 3);
}

inline double MeanDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// A DV clip of a white box moving 24 pixels a frame over grey, so that each frame differs from
// its neighbours, with a tone; FFmpeg's exit code.
inline int MakeMovingBoxClip(const std::string& linuxPath, bool pal, int frames)
{
    const std::string size = pal ? "720x576" : "720x480", rate = pal ? "25" : "30000/1001";
    const std::string make = "ffmpeg -loglevel error -y -filter_complex \"color=c=gray:s=" + size + ":r=" + rate +
                             "[bg];color=c=white:s=48x300:r=" + rate +
                             "[box];[bg][box]overlay=x=n*24:y=100:shortest=1\" "
                             "-f lavfi -i sine=frequency=1000:sample_rate=48000 -frames:v " + std::to_string(frames) +
                             " -c:v dvvideo -pix_fmt " + (pal ? "yuv420p" : "yuv411p") +
                             " -c:a pcm_s16le -ac 2 '" + linuxPath + "'";
    return std::system(make.c_str());
}

}  // namespace stilltest
