/*
 * Turns the text of board.ini into a DaemonSettings and checks single settings by the same rules.
 * The table built in Keys ties each section and key to a read function, which parses the value
 * with the small Parse helpers and stores it in a settings object. ReadSettingsFile loads the file
 * through ReadBoardIni and hands it to ReadSettings, which walks the table over the defaults.
 * CheckSetting looks up one entry and tries the value on a throwaway object, so a limit changed in
 * the table holds for both paths.
 */
#include "settings.h"

#include "../kernel/protocol.h"

#include <win32/winerror.h>
#include <win32x/machine.h>

#include <charconv>
#include <cmath>
#include <functional>

namespace kvtxkrnl {
namespace {

using win32::detail::EqualNoCase;
using win32::detail::TrimBlanks;

// An unsigned number in decimal or "0x" hexadecimal, the whole text, within max.
bool ParseNumber(std::string_view text, uint64_t max, uint64_t& out)
{
    // A sign is refused, since from_chars takes no minus for an unsigned type and never a plus. A
    // leading zero does not mean octal: "010" is ten.
    text = TrimBlanks(text);
    int base = 10;
    // The size test leaves a bare "0x" alone; it is then read as decimal, stops at the x and fails
    // the whole-text test below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    // A number too large for 64 bits fails through ec, one above max through the last test. In the
    // latter case out has already been written, so callers use it only on true.
    return ec == std::errc() && end == text.data() + text.size() && out <= max;
}

bool ParseReal(std::string_view text, double& out)
{
    text = TrimBlanks(text);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars accepts "inf" and "nan" as doubles, so they have to be turned away here.
    // Exponents pass: "1e2" reads as 100.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

bool ParseFlag(std::string_view text, bool& out)
{
    uint64_t n;
    if (!ParseNumber(text, 1, n))
        return false;
    out = n != 0;
    return true;
}

// The cast drops high bits silently, so max must fit T: callers with a uint16_t pass 0xFFFF in
// place of the 32-bit default.
template <class T>
bool ParseUnsigned(std::string_view text, T& out, uint64_t max = UINT32_MAX)
{
    uint64_t n;
    if (!ParseNumber(text, max, n))
        return false;
    out = T(n);
    return true;
}

// One key of board.ini: where it lives and how its value goes into the settings.
struct Key
{
    const char* section;
    const char* key;
    // Worded to end two messages, "... is not <expects>" and "... takes <expects>".
    const char* expects;
    // May change the settings even when it returns false, as the range checks on Speed and Linger
    // run after the value is stored. Callers therefore pass a copy they can throw away.
    std::function<bool(std::string_view, DaemonSettings&)> read;
};

const std::vector<Key>& Keys()
{
    using S = DaemonSettings;
    // Built on the first call and shared afterwards. Entries are independent of each other, so
    // their order decides only the order of the errors.
    static const std::vector<Key> keys = {
        {"Board", "Revision", "0x201 or 0x101",
         [](std::string_view v, S& s) {
             uint16_t r;
             // The number counts, not its spelling: decimal 513 is 0x201 and is accepted too.
             if (!ParseUnsigned(v, r, 0xFFFF) || (r != 0x201 && r != 0x101))
                 return false;
             s.revision = r;
             return true;
         }},
        {"Board", "Standard", "NTSC or PAL",
         [](std::string_view v, S& s) {
             v = TrimBlanks(v);
             if (EqualNoCase(v, "NTSC"))
                 s.standard = boardsim::VideoStandard::Ntsc;
             else if (EqualNoCase(v, "PAL"))
                 s.standard = boardsim::VideoStandard::Pal;
             else
                 return false;
             return true;
         }},
        // Bounded: a board clock far faster than real time runs fields as fast as it can for ever.
        {"Clock", "Speed", "a number from 0.001 to 100",
         [](std::string_view v, S& s) { return ParseReal(v, s.speed) && s.speed >= 0.001 && s.speed <= 100; }},
        {"Daemon", "Linger", "seconds from 0 to 86400",
         [](std::string_view v, S& s) {
             return ParseReal(v, s.lingerSeconds) && s.lingerSeconds >= 0 && s.lingerSeconds <= 86400;
         }},
        {"Faults", "NoInterrupts", "0 or 1", [](std::string_view v, S& s) { return ParseFlag(v, s.faults.noInterrupts); }},
        // The board raises numerator/denominator interrupts for each one due, one at a time: a
        // large fraction keeps it raising them without end.
        {"Faults", "InterruptRateNumerator", "a number from 0 to 100",
         [](std::string_view v, S& s) { return ParseUnsigned(v, s.faults.interruptRateNumerator, 100); }},
        {"Faults", "InterruptRateDenominator", "a number from 1 to 100",
         [](std::string_view v, S& s) {
             // Zero passes the upper limit in ParseUnsigned, so it needs its own test.
             return ParseUnsigned(v, s.faults.interruptRateDenominator, 100) && s.faults.interruptRateDenominator > 0;
         }},
        {"Faults", "FpgaDoneNeverHigh", "0 or 1",
         [](std::string_view v, S& s) { return ParseFlag(v, s.faults.fpgaDoneNeverHigh); }},
        {"Faults", "FpgaStatusStuckHigh", "0 or 1",
         [](std::string_view v, S& s) { return ParseFlag(v, s.faults.fpgaStatusStuckHigh); }},
        {"Faults", "FpgaDoneStuckHigh", "0 or 1",
         [](std::string_view v, S& s) { return ParseFlag(v, s.faults.fpgaDoneStuckHigh); }},
        {"Faults", "FpgaReadStalls", "0 or 1", [](std::string_view v, S& s) { return ParseFlag(v, s.faults.fpgaReadStalls); }},
        {"Faults", "FpgaReadStallsAfterImage", "0 or 1",
         [](std::string_view v, S& s) { return ParseFlag(v, s.faults.fpgaReadStallsAfterImage); }},
        {"Faults", "RegisterStuckBits", "a 32-bit number",
         [](std::string_view v, S& s) { return ParseUnsigned(v, s.faults.registerStuckBits); }},
        {"Faults", "DebiEchoWrongAt", "a 16-bit number, or nothing",
         [](std::string_view v, S& s) {
             // A blank value is a valid way to say "no address", which ParseUnsigned would reject
             // as an empty number.
             if (TrimBlanks(v).empty()) {
                 s.faults.debiEchoWrongAt.reset();
                 return true;
             }
             uint16_t at;
             if (!ParseUnsigned(v, at, 0xFFFF))
                 return false;
             s.faults.debiEchoWrongAt = at;
             return true;
         }},
        {"Faults", "DebiEchoWrongValue", "a 16-bit number",
         [](std::string_view v, S& s) { return ParseUnsigned(v, s.faults.debiEchoWrongValue, 0xFFFF); }},
        {"Faults", "EepromMissing", "0 or 1", [](std::string_view v, S& s) { return ParseFlag(v, s.faults.eepromMissing); }},
        {"Faults", "EepromWithoutSignature", "0 or 1",
         [](std::string_view v, S& s) { return ParseFlag(v, s.faults.eepromWithoutSignature); }},
        {"Faults", "StatusBits", "a 32-bit number",
         [](std::string_view v, S& s) {
             // statusBits is optional, so the number is parsed into a plain integer first; the
             // field stays unset unless the key is present and valid.
             uint32_t bits;
             if (!ParseUnsigned(v, bits))
                 return false;
             s.statusBits = bits;
             return true;
         }},
        {"Log", "Level", "Error, Warning, Info, Debug or 0-3",
         [](std::string_view v, S& s) {
             v = TrimBlanks(v);
             for (auto level : {boardsim::LogLevel::Error, boardsim::LogLevel::Warning, boardsim::LogLevel::Info,
                                boardsim::LogLevel::Debug}) {
                 // The digit is compared as text with the enumerator's value, so "02" or "0x2" is
                 // refused although the numeric settings would take such forms.
                 if (EqualNoCase(v, LevelName(level)) || v == std::to_string(int(level))) {
                     s.logLevel = level;
                     return true;
                 }
             }
             return false;
         }},
    };
    return keys;
}

}  // namespace

// These names are also the spellings that Log.Level accepts, so changing one changes what
// board.ini may say. A value outside the enumerators gives "?".
const char* LevelName(boardsim::LogLevel level)
{
    switch (level) {
    case boardsim::LogLevel::Error:
        return "Error";
    case boardsim::LogLevel::Warning:
        return "Warning";
    case boardsim::LogLevel::Info:
        return "Info";
    case boardsim::LogLevel::Debug:
        return "Debug";
    }
    return "?";
}

// Goes through the known keys rather than the file's own entries, so a misspelt key is passed over
// without an error. Passing null for errors drops the messages but not the checks.
DaemonSettings ReadSettings(const win32::detail::IniFile& ini, std::vector<std::string>* errors)
{
    DaemonSettings settings;
    for (const Key& k : Keys()) {
        std::optional<std::string> value = ini.Value(k.section, k.key);
        if (!value)
            continue;
        // The copy keeps a rejected value out of the result. With Speed=500 the reader stores 500
        // in attempt and then returns false; settings keeps 1.0, and the error reads: Clock.Speed:
        // "500" is not a number from 0.001 to 100.
        DaemonSettings attempt = settings;
        if (k.read(*value, attempt))
            settings = attempt;
        else if (errors)
            errors->push_back(std::string(k.section) + "." + k.key + ": \"" + *value + "\" is not " + k.expects);
    }
    return settings;
}

win32::detail::IniFile ReadBoardIni(const std::string& root, std::vector<std::string>* errors)
{
    std::string text;
    DWORD error = 0;
    // A missing file is normal and stays silent; any other failure is reported. Either way parsing
    // goes on, so the caller always gets an IniFile to read from.
    if (!win32::detail::ReadRootFile(wire::BoardIniPath(root), text, error) && error != ERROR_FILE_NOT_FOUND &&
        errors)
        errors->push_back("board.ini cannot be read (error " + std::to_string(error) + ")");
    return win32::detail::IniFile::Parse(text);
}

// A failure to read the file comes first in errors, ahead of the lines for single values, because
// ReadBoardIni runs before ReadSettings.
DaemonSettings ReadSettingsFile(const std::string& root, std::vector<std::string>* errors)
{
    return ReadSettings(ReadBoardIni(root, errors), errors);
}

bool CheckSetting(std::string_view name, std::string_view value, std::string& section, std::string& key,
                  std::string& error)
{
    // Splits at the first dot: "clock.speed" gives "clock" and "speed", and comes back as Clock
    // and Speed. Without a dot both parts are empty, match no entry and end in the unknown-setting
    // error.
    size_t dot = name.find('.');
    std::string_view s = dot == std::string_view::npos ? std::string_view() : name.substr(0, dot);
    std::string_view k = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    for (const Key& entry : Keys()) {
        if (!EqualNoCase(s, entry.section) || !EqualNoCase(k, entry.key))
            continue;
        // Only the verdict of read matters here; the parsed value is dropped. section and key are
        // written on success alone, error on failure alone.
        DaemonSettings scratch;
        if (!entry.read(value, scratch)) {
            error = std::string(entry.section) + "." + entry.key + " takes " + entry.expects;
            return false;
        }
        section = entry.section;
        key = entry.key;
        return true;
    }
    error = "unknown setting \"" + std::string(name) + "\"";
    return false;
}

}  // namespace kvtxkrnl
