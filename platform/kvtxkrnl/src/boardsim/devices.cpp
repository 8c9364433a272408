// The devices on the chip's buses: DV controller stand-in, FPGA, board registers, I2C devices.
#include "chip.h"

#include <algorithm>
#include <cstring>

namespace boardsim {

using namespace debi;

// ---- RegisterBank

void RegisterBank::Reset()
{
    std::fill(std::begin(bytes_), std::end(bytes_), 0);
}

namespace {

// Calls each(address, bytes) for the bus cycles of a transfer; false at the first cycle whose
// address lies outside [first, end).
template <class Bytes, class Each>
bool ForEachCycle(const DebiCycles& cycles, Bytes data, uint32_t first, uint32_t end, Each each)
{
    // Held in 32 bits so that stepping past 0xFFFF fails the range check instead of wrapping: with
    // end at 0x10000, a 16-bit cycle at 0xFFFE is followed by 0x10000, which ends the transfer
    // with false.
    uint32_t address = cycles.address;
    for (size_t i = 0; i < data.size(); i += cycles.width) {
        // Checked cycle by cycle, so the cycles before the failing one have already taken effect
        // and are not undone.
        if (address < first || address >= end)
            return false;
        // The last piece may be shorter than the bus width: three bytes on a 16-bit target arrive
        // as two and then one, so callbacks must go by the size of the span.
        each(uint16_t(address), data.subspan(i, std::min<size_t>(cycles.width, data.size() - i)));
        if (cycles.increment)
            address += cycles.width;
    }
    return true;
}

}  // namespace

// The bank repeats every kSize bytes over the whole address space, so no start address is refused;
// only an incrementing transfer that runs past 0xFFFF fails.
bool RegisterBank::Write(const DebiCycles& cycles, std::span<const uint8_t> data)
{
    return ForEachCycle(cycles, data, 0, 0x10000, [this](uint16_t address, std::span<const uint8_t> bytes) {
        for (size_t j = 0; j < bytes.size(); ++j)
            bytes_[(address + j) % kSize] = bytes[j];
    });
}

bool RegisterBank::Read(const DebiCycles& cycles, std::span<uint8_t> data)
{
    return ForEachCycle(cycles, data, 0, 0x10000, [this](uint16_t address, std::span<uint8_t> bytes) {
        for (size_t j = 0; j < bytes.size(); ++j)
            bytes[j] = bytes_[(address + j) % kSize];
    });
}

// ---- BoardLogic

void BoardLogic::PortRead(uint16_t, std::span<uint8_t> data)
{
    // A frame's worth of data passes here every frame: fill by doubling what is filled.
    if (data.empty())
        return;
    // The pattern goes out low byte first; an odd length ends on its low byte.
    data[0] = uint8_t(kPortPattern);
    size_t filled = 1;
    if (data.size() > 1)
        data[filled++] = uint8_t(kPortPattern >> 8);
    // Each copy takes at most what is already filled, so source and destination never overlap, and
    // the filled part stays even until the last copy, which keeps the pattern in phase. Ten bytes
    // grow as 2, 4, 8, 10.
    while (filled < data.size()) {
        size_t n = std::min(filled, data.size() - filled);
        std::memcpy(data.data() + filled, data.data(), n);
        filled += n;
    }
}

// ---- I2C devices

void I2cRegisterDevice::Reset()
{
    std::fill(bytes_.begin(), bytes_.end(), 0);
    std::fill(written_.begin(), written_.end(), false);
    pointer_ = 0;
    expectSubaddress_ = false;
}

void I2cRegisterDevice::Start(bool read)
{
    // A read start leaves pointer_ alone. That is how a random read works: a write message
    // carrying just the sub-address sets the pointer, and the following read message goes on from
    // there.
    expectSubaddress_ = !read;
}

void I2cRegisterDevice::Write(uint8_t byte)
{
    if (expectSubaddress_) {
        // The modulo keeps the pointer inside bytes_ for devices with fewer than 256 registers;
        // the other methods index without a check and rely on this.
        pointer_ = byte % bytes_.size();
        expectSubaddress_ = false;
        return;
    }
    bytes_[pointer_] = byte;
    written_[pointer_] = true;
    pointer_ = (pointer_ + 1) % bytes_.size();
}

uint8_t I2cRegisterDevice::Read()
{
    uint8_t byte = bytes_[pointer_];
    pointer_ = (pointer_ + 1) % bytes_.size();
    return byte;
}

Eeprom::Eeprom(const std::array<uint8_t, 64>& image) : I2cRegisterDevice(i2c::kEepromSize)
{
    // Filled directly rather than through Write, so the factory contents do not count as written.
    // kEepromSize must be at least the 64 bytes of the image.
    std::copy(image.begin(), image.end(), bytes_.begin());
}

void Eeprom::Reset()
{
    // Its contents survive: only the address pointer starts again.
    pointer_ = 0;
    expectSubaddress_ = false;
}

uint8_t Eeprom::Read()
{
    // Read even when blank, so the pointer advances as it would without the fault.
    uint8_t byte = I2cRegisterDevice::Read();
    return blank ? 0xFF : byte;
}

// ---- Fpga

void Fpga::Reset()
{
    // Everything but configurations_ starts again; that count runs on across resets.
    phase_ = FpgaPhase::PowerOn;
    lines_ = kFpgaNConfig;
    streamBytes_ = imageBits_ = 0;
    initClocks_ = 0;
    imageByte_ = 0;
    likeNtsc_ = likePal_ = true;
}

bool Fpga::Configured() const
{
    // With the DONE fault the phase still reaches Configured, but the board registers stay
    // unreachable through DebiTarget and Image() reports nothing.
    return phase_ == FpgaPhase::Configured && !chip_.settings.faults.fpgaDoneNeverHigh;
}

bool Fpga::ReadStalls(uint16_t address) const
{
    const BoardFaults& f = chip_.settings.faults;
    // True only while the count is exact: it turns true with the last image bit and false again if
    // a surplus bit is clocked in.
    bool imageTaken = imageBits_ == uint64_t(kFpgaImageBytes) * 8;
    return address == kFpgaConfigPort && (f.fpgaReadStalls || (f.fpgaReadStallsAfterImage && imageTaken));
}

uint8_t Fpga::StatusByte() const
{
    uint8_t status = 0;
    // The stuck-high fault changes just the reported bit; Configured() does not follow it.
    if (Configured() || chip_.settings.faults.fpgaDoneStuckHigh)
        status |= kFpgaDone;
    if (chip_.settings.faults.fpgaStatusStuckHigh || (phase_ != FpgaPhase::Reset && phase_ != FpgaPhase::Failed))
        status |= kFpgaStatus;
    return status;
}

// The board's two configurations: byte i of the image is the low byte of i * 131 + 0x4E for
// NTSC and of i * 131 + 0x50 for PAL.
std::optional<VideoStandard> Fpga::Image() const
{
    if (!Configured())
        return std::nullopt;
    // Both flags start true and are cleared by the first differing byte. They cannot both survive
    // an image, since the two patterns differ in every byte, beginning with 0x4E against 0x50.
    if (likeNtsc_)
        return VideoStandard::Ntsc;
    if (likePal_)
        return VideoStandard::Pal;
    return std::nullopt;
}

// Image bits come least significant bit first.
void Fpga::TakeImageBit(bool bit)
{
    // Take increments imageBits_ after this call, so here it is still the index of the current
    // bit. Bit 15 gives position 7 and byte index 1, which is compared with 0xD1 for NTSC and 0xD3
    // for PAL.
    const unsigned at = unsigned(imageBits_ % 8);
    imageByte_ = uint8_t(imageByte_ | (bit ? 1u << at : 0u));
    if (at < 7)
        return;
    const uint32_t index = uint32_t(imageBits_ / 8);
    likeNtsc_ = likeNtsc_ && imageByte_ == uint8_t(index * 131 + 0x4E);
    likePal_ = likePal_ && imageByte_ == uint8_t(index * 131 + 0x50);
    imageByte_ = 0;
}

FpgaState Fpga::State() const
{
    uint8_t status = StatusByte();
    return {phase_, bool(status & kFpgaDone), bool(status & kFpgaStatus), streamBytes_, imageBits_, initClocks_, configurations_};
}

bool Fpga::Write(const DebiCycles& cycles, std::span<const uint8_t> data)
{
    if (cycles.address != kFpgaConfigPort)
        return false;
    // The port is 8 bits wide: on a 16-bit cycle only the low byte reaches it.
    for (size_t i = 0; i < data.size(); i += cycles.width)
        Take(data[i], cycles.block);
    return true;
}

bool Fpga::Read(const DebiCycles& cycles, std::span<uint8_t> data)
{
    if (cycles.address != kFpgaConfigPort)
        return false;
    std::fill(data.begin(), data.end(), StatusByte());
    return true;
}

// Works on edges between the previous byte and this one, so the old line levels must be read
// before lines_ is replaced. One image bit takes two bytes: 0x05 then 0x07 clocks in a 1, 0x01
// then 0x03 a 0.
void Fpga::Take(uint8_t byte, bool stream)
{
    bool wasHigh = lines_ & kFpgaNConfig;
    bool high = byte & kFpgaNConfig;
    bool rising = (byte & kFpgaDclk) && !(lines_ & kFpgaDclk);
    lines_ = byte;

    if (wasHigh && !high) {
        if (phase_ != FpgaPhase::Reset)
            chip_.Log(LogLevel::Info, "FPGA held in reset by nCONFIG");
        phase_ = FpgaPhase::Reset;
        streamBytes_ = imageBits_ = 0;
        initClocks_ = 0;
        imageByte_ = 0;
        likeNtsc_ = likePal_ = true;
        // Called after the phase has changed, because the image that ran until now no longer
        // determines the DV standard.
        chip_.UpdateStandards();
        return;
    }
    // The byte that raises nCONFIG never clocks data, even if it also raises DCLK.
    if (!wasHigh && high) {
        if (phase_ == FpgaPhase::Reset) {
            phase_ = FpgaPhase::Receiving;
            chip_.Log(LogLevel::Info, "FPGA waits for its configuration");
        }
        return;
    }
    if (!high)
        return;

    const uint64_t expected = uint64_t(kFpgaImageBytes) * 8;
    switch (phase_) {
    case FpgaPhase::Receiving:
        if (stream) {
            ++streamBytes_;
            if (rising) {
                // Surplus bits are counted but not compared, so an overlong stream fails the exact
                // check below.
                if (imageBits_ < expected)
                    TakeImageBit(byte & kFpgaData);
                ++imageBits_;
            }
        } else if (rising) {
            if (imageBits_ == expected) {
                phase_ = FpgaPhase::Initialising;
                // The checking clock is itself the first of kInitClocks, so nine more complete the
                // configuration.
                initClocks_ = 1;
            } else {
                phase_ = FpgaPhase::Failed;
                chip_.Log(LogLevel::Warning, "FPGA configuration failed: %llu image bits arrived, %llu expected",
                          (unsigned long long)imageBits_, (unsigned long long)expected);
            }
        }
        break;
    case FpgaPhase::Initialising:
        if (stream) {
            // Any block byte fails here, with or without a clock edge; only a new nCONFIG pulse
            // leads out of Failed.
            phase_ = FpgaPhase::Failed;
            chip_.Log(LogLevel::Warning, "FPGA configuration failed: data after the image");
        } else if (rising && ++initClocks_ >= kInitClocks) {
            phase_ = FpgaPhase::Configured;
            ++configurations_;
            if (chip_.settings.faults.fpgaDoneNeverHigh)
                chip_.Log(LogLevel::Warning, "FPGA configured, DONE held low by a fault");
            else
                chip_.Log(LogLevel::Info, "FPGA configured");
            chip_.UpdateStandards();
        }
        break;
    case FpgaPhase::Configured:
        if (rising)
            ++initClocks_;
        break;
    default:
        break;  // before a pulse and after a failure the device ignores its clock
    }
}

// ---- BoardRegisterFile

void BoardRegisterFile::Reset()
{
    registers = {};
    decoderInBytes = interfaceOutBytes = encoderInBytes = encoderOutBytes = 0;
}

// Doubles as the test for a data port in the given direction. Null means the access is treated as
// an ordinary register, as when an input port is read.
uint64_t* BoardRegisterFile::PortCounter(uint16_t address, bool write)
{
    switch (address) {
    case kPortDecoderIn:
        return write ? &decoderInBytes : nullptr;
    case kPortEncoderIn:
        return write ? &encoderInBytes : nullptr;
    case kPortInterfaceOut:
        return write ? nullptr : &interfaceOutBytes;
    case kPortEncoderOut:
        return write ? nullptr : &encoderOutBytes;
    default:
        return nullptr;
    }
}

bool BoardRegisterFile::Write(const DebiCycles& cycles, std::span<const uint8_t> data)
{
    // A data port takes a whole block at once.
    if (!cycles.increment) {
        // Passing the block on whole gives the logic one PortWrite call; ForEachCycle would split
        // it into pieces of one or two bytes.
        if (uint64_t* counter = PortCounter(cycles.address, true)) {
            *counter += data.size();
            chip_.logic->PortWrite(cycles.address, data);
            return true;
        }
    }
    return ForEachCycle(cycles, data, kBoardRegisterFirst, kBoardRegisterEnd,
                        [this](uint16_t address, std::span<const uint8_t> bytes) { WriteCycle(address, bytes); });
}

bool BoardRegisterFile::Read(const DebiCycles& cycles, std::span<uint8_t> data)
{
    if (!cycles.increment) {
        if (uint64_t* counter = PortCounter(cycles.address, false)) {
            *counter += data.size();
            chip_.logic->PortRead(cycles.address, data);
            return true;
        }
    }
    return ForEachCycle(cycles, data, kBoardRegisterFirst, kBoardRegisterEnd,
                        [this](uint16_t address, std::span<uint8_t> bytes) { ReadCycle(address, bytes); });
}

void BoardRegisterFile::WriteCycle(uint16_t address, std::span<const uint8_t> bytes)
{
    uint16_t reg = address & ~1u;
    if (uint64_t* counter = PortCounter(reg, true)) {
        *counter += bytes.size();
        chip_.logic->PortWrite(reg, bytes);
        return;
    }
    // ForEachCycle has checked the range, so the index stays within the 32 registers: 0x1012 gives
    // 9.
    uint16_t& value = registers[(reg - kBoardRegisterFirst) / 2];
    // A single byte replaces its own half: 0x12 written at the odd address of a register holding
    // 0x3456 leaves 0x1256. The logic is told after each cycle, so a register written bytewise is
    // reported twice, first half updated.
    if (bytes.size() == 2)
        value = uint16_t(bytes[0] | bytes[1] << 8);
    else if (address & 1)
        value = uint16_t((value & 0x00FF) | bytes[0] << 8);
    else
        value = uint16_t((value & 0xFF00) | bytes[0]);
    chip_.logic->RegisterWritten(reg, value);
}

void BoardRegisterFile::ReadCycle(uint16_t address, std::span<uint8_t> bytes)
{
    uint16_t reg = address & ~1u;
    if (uint64_t* counter = PortCounter(reg, false)) {
        *counter += bytes.size();
        chip_.logic->PortRead(reg, bytes);
        return;
    }
    uint16_t value = RegisterValue(reg);
    if (bytes.size() == 2) {
        bytes[0] = uint8_t(value);
        bytes[1] = uint8_t(value >> 8);
    } else {
        bytes[0] = uint8_t(address & 1 ? value >> 8 : value);
    }
}

// The order matters: the logic's answer replaces the stored value, then the revision bit is
// forced, and the echo fault is applied last to the value the client would otherwise see. The
// stored register is not changed.
uint16_t BoardRegisterFile::RegisterValue(uint16_t reg)
{
    uint16_t value = registers[(reg - kBoardRegisterFirst) / 2];
    if (std::optional<uint16_t> answer = chip_.logic->RegisterRead(reg))
        value = *answer;
    if (reg == kRegRevision)
        value = uint16_t((value & ~0x10u) | (chip_.settings.revision == 0x101 ? 0x10u : 0u));
    const BoardFaults& faults = chip_.settings.faults;
    if (reg == kRegEcho && faults.debiEchoWrongAt && value == *faults.debiEchoWrongAt)
        value = faults.debiEchoWrongValue;
    return value;
}

}  // namespace boardsim
