// board.ini: the board and its world as the daemon runs them.
//
//   [Board]  Revision=0x201 | 0x101; Standard=NTSC | PAL (the board's standard until the driver
//            programs it)
//   [Clock]  Speed=1.0 (board time per real time, 0.001 to 100)
//   [Daemon] Linger=3 (seconds the daemon stays after its last client, up to a day)
//   [Faults] NoInterrupts, InterruptRateNumerator (0-100), InterruptRateDenominator (1-100),
//            FpgaDoneNeverHigh, FpgaStatusStuckHigh, FpgaDoneStuckHigh, FpgaReadStalls,
//            FpgaReadStallsAfterImage,
//            RegisterStuckBits (a mask), DebiEchoWrongAt (empty: none), DebiEchoWrongValue,
//            EepromMissing, EepromWithoutSignature; StatusBits (written to the driver's "Status"
//            value when the daemon starts)
//   [Log]    Level=Error | Warning | Info | Debug (or 0-3)
// The world around the board (DV1-DV3, Analog, Deck422, Monitor) is read from the same file by
// dvworld::ReadWorldSettings.
#pragma once

#include <boardsim/board.h>

#include <win32x/inifile.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvtxkrnl {

struct DaemonSettings
{
    boardsim::VideoStandard standard = boardsim::VideoStandard::Ntsc;
    uint16_t revision = 0x201;
    double speed = 1.0;
    double lingerSeconds = 3.0;
    boardsim::BoardFaults faults;
    std::optional<uint32_t> statusBits;
    boardsim::LogLevel logLevel = boardsim::LogLevel::Info;

    bool operator==(const DaemonSettings&) const = default;
};

// The settings of an INI text. A value that does not read keeps the default and adds a line
// to errors ("Clock.Speed: ...").
DaemonSettings ReadSettings(const win32::detail::IniFile& ini, std::vector<std::string>* errors = nullptr);

// <root>/board.ini, empty when there is none.
win32::detail::IniFile ReadBoardIni(const std::string& root, std::vector<std::string>* errors = nullptr);

// The settings of <root>/board.ini (defaults when there is none).
DaemonSettings ReadSettingsFile(const std::string& root, std::vector<std::string>* errors = nullptr);

// Checks "Section.Key" and a value for `kvtxboard set`: sets section and key to their proper
// spelling, or error to why not.
bool CheckSetting(std::string_view name, std::string_view value, std::string& section, std::string& key,
                  std::string& error);

const char* LevelName(boardsim::LogLevel level);

}  // namespace kvtxkrnl
