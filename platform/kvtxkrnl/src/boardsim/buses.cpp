// The chip's DEBI and I2C engines. A transfer runs to its end inside the upload that starts it:
// PSR shows DEBI busy while the data moves, and when the upload returns the transfer is done,
// its "done" status and event are set and a read's value is in DEBI_AD or I2C_TRANSFER.
#include "chip.h"

#include <algorithm>
#include <cstdio>

namespace boardsim {

using namespace saa7146;

// ---- DEBI

DebiDevice* Board::Impl::DebiTarget(uint16_t address)
{
    if (address < debi::kDvControllerEnd)
        return dvController.get();
    if (address >= debi::kBoardRegisterFirst && address < debi::kBoardRegisterEnd)
        return fpga.Configured() ? &boardRegisters : nullptr;
    if (address == debi::kFpgaConfigPort)
        return &fpga;
    return nullptr;
}

bool Board::Impl::BusWrite(const DebiCycles& cycles, std::span<const uint8_t> data)
{
    DebiDevice* target = DebiTarget(cycles.address);
    if (target && target->Write(cycles, data))
        return true;
    Log(LogLevel::Debug, "DEBI write of %zu bytes at 0x%04X: no device answers", data.size(), cycles.address);
    return false;
}

bool Board::Impl::BusRead(const DebiCycles& cycles, std::span<uint8_t> data)
{
    DebiDevice* target = DebiTarget(cycles.address);
    if (target && target->Read(cycles, data))
        return true;
    // Nothing drives the bus: the data lines read high.
    std::fill(data.begin(), data.end(), 0xFF);
    Log(LogLevel::Debug, "DEBI read of %zu bytes at 0x%04X: no device answers", data.size(), cycles.address);
    return false;
}

// DEBI_COMMAND: byte count in bits 31-17, read in bit 16, board address in bits 15-0. Up to four
// bytes move between the board and DEBI_AD (low byte first); more move between the board and
// the memory at the physical address in DEBI_AD. DEBI_CONFIG gives the target's width (bit 19)
// and whether the board address advances (bit 18); its timing and byte-swap fields are kept but
// change nothing, since every transfer of the driver library runs without a swap.
//
// A read that its target never ends (a fault of the FPGA) leaves DEBI busy with DEBI_AD as it
// was; starting the next transfer abandons it with a DEBI error.
void Board::Impl::DebiTransfer()
{
    if (!debiArmed)
        return;
    debiArmed = false;
    if (debiStalled) {
        debiStalled = false;
        Log(LogLevel::Warning, "DEBI read abandoned by the next transfer");
        EndDebiTransfer(false);
    }
    uint32_t config = Reg(kDebiConfig);
    uint32_t command = Reg(kDebiCommand);
    uint32_t ad = Reg(kDebiAd);
    unsigned count = (command >> kDebiCountShift) & kDebiMaxCount;
    bool read = command & kDebiCommandRead;
    DebiCycles cycles{uint16_t(command), (config & kDebiConfig16Bit) ? 2u : 1u, bool(config & kDebiConfigIncrement), count > 4};

    SetReg(kPsr, Reg(kPsr) | kStatusDebiS);
    if (read && fpga.ReadStalls(cycles.address)) {
        debiStalled = true;
        Log(LogLevel::Warning, "DEBI read at 0x%04X: the FPGA does not end the cycle", cycles.address);
        return;
    }
    bool ok = true;
    if (count == 0) {
        // nothing to move
    } else if (count <= 4) {
        uint8_t bytes[4] = {};
        if (read) {
            ok = BusRead(cycles, {bytes, count});
            uint32_t value = 0;
            for (unsigned i = 0; i < count; ++i)
                value |= uint32_t(bytes[i]) << (8 * i);
            SetReg(kDebiAd, value);
        } else {
            for (unsigned i = 0; i < count; ++i)
                bytes[i] = uint8_t(ad >> (8 * i));
            ok = BusWrite(cycles, {bytes, count});
        }
    } else if (uint8_t* memory = Physical(ad, count)) {
        ok = read ? BusRead(cycles, {memory, count}) : BusWrite(cycles, {memory, count});
    } else {
        ok = false;
        Log(LogLevel::Error, "DEBI block of %u bytes at physical 0x%08X lies outside the common buffer; not moved", count, ad);
    }
    EndDebiTransfer(ok);
}

void Board::Impl::EndDebiTransfer(bool ok)
{
    ++debiTransfers;
    SetReg(kPsr, Reg(kPsr) & ~kStatusDebiS);
    events |= kEventDebiDone;
    if (!ok)
        ++debiErrors;
    RaiseStatus(kStatusDebiS | (ok ? 0 : kStatusDebiE));
}

// ---- I2C

I2cDevice* Board::Impl::I2cTarget(uint8_t address)
{
    I2cDevice* device = nullptr;
    switch (address & 0xFE) {
    case i2c::kVideoDecoder:
        device = &decoder;
        break;
    case i2c::kVideoEncoder:
        device = &encoder;
        break;
    case i2c::kEeprom:
        device = &eeprom;
        break;
    }
    return device && device->Acknowledges() ? device : nullptr;
}

void Board::Impl::EndI2cMessage(const char* how)
{
    if (Logs(LogLevel::Debug) && !i2cBytes.empty()) {
        char text[3 * 64 + 1] = {};
        size_t n = std::min<size_t>(i2cBytes.size() - 1, 64);
        for (size_t i = 0; i < n; ++i)
            std::snprintf(text + 3 * i, 4, " %02X", i2cBytes[i + 1]);
        Log(LogLevel::Debug, "I2C 0x%02X %s:%s%s", i2cBytes[0] & 0xFE, how, text, i2cBytes.size() - 1 > n ? " ..." : "");
    }
    i2cBytes.clear();
}

// I2C_TRANSFER carries three bytes (bits 31-24, 23-16, 15-8), each with its attribute (bits
// 7-6, 5-4, 3-2): START sends a device address, CONT and STOP move a data byte (STOP ends the
// message), NOP skips the byte. A message spans as many transfer words as it needs. A read
// leaves its byte in the byte's place of the word. An address nobody acknowledges ends the
// message with the address error; data bytes up to its STOP are dropped.
void Board::Impl::I2cTransfer()
{
    if (!i2cArmed)
        return;
    i2cArmed = false;
    uint32_t word = Reg(kI2cTransfer) & ~(kI2cTransferBusy | kI2cTransferError);
    uint32_t errors = 0;
    for (unsigned i = 0; i < 3; ++i) {
        unsigned shift = 24 - 8 * i;
        uint8_t byte = uint8_t(word >> shift);
        unsigned attribute = (word >> (6 - 2 * i)) & 3;
        if (attribute == kI2cAttrNop)
            continue;
        if (attribute == kI2cAttrStart) {
            if (i2cDevice)
                EndI2cMessage(i2cRead ? "read" : "write");
            i2cBytes.assign(1, byte);
            i2cDevice = I2cTarget(byte);
            i2cRead = byte & 1;
            i2cAborted = !i2cDevice;
            if (i2cDevice) {
                i2cDevice->Start(i2cRead);
            } else {
                errors |= kI2cStatusApErr;
                ++i2cErrors;
                Log(LogLevel::Debug, "I2C 0x%02X: no device answers", byte & 0xFE);
            }
            continue;
        }
        if (i2cAborted) {
            if (attribute == kI2cAttrStop)
                i2cAborted = false;
            continue;
        }
        if (!i2cDevice) {
            errors |= kI2cStatusDtErr;  // data without a START
            ++i2cErrors;
            continue;
        }
        if (i2cRead) {
            byte = i2cDevice->Read();
            word = (word & ~(0xFFu << shift)) | uint32_t(byte) << shift;
        } else {
            i2cDevice->Write(byte);
        }
        i2cBytes.push_back(byte);
        if (attribute == kI2cAttrStop) {
            i2cDevice->Stop();
            EndI2cMessage(i2cRead ? "read" : "write");
            if (!i2cRead && (i2cDevice == &decoder || i2cDevice == &encoder))
                UpdateStandards();
            i2cDevice = nullptr;
            ++i2cMessages;
        }
    }
    if (errors)
        word |= kI2cTransferError;
    SetReg(kI2cTransfer, word);
    uint32_t status = Reg(kI2cStatus) & ~kI2cStatusBusy;
    if (errors)
        status |= kI2cStatusErr | errors;
    SetReg(kI2cStatus, status);
    RaiseStatus(kStatusIicS | (errors ? kStatusIicE : 0));
}

}  // namespace boardsim
