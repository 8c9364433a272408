// VOLX's load: the board detection over the board API's list and "HardwareType", the
// pass-through exports, and the device objects it hands out.
#include <IHal.h>

#include "volxload.h"
#include <trqapi.h>

#include <drivertest.h>

#include <win32x/paths.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Holds the one VOLX handle a test works with. What the machine offers is written first, because
// VOLX picks its board while it loads and the load itself fails when no board is found.
class VolxTest : public drivertest::LibraryTest
{
protected:
    VolxTest()
    {
        // The overlay library watches the machine root for the life of the process once loaded;
        // it stays loaded while the tests change roots.
        static HMODULE overlay = LoadLibraryA("kvtxdd.dll");
        (void)overlay;
    }

    void TearDown() override
    {
        // Runs after a failed ASSERT too, so a test that leaves early still gives its library
        // back. The handle is null when VOLX did not load or the test never asked for it.
        if (volx)
            FreeLibrary(volx);
        volx = nullptr;
    }

    // Keeps the handle in the member for TearDown. Calling it again without freeing first would
    // overwrite the handle and leave one load without its FreeLibrary.
    HMODULE LoadVolx()
    {
        volx = haltest::LoadVolx();
        return volx;
    }

    // The caller ends the object with Release while VOLX is still loaded, since the object comes
    // from that library.
    IHal* Create() { return haltest::CreateDevice(volx); }

    // The cast is unchecked, so the caller's type has to match the export. The decorated names
    // help: "_TRQOpen@12" takes 12 bytes of arguments, which are its three of 4 bytes. A name that
    // is not exported gives null.
    template <class Proc>
    Proc Export(const char* name)
    {
        return reinterpret_cast<Proc>(GetProcAddress(volx, name));
    }

    HMODULE volx = nullptr;
};

struct DetectionCase {
    // Becomes the test's name suffix, so it has to be unique in the table and made of letters,
    // digits or underscores only.
    const char* what;
    // Goes into the file verbatim after the "[Boards]" line, so a case may open a further section
    // in the same text, as AnInstalledRealtimeBuild does with [Modules].
    const char* boards;        // machine.ini [Boards]; null: the board's kernel device decides
    const char* hardwareType;  // sarvico.ini [Premiere] HardwareType; null: none
    const char* detected;      // the board information row's name; null: VOLX does not load
};

class Detection : public VolxTest, public ::testing::WithParamInterface<DetectionCase>
{
};

TEST_P(Detection, TakesTheFirstRowThatLoads)
{
    const DetectionCase& c = GetParam();
    // Null and empty text differ here: null writes no [Boards] section at all and leaves the
    // answer to the kernel device.
    if (c.boards)
        root.appendMachineIni(std::string("[Boards]\n") + c.boards);
    if (c.hardwareType)
        WritePrivateProfileStringA("Premiere", "HardwareType", c.hardwareType, "sarvico.ini");
    Attach();
    // A detection that finds nothing shows as a failed LoadLibrary, so there is no device to ask
    // and volx stays null for TearDown.
    if (!c.detected) {
        EXPECT_EQ(LoadVolx(), nullptr);
        return;
    }
    ASSERT_NE(LoadVolx(), nullptr);
    IHal* device = Create();
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->GetBoardInfo()->displayName, c.detected);
    // Wrapping the name in std::string makes this a comparison of text; two char pointers would
    // compare addresses. Only the Tavik-RT has 4 streams: Kelbrin-RT, for one, has 3.
    EXPECT_EQ(device->GetBoardInfo()->streamCount, std::string(c.detected) == "Sarvico Tavik-RT" ? 4 : 3);
    // The Tavik, Vordane and NIMZ play DV frames; the realtime families take pictures, the
    // Vordane-RT's print to tape going the software way.
    const std::string name = c.detected;
    const bool dv = name == "Sarvico Tavik Q5" || name == "Sarvico Vordane" || name == "Sarvico NIMZ";
    // Traced for three rows: Tavik Q5 gives flags 5 and realtime 0, Vordane-RT gives 1 and 1,
    // Kelbrin-RT gives 0 and 1.
    EXPECT_EQ(device->GetBoardInfo()->flags, dv ? 5u : name == "Sarvico Vordane-RT" ? 1u : 0u);
    EXPECT_EQ(device->GetBoardInfo()->realtime, dv ? 0 : 1);
    // The answer is 1 although the only reference has just gone, so it is not a count of the
    // references left.
    EXPECT_EQ(device->Release(), 1);
}

// The HardwareType cases fix where the search starts: "0" and "-3" both begin at the first row,
// "4" is already past the Kelbrin-RT row, and "7" leaves no row to try.
INSTANTIATE_TEST_SUITE_P(
    Table, Detection,
    ::testing::Values(
        DetectionCase{"TheBoardOfTheMachine", nullptr, nullptr, "Sarvico Tavik Q5"},
        // kvtx32 has no realtime entries: the realtime build's row is dropped, the board's taken.
        DetectionCase{"ARealtimeBuildsNameThenTheBoard", "1=Tavik Q7\n2=Tavik\n", nullptr, "Sarvico Tavik Q5"},
        // The machine installed the realtime build under the driver's name: its row comes first.
        DetectionCase{"AnInstalledRealtimeBuild", "1=Tavik Q7\n2=Tavik\n[Modules]\nkvtx32.dll=kvtx32rt.dll\n",
                      nullptr, "Sarvico Tavik-RT"},
        DetectionCase{"RowsBeforeHardwareTypeAreNeverTried", "1=Kelbrin-RT\n", "4", nullptr},
        DetectionCase{"HardwareTypeSevenSkipsEveryBoard", "1=Tavik\n", "7", nullptr},
        DetectionCase{"ANegativeHardwareTypeStartsAtTheFirstRow", "1=Tavik\n", "-3", "Sarvico Tavik Q5"},
        DetectionCase{"FamiliesWithoutTheirLibraries", "1=Tavik Q7\n2=Mervox\n", "0", nullptr},
        DetectionCase{"TheKelbrinRtFamilysLibraries", "1=Mervox\n2=Kelbrin-RT\n", "0", "Sarvico Kelbrin-RT"},
        DetectionCase{"TheVordaneRtFamilysLibraries", "1=Vordane-RT\n2=Kelbrin-RT\n", "0", "Sarvico Vordane-RT"},
        DetectionCase{"TheVordaneFamilysLibraries", "1=Vordane\n", "0", "Sarvico Vordane"},
        DetectionCase{"TheNimzFamilysLibraries", "1=NIMZ\n", "0", "Sarvico NIMZ"},
        DetectionCase{"NoBoardOfTheTable", "1=Sarvico Other\n", nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.what); });

// A driver loaded in the process already answers for its name before the installed build.
TEST_F(VolxTest, ALoadedDriverKeepsItsNameBeforeTheInstalledRealtimeBuild)
{
    // The same machine as the AnInstalledRealtimeBuild case, which detects the Tavik-RT. The
    // driver loaded beforehand is the one difference, so it alone turns the result into the Tavik
    // Q5.
    root.appendMachineIni("[Boards]\n1=Tavik Q7\n2=Tavik\n[Modules]\nkvtx32.dll=kvtx32rt.dll\n");
    const std::string driver = win32::detail::ToWindowsPath(win32test::TestProgramFolder()) + "\\kvtx32.dll";
    // Has to come before Attach and the load of VOLX, since both are to find the driver already in
    // the process.
    HMODULE loaded = LoadLibraryA(driver.c_str());
    ASSERT_NE(loaded, nullptr);
    Attach();
    EXPECT_EQ(library, loaded) << "the bare name";
    ASSERT_NE(LoadVolx(), nullptr);
    IHal* device = Create();
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->GetBoardInfo()->displayName, "Sarvico Tavik Q5");
    EXPECT_EQ(device->Release(), 1);
    FreeLibrary(volx);
    // Cleared because VOLX was freed by hand, ahead of the driver; TearDown would otherwise free
    // the same handle a second time.
    volx = nullptr;
    FreeLibrary(loaded);
}

TEST_F(VolxTest, BoardApiPassesThroughAndAnswersMissingOnceClosed)
{
    Attach();
    root.appendMachineIni("[TRQAPI]\nVersion=0x10000\n");
    ASSERT_NE(LoadVolx(), nullptr) << "the library's version is the play module's business";
    auto open = Export<TRQOPENPROC>("_TRQOpen@12");
    auto version = Export<TRQGETVERSIONPROC>("_TRQGetVersion@8");
    auto information = Export<TRQGETINFORMATIONPROC>("_TRQGetInformation@12");
    auto enumBoard = Export<TRQENUMBOARDPROC>("_TRQEnumBoard@8");
    auto boardInformation = Export<TRQGETBOARDINFORMATIONPROC>("_TRQGetBoardInformation@16");
    auto close = Export<TRQCLOSEPROC>("_TRQClose@4");
    ASSERT_TRUE(open && version && information && enumBoard && boardInformation && close);
    EXPECT_EQ(Export<DEVICECONFIGPROC>("DeviceConfig")(), 1);

    // The detection closed the board API: every entry is missing until the next open.
    DWORD v = 0;
    EXPECT_EQ(version(&v, nullptr), TRQ_NOT_AVAILABLE);
    EXPECT_EQ(close(0), TRQ_NOT_AVAILABLE);

    const char* answer = nullptr;
    ASSERT_EQ(open(TRQ_REQUEST_TEXT, &answer, 0), TRQ_SUCCESS);
    EXPECT_STREQ(answer, TRQ_ANSWER_TEXT);
    EXPECT_EQ(version(&v, nullptr), TRQ_SUCCESS);
    EXPECT_EQ(v, 0x10000u);
    DWORD size = 0;
    // The null buffer asks for the length only. The second call passes a buffer 128 bytes larger,
    // with size raised to match.
    ASSERT_EQ(information(TRQ_INFO_INSTALL_FOLDER, nullptr, &size), TRQ_SUCCESS);
    std::string folder(size + 128, '\0');
    size += 128;
    ASSERT_EQ(information(TRQ_INFO_INSTALL_FOLDER, folder.data(), &size), TRQ_SUCCESS);
    // Cuts the string at its terminator. The zero padding counts as content in a std::string, and
    // the comparison below would fail with it.
    folder.resize(std::strlen(folder.c_str()));
    EXPECT_EQ(folder, win32::detail::ToWindowsPath(win32test::TestProgramFolder()));
    ASSERT_EQ(enumBoard(TRQ_ENUM_BEGIN, nullptr), TRQ_SUCCESS);
    TRQBOARDINFO info{};
    // The structure's size is filled in before the enumeration gets to write into it.
    info.dwSize = sizeof info;
    ASSERT_EQ(enumBoard(TRQ_ENUM_NEXT, &info), TRQ_SUCCESS);
    EXPECT_STREQ(info.szName, "Tavik");
    EXPECT_EQ(enumBoard(TRQ_ENUM_NEXT, &info), TRQ_NO_MORE_BOARDS);
    EXPECT_EQ(enumBoard(TRQ_ENUM_END, nullptr), TRQ_SUCCESS);
    char name[64] = {};
    EXPECT_EQ(boardInformation(0, TRQ_BOARD_NAME, name, sizeof name), TRQ_SUCCESS);
    EXPECT_STREQ(name, "Tavik");
    EXPECT_EQ(close(0), TRQ_SUCCESS);
    EXPECT_EQ(version(&v, nullptr), TRQ_NOT_AVAILABLE) << "closing unloads the library";
    EXPECT_EQ(enumBoard(TRQ_ENUM_BEGIN, nullptr), TRQ_NOT_AVAILABLE);
    EXPECT_EQ(open("another request", &answer, 0), TRQ_FAILED);
    // The answer is not checked: the test makes no claim on whether a refused open leaves anything
    // to close.
    close(0);
}

TEST_F(VolxTest, TheInstallFolderOfMachineIni)
{
    Attach();
    // The folder is written with a trailing backslash and expected back without it. This test
    // calls the board API directly and never loads VOLX.
    root.appendMachineIni("[TRQAPI]\nFolder=C:\\Program Files\\Sarvico\\\n");
    const char* answer = nullptr;
    ASSERT_EQ(TRQOpen(TRQ_REQUEST_TEXT, &answer, 0), TRQ_SUCCESS);
    char folder[256] = {};
    DWORD size = sizeof folder;
    ASSERT_EQ(TRQGetInformation(TRQ_INFO_INSTALL_FOLDER, folder, &size), TRQ_SUCCESS);
    EXPECT_STREQ(folder, "C:\\Program Files\\Sarvico");
    // The folder has 24 characters, 25 with its terminator, so 4 bytes cannot hold it; the call
    // has to fail and not cut the text short.
    DWORD small = 4;
    EXPECT_EQ(TRQGetInformation(TRQ_INFO_INSTALL_FOLDER, folder, &small), TRQ_FAILED);
    EXPECT_EQ(TRQClose(0), TRQ_SUCCESS);
}

// A family whose device is not there yet gets the null device: it answers every operation, both
// interfaces included, and tells the user at every Initialize.
TEST_F(VolxTest, TheNullDeviceAnswersEverything)
{
    // A board whose kernel driver did not start: the library stays, VPOpen refuses.
    drivertest::WriteStatus(0x4);
    Attach();
    ASSERT_NE(LoadVolx(), nullptr);
    // Boxes shown before this point are not the device's. With one such box, two Initialize calls
    // make three, and the erase below leaves the two that are judged.
    const size_t driverBoxes = boxes.boxes().size();
    IHal* device = Create();
    ASSERT_NE(device, nullptr);
    void* hal = device->GetInterface(0);
    // A cast from void* does not adjust the address, so GetInterface has to return the IHalAudio
    // part of the object itself.
    auto* audio = static_cast<IHalAudio*>(device->GetInterface(3));
    ASSERT_NE(audio, nullptr) << "the play module asks for the audio interface with id 3";
    EXPECT_EQ(device->GetInterface(2), hal);
    EXPECT_EQ(device->GetInterface(1), static_cast<void*>(audio));
    EXPECT_EQ(device->GetInterface(4), nullptr);
    EXPECT_STREQ(device->GetBoardInfo()->displayName, "Sarvico Tavik Q5");
    EXPECT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    EXPECT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    auto shown = boxes.boxes();
    shown.erase(shown.begin(), shown.begin() + long(driverBoxes));
    ASSERT_EQ(shown.size(), 2u) << "at every Initialize";
    EXPECT_EQ(shown[0].caption, "Sarvico DV Hardware");
    EXPECT_EQ(shown[0].text,
              "There is a possibility that Sarvico Tavik Q5 does not work properly in the system.\nIf the same message "
              "appears after rebooting Wndows, please check whether the hardware and software have been installed "
              "properly.");
    // Tests just these style bits; the message's buttons and other bits are left open.
    EXPECT_EQ(shown[0].style & (MB_ICONERROR | MB_SYSTEMMODAL), UINT(MB_ICONERROR | MB_SYSTEMMODAL));
    char text[512] = {};
    ASSERT_GT(LoadStringA(volx, 2, text, sizeof text), 0);
    EXPECT_STREQ(text, "The hardware was not correctly installed in the system.\nPlease check if the hardware and "
                       "software were properly installed.");

    auto* gray = static_cast<const uint8_t*>(device->GetNextFrameBuffer());
    ASSERT_NE(gray, nullptr);
    // One 720 x 480 picture at 2 bytes a pixel, 691200 bytes.
    EXPECT_TRUE(std::all_of(gray, gray + 720 * 480 * 2, [](uint8_t b) { return b == 0x80; }));
    void* picture = nullptr;
    // Starts as a non-null pointer, so the null found after GetBuffers proves that the call wrote
    // it.
    void* second = &picture;
    EXPECT_EQ(device->GetBuffers(&picture, &second), 0);
    EXPECT_EQ(picture, gray);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(device->GetBlankFrameBuffer(), gray);
    EXPECT_EQ(device->Play(0, 100, 0), 0);
    EXPECT_EQ(device->GetBufferLevel(), 0);
    EXPECT_EQ(device->Mute(1), 1);
    EXPECT_EQ(device->ShowStatus(1), 1);
    EXPECT_EQ(device->WriteAudio(nullptr, 100, 0, 0), 0);
    EXPECT_EQ(device->Enable(nullptr, 1), 1);
    EXPECT_EQ(device->Enable(nullptr, 1), 1) << "the class's enabled state, not counted again";
    // Here Enable answers with the state it leaves, so switching off gives 0, where the Vordane-RT
    // device answers 1 for a switch off that worked.
    EXPECT_EQ(device->Enable(nullptr, 0), 0);
    EXPECT_EQ(audio->FeedAudio(nullptr), 1);
    EXPECT_EQ(audio->PrimeAudio(nullptr, 0, 10), 1);
    EXPECT_EQ(audio->StartAudio(nullptr, 0, nullptr), 1);
    EXPECT_EQ(audio->CueAudio(nullptr, 0, nullptr), 1);
    EXPECT_EQ(audio->FeedAudio2(nullptr, 1), 0);
    EXPECT_EQ(audio->SetVolume(50), 0);
    EXPECT_EQ(audio->SetAudioRange(900, 0, 100, 1, 0), 0);
    EXPECT_EQ(device->Release(), 1);
}

}  // namespace
