// What the configuration library's tests share: the driver library attached over the test's
// board with one connection open, the configuration library loaded, a sheet whose pages the test
// drives as the sheet's window would, and the files and logs the library leaves behind.
#pragma once

#include <boardset/pages.h>

#include "drivertest.h"

#include <win32test/shutdown.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace boardsettest {

using boardset::CConfigPropertySheet;
using boardset::ConfigPage;

inline constexpr auto kNtsc = boardsim::VideoStandard::Ntsc;
inline constexpr auto kPal = boardsim::VideoStandard::Pal;

class BoardsetTest : public drivertest::LibraryTest
{
protected:
    // Opens the board in the standard and revision given; the interrupt test is left out.
    void Open(boardsim::VideoStandard standard = kNtsc, uint16_t revision = 0x201)
    {
        win32test::ResetShutdownState();
        drivertest::WriteSetting("IrqTest", "0");
        drivertest::WriteSetting("VideoStandard", standard == kPal ? "1" : "0");
        boardsim::BoardSettings settings;
        settings.standard = standard;
        settings.revision = revision;
        Attach(settings);
        ASSERT_TRUE(VPOpen(0));
        opened = true;
        boardset = LoadLibraryA("boardset.dll");
        ASSERT_NE(boardset, nullptr);
    }

    void TearDown() override
    {
        sheet.reset();
        if (boardset)
            FreeLibrary(boardset);
        boardset = nullptr;
        if (opened)
            VPClose();
        opened = false;
        Detach();
        win32test::ResetShutdownState();
    }

    CConfigPropertySheet& NewSheet()
    {
        sheet = std::make_unique<CConfigPropertySheet>(nullptr, nullptr);
        return *sheet;
    }

    // Shows a page of the sheet (made when there is none yet), as a click on its tab does.
    template <class Page>
    Page& Show(Page& (CConfigPropertySheet::*which)())
    {
        if (!sheet)
            NewSheet();
        Page& page = ((*sheet).*which)();
        EXPECT_TRUE(sheet->ShowPage(sheet->PageIndex(&page)));
        return page;
    }
    boardset::CInputConfigPropertyPage& ShowInput(int input)
    {
        if (!sheet)
            NewSheet();
        auto& page = sheet->InputPage(input);
        EXPECT_TRUE(sheet->ShowPage(sheet->PageIndex(&page)));
        return page;
    }

    static std::string FileText(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string BoardIni() const { return FileText(root.driveC() + "/Windows/sarvico.ini"); }
    int BoardIniInt(const char* key) const
    {
        return static_cast<int>(GetPrivateProfileIntA("Tavik", key, -12345, "sarvico.ini"));
    }
    int DefaultPage() const
    {
        return static_cast<int>(GetPrivateProfileIntA("Boardset", "DefaultPage", -1, "boardset.ini"));
    }
    static int Signed(DWORD adjustment) { return static_cast<int16_t>(KvtGetAdjustment(adjustment) & 0xFFFF); }
    size_t RestartRequests() const
    {
        const std::string log = win32test::ShutdownLog();
        size_t n = 0;
        for (size_t at = log.find("ExitWindowsEx reboot"); at != std::string::npos;
             at = log.find("ExitWindowsEx reboot", at + 1))
            ++n;
        return n;
    }
    DWORD Allocate() const
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters", 0, KEY_READ,
                          &key) != ERROR_SUCCESS)
            return 0;
        DWORD value = 0, size = sizeof(value), type = 0;
        RegQueryValueExA(key, "Allocate", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        return value;
    }

    HMODULE boardset = nullptr;
    bool opened = false;
    std::unique_ptr<CConfigPropertySheet> sheet;
};

// A modal session that runs a script on the sheet; the script's answer is the modal result.
class ScriptedSheet : public boardset::SheetPresenter
{
public:
    explicit ScriptedSheet(std::function<INT_PTR(CConfigPropertySheet&)> script)
        : script_(std::move(script)), previous_(boardset::SetSheetPresenter(this))
    {
    }
    ~ScriptedSheet() override { boardset::SetSheetPresenter(previous_); }
    INT_PTR Run(CConfigPropertySheet& sheet) override
    {
        ++sessions;
        return script_(sheet);
    }
    int sessions = 0;

private:
    std::function<INT_PTR(CConfigPropertySheet&)> script_;
    boardset::SheetPresenter* previous_;
};

}  // namespace boardsettest
