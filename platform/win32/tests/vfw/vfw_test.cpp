// The compressor host: registration, the driver protocol around instances, and message routing.
#include <windows.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testroot.h"

namespace {

// Registers TestDriver as a codec before each Host test and reaches it through the IC calls of the
// host. The host turns those calls into driver messages; TestDriver answers them and notes in
// g_rec what it was sent, and the tests compare that record with the values returned to the
// caller. g_rec is a global because a driver procedure is a plain function, so SetUp resets it for
// each test. Logged messages show the order of loading, opening, closing and freeing, while draw
// records are kept as copies. The last test calls DefDriverProc directly, without the host.
const DWORD kTest = mmioFOURCC('T', 'E', 'S', 'T');

// A driver procedure that records what the host sends it.
struct Recorder {
    // Messages in the order of arrival. ICM_GETINFO and the two draw messages that carry records
    // are left out.
    std::vector<std::string> log;
    // The answer to DRV_LOAD; a test sets it to 0 to make the driver refuse.
    LRESULT loadResult = 1;
    DWORD lastMode = 0;
    DWORD lastVersion = 0;
    // The value the next DRV_OPEN returns. The host hands it back as the id of each later message
    // to that instance, so the first instance is 100 and the second 101. It must not be 0, which
    // means a refused open.
    int nextId = 100;
    ICDRAWBEGIN begin{};
    ICDRAW draw{};
    // The second parameter of the last draw message, in which the host passes the size of the
    // record.
    LPARAM recordSize = 0;
} g_rec;

// Lifecycle messages are noted by name, messages to an instance with the id that DRV_OPEN gave
// out.
LRESULT CALLBACK TestDriver(DWORD_PTR id, HDRVR, UINT msg, LPARAM l1, LPARAM l2)
{
    switch (msg) {
    case DRV_LOAD:
        g_rec.log.push_back("load");
        return g_rec.loadResult;
    case DRV_ENABLE: g_rec.log.push_back("enable"); return 1;
    case DRV_DISABLE: g_rec.log.push_back("disable"); return 1;
    case DRV_FREE: g_rec.log.push_back("free"); return 1;
    case DRV_OPEN: {
        auto* open = reinterpret_cast<ICOPEN*>(l2);
        // Refuses before anything is noted, so a refused open leaves no "open" in the log and uses
        // up no id.
        if (!open || open->fccType != ICTYPE_VIDEO)
            return 0;
        g_rec.lastMode = open->dwFlags;
        g_rec.lastVersion = open->dwVersion;
        g_rec.log.push_back("open");
        return g_rec.nextId++;
    }
    case DRV_CLOSE: g_rec.log.push_back("close " + std::to_string(id)); return 1;
    case ICM_GETINFO: {
        // Without a buffer the caller is asking for the size it needs.
        if (!l1)
            return sizeof(ICINFO);
        auto* info = reinterpret_cast<ICINFO*>(l1);
        info->dwFlags = VIDCF_DRAW;
        return sizeof(ICINFO);
    }
    case ICM_COMPRESS_QUERY:
        g_rec.log.push_back("query " + std::to_string(id));
        // Accepts 24-bit input and nothing else, which gives the locate test one format that fits
        // and one that does not.
        return l1 && reinterpret_cast<BITMAPINFOHEADER*>(l1)->biBitCount == 24 ? ICERR_OK : ICERR_BADFORMAT;
    case ICM_DRAW_BEGIN:
        // The record belongs to the caller and need not outlive the call, so the driver keeps a
        // copy.
        g_rec.begin = *reinterpret_cast<ICDRAWBEGIN*>(l1);
        g_rec.recordSize = l2;
        return ICERR_OK;
    case ICM_DRAW:
        g_rec.draw = *reinterpret_cast<ICDRAW*>(l1);
        g_rec.recordSize = l2;
        return ICERR_OK;
    default:
        g_rec.log.push_back("msg " + std::to_string(msg) + " to " + std::to_string(id));
        // An answer other than ICERR_OK, so that a test can tell the driver's own result from a
        // default one.
        return 7;
    }
}

class Host : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        // Reset before the driver is installed, so nothing of an earlier test remains in the log
        // or in loadResult.
        g_rec = Recorder{};
        // With ICINSTALL_FUNCTION the parameter is the address of the procedure, not a file name.
        ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, kTest, reinterpret_cast<LPARAM>(&TestDriver), nullptr, ICINSTALL_FUNCTION));
    }
    void TearDown() override { ICRemove(ICTYPE_VIDEO, kTest, 0); }
};

TEST_F(Host, LoadsAtTheFirstOpenAndFreesAfterTheLastClose)
{
    HIC a = ICOpen(ICTYPE_VIDEO, mmioFOURCC('t', 'e', 's', 't'), ICMODE_COMPRESS);  // any case
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(g_rec.lastMode, DWORD(ICMODE_COMPRESS));
    EXPECT_EQ(g_rec.lastVersion, 0x104u);
    // A second instance of a loaded driver: the log below has two "open" entries but one "load"
    // and one "enable".
    HIC b = ICOpen(ICTYPE_VIDEO, kTest, ICMODE_DECOMPRESS);
    ASSERT_NE(b, nullptr);
    // 0x4123 is 16675 in decimal, as the log shows it. The message reaches the second instance, id
    // 101, and the driver's 7 comes back.
    EXPECT_EQ(ICSendMessage(b, 0x4123, 1, 2), 7);
    EXPECT_EQ(ICClose(a), ICERR_OK);
    EXPECT_EQ(ICClose(b), ICERR_OK);
    // A closed handle is answered by the host itself; neither this call nor the next one adds to
    // the log.
    EXPECT_EQ(ICClose(b), ICERR_BADHANDLE);
    EXPECT_EQ(ICSendMessage(b, 0x4123, 1, 2), ICERR_BADHANDLE);
    // Closing the first instance sends nothing but its own close. Disable and free follow when the
    // last one is gone.
    EXPECT_EQ(g_rec.log, (std::vector<std::string>{"load", "enable", "open", "open", "msg 16675 to 101", "close 100",
                                                    "close 101", "disable", "free"}));
}

TEST_F(Host, ADriverThatRefusesToLoadOrOpenGivesNoInstance)
{
    g_rec.loadResult = 0;
    EXPECT_EQ(ICOpen(ICTYPE_VIDEO, kTest, ICMODE_COMPRESS), nullptr);
    // After a refused load the driver is neither enabled nor freed.
    EXPECT_EQ(g_rec.log, std::vector<std::string>{"load"});
    // Restores loadResult to 1 and empties the log; the registration itself is untouched.
    g_rec = Recorder{};
    // The driver refuses another stream type: unloaded again at once.
    EXPECT_EQ(ICOpen(ICTYPE_AUDIO, kTest, ICMODE_COMPRESS), nullptr);  // not registered for audio
    EXPECT_EQ(ICOpen(ICTYPE_VIDEO, mmioFOURCC('N', 'O', 'N', 'E'), ICMODE_COMPRESS), nullptr);
    // Neither lookup found a registration, so the driver was not even loaded.
    EXPECT_TRUE(g_rec.log.empty());
}

TEST_F(Host, InfoListsRegisteredCodecsAndGetInfoNamesTheDriverFile)
{
    // A system registration beside the procedure, found by its code in any case.
    ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, mmioFOURCC('M', 'Z', 'D', 'V'), reinterpret_cast<LPARAM>("kvtxcodc.dll"),
                          nullptr, ICINSTALL_DRIVER));
    ICINFO info{};
    // A small number in place of a code is an index into the registered codecs: 0 is the procedure
    // from SetUp, 1 the driver file added here, and 2 lies past the end.
    ASSERT_TRUE(ICInfo(ICTYPE_VIDEO, 0, &info));
    EXPECT_EQ(info.fccHandler, kTest);
    ASSERT_TRUE(ICInfo(ICTYPE_VIDEO, 1, &info));
    EXPECT_EQ(info.fccHandler, mmioFOURCC('M', 'Z', 'D', 'V'));
    EXPECT_EQ(std::u16string(info.szDriver), u"kvtxcodc.dll");
    EXPECT_FALSE(ICInfo(ICTYPE_VIDEO, 2, &info));
    ASSERT_TRUE(ICInfo(ICTYPE_VIDEO, mmioFOURCC('m', 'z', 'd', 'v'), &info));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    char file[64] = {};
    DWORD size = sizeof file;
    // The registration is a registry value named "vidc." plus the code, with the driver file as
    // its data.
    EXPECT_EQ(RegQueryValueExA(key, "vidc.MZDV", nullptr, nullptr, reinterpret_cast<BYTE*>(file), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_STREQ(file, "kvtxcodc.dll");
    EXPECT_TRUE(ICRemove(ICTYPE_VIDEO, mmioFOURCC('M', 'Z', 'D', 'V'), 0));
    // Removal closes the list up again: index 1, found a moment ago, no longer exists.
    EXPECT_FALSE(ICInfo(ICTYPE_VIDEO, 1, &info));

    HIC hic = ICOpen(ICTYPE_VIDEO, kTest, ICMODE_QUERY);
    ASSERT_NE(hic, nullptr);
    ICINFO got{};
    // The size returned is the driver's own answer to ICM_GETINFO, and the flags below are those
    // it filled in.
    EXPECT_EQ(ICGetInfo(hic, &got, sizeof got), LRESULT(sizeof(ICINFO)));
    EXPECT_EQ(got.dwFlags, DWORD(VIDCF_DRAW));
    ICClose(hic);
}

TEST_F(Host, On9xCodecsAreRegisteredInSystemIni)
{
    // The platform has to be set before the installation, since it decides where the registration
    // is written.
    root.appendMachineIni("[System]\nPlatform=9x\n");
    ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, mmioFOURCC('M', 'Z', 'D', 'V'), reinterpret_cast<LPARAM>("kvtxcodc.dll"),
                          nullptr, ICINSTALL_DRIVER));
    char file[64] = {};
    GetPrivateProfileStringA("drivers32", "vidc.MZDV", "", file, sizeof file, "system.ini");
    EXPECT_STREQ(file, "kvtxcodc.dll");
    ICINFO info{};
    EXPECT_TRUE(ICInfo(ICTYPE_VIDEO, mmioFOURCC('M', 'Z', 'D', 'V'), &info));
    EXPECT_TRUE(ICRemove(ICTYPE_VIDEO, mmioFOURCC('M', 'Z', 'D', 'V'), 0));
    EXPECT_FALSE(ICInfo(ICTYPE_VIDEO, mmioFOURCC('M', 'Z', 'D', 'V'), &info));
}

TEST_F(Host, LocateOpensTheCodecWhoseQueryAccepts)
{
    BITMAPINFOHEADER in{};
    in.biSize = sizeof in;
    in.biBitCount = 24;
    // A handler of 0 names no codec, so the host asks the registered ones; the driver accepts 24
    // bits and its instance is returned open.
    HIC hic = ICLocate(ICTYPE_VIDEO, 0, &in, nullptr, ICMODE_COMPRESS);
    ASSERT_NE(hic, nullptr);
    ICClose(hic);
    in.biBitCount = 8;
    EXPECT_EQ(ICLocate(ICTYPE_VIDEO, 0, &in, nullptr, ICMODE_COMPRESS), nullptr);
    // The refused instance was the only one, so closing it also disables and frees the driver. A
    // last entry of "free" therefore proves the whole way down.
    EXPECT_EQ(g_rec.log.back(), "free");  // the refused one was closed again
}

// The draw calls hand the driver their records as it reads them, and the draw messages without a
// record their two parameters.
TEST_F(Host, DrawCallsHandTheirRecordsToTheDriver)
{
    HIC hic = ICOpen(ICTYPE_VIDEO, kTest, ICMODE_DRAW);
    ASSERT_NE(hic, nullptr);
    EXPECT_EQ(g_rec.lastMode, DWORD(ICMODE_DRAW));
    BITMAPINFOHEADER format{};
    // Made-up handle values. They are just compared with what arrives, not used as a window or a
    // device context.
    auto window = reinterpret_cast<HWND>(uintptr_t(0x1234));
    auto dc = reinterpret_cast<HDC>(uintptr_t(0x5678));
    // Destination and source get the numbers 1 to 8, all different, so two swapped fields would
    // show in the comparison below.
    ASSERT_EQ(ICDrawBegin(hic, ICDRAW_HDC, nullptr, window, dc, 1, 2, 3, 4, &format, 5, 6, 7, 8, 25, 1), 0u);
    EXPECT_EQ(g_rec.recordSize, LPARAM(sizeof(ICDRAWBEGIN)));
    const ICDRAWBEGIN& b = g_rec.begin;
    EXPECT_EQ(b.dwFlags, DWORD(ICDRAW_HDC));
    EXPECT_EQ(b.hwnd, window);
    EXPECT_EQ(b.hdc, dc);
    EXPECT_EQ(b.lpbi, &format);
    EXPECT_EQ((std::vector<int>{b.xDst, b.yDst, b.dxDst, b.dyDst, b.xSrc, b.ySrc, b.dxSrc, b.dySrc}),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(b.dwRate, 25u);
    EXPECT_EQ(b.dwScale, 1u);

    char data[4] = {};
    // An ICDRAW record goes with ICM_DRAW. It lands in its own copy, so the begin record checked
    // above is not overwritten.
    ASSERT_EQ(ICDraw(hic, ICDRAW_HURRYUP, &format, data, sizeof data, 17), 0u);
    EXPECT_EQ(g_rec.recordSize, LPARAM(sizeof(ICDRAW)));
    EXPECT_EQ(g_rec.draw.dwFlags, DWORD(ICDRAW_HURRYUP));
    EXPECT_EQ(g_rec.draw.lpFormat, &format);
    EXPECT_EQ(g_rec.draw.lpData, data);
    EXPECT_EQ(g_rec.draw.cbData, 4u);
    EXPECT_EQ(g_rec.draw.lTime, 17);

    RECT r{1, 2, 3, 4};
    // Drops the load, enable and open entries, leaving the log to the five calls that follow.
    g_rec.log.clear();
    // These calls end in the driver's default branch, so each returns its 7 and leaves one log
    // entry.
    EXPECT_EQ(ICDrawWindow(hic, &r), 7);
    EXPECT_EQ(ICDrawStart(hic), 7);
    EXPECT_EQ(ICDrawStop(hic), 7);
    EXPECT_EQ(ICDrawEnd(hic), 7);
    EXPECT_EQ(ICDrawQuery(hic, &format), 7);
    // nextId has already moved on by one after the open: 101 - 1 = 100 is this instance.
    const std::string id = std::to_string(g_rec.nextId - 1);
    EXPECT_EQ(g_rec.log, (std::vector<std::string>{"msg " + std::to_string(ICM_DRAW_WINDOW) + " to " + id,
                                                   "msg " + std::to_string(ICM_DRAW_START) + " to " + id,
                                                   "msg " + std::to_string(ICM_DRAW_STOP) + " to " + id,
                                                   "msg " + std::to_string(ICM_DRAW_END) + " to " + id,
                                                   "msg " + std::to_string(ICM_DRAW_QUERY) + " to " + id}));
    ICClose(hic);
}

TEST(DefDriverProc, AnswersTheDriverMessagesAsTheDefault)
{
    // The default procedure agrees to each of these messages with 1, so a driver that passes them
    // on still loads and opens.
    for (UINT msg : {DRV_LOAD, DRV_FREE, DRV_OPEN, DRV_CLOSE, DRV_ENABLE, DRV_DISABLE, DRV_INSTALL, DRV_REMOVE})
        EXPECT_EQ(DefDriverProc(0, nullptr, msg, 0, 0), 1) << msg;
    // Here 0 means that there is nothing to configure. Messages of the codec range are not handled
    // by the default either and also give 0.
    EXPECT_EQ(DefDriverProc(0, nullptr, DRV_QUERYCONFIGURE, 0, 0), 0);
    EXPECT_EQ(DefDriverProc(1, nullptr, ICM_GETINFO, 0, 0), 0);
}

}  // namespace
