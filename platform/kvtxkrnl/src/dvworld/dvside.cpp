// The DV side's attachment to the board, its field starts and its state.
#include "dvside_impl.h"

#include <boardsim/saa7146.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace boardsim {

using namespace dvside;

namespace {

// The board calls these with its lock held; each takes the DV side's lock in turn.
class Controller final : public DebiDevice
{
public:
    // The adapter shares ownership, so the state stays alive for as long as the board holds the
    // adapter, even if the DvSide object is already gone.
    explicit Controller(std::shared_ptr<DvSide::Impl> impl) : impl_(std::move(impl)) {}
    void Reset() override
    {
        // With the board's lock already held, the order is board first, DV side second. Code that
        // holds this mutex must therefore not wait for the board's lock.
        std::lock_guard lock(impl_->mutex);
        impl_->Reset();
    }
    bool Write(const DebiCycles& cycles, std::span<const uint8_t> data) override
    {
        std::lock_guard lock(impl_->mutex);
        return impl_->ControllerWrite(cycles, data);
    }
    bool Read(const DebiCycles& cycles, std::span<uint8_t> data) override
    {
        std::lock_guard lock(impl_->mutex);
        return impl_->ControllerRead(cycles, data);
    }

private:
    std::shared_ptr<DvSide::Impl> impl_;
};

// Works on the same state as Controller, so register, port and field calls are serialised with
// controller traffic, and a reset through either adapter clears the whole DV side.
class Logic final : public BoardLogic
{
public:
    explicit Logic(std::shared_ptr<DvSide::Impl> impl) : impl_(std::move(impl)) {}
    void Reset() override
    {
        std::lock_guard lock(impl_->mutex);
        impl_->Reset();
    }
    void RegisterWritten(uint16_t address, uint16_t value) override
    {
        std::lock_guard lock(impl_->mutex);
        impl_->RegisterWritten(address, value);
    }
    std::optional<uint16_t> RegisterRead(uint16_t address) override
    {
        std::lock_guard lock(impl_->mutex);
        return impl_->RegisterRead(address);
    }
    void PortWrite(uint16_t port, std::span<const uint8_t> data) override
    {
        std::lock_guard lock(impl_->mutex);
        impl_->PortWrite(port, data);
    }
    void PortRead(uint16_t port, std::span<uint8_t> data) override
    {
        std::lock_guard lock(impl_->mutex);
        impl_->PortRead(port, data);
    }
    void FieldStarted(const FieldStart& field, ChipAccess& chip) override
    {
        // Held for all the work of a new frame, including the devices' Tick calls and the frame
        // hook, so a slow hook delays every other user of the DV side.
        std::lock_guard lock(impl_->mutex);
        impl_->FieldStarted(field, chip);
    }

private:
    std::shared_ptr<DvSide::Impl> impl_;
};

const char* PathName(VideoPath path)
{
    switch (path) {
    case VideoPath::Analog: return "analog input";
    case VideoPath::DvInput: return "DV input";
    case VideoPath::Playback: return "playback";
    case VideoPath::Encoder: return "encoder";
    case VideoPath::Decoder: return "decoder";
    }
    // Reached only by a value outside the enum. The switch has no default, which lets a compiler
    // warn when a new path lacks a name.
    return "?";
}

}  // namespace

// The buffer and the register window are kept as plain addresses into the board's memory, so the
// board has to outlive any use of this state.
DvSide::Impl::Impl(Board& board)
    : common(board.CommonBuffer()),
      commonSize(board.CommonBufferSize()),
      commonPhysical(board.CommonBufferPhysical()),
      standard(board.State().standard == VideoStandard::Pal ? Standard::Pal : Standard::Ntsc),
      window(board.RegisterWindow())
{
    Reset();
    // What the RPS programs send the sample-rate converter every frame: lines idle, latch high.
    if (commonSize >= kConverterStream + kConverterStreamBytes)
        std::memset(common + kConverterStream, 0x04, kConverterStreamBytes);
}

// Returns the emulated hardware to its power-up state. Attached devices, the monitor, the hook,
// the frame counters and the last noted mismatch are kept, as they belong to the surroundings and
// not to the hardware.
void DvSide::Impl::Reset()
{
    written.fill(0);
    commandBlock.fill(0);
    // Bytes of 0xFF are the DV form of a pack without information, whereas zeros would read as a
    // real pack.
    packs.fill(0xFF);
    routeClass = 0;
    ready = true;
    busy = false;
    handshake = 0;
    reg.fill(0);
    inputReady = inputFromEncoder = false;
    inputPos = playedPos = 0;
    encodePos = {0, 0};
    decodePos = 0;
    fieldsIn = {false, false};
    // There is no decoded picture yet, and the stale mark asks for a new decode.
    decodedValid = false;
    decodeStale = true;
    converterLines = 0x4;
    converterCount = 0;
    channelStatusAt = 0;
    requestOpen = false;
}

// Reads a word of the buffer shared with other threads. The atomic access prevents torn values but
// orders nothing else, and the offset must be a multiple of four, as atomic_ref requires
// alignment. An offset beyond the buffer reads as 0.
uint32_t DvSide::Impl::Word(uint32_t offset) const
{
    if (offset + 4 > commonSize)
        return 0;
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(common + offset)).load(std::memory_order_relaxed);
}

// The counterpart of Word, with the same alignment rule; a write beyond the end of the buffer is
// dropped without notice.
void DvSide::Impl::SetWord(uint32_t offset, uint32_t value)
{
    if (offset + 4 <= commonSize)
        std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(common + offset)).store(value, std::memory_order_relaxed);
}

// Unlike Word, this makes no range check, so the caller must pass an aligned offset inside the
// register window.
uint32_t DvSide::Impl::ChipRegister(uint32_t offset) const
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(window + offset)).load(std::memory_order_relaxed);
}

uint8_t* DvSide::Impl::Physical(uint32_t address, size_t length) const
{
    if (address < commonPhysical)
        return nullptr;
    const size_t offset = address - commonPhysical;
    // Comparing the length with the space that remains avoids a sum that could wrap. In a buffer
    // of 0x1000 bytes, offset 0xF00 leaves 0x100, so a length of 0x100 is accepted and 0x200 gives
    // null.
    if (offset > commonSize || length > commonSize - offset)
        return nullptr;
    return common + offset;
}

// Null when nothing is connected. The pointer is borrowed, so use it only under the lock, since
// Connect can replace the device.
dvworld::DvDevice* DvSide::Impl::Selected() const { return devices[Connector()].get(); }

// The route bits of board register 0x1004 as the driver library sets them: the encoder takes
// bits 7 and 12, the decoder bit 13, playback bit 6, the DV inputs bits 0 and 2.
VideoPath DvSide::Impl::Path() const
{
    // The order of the tests sets the priority when several routes are on. The encoder needs both
    // its bits: 0x10C0 selects the encoder although the playback bit is set, while 0x1040 selects
    // playback.
    const uint16_t r = Reg(kRegControl);
    if ((r & 0x1080) == 0x1080)
        return VideoPath::Encoder;
    if (r & 0x2000)
        return VideoPath::Decoder;
    if (r & 0x0040)
        return VideoPath::Playback;
    if (r & 0x0005)
        return VideoPath::DvInput;
    return VideoPath::Analog;
}

void DvSide::Impl::FieldStarted(const FieldStart& field, ChipAccess& chip)
{
    // Taken over first, because the mismatch check and the frame work below compare against or
    // depend on the current standard.
    standard = field.pal ? Standard::Pal : Standard::Ntsc;
    firstField = field.first;
    AdvanceHandshake();
    if (field.first)
        NoteMismatch(field.mismatch);
    // The difference counts interrupts since the previous field. The min keeps it from wrapping
    // when the board's counter has gone back: with 100 stored and 5 reported, the result is 0. The
    // stored value may change only after this call.
    if (field.first)
        FrameStarted(chip, field.rpsInterrupts - std::min(rpsInterrupts, field.rpsInterrupts));
    rpsInterrupts = field.rpsInterrupts;
}

// What runs in another standard than the DV side goes into the monitor's log once: devices of
// the board programmed apart, the device on the selected connector, the analog source.
void DvSide::Impl::NoteMismatch(std::string_view board)
{
    auto name = [](Standard s) { return s == Standard::Pal ? "PAL" : "NTSC"; };
    std::string text(board);
    auto add = [&](const std::string& item) { text += (text.empty() ? "" : "; ") + item; };
    const VideoPath path = Path();
    // A device of another standard matters only while its input is routed to the board, so on
    // other paths it isn't reported.
    if (path == VideoPath::DvInput)
        if (const dvworld::DvDevice* device = Selected(); device && device->standard() != standard)
            add(std::string("the device on the selected DV input sends ") + name(device->standard()) +
                ", the board takes " + name(standard));
    // The controller's standard byte: 0x5F PAL, 0x4F NTSC (0 until the driver sets up the audio).
    const uint8_t controller = written[kCtlStandard];
    if ((controller == 0x5F && standard != Standard::Pal) || (controller == 0x4F && standard != Standard::Ntsc))
        add(std::string("the DV controller's standard byte is set for ") + (controller == 0x5F ? "PAL" : "NTSC") +
            ", the DV side runs " + name(standard));
    if (path == VideoPath::Analog && analog && analog->standard() != standard)
        add(std::string("the analog source sends ") + name(analog->standard()) + ", the board takes " + name(standard));
    // Comparing with the last text keeps a lasting mismatch from being logged every frame. An
    // empty text is stored too, so a mismatch that goes away and comes back is logged again.
    if (text == mismatchNoted)
        return;
    mismatchNoted = text;
    if (monitor && !text.empty())
        monitor->Note("standard mismatch: " + text);
}

void DvSide::Impl::FrameStarted(ChipAccess& chip, uint64_t interrupts)
{
    ++frames;
    // All connectors tick, not just the selected one, so a deck keeps moving while another is in
    // use. A device attached to two connectors would tick twice per frame.
    for (auto& device : devices)
        if (device)
            device->Tick();
    if (analog)
        analog->Tick();
    // Runs after the sources have advanced and before this frame's services, so changes made by
    // the hook take effect in the same frame.
    if (frameHook)
        frameHook();
    // A new frame comes in from the sources; an encoded frame waits to be read.
    if (!inputFromEncoder)
        inputReady = false;
    RefreshStatus();
    CountMute(chip, interrupts);
    ServePlayback(chip);
    ServeSyncRec(chip);
    ServeTimecodeRequest();
    ServeDeckCommand(chip);
    ServeOverlay();
    MeasureLevels();
    KeepMirror();
}

// ---- DvSide

DvSide::DvSide(Board& board) : board_(board), impl_(std::make_shared<Impl>(board))
{
    // Both adapters get the same state, which must exist before the board can call them.
    board_.SetDvController(std::make_shared<Controller>(impl_));
    board_.SetBoardLogic(std::make_shared<Logic>(impl_));
}

DvSide::~DvSide()
{
    // Detaches the adapters so that the board makes no further calls into the DV side; board_ must
    // still be alive at this point.
    board_.SetDvController(nullptr);
    board_.SetBoardLogic(nullptr);
}

void DvSide::Connect(unsigned connector, std::shared_ptr<dvworld::DvDevice> device)
{
    std::lock_guard lock(impl_->mutex);
    // A connector number out of range is ignored. A null device empties the connector.
    if (connector < kDvConnectors)
        impl_->devices[connector] = std::move(device);
}

void DvSide::SetAnalogSource(std::shared_ptr<dvworld::AnalogSource> source)
{
    std::lock_guard lock(impl_->mutex);
    impl_->analog = std::move(source);
}

void DvSide::SetMonitor(std::shared_ptr<dvworld::Monitor> monitor)
{
    std::lock_guard lock(impl_->mutex);
    impl_->monitor = std::move(monitor);
}

void DvSide::SetFrameHook(std::function<void()> hook)
{
    std::lock_guard lock(impl_->mutex);
    impl_->frameHook = std::move(hook);
}

DvSideState DvSide::State() const
{
    // All values are copied under one lock, so they belong to the same moment and can be used
    // after it is released.
    std::lock_guard lock(impl_->mutex);
    const Impl& i = *impl_;
    DvSideState s;
    s.path = i.Path();
    s.connector = i.Connector();
    s.analogInput = i.Reg(kRegSerial) & 1;
    s.audioClass = i.routeClass;
    s.ready = i.ready;
    s.busy = i.busy;
    s.muted = i.Muted();
    s.captureFormat = i.CaptureFormat();
    s.peakLeft = i.peakLeft;
    s.peakRight = i.peakRight;
    s.converterCommands.assign(i.converterCommands.begin(), i.converterCommands.end());
    s.lastResponse = i.lastResponse;
    s.commands = i.commands;
    s.timecodeRequests = i.timecodeRequests;
    s.framesDelivered = i.framesDelivered;
    s.framesPlayed = i.framesPlayed;
    s.framesEncoded = i.framesEncoded;
    s.framesDecoded = i.framesDecoded;
    s.thumbnails = i.thumbnails;
    s.overlayPictures = i.overlayPictures;
    return s;
}

std::string DvSide::StatusText() const
{
    // State() takes and releases the lock itself before the lock further down is taken, so the two
    // are not nested. The counters and the device lines may therefore come from slightly different
    // moments.
    const DvSideState s = State();
    std::string out;
    // Indexed by connector number, both here and in the loop at the end, so it needs an entry for
    // each of the kDvConnectors connectors.
    static const char* const kConnectors[] = {"A (DV1)", "B (DV2)", "C (DV3)", "D (DV2 on the box)"};
    AppendStatusLine(out, "dv side: path %s, connector %s, analog input %u, audio class %u%s%s%s", PathName(s.path),
                     kConnectors[s.connector], s.analogInput + 1, s.audioClass, s.ready ? ", ready" : "", s.busy ? ", busy" : "",
                     s.muted ? ", muted" : "");
    AppendStatusLine(out, "dv audio: analog packed at %d Hz%s; peaks %u %u", s.captureFormat.rate,
                     s.captureFormat.twelveBit ? " 12 bit" : " 16 bit", s.peakLeft, s.peakRight);
    std::string converter;
    for (uint16_t c : s.converterCommands) {
        // A 16-bit value prints as at most four hex digits, so the longest item is 7 characters
        // plus the terminator.
        char item[16];
        std::snprintf(item, sizeof item, " 0x%03X", c);
        converter += item;
    }
    AppendStatusLine(out, "dv converter commands:%s", converter.empty() ? " none" : converter.c_str());
    AppendStatusLine(out, "dv services: %llu timecode requests, %llu commands (last answer %u)",
                     (unsigned long long)s.timecodeRequests, (unsigned long long)s.commands, s.lastResponse);
    AppendStatusLine(out, "dv frames: %llu delivered, %llu played, %llu encoded, %llu decoded, %llu thumbnails",
                     (unsigned long long)s.framesDelivered, (unsigned long long)s.framesPlayed,
                     (unsigned long long)s.framesEncoded, (unsigned long long)s.framesDecoded, (unsigned long long)s.thumbnails);
    std::lock_guard lock(impl_->mutex);
    if (!impl_->mismatchNoted.empty())
        AppendStatusLine(out, "dv standard mismatch: %s", impl_->mismatchNoted.c_str());
    // Describe() is called under the lock so that Connect cannot swap the device out in the
    // meantime.
    for (unsigned c = 0; c < kDvConnectors; ++c)
        if (impl_->devices[c])
            AppendStatusLine(out, "dv connector %s: %s", kConnectors[c], impl_->devices[c]->Describe().c_str());
    return out;
}

}  // namespace boardsim
