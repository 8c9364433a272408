// Inside of the DV side. Every member function runs with the board locked and `mutex` held,
// except the plug-in calls of DvSide, which take `mutex` only.
#pragma once

#include <boardsim/devices.h>
#include <boardsim/dvside.h>

#include <dvworld/dvaudio.h>
#include <dvworld/pictures.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace boardsim {

namespace dvside {

using dvworld::Standard;

// Board register addresses the DV side answers to.
inline constexpr uint16_t kRegMode = 0x1000;
inline constexpr uint16_t kRegControl = 0x1004;
inline constexpr uint16_t kRegAudioOut = 0x1008;
inline constexpr uint16_t kRegSerial = 0x100A;
inline constexpr uint16_t kRegConverter = 0x100C;
inline constexpr uint16_t kRegSerialControl = 0x100E;
inline constexpr uint16_t kRegStatus = 0x1010;
inline constexpr uint16_t kRegChannelStatus = 0x1012;
inline constexpr uint16_t kPortDecoderIn = 0x1020;
inline constexpr uint16_t kPortInterfaceOut = 0x1022;
inline constexpr uint16_t kRegDecoderInReset = 0x1024;
inline constexpr uint16_t kRegInterfaceOutReset = 0x1026;
inline constexpr uint16_t kPortEncoderIn = 0x1030;
inline constexpr uint16_t kPortEncoderOut = 0x1032;
inline constexpr uint16_t kRegEncoderInReset = 0x1034;
inline constexpr uint16_t kRegDecoderOutReset = 0x1036;

// Bits of board registers.
inline constexpr uint16_t kStatusBusy = 1u << 1;   // 0x1010: the controller is at its registers
inline constexpr uint16_t kStatusFrame = 1u << 4;  // 0x1010: high in the first field of a frame
inline constexpr uint16_t kFieldSelect = 1u << 14; // 0x1004: the field of the codec's bands
inline constexpr uint16_t kUnmuted = 1u << 13;     // 0x100A

// DV controller addresses.
inline constexpr uint16_t kCtlStandard = 0x240;
inline constexpr uint16_t kCtlFormat = 0x241;
inline constexpr uint16_t kCtlRoute = 0x243;
inline constexpr uint16_t kCtlMix = 0x244;
inline constexpr uint16_t kCtlCommandStrobe = 0x245;
inline constexpr uint16_t kCtlResponse = 0x246;
inline constexpr uint16_t kCtlTrack = 0x248;
inline constexpr uint16_t kCtlTransport = 0x24E;
inline constexpr uint16_t kCtlStatus = 0x25E;
inline constexpr uint16_t kCtlCommandBlock = 0x25E;  // written: the command block, 32 bytes
inline constexpr unsigned kCommandBlockBytes = 32;
inline constexpr uint8_t kCommandStart = 0x73;
inline constexpr uint8_t kRouteReady = 0x08;
// The controller's copy of the stream's packs, at the same offsets in the status mirror.
inline constexpr uint16_t kPacksBytes = 0x150;
inline constexpr uint16_t kPackTimecode = 0x000, kPackRecDate = 0x005, kPackRecTime = 0x00A;
inline constexpr uint16_t kPackVideoSource = 0x055, kPackVideoControl = 0x05A, kPackVideoDate = 0x05F,
                          kPackVideoTime = 0x064;
inline constexpr uint16_t kPackAudioSource = 0x069, kPackAudioControl = 0x06E, kPackAudioDate = 0x073,
                          kPackAudioTime = 0x078;

// Control area words of the RPS area the board side serves.
inline constexpr uint32_t kFramesTaken = 0xC000;
inline constexpr uint32_t kPlaybackMode = 0xC008;
inline constexpr uint32_t kPeakLevels = 0xC014;
inline constexpr uint32_t kSyncRecDelay = 0xC080;
inline constexpr uint32_t kSyncRecStart = 0xC084;
inline constexpr uint32_t kSyncRecLead = 0xC088;
inline constexpr uint32_t kSyncRecPause = 0xC08C;
inline constexpr uint32_t kKeptSerial = 0xC0A4;
inline constexpr uint32_t kMuteDelay = 0xC0B0;
inline constexpr uint32_t kMuteLength = 0xC0B4;
inline constexpr uint32_t kTimecodeRequest = 0xC0D0;
inline constexpr uint32_t kTimecodeAnswer = 0xC0D4;
inline constexpr uint32_t kTimecodeValue = 0xC0D8;
inline constexpr uint32_t kDeckCommand = 0xC0E0;
inline constexpr uint32_t kFramesPlayed = 0xC100;
inline constexpr uint32_t kPlaybackStarting = 0xC104;
inline constexpr uint32_t kThumbnailsMade = 0xC10C;
inline constexpr uint32_t kConverterStream = 0xC260;
inline constexpr unsigned kConverterStreamBytes = 71;
inline constexpr uint32_t kCommandBlock = 0xC320;
inline constexpr uint32_t kMirror = 0xC400;
inline constexpr uint32_t kRing = 0xF000;

// Answer codes of a timecode request (low byte of 0xC0D4); byte 2 names the request.
inline constexpr uint32_t kAnswerNoDevice = 5;
inline constexpr uint32_t kAnswerQuery = uint32_t('Q') << 16;
// Frames a request waits for a device that does not answer.
inline constexpr unsigned kNoAnswerFrames = 3;

inline constexpr unsigned kSequenceData = 11920;  // a sequence without its header block
inline constexpr unsigned kLineBytes = 1440;      // a field line of the codec's bands

}  // namespace dvside

struct DvSide::Impl
{
    explicit Impl(Board& board);

    // ---- plugged in (guarded by mutex)
    std::mutex mutex;
    std::array<std::shared_ptr<dvworld::DvDevice>, kDvConnectors> devices;
    std::shared_ptr<dvworld::AnalogSource> analog;
    std::shared_ptr<dvworld::Monitor> monitor;
    std::function<void()> frameHook;

    // ---- the board's memory, as the kernel side sees it
    uint8_t* common = nullptr;
    size_t commonSize = 0;
    uint32_t commonPhysical = 0;
    uint32_t Word(uint32_t offset) const;
    uint32_t ChipRegister(uint32_t offset) const;
    void SetWord(uint32_t offset, uint32_t value);
    uint8_t* Physical(uint32_t address, size_t length) const;

    dvworld::Standard standard = dvworld::Standard::Ntsc;
    uint8_t* window = nullptr;  // the chip's register window, read only
    uint64_t frames = 0;  // frames of the clock since the side was attached
    std::string mismatchNoted;  // the last mismatch of standards the monitor's log was told of
    void NoteMismatch(std::string_view board);
    bool firstField = true;
    uint64_t rpsInterrupts = 0;
    dvworld::DvDevice* Selected() const;
    unsigned Connector() const { return (reg[(dvside::kRegSerial - 0x1000) / 2] >> 2) & 3; }
    uint16_t Reg(uint16_t address) const { return reg[(address - 0x1000) / 2]; }
    VideoPath Path() const;

    // ---- field starts (dvside.cpp)
    void FieldStarted(const FieldStart& field, ChipAccess& chip);
    void FrameStarted(ChipAccess& chip, uint64_t interrupts);
    void Reset();

    // ---- the DV controller (controller.cpp)
    std::array<uint8_t, 0x400> written{};
    std::array<uint8_t, dvside::kCommandBlockBytes> commandBlock{};
    std::array<uint8_t, dvside::kPacksBytes> packs{};
    uint8_t routeClass = 0;
    bool ready = true;
    bool busy = false;
    int handshake = 0;  // fields into the settling of a route byte written
    dvworld::DeviceStatus deviceStatus;
    bool streamPresent = false;  // the DV input sends frames
    dvworld::DvFormat streamFormat = dvworld::DvFormat::Sp;
    std::optional<dvworld::AudioFormat> streamAudio;
    uint8_t lastResponse = 0;
    uint64_t commands = 0;
    bool ControllerWrite(const DebiCycles& cycles, std::span<const uint8_t> data);
    bool ControllerRead(const DebiCycles& cycles, std::span<uint8_t> data);
    uint8_t ControllerByte(uint16_t address) const;
    void ControllerByteWritten(uint16_t address, uint8_t value);
    void AdvanceHandshake();
    void SendCommandBlock();
    void TakePacks(const uint8_t* frame);
    void RefreshStatus();
    dvworld::AudioFormat CaptureFormat() const;

    // ---- the board registers and the DV interface (interface.cpp)
    std::array<uint16_t, 32> reg{};
    std::vector<uint8_t> input;     // the frame the DV interface gives at 0x1022
    bool inputReady = false;
    bool inputFromEncoder = false;
    size_t inputPos = 0;
    std::vector<uint8_t> control;   // the selected DV input's frame of this period, packs only
    bool controlValid = false;
    std::vector<uint8_t> played;    // the frame being written at 0x1020
    size_t playedPos = 0;
    std::vector<uint8_t> lastPlayed;
    bool lastPlayedValid = false;
    std::vector<uint8_t> scratch;
    dvworld::Yuy2Picture picture;
    int64_t analogSamples = 0;      // samples of analog audio packed so far at the capture rate
    int64_t analogFrames = 0;
    dvworld::AudioFormat analogFormat;
    uint64_t framesDelivered = 0, framesPlayed = 0, thumbnails = 0;
    std::array<std::vector<uint8_t>, 2> blank;  // a DV frame without a signal, per standard
    void RegisterWritten(uint16_t address, uint16_t value);
    std::optional<uint16_t> RegisterRead(uint16_t address);
    void PortWrite(uint16_t port, std::span<const uint8_t> data);
    void PortRead(uint16_t port, std::span<uint8_t> data);
    void PrepareInput();
    void DeliverInput(std::span<uint8_t> data);
    void TakePlayed(std::span<const uint8_t> data);
    void FrameOut(const uint8_t* frame);
    void WriteThumbnail(const uint8_t* frame);
    const std::vector<uint8_t>& Blank();
    void RestoreHeaders(uint8_t* frame) const;

    // ---- the picture in the display overlay's surface (overlay.cpp)
    std::shared_ptr<uint8_t> overlaySection;  // the machine's surface section, mapped on first need
    dvworld::Yuy2Picture overlayPicture;
    uint64_t overlayPictures = 0;
    uint8_t* SurfaceAt(uint32_t address, size_t length);
    void WriteOverlay(const uint8_t* frame);
    void ServeOverlay();

    // ---- the codec block (codec.cpp)
    dvworld::Yuy2Picture encoding;
    // Per field, 0: picture rows 0, 2, 4, ...; 1: rows 1, 3, 5, ...
    std::array<size_t, 2> encodePos{};
    std::array<std::vector<uint8_t>, 2> encodeLine;
    std::array<bool, 2> fieldsIn{};
    dvworld::Yuy2Picture decoded;
    bool decodedValid = false;
    int decodeField = 0;
    size_t decodePos = 0;
    bool decodeStale = true;  // the field's bands are to be made from the decoded picture
    std::vector<uint8_t> decodeBands;
    uint64_t framesEncoded = 0, framesDecoded = 0;
    void EncoderIn(std::span<const uint8_t> data);
    void Encoded(int field);
    void DecoderOut(std::span<uint8_t> data);
    void Decode(const uint8_t* frame);

    // ---- the audio path (audio.cpp)
    bool timedMute = false;
    uint16_t converterLines = 0x4;  // the last value written to 0x100C: data, clock, latch
    uint32_t converterBits = 0;
    unsigned converterCount = 0;
    std::deque<uint16_t> converterCommands;
    unsigned channelStatusAt = 0;   // the next byte of the channel status samples
    uint16_t peakLeft = 0, peakRight = 0;
    bool Muted() const;
    void ConverterWritten(uint16_t value);
    uint8_t ChannelStatusByte();
    void CountMute(ChipAccess& chip, uint64_t interrupts);
    void SetUnmuted(ChipAccess& chip, bool unmuted);
    void MeasureLevels();
    void PackAnalogAudio(uint8_t* frame, int input);
    dvworld::AudioInput AnalogAudioInput() const;

    // ---- services of the control area (services.cpp)
    bool requestOpen = false;
    uint64_t requestAnswerAt = 0;
    uint64_t timecodeRequests = 0;
    void ServeTimecodeRequest();
    void ServeDeckCommand(ChipAccess& chip);
    void ServePlayback(ChipAccess& chip);
    void KeepMirror();

    // ---- synchronised recording (syncrec.cpp)
    struct SyncRecording
    {
        uint32_t delay = 0, start = 0, lead = 0, pause = 0;  // the words as armed
        uint64_t frame = 0;          // frames of the clock since the arming was seen
        std::shared_ptr<dvworld::DvDevice> deck;  // null: the recording cannot happen
        bool released = false;       // the output's pause was let go
        bool ended = false;          // cut short: the deck was stopped, the words still to see
    };
    std::optional<SyncRecording> syncRec;
    std::array<uint32_t, 4> syncRecSeen{};  // the words of the last frame, while none is served
    void ServeSyncRec(ChipAccess& chip);
    void CutSyncRecShortOnAbort();
    bool SyncRecDeckCommand(uint8_t opcode, uint8_t operand);
};

}  // namespace boardsim
