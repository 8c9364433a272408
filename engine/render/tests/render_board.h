// The board as the render tests see it: a compressor that keeps pictures in a pipeline of two
// and gives back their frames one by one (encoded with the software codec, so that its frames
// equal the software path's), and a playback ring whose shown frames the test can read.
#pragma once

#include <windows.h>

#include <vector>

namespace rendertest {

struct CompressorLog {
    int begins = 0;
    int ends = 0;
    int pictures = 0;    // accepted by the input
    int refused = 0;     // inputs refused while the pipeline was full
    int maxHeld = 0;     // pictures inside the compressor at once
    int frames = 0;      // taken at the output
    bool refuseBegin = false;
};
CompressorLog& Compressor();
void ResetBoard();
// The frames given to the board's playback ring, in order.
std::vector<std::vector<BYTE>>& ShownFrames();
// Starts watching the playback calls (the frames given to the ring).
void WatchPlayback();

}  // namespace rendertest
