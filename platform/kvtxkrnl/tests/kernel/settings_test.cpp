// board.ini as the daemon reads it and as `kvtxboard set` checks it.
#include "daemon/settings.h"

#include <gtest/gtest.h>

namespace {

using kvtxkrnl::CheckSetting;
using kvtxkrnl::DaemonSettings;
using kvtxkrnl::ReadSettings;
using win32::detail::IniFile;

TEST(BoardIni, ReadsEveryKeyOfEverySection)
{
    // Section names, keys and values come in mixed case, and numbers in decimal, hexadecimal and
    // fractions, so one parse covers the accepted spellings.
    IniFile ini = IniFile::Parse(
        "[board]\nrevision=0x101\nStandard=pal\n"
        "[Clock]\nSpeed=2.5\n[Daemon]\nLinger=0.25\n"
        "[Faults]\nNoInterrupts=1\nInterruptRateNumerator=25\nInterruptRateDenominator=2\nFpgaDoneNeverHigh=1\n"
        "FpgaStatusStuckHigh=1\nFpgaDoneStuckHigh=1\nFpgaReadStalls=1\nFpgaReadStallsAfterImage=1\n"
        "RegisterStuckBits=0x00000100\nDebiEchoWrongAt=0x1006\nDebiEchoWrongValue=0x55\nEepromMissing=1\n"
        "EepromWithoutSignature=1\nStatusBits=0x10000\n"
        "[Log]\nLevel=debug\n");
    std::vector<std::string> errors;
    DaemonSettings s = ReadSettings(ini, &errors);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(s.revision, 0x101);
    EXPECT_EQ(s.standard, boardsim::VideoStandard::Pal);
    EXPECT_EQ(s.speed, 2.5);
    EXPECT_EQ(s.lingerSeconds, 0.25);
    // Comparing the whole struct, rather than one field at a time, also shows a key that changed a
    // fault it does not belong to.
    boardsim::BoardFaults f;
    f.noInterrupts = f.fpgaDoneNeverHigh = f.fpgaStatusStuckHigh = f.eepromMissing = f.eepromWithoutSignature = true;
    f.fpgaDoneStuckHigh = f.fpgaReadStalls = f.fpgaReadStallsAfterImage = true;
    f.registerStuckBits = 0x100;
    f.interruptRateNumerator = 25;
    f.interruptRateDenominator = 2;
    f.debiEchoWrongAt = 0x1006;
    f.debiEchoWrongValue = 0x55;
    EXPECT_EQ(s.faults, f);
    // StatusBits stands in the [Faults] section but is kept beside the faults, not in them, so the
    // comparison above does not cover it.
    EXPECT_EQ(s.statusBits, 0x10000u);
    EXPECT_EQ(s.logLevel, boardsim::LogLevel::Debug);
}

TEST(BoardIni, WithoutAFileEverythingIsTheDefault)
{
    DaemonSettings s = ReadSettings(IniFile::Parse(""));
    // This equality cannot tell what the defaults are, so the lines after it pin the ones that
    // matter by value.
    EXPECT_EQ(s, DaemonSettings{});
    EXPECT_FALSE(s.statusBits) << "Status is written only when board.ini asks for it";
    EXPECT_EQ(s.lingerSeconds, 3.0);
    EXPECT_EQ(s.standard, boardsim::VideoStandard::Ntsc);
}

// A value that does not read is reported and keeps the default, so one typo does not take the
// rest of the file with it.
TEST(BoardIni, BadValuesKeepTheDefaultAndAreReported)
{
    // Eleven values are bad and one is good. 0x10000 is one more than 16 bits hold, and
    // 0x100000000 one more than 32 bits hold. EepromMissing=1 follows bad lines of its own section
    // and must still be read.
    IniFile ini = IniFile::Parse(
        "[Board]\nRevision=0x300\nStandard=SECAM\n[Clock]\nSpeed=0\n[Daemon]\nLinger=-1\n"
        "[Faults]\nNoInterrupts=2\nInterruptRateDenominator=0\nDebiEchoWrongAt=0x10000\nStatusBits=0x100000000\n"
        "FpgaReadStalls=on\nRegisterStuckBits=0x100000000\nEepromMissing=1\n[Log]\nLevel=loud\n");
    std::vector<std::string> errors;
    DaemonSettings s = ReadSettings(ini, &errors);
    EXPECT_EQ(errors.size(), 11u);
    // Starts from the defaults and changes only the good value, so a bad one that leaked through
    // in part would break the equality.
    DaemonSettings expected;
    expected.faults.eepromMissing = true;
    EXPECT_EQ(s, expected);
    // The first report is for the first bad setting in the file, named as Section.Key, the same
    // form that CheckSetting takes.
    EXPECT_NE(errors.front().find("Board.Revision"), std::string::npos) << errors.front();
}

TEST(BoardIni, SetChecksTheNameAndTheValue)
{
    // section and key hold the spelling expected back, whatever case the name came in:
    // "faults.nointerrupts" must give "Faults" and "NoInterrupts". They are compared only for
    // accepted cases.
    struct Case
    {
        const char* name;
        const char* value;
        bool ok;
        const char* section;
        const char* key;
    } cases[] = {
        {"Faults.NoInterrupts", "1", true, "Faults", "NoInterrupts"},
        {"faults.nointerrupts", "0", true, "Faults", "NoInterrupts"},
        {"Clock.Speed", "4", true, "Clock", "Speed"},
        {"Faults.DebiEchoWrongAt", "", true, "Faults", "DebiEchoWrongAt"},
        {"Board.Standard", "PAL", true, "Board", "Standard"},
        {"Faults.NoInterrupts", "yes", false, "", ""},
        {"Clock.Speed", "fast", false, "", ""},
        {"Faults.Unknown", "1", false, "", ""},
        {"NoInterrupts", "1", false, "", ""},
        {".NoInterrupts", "1", false, "", ""},
    };
    for (const Case& c : cases) {
        // Fresh strings for each case, so an error left by an earlier one cannot satisfy the check
        // for a message.
        std::string section, key, error;
        EXPECT_EQ(CheckSetting(c.name, c.value, section, key, error), c.ok) << c.name << "=" << c.value;
        if (c.ok) {
            EXPECT_EQ(section, c.section);
            EXPECT_EQ(key, c.key);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

// Values that would keep the daemon busy for ever (an interrupt rate of billions to one, a clock
// running fields as fast as it can, a linger past what a duration holds) are refused by the tool
// and by the daemon alike; the bounds themselves are taken.
TEST(BoardIni, ValuesThatWouldSpinAreRefused)
{
    // Limits are tried from both sides: a numerator of 100 is taken and 101 refused, a speed of
    // 0.001 taken and 0.0001 refused. 4294967295 still fits in 32 bits, so it takes a range check,
    // not just a failed parse, to refuse it.
    struct Case
    {
        const char* name;
        const char* value;
        bool ok;
    } cases[] = {
        {"Faults.InterruptRateNumerator", "4294967295", false},
        {"Faults.InterruptRateNumerator", "101", false},
        {"Faults.InterruptRateNumerator", "100", true},
        {"Faults.InterruptRateNumerator", "0", true},
        {"Faults.InterruptRateDenominator", "4294967295", false},
        {"Faults.InterruptRateDenominator", "100", true},
        {"Clock.Speed", "1e300", false},
        {"Clock.Speed", "100.5", false},
        {"Clock.Speed", "100", true},
        {"Clock.Speed", "0.0001", false},
        {"Clock.Speed", "0.001", true},
        {"Daemon.Linger", "1e300", false},
        {"Daemon.Linger", "86400", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        std::string section, key, error;
        EXPECT_EQ(CheckSetting(c.name, c.value, section, key, error), c.ok) << error;
        const std::string name = c.name;
        // Each name in the table has a dot, so find succeeds. "Clock.Speed" with "100" splits at 5
        // and becomes the file "[Clock]", "Speed=100".
        const size_t dot = name.find('.');
        std::vector<std::string> errors;
        const DaemonSettings read = ReadSettings(
            IniFile::Parse("[" + name.substr(0, dot) + "]\n" + name.substr(dot + 1) + "=" + c.value + "\n"), &errors);
        // The daemon's reader must agree with CheckSetting on the same pair; otherwise the tool
        // could accept a value that the daemon then drops.
        EXPECT_EQ(errors.empty(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(read, DaemonSettings()) << "the daemon took it";
        }
    }
}

}  // namespace
