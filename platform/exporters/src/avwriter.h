// The files the export libraries write, through FFmpeg's muxers and encoders: YUY2 pictures of
// the editor (720 x lines, 1440 bytes a row) scaled and converted for the video encoder, 16-bit
// stereo pairs for the audio encoder, into a file opened through the layer's file functions.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace exporters {

enum class Container { Asf, QuickTime, MpegPs };

struct FileSpec {
    std::string path;  // Windows path
    Container container = Container::Asf;
    int width = 720;   // of the written pictures
    int lines = 576;
    bool pal = true;
    bool wide = false;  // 16:9 display
    int rate = 48000;
    int64_t videoBitRate = 0;  // 0: the encoder's choice for the container
};

class FileWriter {
public:
    FileWriter();
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Creates the file; false (nothing left behind) when it cannot be made.
    bool Open(const FileSpec& spec);
    // One picture of the editor (720 x spec.lines YUY2).
    bool WriteVideo(const BYTE* yuy2);
    // Pairs of 16-bit samples, left and right.
    bool WriteAudio(const int16_t* pairs, int count);
    // Flushes the encoders and finishes the file.
    bool Finish();
    // Closes and deletes a partial file.
    void Abort();

    struct State;

private:
    std::unique_ptr<State> s_;
};

// "<root>/exporters.log": one line per call, for whoever checks what the libraries saw.
void Log(const std::string& line);
// The busy word of the board's shared state block and the driver's callback window now.
std::string HostState();

}  // namespace exporters
