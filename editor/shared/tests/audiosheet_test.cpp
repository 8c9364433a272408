// The clip information sheet as the audio recording program compiles it: its spellings of the
// audio formats, and no removed-page flag to stop RefreshRecInfo.
#include "FilePropertySheet.h"

#include "testroot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CAudioSheetTestApp : public CWinApp { };
CAudioSheetTestApp theApp;

TEST(AudioProgramSheet, SpellsTheAudioFormatsItsOwnWay)
{
    win32test::ScopedMachineRoot root;
    root.appendMachineIni("[System]\nLanguage=1033\n");
    const struct {
        UINT rate, bits;
        const char* text;
    } cases[] = {
        {48000, 16, "48kHz, 16Bit"}, {44100, 16, "44.1kHz, 16Bit"}, {32000, 16, "32kHz, 16Bit"},
        {32000, 12, "32kHz, 12Bit, 4CH"}, {0, 16, "None"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(GetAudioFormatText(c.rate, c.bits)), c.text) << c.rate << "/" << c.bits;
    CFilePropertySheet sheet(nullptr, CFilePropertySheet::audioSheet);
    EXPECT_EQ(sheet.GetVariant(), CFilePropertySheet::audioSheet);
    EXPECT_EQ(sheet.GetPageCount(), 3);
}

}  // namespace
