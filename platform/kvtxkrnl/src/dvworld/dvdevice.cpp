/*
 * Models the devices on the DV connectors: a deck that moves over a tape in answer to AV/C
 * commands, and a camera that sends a generated scene. Tick advances a device by one frame;
 * SentFrame, Status and CurrentTimecode then work from the position reached. In the deck, Command
 * sets the transport in TapeMotion, which turns it into movement on later ticks, while a timecode
 * search or a delayed record switch makes further transport changes from Tick. Apart from two
 * atomics, the members have no locking of their own, so callers must serialise the calls.
 */
#include <dvworld/dvdevice.h>

#include <softcodec/dvframe.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace dvworld {

// Tracks per frame, kept as a fraction because some formats have no whole number: PAL DVCPRO
// counts 21.6 (108/5) and NTSC LP six and two thirds (20/3).
TrackUnits TrackUnitsOf(DvFormat format, Standard standard)
{
    const bool pal = standard == Standard::Pal;
    switch (format) {
    case DvFormat::Dvcam:
        return pal ? TrackUnits{18, 1} : TrackUnits{15, 1};
    case DvFormat::Dvcpro:
        return pal ? TrackUnits{108, 5} : TrackUnits{18, 1};
    case DvFormat::Lp:
        return pal ? TrackUnits{8, 1} : TrackUnits{20, 3};
    case DvFormat::Sp:
        break;
    }
    return pal ? TrackUnits{12, 1} : TrackUnits{10, 1};
}

uint32_t TrackOfFrame(int64_t frame, DvFormat format, Standard standard)
{
    const TrackUnits units = TrackUnitsOf(format, standard);
    // Multiplying before dividing loses only the final fraction: NTSC LP frame 2 gives 40 / 3 = 13
    // and frame 3 gives 20. The mask keeps the 23 bits that WriteTrackNumbers can store.
    return uint32_t(frame * units.numerator / units.denominator) & 0x7FFFFF;
}

void WriteTrackNumbers(uint8_t* frame, Standard standard, uint32_t firstTrack)
{
    namespace dv = softcodec::dv;
    for (int s = 0; s < dv::SequenceCount(standard); ++s) {
        // Each sequence gets the next track number, wrapped to 23 bits and moved up one place; the
        // lowest bit of the word is set.
        const uint32_t word = ((firstTrack + uint32_t(s)) & 0x7FFFFF) << 1 | 1;
        for (int b = 0; b < 2; ++b) {
            uint8_t* block = frame + dv::BlockOffset(s, dv::Section::Subcode, b);
            for (int k = 0; k < 3; ++k) {
                uint8_t* id = block + 3 + 8 * k;
                const uint8_t part = uint8_t(word >> (8 * k));
                // Each ID takes eight bits of the word, split over two inner nibbles; the outer
                // nibbles keep what the frame had. Track 0x1234 makes the word 0x2469, so the
                // first ID receives 6 and 9, the second 2 and 4, the third zeros.
                id[0] = uint8_t((id[0] & 0xF0) | part >> 4);
                id[1] = uint8_t((id[1] & 0x0F) | (part & 0x0F) << 4);
            }
        }
    }
}

uint32_t ReadTrackNumber(const uint8_t* frame)
{
    namespace dv = softcodec::dv;
    // Sequence 0 holds the first track itself, so this one block gives back the number passed to
    // WriteTrackNumbers.
    const uint8_t* block = frame + dv::BlockOffset(0, dv::Section::Subcode, 0);
    uint32_t word = 0;
    for (int k = 0; k < 3; ++k) {
        const uint8_t* id = block + 3 + 8 * k;
        word |= uint32_t((id[0] & 0x0F) << 4 | id[1] >> 4) << (8 * k);
    }
    return word >> 1;
}

// Lists the transports without a threaded tape. A transport added to the enum counts as threaded
// unless it is named here, and then brings the delay in Go with it and lets the deck send frames.
bool Threaded(Transport t)
{
    switch (t) {
    case Transport::Unknown:
    case Transport::Eject:
    case Transport::Stop:
    case Transport::FastForward:
    case Transport::Rewind:
        return false;
    default:
        return true;
    }
}

TapeMotion::TapeMotion(int64_t frames, Standard standard, const DeckSettings& settings)
    : frames_(frames),
      settings_(settings),
      threadFrames_(int(settings.threadSeconds * FramesPerSecond(standard))),
      transport_(settings.transport)
{
}

// position_ has a fraction so that slow speeds can move by less than a frame; rounding down
// repeats the same frame over several ticks.
int64_t TapeMotion::Frame() const { return int64_t(std::floor(position_)); }

// The inner max gives an empty tape the range 0 to 0, since std::clamp requires an upper bound
// that is not below the lower one.
void TapeMotion::SetFrame(int64_t frame) { position_ = double(std::clamp<int64_t>(frame, 0, std::max<int64_t>(0, frames_ - 1))); }

// Frames moved per tick, negative when running backwards. Pause and the single-step transports
// have speed 0; steps move the tape through step_.
double TapeMotion::Speed() const
{
    switch (transport_) {
    case Transport::Play:
    case Transport::X1:
    case Transport::Record: return 1;
    case Transport::X2: return 2;
    case Transport::X20: return 20;
    case Transport::Slow5: return 0.2;
    case Transport::Slow10: return 0.1;
    case Transport::ReverseX1: return -1;
    case Transport::ReverseX2: return -2;
    case Transport::ReverseX20: return -20;
    case Transport::ReverseSlow5: return -0.2;
    case Transport::ReverseSlow10: return -0.1;
    case Transport::Cue: return settings_.searchSpeed;
    case Transport::Review: return -settings_.searchSpeed;
    case Transport::FastForward: return settings_.windSpeed;
    case Transport::Rewind: return -settings_.windSpeed;
    default: return 0;
    }
}

void TapeMotion::Go(Transport t)
{
    // The delay starts only on a change from unthreaded to threaded: Stop to Play waits, Play to
    // Pause does not. transport_ must still hold the old value here, so it is assigned last.
    if (!Threaded(transport_) && Threaded(t))
        threading_ = threadFrames_;
    if (!Threaded(t))
        threading_ = 0;
    // Steps add up, so two step commands between ticks move the tape by twice stepFrames.
    if (t == Transport::Frame)
        step_ += settings_.stepFrames;
    else if (t == Transport::ReverseFrame)
        step_ -= settings_.stepFrames;
    transport_ = t;
}

void TapeMotion::Tick()
{
    // During threading the position stands still, and a step already commanded stays in step_
    // until the delay has run out.
    if (threading_ > 0) {
        --threading_;
        return;
    }
    const double last = double(std::max<int64_t>(0, frames_ - 1)), speed = Speed();
    position_ = std::clamp(position_ + step_ + speed, 0.0, last);
    step_ = 0;
    // Only a speed towards the edge stops the tape; a single step onto the last frame has speed 0
    // and keeps its transport. On an empty tape both edges are 0, so a nonzero speed ends in Stop
    // at once.
    if ((position_ >= last && speed > 0) || (position_ <= 0 && speed < 0))
        Go(Transport::Stop);  // the end of the tape
}

namespace {

// AV/C frame bytes of the tape recorder subunit.
constexpr uint8_t kControl = 0x00;
constexpr uint8_t kTapeRecorder = 0x20;
constexpr uint8_t kLoadMedium = 0xC1, kRecord = 0xC2, kPlay = 0xC3, kWind = 0xC4, kTimeCode = 0x51;

// Exact operands are matched first, and the ranges below cover the graded steps between them. An
// operand in neither group gives no value, which Command answers with NotImplemented.
std::optional<Transport> PlayMode(uint8_t operand)
{
    switch (operand) {
    case 0x75: return Transport::Play;
    case 0x7D: return Transport::Pause;
    case 0x6D: return Transport::ReversePause;
    case 0x65: return Transport::ReverseX1;
    case 0x3F: return Transport::Cue;
    case 0x4F: return Transport::Review;
    case 0x30: return Transport::Frame;
    case 0x40: return Transport::ReverseFrame;
    case 0x38: return Transport::X1;
    case 0x48: return Transport::ReverseX1;
    default: break;
    }
    // The graded speeds: the slowest half of the slow steps is 1/10, the rest 1/5; the first
    // three fast steps are x2, the rest x20.
    if (operand >= 0x31 && operand <= 0x37)
        return operand <= 0x34 ? Transport::Slow10 : Transport::Slow5;
    if (operand >= 0x39 && operand <= 0x3E)
        return operand <= 0x3B ? Transport::X2 : Transport::X20;
    if (operand >= 0x41 && operand <= 0x47)
        return operand <= 0x44 ? Transport::ReverseSlow10 : Transport::ReverseSlow5;
    if (operand >= 0x49 && operand <= 0x4E)
        return operand <= 0x4B ? Transport::ReverseX2 : Transport::ReverseX20;
    return std::nullopt;
}

class Deck final : public DvDevice
{
public:
    // The initialisers depend on the declaration order of the members: tape_ comes before
    // standard_, and the motion, the pre-roll length and the receive buffer are derived from both
    // or from the standard. A deck built without a tape counts as PAL with zero frames.
    Deck(std::unique_ptr<Tape> tape, const DeckSettings& settings)
        : tape_(std::move(tape)),
          settings_(settings),
          standard_(tape_ ? tape_->standard() : Standard::Pal),
          motion_(tape_ ? tape_->Frames() : 0, standard_, settings),
          prerollFrames_(int64_t(std::lround(settings.prerollSeconds * FramesPerSecond(standard_)))),
          received_(FrameBytes(standard_))
    {
        ejected_ = !tape_ || settings.transport == Transport::Eject;
    }

    std::string Describe() const override
    {
        if (!HasTape())
            return "deck without a tape";
        return "deck with " + tape_->Describe() + ", at frame " + std::to_string(at_.load());
    }
    Standard standard() const override { return standard_; }

    void Tick() override
    {
        // Recording comes before motion_.Tick(), so the frame goes to the position reached so far;
        // after the move it would land one frame late.
        if (haveReceived_ && motion_.transport() == Transport::Record && !motion_.Threading() && HasTape())
            tape_->Record(motion_.Frame(), received_.data());
        // Cleared even if nothing was recorded, so that a frame received while the deck was not
        // recording cannot reach the tape on a later tick.
        haveReceived_ = false;
        if (!HasTape())
            return;
        motion_.Tick();
        // Runs after the move and before at_ is stored, so a jump made by the search already shows
        // in the status text.
        if (search_)
            Search();
        at_.store(motion_.Frame());
        if (engaging_ && motion_.transport() != engagingFrom_)
            engaging_.reset();  // the end of the tape stopped it
        // Counts down between accepting a change from record to record-pause, or back, and
        // carrying it out. Until it ends, Status reports the old transport and recording goes on
        // or stays paused accordingly.
        if (engaging_ && --engageIn_ <= 0) {
            motion_.Go(*engaging_);
            engaging_.reset();
        }
    }

    bool SentFrame(uint8_t* frame, bool withPicture) override
    {
        const Transport t = motion_.transport();
        // Nothing is sent while the tape is stopped, winding, threading or recording. Pause, cue
        // and review count as threaded and do send.
        if (!HasTape() || !Threaded(t) || motion_.Threading() || t == Transport::Record || t == Transport::RecordPause)
            return false;
        const bool read = withPicture ? tape_->ReadFrame(motion_.Frame(), frame) : tape_->ReadControl(motion_.Frame(), frame);
        // WriteTrackNumbers visits as many sequences as standard_ has, so a frame of another
        // standard is left unchanged.
        if (read && softcodec::dv::FrameStandard(frame) == standard_)
            WriteTrackNumbers(frame, standard_, TrackOfFrame(motion_.Frame(), settings_.format, standard_));
        return read;
    }

    DeviceStatus Status() override
    {
        DeviceStatus s;
        s.transport = HasTape() ? motion_.transport() : Transport::Eject;
        s.valid = true;
        s.format = settings_.format;
        if (HasTape() && !tape_->Blank(motion_.Frame()))
            s.track = TrackOfFrame(motion_.Frame(), settings_.format, standard_);
        return s;
    }

    std::optional<Timecode> CurrentTimecode() override
    {
        return HasTape() ? tape_->TimecodeAt(motion_.Frame()) : std::nullopt;
    }

    AvcResponse Command(std::span<const uint8_t> f) override
    {
        // The bytes are command type, subunit, opcode and first operand. Commands the deck doesn't
        // know are answered NotImplemented before the tape is looked at; Rejected is for known
        // commands that cannot be carried out now.
        if (f.size() < 4 || f[0] != kControl || f[1] != kTapeRecorder)
            return AvcResponse::NotImplemented;
        const uint8_t opcode = f[2], operand = f[3];
        std::optional<Transport> next;
        switch (opcode) {
        case kLoadMedium:
            if (operand != 0x60)
                return AvcResponse::NotImplemented;
            next = Transport::Eject;
            break;
        case kRecord:
            next = operand == 0x75 ? Transport::Record : operand == 0x7D ? std::optional(Transport::RecordPause) : std::nullopt;
            break;
        case kPlay:
            next = PlayMode(operand);
            break;
        case kWind:
            next = operand == 0x60   ? Transport::Stop
                   : operand == 0x75 ? Transport::FastForward
                   : (operand == 0x65 || operand == 0x45) ? std::optional(Transport::Rewind)
                                                          : std::nullopt;
            break;
        case kTimeCode:
            return operand == 0x20 && f.size() >= 8 ? StartSearch(f.subspan(4, 4)) : AvcResponse::NotImplemented;
        default:
            return AvcResponse::NotImplemented;
        }
        if (!next)
            return AvcResponse::NotImplemented;
        if (!HasTape())
            return AvcResponse::Rejected;
        // A running search would override the new transport on the next tick, so it ends here.
        search_.reset();
        const Transport now = motion_.transport();
        if ((now == Transport::RecordPause && *next == Transport::Record) ||
            (now == Transport::Record && *next == Transport::RecordPause)) {
            // Repeating the pending command doesn't restart the countdown. A command for the state
            // the deck is still in falls through to the code below and cancels the pending change.
            if (engaging_ != next) {
                engaging_ = next;
                engagingFrom_ = now;
                engageIn_ = kRecordEngageFrames;
            }
            return AvcResponse::Accepted;
        }
        engaging_.reset();
        // Nothing in this class clears ejected_ again, so from here on the deck reports Eject and
        // rejects transport commands.
        if (*next == Transport::Eject)
            ejected_ = true;
        motion_.Go(*next);
        return AvcResponse::Accepted;
    }

    void Receive(const uint8_t* frame) override
    {
        // This test also protects the copy: received_ has the frame size of the deck's standard,
        // and that many bytes are read. A second frame before the next tick replaces the first.
        if (softcodec::dv::FrameStandard(frame) != standard_)
            return;
        std::copy(frame, frame + received_.size(), received_.begin());
        haveReceived_ = true;
    }

private:
    bool HasTape() const { return tape_ && !ejected_; }

    // A search winds to the pre-roll point, plays up to the target and pauses there.
    AvcResponse StartSearch(std::span<const uint8_t> bcd)
    {
        if (!HasTape())
            return AvcResponse::Rejected;
        using softcodec::dv::FromBcd;
        const std::optional<Timecode> origin = tape_->TimecodeAt(0);
        if (!origin)
            return AvcResponse::Rejected;
        // The bytes arrive smallest unit first, from frames to hours, and the masks strip flag
        // bits above the BCD digits. Drop-frame counting is taken from the tape, not from the
        // command.
        const Timecode wanted{FromBcd(bcd[3] & 0x3F), FromBcd(bcd[2] & 0x7F), FromBcd(bcd[1] & 0x7F),
                              FromBcd(bcd[0] & 0x3F), origin->dropFrame};
        const int64_t day = FramesPerDay(standard_, origin->dropFrame);
        // The target is a distance from the timecode of frame 0, wrapped at midnight. On a PAL
        // tape starting at 23:59:50:00, a search for 00:00:10:00 gives 250 - 2159750 = -2159500,
        // and adding the day of 2160000 frames makes it frame 500. This presumes timecode that
        // runs on without breaks.
        int64_t target = (FrameOfTimecode(wanted, standard_) - FrameOfTimecode(*origin, standard_)) % day;
        if (target < 0)
            target += day;
        if (target >= tape_->Frames())
            return AvcResponse::Rejected;
        search_ = target;
        prerolling_ = false;
        // Called at once so that the winding transport is already set when the command is
        // answered.
        Search();
        return AvcResponse::Accepted;
    }

    void Search()
    {
        const int64_t target = *search_;
        const int64_t from = std::max<int64_t>(0, target - prerollFrames_);
        const int64_t at = motion_.Frame();
        if (!prerolling_) {
            // One tick of winding covers windSpeed frames and could jump back and forth across the
            // pre-roll point, so within that distance the position is set directly. With a target
            // of 1000 and a pre-roll of 125 frames, the tape winds to 875 and plays from there.
            if (std::abs(from - at) <= motion_.windSpeed()) {
                motion_.SetFrame(from);
                prerolling_ = true;
                motion_.Go(Transport::Play);
            } else {
                motion_.Go(from > at ? Transport::FastForward : Transport::Rewind);
            }
        } else if (at >= target) {
            // Set exactly, in case playback has passed the target. If the target is the last
            // frame, TapeMotion has just stopped there, and this turns the stop into a pause.
            motion_.SetFrame(target);
            search_.reset();
            motion_.Go(Transport::Pause);
        }
    }

    std::unique_ptr<Tape> tape_;
    DeckSettings settings_;
    Standard standard_;
    TapeMotion motion_;
    int64_t prerollFrames_;
    bool ejected_ = false;
    std::optional<int64_t> search_;
    bool prerolling_ = false;
    std::optional<Transport> engaging_;  // record or record-pause, commanded from the other
    Transport engagingFrom_ = Transport::Stop;
    int engageIn_ = 0;
    std::vector<uint8_t> received_;
    bool haveReceived_ = false;
    std::atomic<int64_t> at_{0};  // the tape position, for the status text of another thread
};

class Camera final : public DvDevice
{
public:
    Camera(const GeneratedTapeSettings& scene, Transport state) : standard_(scene.standard)
    {
        SetState(state);
        GeneratedTapeSettings s = scene;
        // The scene lasts one day, the period after which timecode repeats, and Tick wraps at that
        // length.
        s.frames = FramesPerDay(scene.standard, scene.dropFrame);
        scene_ = MakeGeneratedTape(s);
    }
    std::string Describe() const override { return "camera: " + scene_->Describe(); }
    Standard standard() const override { return standard_; }
    void Tick() override { frame_ = (frame_ + 1) % scene_->Frames(); }
    bool SentFrame(uint8_t* frame, bool withPicture) override
    {
        return withPicture ? scene_->ReadFrame(frame_, frame) : scene_->ReadControl(frame_, frame);
    }
    DeviceStatus Status() override
    {
        DeviceStatus s;
        s.transport = state_.load(std::memory_order_relaxed);
        s.valid = true;
        return s;
    }
    void SetState(Transport state)
    {
        // A camera knows only the two record states; any other value is stored as Stop. Relaxed
        // order is enough because no other data is published along with the state.
        state_.store(state == Transport::Record || state == Transport::RecordPause ? state : Transport::Stop,
                     std::memory_order_relaxed);
    }
    std::optional<Timecode> CurrentTimecode() override { return scene_->TimecodeAt(frame_); }
    AvcResponse Command(std::span<const uint8_t> f) override
    {
        // In camera mode the tape recorder takes no transport commands.
        return f.size() >= 2 && f[1] == kTapeRecorder ? AvcResponse::Rejected : AvcResponse::NotImplemented;
    }
    void Receive(const uint8_t*) override {}

private:
    Standard standard_;
    std::unique_ptr<TapeSource> scene_;
    int64_t frame_ = 0;
    std::atomic<Transport> state_{Transport::Stop};  // set from the world while the board runs
};

}  // namespace

// A null tape is allowed and gives a deck that reports Eject and sends no frames.
std::unique_ptr<DvDevice> MakeDeck(std::unique_ptr<Tape> tape, const DeckSettings& settings)
{
    return std::make_unique<Deck>(std::move(tape), settings);
}

std::unique_ptr<DvDevice> MakeCamera(const GeneratedTapeSettings& scene, Transport state)
{
    return std::make_unique<Camera>(scene, state);
}

bool SetCameraState(DvDevice& device, Transport state)
{
    // Camera is local to this file, so callers reach its state through the base class; a deck is
    // left untouched and yields false.
    auto* camera = dynamic_cast<Camera*>(&device);
    if (!camera)
        return false;
    camera->SetState(state);
    return true;
}

}  // namespace dvworld
