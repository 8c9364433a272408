// The devices on the board's DV connectors: a deck with (or without) a tape, or a camera. The
// board's DV controller sends them AV/C commands, asks for their transport state, tape position
// and timecode, takes the frames they send and hands them the board's DV output.
#pragma once

#include <dvworld/tape.h>
#include <dvworld/timecode.h>
#include <dvworld/transport.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace dvworld {

// Response codes of AV/C commands and status inquiries.
enum class AvcResponse : uint8_t {
    NotImplemented = 0x8,
    Accepted = 0x9,
    Rejected = 0xA,
    InTransition = 0xB,
    Stable = 0xC,
    Changed = 0xD,
    Interim = 0xF,
};

// Recording formats, as the top two bits of the controller's format byte.
enum class DvFormat : uint8_t { Dvcam = 0x00, Dvcpro = 0x40, Lp = 0x80, Sp = 0xC0 };

// Absolute track numbers per frame of a format, as a fraction.
struct TrackUnits
{
    int numerator, denominator;
};
TrackUnits TrackUnitsOf(DvFormat format, Standard standard);
// The absolute track number of the frame's first track (none: 0x7FFFFF).
uint32_t TrackOfFrame(int64_t frame, DvFormat format, Standard standard);

// Writes the absolute track numbers into the ID bytes of the subcode sync blocks, as recorded
// tape carries them: the track number shifted left by one with the blank flag set, eight bits
// in each of the first three sync blocks of a subcode block (the low nibble of the first ID byte
// and the high nibble of the second), the frame's tracks numbered on from `firstTrack`.
void WriteTrackNumbers(uint8_t* frame, Standard standard, uint32_t firstTrack);
// The absolute track number of the frame's first track as the ID bytes carry it.
uint32_t ReadTrackNumber(const uint8_t* frame);

struct DeviceStatus
{
    Transport transport = Transport::Unknown;
    bool valid = false;             // the device reports a transport state
    std::optional<uint32_t> track;  // absolute track number of the tape position
    DvFormat format = DvFormat::Sp;
};

class DvDevice
{
public:
    virtual ~DvDevice() = default;
    virtual std::string Describe() const = 0;
    virtual Standard standard() const = 0;

    // A frame period of the board's clock begins.
    virtual void Tick() = 0;
    // The frame the device sends in this period, whole or (withPicture false) with only its
    // packs and audio right; false when it sends none.
    virtual bool SentFrame(uint8_t* frame, bool withPicture) = 0;
    virtual DeviceStatus Status() = 0;
    virtual std::optional<Timecode> CurrentTimecode() = 0;
    // An AV/C command frame: command type, subunit address, opcode, operands.
    virtual AvcResponse Command(std::span<const uint8_t> frame) = 0;
    // A frame of the board's DV output reaching the device in this period.
    virtual void Receive(const uint8_t* frame) = 0;
};

struct DeckSettings
{
    Transport transport = Transport::Stop;  // where it stands when plugged in
    DvFormat format = DvFormat::Sp;
    int windSpeed = 25;                     // times play speed in fast forward and rewind
    int searchSpeed = 10;                   // times play speed of cue and review
    double threadSeconds = 0.5;             // from a stopped tape to a moving picture
    double prerollSeconds = 3.0;            // a search ends this long in play before its target
    int stepFrames = 1;                     // frames one frame-step command moves (0, 1 or 2)
    bool operator==(const DeckSettings&) const = default;
};

// The mechanics of a tape transport: where the tape stands and how it moves in each state.
// Threading the tape from a stopped or winding state takes a while before it moves; the ends of
// the tape stop it.
class TapeMotion
{
public:
    TapeMotion(int64_t frames, Standard standard, const DeckSettings& settings);

    Transport transport() const { return transport_; }
    int64_t Frame() const;
    void SetFrame(int64_t frame);
    bool Threading() const { return threading_ > 0; }
    // The state a command asks for; Frame and ReverseFrame also step one frame.
    void Go(Transport t);
    // A frame of the clock passes.
    void Tick();
    double Speed() const;
    int windSpeed() const { return settings_.windSpeed; }

private:
    int64_t frames_;
    DeckSettings settings_;
    int threadFrames_;
    Transport transport_ = Transport::Stop;
    double position_ = 0;
    int step_ = 0;
    int threading_ = 0;
};

// The tape is wrapped round the head drum in these states: not in stop, eject and winding.
bool Threaded(Transport t);

// Frames a deck takes to engage record from record-pause, or record-pause from record: the
// frame of its input in the period this many frames after the command's is the first that the
// change applies to.
inline constexpr int kRecordEngageFrames = 7;

// A deck; without a tape it stands in EJECT and refuses what needs one. Between record-pause and
// record it reports the state it leaves until the change engages; any other command drops a
// change still to engage.
std::unique_ptr<DvDevice> MakeDeck(std::unique_ptr<Tape> tape, const DeckSettings& settings);

// A camera in camera mode: it sends its picture (the generated programme, with the record-run
// timecode counting from the scene's start) and refuses transport commands.
std::unique_ptr<DvDevice> MakeCamera(const GeneratedTapeSettings& scene);

}  // namespace dvworld
