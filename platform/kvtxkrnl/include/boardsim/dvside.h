// The DV side of the board: the DV controller on DEBI 0x000-0x3FF, and what the FPGA connects to
// its data ports and registers: the DV interface (frames in from the DV and analog inputs at
// 0x1022, frames out to the outputs from 0x1020), the codec block (encoder bands in at 0x1030,
// decoded bands out at 0x1032), the audio path (mute, peak levels, sample-rate converter, the
// digital input's channel status) and the board-side services the driver library relies on in
// the control area (timecode requests, deck command bytes, the timed mute, frames played,
// thumbnails, the status mirror bytes the programs do not copy).
//
// Everything runs with the board locked: at field starts of the video clock and when the bus
// reaches the controller or the FPGA. The devices around the board (DV devices, the analog
// source, the monitor) are plugged in and out from any thread.
#pragma once

#include <boardsim/board.h>

#include <dvworld/analog.h>
#include <dvworld/dvdevice.h>
#include <dvworld/monitor.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace boardsim {

// What the video path is switched to, as the board registers say.
enum class VideoPath { Analog, DvInput, Playback, Encoder, Decoder };

// DV connectors by the select bits of board register 0x100A (bits 2-3): A (0), B (4), C (8),
// D (12). The driver library calls A, B and C DV1, DV2 and DV3 without an input box; D is the
// input box's second connector.
inline constexpr unsigned kDvConnectors = 4;

struct DvSideState
{
    VideoPath path = VideoPath::Analog;
    unsigned connector = 0;   // the selected DV connector
    unsigned analogInput = 0; // 0 composite, 1 S-video
    uint8_t audioClass = 0;   // the controller's route class: 0 analog, 1 DV, 2 playback
    bool ready = true;        // bit 3 of controller byte 0x243
    bool busy = false;        // bit 1 of board register 0x1010
    bool muted = false;
    dvworld::AudioFormat captureFormat;  // what analog audio is packed as
    uint16_t peakLeft = 0, peakRight = 0;
    std::vector<uint16_t> converterCommands;  // shifted into the sample-rate converter, oldest first
    uint8_t lastResponse = 0;   // of the last AV/C command sent to a device
    uint64_t commands = 0;      // AV/C commands sent to devices
    uint64_t timecodeRequests = 0;
    uint64_t framesDelivered = 0;  // at 0x1022
    uint64_t framesPlayed = 0;     // out of 0x1020 to the outputs
    uint64_t framesEncoded = 0;
    uint64_t framesDecoded = 0;
    uint64_t thumbnails = 0;
    uint64_t overlayPictures = 0;  // pictures written into the display overlay's surface
};

class DvSide
{
public:
    // Attaches to the board as its DV controller and board logic; the destructor takes both back.
    explicit DvSide(Board& board);
    ~DvSide();
    DvSide(const DvSide&) = delete;
    DvSide& operator=(const DvSide&) = delete;

    // Plugs a device into a connector (null pulls the cable).
    void Connect(unsigned connector, std::shared_ptr<dvworld::DvDevice> device);
    void SetAnalogSource(std::shared_ptr<dvworld::AnalogSource> source);
    void SetMonitor(std::shared_ptr<dvworld::Monitor> monitor);
    // Called once a frame, after the devices on the connectors and the analog source moved on,
    // with the board locked: for what else runs on the board's clock.
    void SetFrameHook(std::function<void()> hook);

    DvSideState State() const;
    std::string StatusText() const;

    struct Impl;

private:
    Board& board_;
    std::shared_ptr<Impl> impl_;
};

}  // namespace boardsim
