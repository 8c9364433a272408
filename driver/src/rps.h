// The programs of the bridge's register programming sequencer (RPS task 0): idle, capture,
// playback, playback with thumbnails and compression. Each runs once per frame of the board's
// video timing. The builders are pure: they return the command words for a program that lies at
// the start of the RPS area.
#pragma once

#include <cstdint>
#include <vector>

namespace kvtx {

struct RpsTarget {
    uint32_t rpsPhysical = 0;   // physical address of the RPS area (the program starts there)
    uint32_t sequences = 10;    // DIF sequences of a frame: 10 NTSC, 12 PAL
    uint16_t revision = 0x201;  // 0x101 boards have no serial block
};

std::vector<uint32_t> BuildIdleProgram(const RpsTarget& target);
std::vector<uint32_t> BuildCaptureProgram(const RpsTarget& target);
std::vector<uint32_t> BuildPlaybackProgram(const RpsTarget& target);
// height: 480 or 576; thumbnail j lies at thumbnailPhysical + j * (height / 6) * 240.
std::vector<uint32_t> BuildThumbnailPlaybackProgram(const RpsTarget& target, uint32_t thumbnailPhysical,
                                                    uint32_t height);
// compressWait: extra frame waits; keep1004: the kept copy of board register 0x1004, whose bit 14
// the program sets per field.
std::vector<uint32_t> BuildCompressProgram(const RpsTarget& target, uint32_t compressWait, uint32_t keep1004);

// Video DMA 1 bases of the RGB set-up: base a, pitch b (negative: bottom-up), destination lines h
// of a source of H lines.
struct VideoDmaBases {
    uint32_t odd;         // register 0x00
    uint32_t even;        // register 0x04
    uint32_t protection;  // register 0x08
    int32_t pitch;        // register 0x0C
    uint32_t lines;       // h after the one-field doubling
};
VideoDmaBases RgbDmaBases(uint32_t a, int32_t b, uint32_t h, uint32_t H);

}  // namespace kvtx
